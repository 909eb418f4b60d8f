/*
 * Draws tables of component states onto one image per board, so a whole set can be seen at once.
 * Each table row becomes a PanelState holding a closure that sets parameters, builds the
 * component, sizes it and polls it. paintPanels first measures the states into wrapped rows, then
 * goes through them again, resetting the processor, calling the closure and painting the result
 * under its caption. The processor is shared by all states, so building and painting have to stay
 * together, one state at a time.
 */
#include "PanelBoards.h"

#include "editor/panels/DelayPanel.h"
#include "editor/panels/ModuleTile.h"
#include "editor/panels/SaturationPanel.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <functional>
#include <memory>
#include <vector>

namespace
{
    constexpr int kMargin = 12;
    constexpr int kLabelHeight = 18;
    // Limit for a panel's right edge, not for the image: the margin after the last panel may take
    // the board up to 12 px past it.
    constexpr int kMaxBoardWidth = 1600;

    // One panel state: a caption, the panel's size, and how to build it once the processor
    // is back at its defaults: sized and polled once, as the editor's tick would.
    struct PanelState
    {
        juce::String label;
        juce::Point<int> size;
        std::function<std::unique_ptr<juce::Component> (QuorvAudioProcessor&, juce::Point<int> size)> make;
    };

    // These overloads give sizedAndPolled one name for the first poll, since a tile's refresh
    // takes an argument and the panels' refresh takes none.
    void poll (ModuleTile& tile) { tile.refresh ({}); }
    void poll (SaturationPanel& panel) { panel.refresh(); }
    void poll (DelayPanel& panel) { panel.refresh(); }

    template <typename Panel>
    std::unique_ptr<juce::Component> sizedAndPolled (std::unique_ptr<Panel> panel, juce::Point<int> size)
    {
        // The size comes first, so that whatever the poll works out is based on the final bounds.
        panel->setSize (size.x, size.y);
        poll (*panel);
        // The return converts the pointer to one to the base class and hands ownership to
        // paintPanels.
        return panel;
    }

    void resetParameters (QuorvAudioProcessor& processor)
    {
        // Default values are already in the 0 to 1 range that setValueNotifyingHost expects, so no
        // conversion is needed here.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }

    void setParameter (QuorvAudioProcessor& processor, const juce::String& id, float value)
    {
        // The value is in the parameter's own units, such as -3.5 for a trim. The id has to name a
        // parameter of the tree, because the result is used without a null check.
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::Image paintPanels (QuorvAudioProcessor& processor, const std::vector<PanelState>& states)
    {
        // First pass: origins are the top left corners of the captions, one per state in the same
        // order. The image can't be created until this pass has found its width and height.
        std::vector<juce::Point<int>> origins;
        int x = kMargin, y = kMargin, rowHeight = 0, width = 0;

        for (const auto& state : states)
        {
            // The first panel of a row is placed whatever its width, so one wider than the limit
            // doesn't leave an empty row above it.
            if (x > kMargin && x + state.size.x > kMaxBoardWidth)
            {
                x = kMargin;
                y += rowHeight + kMargin;
                rowHeight = 0;
            }

            origins.push_back ({ x, y });
            x += state.size.x + kMargin;
            // x already includes the margin to the right of the panel, so the widest row gives the
            // image width as it stands.
            width = std::max (width, x);
            rowHeight = std::max (rowHeight, kLabelHeight + state.size.y);
        }

        juce::Image board (juce::Image::ARGB, width, y + rowHeight + kMargin, true);
        juce::Graphics g (board);
        g.fillAll (Palette::deep);

        for (size_t i = 0; i < states.size(); ++i)
        {
            const auto& state = states[i];
            const auto origin = origins[i];

            g.setColour (Palette::textDim);
            g.setFont (getFont (TextStyles::hint));
            g.drawText (state.label, origin.x, origin.y, state.size.x, kLabelHeight, juce::Justification::centredLeft,
                        true);

            // Without this a state would inherit the values of the one before it, for example a
            // module switched off.
            resetParameters (processor);
            // The component lives until the end of this pass of the loop, so it is gone before the
            // next reset changes the parameters.
            const auto panel = state.make (processor, state.size);

            // Restores the origin and clip at the end of the pass; the next caption is placed in
            // board coordinates.
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (origin.translated (0, kLabelHeight));
            // Set after the origin, so the rectangle is in the panel's own coordinates. It keeps a
            // panel that draws beyond its bounds off its neighbours.
            g.reduceClipRegion (0, 0, state.size.x, state.size.y);
            panel->paintEntireComponent (g, false);
        }

        // The last state's values would otherwise stay behind in the caller's processor.
        resetParameters (processor);
        return board;
    }

    // A bare tile of a module with its power and (unless trimId is empty) trim parameters.
    PanelState tile (const juce::String& label, juce::Point<int> size, int module, const char* onId, const char* trimId,
                     std::initializer_list<std::pair<const char*, float>> values = {})
    {
        // Copying an initializer_list doesn't copy its elements, so the closure keeps a vector of
        // its own. The ids in it remain plain pointers and have to outlive the state, as string
        // literals do.
        const std::vector<std::pair<const char*, float>> list (values);
        return { label, size,
                 [=] (QuorvAudioProcessor& processor, juce::Point<int> tileSize)
                 {
                     // Set before the tile exists, so its first poll already sees these values.
                     for (const auto& [id, value] : list)
                         setParameter (processor, id, value);

                     auto t = std::make_unique<ModuleTile> (module);
                     t->attachPower (processor.parameters, onId);

                     // An empty id leaves the tile without a trim attachment. An id such as
                     // "eq.nothing" still goes through attachTrim, which is a different case on
                     // the board.
                     if (juce::String (trimId).isNotEmpty())
                         t->attachTrim (processor.parameters, trimId);

                     return sizedAndPolled (std::move (t), tileSize);
                 } };
    }

    // A panel on the processor's tree with some parameters set first.
    template <typename Panel>
    PanelState panel (const juce::String& label, juce::Point<int> size,
                      std::initializer_list<std::pair<const char*, float>> values = {})
    {
        const std::vector<std::pair<const char*, float>> list (values);
        return { label, size,
                 [list] (QuorvAudioProcessor& processor, juce::Point<int> panelSize)
                 {
                     for (const auto& [id, value] : list)
                         setParameter (processor, id, value);

                     // Unlike a tile, a panel gets the parameter tree in its constructor and needs
                     // no separate attach calls.
                     return sizedAndPolled (std::make_unique<Panel> (processor.parameters), panelSize);
                 } };
    }
}

// Six tiles fill the first row: the sixth starts at x = 1345 and ends at 1585. The seventh would
// start at 1597 and pass 1600, so it wraps to y = 12 + 218 + 12 = 242. The image is 1597 by 312
// px.
juce::Image paintModuleTileBoard (QuorvAudioProcessor& processor)
{
    return paintPanels (
        processor,
        {
            tile ("HEAT on, trim +0.0 dB (one-line strip)", { 300, 200 }, 0, "sat.on", "sat.trim"),
            tile ("RELAY off, trim -3.5 dB", { 300, 200 }, 4, "dly.on", "dly.trim",
                  { { "dly.on", 0.0f }, { "dly.trim", -3.5f } }),
            tile ("193 px: two-line strip, +12 dB", { 193, 200 }, 5, "rev.on", "rev.trim", { { "rev.trim", 12.0f } }),
            tile ("no trim strip", { 240, 200 }, 3, "dyn.on", ""),
            tile ("missing trim parameter", { 240, 200 }, 1, "eq.on", "eq.nothing"),
            tile ("missing power parameter: off", { 240, 200 }, 2, "flt.nothing", "flt.trim"),
            tile ("too low: strip cut", { 240, 40 }, 0, "sat.on", "sat.trim"),
        });
}

// Modes are given as the parameter's own numbers, written as floats. Five 300 px panels end at
// 1560, and the 124 px one starts the second row, whose height comes from the 700 px panels.
juce::Image paintSaturationPanelBoard (QuorvAudioProcessor& processor)
{
    return paintPanels (
        processor,
        {
            panel<SaturationPanel> ("defaults: TAPE, no drive", { 300, 560 }),
            panel<SaturationPanel> ("TUBE, drive 60 %, colour -0.4", { 300, 560 },
                                    { { "sat.mode", 1.0f }, { "sat.drive", 0.6f }, { "sat.color", -0.4f } }),
            panel<SaturationPanel> ("HARD, drive 50 %", { 300, 560 }, { { "sat.mode", 8.0f }, { "sat.drive", 0.5f } }),
            panel<SaturationPanel> ("FUZZ full drive, module off", { 300, 560 },
                                    { { "sat.mode", 3.0f }, { "sat.drive", 1.0f }, { "sat.on", 0.0f } }),
            panel<SaturationPanel> ("compact knobs (440 px high)", { 300, 440 },
                                    { { "sat.mode", 5.0f }, { "sat.drive", 1.0f }, { "sat.trim", -2.0f } }),
            panel<SaturationPanel> ("two columns", { 124, 700 }, { { "sat.mode", 7.0f }, { "sat.drive", 0.7f } }),
            panel<SaturationPanel> ("one column", { 84, 700 }, { { "sat.mode", 2.0f }, { "sat.drive", 0.4f } }),
            panel<SaturationPanel> ("no room for the graph", { 300, 250 }, { { "sat.mode", 6.0f } }),
        });
}

// The compact 300 px panel is the sixth and starts the second row; the 900 px panels beside it
// make that row 918 px high with the caption.
juce::Image paintDelayPanelBoard (QuorvAudioProcessor& processor)
{
    return paintPanels (
        processor, {
                       panel<DelayPanel> ("defaults: synced 1/8, feedback 30 %", { 300, 700 }),
                       panel<DelayPanel> ("free 375 ms, feedback 95 %", { 300, 700 },
                                          { { "dly.sync", 0.0f }, { "dly.feedback", 0.95f } }),
                       panel<DelayPanel> ("ping-pong, feedback 80 %", { 300, 700 },
                                          { { "dly.pingPong", 1.0f }, { "dly.feedback", 0.8f } }),
                       panel<DelayPanel> ("module off", { 300, 700 },
                                          { { "dly.on", 0.0f }, { "dly.feedback", 0.8f }, { "dly.trim", -6.0f } }),
                       panel<DelayPanel> ("feedback 0: the dry hit alone", { 300, 700 }, { { "dly.feedback", 0.0f } }),
                       panel<DelayPanel> ("compact knobs (420 px high)", { 300, 420 },
                                          { { "dly.sync", 0.0f }, { "dly.time", 1250.0f } }),
                       panel<DelayPanel> ("two columns, switches on two lines", { 152, 900 },
                                          { { "dly.pingPong", 1.0f }, { "dly.feedback", 0.6f } }),
                       panel<DelayPanel> ("compact, two columns", { 124, 900 }, { { "dly.division", 13.0f } }),
                   });
}

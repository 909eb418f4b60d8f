/*
 * Builds the strip of macro knobs and MAP buttons, lays it out in one of two forms and opens
 * mapping panels in call-out boxes. resized picks the form from the cell width and leaves it in
 * wideCells, which refresh and paint then read. Wide cells caption the knob and label the button
 * MAP; narrow ones put the macro's name on the button instead. The last opened box is held by a
 * safe pointer, through which the destructor detaches its panel from the processor.
 */
#include "editor/MacroBar.h"

#include "editor/MacroMapPanel.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/ComponentKeys.h"
#include "look/GlassPanels.h"
#include "look/Palette.h"
#include "look/TextStyles.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>

namespace
{
    constexpr int kReadoutBelow = 2;  // knob layout: the readout on a line below the dial
    constexpr int kSideMargin = 12;
    constexpr int kKnobTop = 30;
    constexpr int kButtonRoom = 36;   // beside a wide cell's knob
    constexpr int kMaxWideKnob = 72;
    constexpr int kWideKnobHeight = 78;
    constexpr int kNarrowKnobHeight = 62;
    constexpr int kNarrowKnobExtra = 8;
    // The narrow knob ends at 30 + 62 = 92, so the button starts right under it.
    constexpr int kNarrowButtonTop = 92;
    constexpr int kMaxNarrowButton = 60;
    constexpr int kButtonHeight = 16;
    // With the 2 px gap before it, the button fills kButtonRoom: 2 + 34 = 36.
    constexpr int kWideButtonWidth = 34;

    const char* const knobTooltip = "One gesture, many controls - see MAP for what this macro reaches";
    const char* const hintText = "MAP assigns targets";

    juce::String mapButtonTooltip (int macro)
    {
        return "Edit macro " + juce::String (macro + 1)
             + " - name it and map it to any set of controls, each with its own range";
    }
}

std::unique_ptr<Knob> makeMacroKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                                     const juce::String& label)
{
    return std::make_unique<Knob> (state, paramId, label, Palette::accent, false, kReadoutBelow, knobTooltip);
}

int macroMapHookIndex (const juce::String& text)
{
    if (text.isEmpty())
        return -1;

    // As atoi reads it, without its undefined result for numbers beyond an int.
    const auto n = std::strtol (text.toRawUTF8(), nullptr, 10);
    // The range is checked on the long, before the cast, so a huge number cannot wrap into a valid
    // index. "3" gives 2 and "2x" gives 1; "abc", read as 0, gives -1, and so does "5".
    return n >= 1 && n <= kNumMacros ? (int) n - 1 : -1;
}

MacroBar::MacroBar (QuorvAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    // Parameter ids count from 1, macro names and array slots from 0.
    for (int i = 0; i < kNumMacros; ++i)
        macroKnobs[(size_t) i] = makeMacroKnob (processor.parameters, "macro." + juce::String (i + 1), processor.getMacroName (i));

    for (int i = 0; i < kNumMacros; ++i)
    {
        auto& button = mapButtons[(size_t) i];
        addAndMakeVisible (*macroKnobs[(size_t) i]);
        button.setButtonText ("MAP");
        button.setTooltip (mapButtonTooltip (i));
        button.onClick = [this, i] { showMapPanel (i); };
        addAndMakeVisible (button);
    }
}

MacroBar::~MacroBar()
{
    // Null when no panel was opened or the last one's box has since closed.
    if (auto* box = mapPanelBox.getComponent())
    {
        for (auto* child : box->getChildren())
            if (auto* panel = dynamic_cast<MapPanel*> (child))
                panel->detachFromProcessor();

        // Comes after the detaching, because dismiss only posts a message: the box and its panel
        // are deleted later.
        box->dismiss();
    }
}

void MacroBar::refresh()
{
    for (int i = 0; i < kNumMacros; ++i)
    {
        const auto name = processor.getMacroName (i);
        auto& knob = *macroKnobs[(size_t) i];
        auto& button = mapButtons[(size_t) i];

        if (name != knob.getLabel())
            knob.setLabel (name);

        // In wide cells the button reads MAP, so a rename reaches it only in the narrow form.
        if (! wideCells && name != button.getButtonText())
            button.setButtonText (name);
    }

    if (! macroMapHookDone)
    {
        // Set before the panel opens, so later polls skip the lookup whatever the variable held.
        // By the first poll the editor has laid the bar out, and the MAP button has the bounds the
        // box points at.
        macroMapHookDone = true;
        const auto index = macroMapHookIndex (platform::getEnvironmentVariable ("QV_MACROMAP"));

        if (index >= 0)
            showMapPanel (index);
    }
}

void MacroBar::showMapPanel (int macroIndex)
{
    const auto i = juce::jlimit (0, kNumMacros - 1, macroIndex);
    auto panel = std::make_unique<MapPanel> (processor, i);
    // The box takes its size from its content, so the panel is sized before the launch.
    panel->setSize (MapPanel::width, MapPanel::heightFor ((int) panel->rows.size()));

    // The box owns the panel and deletes it when it closes. It is a desktop window of its own,
    // outside the bar's tree, so it takes the bar's look-and-feel explicitly.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (panel), mapButtons[(size_t) i].getScreenBounds(), nullptr);
    box.setLookAndFeel (&getLookAndFeel());
    mapPanelBox = &box;
}

void MacroBar::resized()
{
    const auto inner = std::max (getWidth() - 2 * kSideMargin, 0);
    const auto cell = inner / kNumMacros;
    // With the default knob of 56 a cell needs 92 px, which four cells reach at a bar width of 4 *
    // 92 + 24 = 392.
    wideCells = cell >= knobSize + kButtonRoom;

    for (int i = 0; i < kNumMacros; ++i)
    {
        // Multiplying before dividing spreads the leftover pixels: an inner width of 370 puts the
        // cells at 0, 92, 185 and 277, plus the margin.
        const auto cellX = i * inner / kNumMacros + kSideMargin;
        auto& knob = *macroKnobs[(size_t) i];
        auto& button = mapButtons[(size_t) i];
        button.getProperties().set (ComponentKeys::glassChip, true);

        if (wideCells)
        {
            // The knob shows its own caption; the button sits at its lower right.
            const auto kw = std::min (cell - kButtonRoom, kMaxWideKnob);
            // Knob and button room are centred as one group. A 140 px cell gives a 72 px knob and
            // a group of 108, so it starts 16 px into the cell.
            knob.setBounds (cellX + (cell - (kw + kButtonRoom)) / 2, kKnobTop, kw, kWideKnobHeight);
            knob.setShowLabel (true);
            button.setButtonText ("MAP");
            button.setBounds (knob.getRight() + 2, knob.getBottom() - 15, kWideButtonWidth, kButtonHeight);
        }
        else
        {
            // The macro's name stands on the button under the knob instead.
            const auto kw = std::min (knobSize + kNarrowKnobExtra, cell);
            const auto kx = cellX + (cell - kw) / 2;
            // Written here as well as in refresh, so the name replaces MAP at once when the form
            // changes.
            button.setButtonText (processor.getMacroName (i));
            const auto bw = std::min (cell - 2, kMaxNarrowButton);
            button.setBounds (kx + (kw - bw) / 2, kNarrowButtonTop, bw, kButtonHeight);
            knob.setShowLabel (false);
            knob.setBounds (kx, kKnobTop, kw, kNarrowKnobHeight);
        }
    }
}

void MacroBar::paint (juce::Graphics& g)
{
    drawPanelBackground (g, getLocalBounds().toFloat());

    auto headerWidth = (float) (getWidth() - 2 * kSideMargin);

    if (wideCells)
    {
        const auto font = getFont (TextStyles::hint);
        const auto used = std::min (headerWidth, font.getStringWidthFloat (hintText) + 2.0f);
        g.setFont (font);
        g.setColour (Palette::textDim);
        g.drawText (hintText, juce::Rectangle<float> ((float) kSideMargin + headerWidth - used, 2.0f, used, 24.0f),
                    juce::Justification::centredRight, false);
        // The header gets what the hint leaves, less a gap of up to 8 px, so the two texts do not
        // overlap.
        headerWidth -= used;
        headerWidth -= std::min (headerWidth, 8.0f);
    }

    drawPanelHeader (g, { (float) kSideMargin, 2.0f, headerWidth, 24.0f }, "Macros", {}, ColourRamps::teal, true);
}

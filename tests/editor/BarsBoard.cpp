/*
 * Paints the macro bar, the mapping panels and the utility bar in chosen states into one labelled
 * image, without a window. One processor is set up first and shared by a list of entries, whose
 * heights are summed to size the image before they are drawn from top to bottom. Components are
 * built only when their entry is drawn, and what an entry sets in the processor stays set for
 * those after it, so the order of the list matters.
 */
#include "editor/BarsBoard.h"

#include "editor/MacroBar.h"
#include "editor/MacroMapPanel.h"
#include "editor/UtilityBar.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
    constexpr int kMargin = 12;
    constexpr int kLabelHeight = 18;
    constexpr int kGap = 14;
    constexpr int kBoardWidth = 1000;

    // The next entry starts right below height, so draw has to stay within it. The draw functions
    // hold a reference to the processor, which must outlive the entries.
    struct Entry
    {
        juce::String label;
        int height;
        std::function<void (juce::Graphics&)> draw; // at the entry's top left
    };

    // Takes the value in the parameter's own units, such as dB, and converts it to the 0 to 1
    // range that the host call expects. The id has to name an existing parameter.
    void setValue (QuorvAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // A second of a tone whose left and right correlate by rho into the output meter.
    void playCorrelated (QuorvAudioProcessor& processor, float rho)
    {
        std::vector<float> left (48000), right (48000);

        for (size_t i = 0; i < left.size(); ++i)
        {
            // A period is exactly 48 samples, so the buffer holds 1000 whole periods and sine and
            // cosine are uncorrelated over it.
            const auto phase = juce::MathConstants<float>::twoPi * (float) (i % 48) / 48.0f;
            left[i] = std::sin (phase);
            // Rho weights the part shared with the left, and the root keeps the amplitude at 1:
            // for 0.6 this is 0.6 sin + 0.8 cos. Rho must lie within -1 to 1, or the root has no
            // real value.
            right[i] = rho * std::sin (phase) + std::sqrt (1.0f - rho * rho) * std::cos (phase);
        }

        processor.outputAnalyser.prepare (48000.0);
        processor.outputAnalyser.process (left.data(), right.data(), (int) left.size());
    }

    // Paints the component with its children straight into g, so it need not be on the desktop.
    // Passing false keeps the component's own alpha in effect.
    void paintComponent (juce::Graphics& g, juce::Component& component)
    {
        component.paintEntireComponent (g, false);
    }

    Entry macroBar (QuorvAudioProcessor& processor, const juce::String& label, int width)
    {
        return { label, 114, [&processor, width] (juce::Graphics& g)
                 {
                     MacroBar bar (processor);
                     bar.setSize (width, 114);
                     bar.refresh();
                     paintComponent (g, bar);
                 } };
    }

    Entry mapPanels (QuorvAudioProcessor& processor)
    {
        // Fixed when the entry is built, from the number of mappings macro 0 has at that moment.
        const auto height = 60 + MacroBar::MapPanel::heightFor (processor.getNumMacroMappings (0));

        return { "Mapping panels in their call-out boxes: ENERGY with the threshold near its end stop (amber), "
                 "and a macro with a choice, a switch and a lost parameter",
                 height, [&processor, height] (juce::Graphics& g)
                 {
                     // Given a parent, a call-out box becomes its child and does not open on the
                     // desktop, so painting the parent draws both. Parent and panels are declared
                     // before the boxes because the boxes refer to them and must go first.
                     juce::Component parent;
                     parent.setSize (kBoardWidth - 2 * kMargin, height);

                     MacroBar::MapPanel energy (processor, 0);
                     MacroBar::MapPanel other (processor, 1);
                     juce::CallOutBox first (energy, { 220, 0, 20, 4 }, &parent);
                     juce::CallOutBox second (other, { 700, 0, 20, 4 }, &parent);
                     paintComponent (g, parent);
                 } };
    }

    Entry utilityBar (QuorvAudioProcessor& processor, const juce::String& label, bool wide, int knobWidth,
                      std::function<void()> prepare)
    {
        return { label, 114, [&processor, wide, knobWidth, prepare] (juce::Graphics& g)
                 {
                     // Runs at drawing time so that each bar shows its own state. Run while the
                     // list was being built, the last entry's values would appear in all of them.
                     prepare();
                     UtilityBar bar (processor, processor.parameters);
                     // setSize calls resized at once, so the form and the knob width are set
                     // before it.
                     bar.wide = wide;
                     bar.knobWidth = knobWidth;
                     bar.setSize (bar.getPreferredWidth (wide, knobWidth), 114);
                     bar.refresh();
                     paintComponent (g, bar);
                 } };
    }
}

juce::Image paintBarsBoard()
{
    // The macro bar's first refresh would open a mapping panel, which needs a display.
    ::unsetenv ("QV_MACROMAP");

    QuorvAudioProcessor processor;

    processor.setMacroName (1, "BLOOM");
    processor.addMacroMapping (1, "sat.mode");
    processor.addMacroMapping (1, "util.bassMono");
    processor.addMacroMapping (1, "gone.param");
    processor.setMacroMappingAmount (1, 0, 1.4f);
    setValue (processor, "sat.mode", 3.0f);
    setValue (processor, "dyn.threshold", -50.0f);
    setValue (processor, "macro.1", 0.35f);
    setValue (processor, "macro.2", 0.8f);

    const std::vector<Entry> entries {
        macroBar (processor, "Macro bar, 620 px: wide cells, MAP beside each knob, the hint in the header", 620),
        macroBar (processor, "Macro bar, 350 px: narrow cells, the names on the buttons", 350),
        mapPanels (processor),
        utilityBar (processor, "Utility bar, wide form (56 px knobs), correlation +0.6", true, 56,
                    [&processor] { playCorrelated (processor, 0.6f); }),
        utilityBar (processor, "Utility bar, wide form, section off, correlation -0.45, width 150 %, mute on", true, 56,
                    [&processor]
                    {
                        playCorrelated (processor, -0.45f);
                        setValue (processor, "util.on", 0.0f);
                        setValue (processor, "util.width", 150.0f);
                        setValue (processor, "util.mute", 1.0f);
                    }),
        utilityBar (processor, "Utility bar, narrow form (44 px knobs): channel pills in the top row, no meter", false, 44,
                    [&processor]
                    {
                        // The entry above switched the section off in the shared processor, so it
                        // is switched on again here. The width of 150 and the mute remain.
                        setValue (processor, "util.on", 1.0f);
                        setValue (processor, "util.channel", 2.0f);
                        setValue (processor, "util.gain", -6.0f);
                    }),
    };

    // Adds up the same steps the drawing loop takes. The five bars give 5 x 114, and the six
    // entries add 6 x 32 for labels and gaps, plus the mapping panels and the top margin.
    auto height = kMargin;

    for (const auto& entry : entries)
        height += kLabelHeight + entry.height + kGap;

    juce::Image board (juce::Image::ARGB, kBoardWidth, height, true);
    juce::Graphics g (board);
    g.fillAll (Palette::deep);

    auto top = kMargin;

    for (const auto& entry : entries)
    {
        g.setColour (Palette::textDim);
        g.setFont (getFont (TextStyles::hint));
        g.drawText (entry.label, kMargin, top, kBoardWidth - 2 * kMargin, kLabelHeight, juce::Justification::centredLeft, true);
        top += kLabelHeight;

        // Restores the origin at the end of each pass. Otherwise the shifts would add up and move
        // every later label and entry.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin ({ kMargin, top });
        entry.draw (g);
        top += entry.height + kGap;
    }

    return board;
}

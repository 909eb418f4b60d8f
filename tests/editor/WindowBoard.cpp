/*
 * Renders the plugin editor off screen, once per entry in a table of shots, and stacks the
 * pictures in one image, each under its caption. Each shot gets a fresh processor and editor, is
 * put into its state by a callback, and then has a tone played through it before it is painted.
 * The temporary preset folder and the environment overrides stay in force until the board is
 * finished.
 */
#include "WindowBoard.h"

#include "editor/QuorvAudioProcessorEditor.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryConfigHome.h"

#include <cmath>

namespace
{
    constexpr int kMargin = 16;
    constexpr int kLabelHeight = 22;

    // A second of a 220 Hz tone at about -4 dBFS, so that the meters, the chips and the
    // dynamics scope show levels; the window ticks after each block.
    void playTone (QuorvAudioProcessor& processor, QuorvAudioProcessorEditor& editor)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        processor.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (int start = 0; start < (int) rate; start += block)
        {
            for (int i = 0; i < block; ++i)
            {
                // The phase comes from the absolute sample number, start + i, so the tone runs on
                // without a jump from block to block.
                const auto phase = juce::MathConstants<double>::twoPi * 220.0 * (start + i) / rate;
                buffer.setSample (0, i, (float) (0.63 * std::sin (phase)));
                buffer.setSample (1, i, (float) (0.5 * std::sin (phase + 0.4)));
            }

            processor.processBlock (buffer, midi);
            // Called directly, because nothing here runs a message loop that could fire the timer.
            editor.timerCallback();
        }
    }

    struct Shot
    {
        const char* label;
        int width, height;
        std::function<void (QuorvAudioProcessorEditor&)> prepare;
    };
}

juce::Image paintWindowBoard()
{
    // The window makes the user preset folder; it goes into a temporary one.
    const TemporaryConfigHome home;
    const ScopedEnvironment noScale ("KELVO_UI_SCALE", nullptr), noSize ("KELVO_UI_SIZE", nullptr),
        noMacroMap ("QV_MACROMAP", nullptr), noAdvanced ("QV_ADVANCED", nullptr);

    const Shot shots[] = {
        { "1440 x 940: the default window, factory preset Init, slot A", 1440, 940, [] (QuorvAudioProcessorEditor&) {} },
        { "1000 x 744: the minimum window, user preset, slot B, DELTA on, PRESS soloed, SWEEP off", 1000, 744,
          [] (QuorvAudioProcessorEditor& editor)
          {
              auto& p = editor.processor;
              // This comes first: the first visit to slot B resets the parameters and would undo
              // the settings below.
              p.selectSlot (1);
              p.deltaMonitoring.store (true);
              p.soloModule.store (3);
              editor.presetStore.saveUserPreset ("Late Night Vocal Bus");

              for (const auto* id : { "sat.on", "eq.on", "dyn.on", "dly.on", "rev.on" })
                  p.parameters.getParameter (id)->setValueNotifyingHost (1.0f);

              // setValueNotifyingHost takes normalised values from 0 to 1, so 0.3 is a position in
              // the range and not decibels.
              p.parameters.getParameter ("main.inGain")->setValueNotifyingHost (0.3f);
              p.parameters.getParameter ("main.mix")->setValueNotifyingHost (0.8f);
              p.moduleOutputPeaks[3].store (1.0f);
          } },
    };

    // The sum must match the steps of the paint loop: 16 + (22 + 940 + 16) + (22 + 744 + 16) =
    // 1776 pixels.
    auto boardHeight = kMargin;

    for (const auto& shot : shots)
        boardHeight += kLabelHeight + shot.height + kMargin;

    juce::Image board (juce::Image::ARGB, 1440 + 2 * kMargin, boardHeight, true);
    juce::Graphics g (board);
    g.fillAll (Palette::deep);
    auto top = kMargin;

    for (const auto& shot : shots)
    {
        QuorvAudioProcessor processor;
        QuorvAudioProcessorEditor editor (processor);
        editor.setSize (shot.width, shot.height);
        shot.prepare (editor);
        playTone (processor, editor);

        g.setColour (Palette::textDim);
        g.setFont (getFont (TextStyles::body));
        g.drawText (shot.label, kMargin, top, 1000, kLabelHeight, juce::Justification::centredLeft, true);
        top += kLabelHeight;

        // Puts origin and clip back at the end of the pass; the next caption would otherwise be
        // placed relative to this window and clipped to it.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin ({ kMargin, top });
        g.reduceClipRegion (editor.getLocalBounds());
        editor.paintEntireComponent (g, false);
        top += shot.height + kMargin;
    }

    return board;
}

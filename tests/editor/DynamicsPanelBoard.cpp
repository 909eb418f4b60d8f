/*
 * Paints the dynamics panel in several modes and sizes on one board image. The table of states
 * gives each picture its label, size, parameters and picked band; it is turned into the setup list
 * for paintStates, and a callback then builds a panel per state. The callback runs drum audio
 * through the processor before it paints, so meters and scope have something to show.
 */
#include "DynamicsPanelBoard.h"
#include "EqFilterPanelBoards.h"

#include "editor/panels/DynamicsPanel.h"
#include "engine/QuorvAudioProcessor.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kTickSamples = 768; // one 16 ms editor tick at 48 kHz

    struct BoardState
    {
        const char* label;
        int width, height;
        std::vector<std::pair<const char*, float>> parameters;
        // Rows that leave the band out get 1, so only the MULTI states name one.
        int selectedBand = 1;
    };

    // A kick every 24 ticks and a quieter hat between them, for as many ticks as the scope holds.
    void playDrums (QuorvAudioProcessor& processor, DynamicsPanel& panel)
    {
        processor.prepareToPlay (kSampleRate, kTickSamples);
        juce::AudioBuffer<float> buffer (2, kTickSamples);
        juce::MidiBuffer midi;
        // The fixed seed gives the same noise on each run, so the board can be repeated.
        juce::Random random (7);
        // Counts on across blocks, so hits keep their spacing whatever the block size.
        auto sample = 0;

        for (int tick = 0; tick < PressScope::historySize; ++tick)
        {
            for (int i = 0; i < kTickSamples; ++i, ++sample)
            {
                // The kick returns every 18432 samples, 384 ms, and the hat twice as often, so
                // every other hat falls on a kick.
                const auto beat = sample % (24 * kTickSamples);
                const auto hat = sample % (12 * kTickSamples);
                const auto kick = 0.95f * std::exp (-(float) beat / 6000.0f) * std::sin (2.0f * juce::MathConstants<float>::pi * 55.0f * (float) beat / 48000.0f);
                const auto noise = 0.2f * std::exp (-(float) hat / 900.0f) * (random.nextFloat() * 2.0f - 1.0f);
                // The kick is equal in both channels and the hat has opposite signs, which gives
                // the signal a stereo part. Both channels are rewritten on each tick, so processed
                // output is not fed back in.
                buffer.setSample (0, i, kick + noise);
                buffer.setSample (1, i, kick - noise);
            }

            // One block, then one refresh, as in the running editor.
            processor.processBlock (buffer, midi);
            panel.refresh();
        }
    }
}

juce::Image paintDynamicsPanelBoard()
{
    const BoardState states[] = {
        { "DRUM, limiter", 215, 688, { { "dyn.mode", 0.0f }, { "dyn.threshold", -24.0f }, { "dyn.ratio", 6.0f }, { "dyn.stageInput", 20.0f } } },
        { "GLUE, auto release off, clipper", 215, 688,
          { { "dyn.mode", 1.0f }, { "dyn.threshold", -20.0f }, { "dyn.autoRelease", 0.0f }, { "dyn.stage", 1.0f } } },
        { "VOX: Peak red and Gain", 215, 688, { { "dyn.mode", 2.0f }, { "dyn.threshold", -30.0f } } },
        { "MULTI, LO band picked", 215, 688, { { "dyn.mode", 3.0f }, { "dyn.depth", 0.8f } }, 0 },
        { "module off", 215, 688, { { "dyn.mode", 0.0f }, { "dyn.on", 0.0f } } },
        { "smallest window: 168 x 502, GLUE", 168, 502, { { "dyn.mode", 1.0f }, { "dyn.threshold", -20.0f } } },
        { "smallest window, MULTI", 168, 502, { { "dyn.mode", 3.0f }, { "dyn.depth", 0.8f } }, 2 },
    };

    std::vector<PanelBoardState> boardStates;

    // The lambda holds a reference to the element of states, which outlives the call to
    // paintStates.
    for (const auto& s : states)
        boardStates.push_back ({ s.label, s.width, s.height, [&s] (QuorvAudioProcessor& processor)
        {
            for (const auto& [id, value] : s.parameters)
                panelboard::setParameter (processor, id, value);
        } });

    return panelboard::paintStates (boardStates, [&] (QuorvAudioProcessor& processor, size_t index, juce::Graphics& g)
    {
        // The index fits because boardStates was filled in the same order, one entry per state.
        const auto& s = states[index];
        DynamicsPanel panel (processor.dynamics, processor.parameters);
        panel.setSize (s.width, s.height);

        // Setting the field alone tells the panel nothing, so the callback is called by hand as
        // well.
        if (s.selectedBand != panel.bandStrip.selectedBand)
        {
            panel.bandStrip.selectedBand = s.selectedBand;
            panel.onBandSelected (s.selectedBand);
        }

        playDrums (processor, panel);
        panel.paintEntireComponent (g, false);
    });
}

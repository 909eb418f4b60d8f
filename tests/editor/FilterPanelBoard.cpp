/*
 * Paints a board of the filter panel in seven states, each a caption, a size and a function that
 * sets the filter's parameters. For each state the callback turns the other effects off, builds a
 * panel on the processor it is given, feeds it audio and paints the result. The panel learns of
 * the sound through refresh(), so each block is processed first and picked up after.
 */
#include "EqFilterPanelBoards.h"

#include "editor/panels/FilterPanel.h"
#include "engine/QuorvAudioProcessor.h"

namespace
{
    using panelboard::setParameter;

    // Writes all four parameters every time, so a state that names no drive gets 0 and not a
    // leftover.
    void sweepTo (QuorvAudioProcessor& p, int mode, float knob, float reso, float drive = 0.0f)
    {
        setParameter (p, "flt.mode", (float) mode);
        setParameter (p, "flt.knob", knob);
        setParameter (p, "flt.reso", reso);
        setParameter (p, "flt.drive", drive);
    }
}

juce::Image paintFilterPanelBoard()
{
    using Processor = QuorvAudioProcessor;

    // Switched off once it has run, so that the greyed curve keeps the last published shape.
    constexpr size_t switchedOffState = 3;

    // The order matters: switchedOffState is an index into this list, so the SVF entry has to stay
    // fourth.
    const std::vector<PanelBoardState> states {
        { "CLEAN at centre: thru", 320, 560, [] (Processor& p) { sweepTo (p, 0, 0.0f, 0.0f); } },
        { "DJ swept left: low pass, Drive shown", 320, 560, [] (Processor& p) { sweepTo (p, 1, -0.55f, 0.5f, 0.4f); } },
        { "LADDER high pass with resonance", 320, 560, [] (Processor& p) { sweepTo (p, 2, 0.45f, 0.8f); } },
        { "SVF low pass, then switched off", 320, 560, [] (Processor& p) { sweepTo (p, 3, -0.4f, 0.3f); } },
        { "COMB engaged", 320, 560, [] (Processor& p) { sweepTo (p, 6, 0.35f, 0.6f); } },
        { "MS-20, narrow", 200, 620, [] (Processor& p) { sweepTo (p, 4, -0.3f, 0.9f); } },
        { "SEM, compact", 320, 400, [] (Processor& p) { sweepTo (p, 5, 0.6f, 0.4f); } },
    };

    return panelboard::paintStates (states, [&states] (Processor& processor, size_t index, juce::Graphics& g)
    {
        const auto& state = states[index];

        // Only the filter shapes what its tap sees.
        for (const auto* id : { "rev.on", "dly.on", "sat.on", "dyn.on", "eq.on" })
            setParameter (processor, id, 0.0f);

        FilterPanel panel (processor, processor.filter, processor.parameters);
        panel.setSize (state.width, state.height);
        processor.prepareToPlay (48000.0, 2048);

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 2048);

        // 24 blocks of 2048 samples are 49152 samples, about one second at 48 kHz.
        for (int tick = 0; tick < 24; ++tick)
        {
            panelboard::fillBlock (block, tick, 0.0f);
            processor.processBlock (block, midi);
            panel.refresh();
        }

        if (index == switchedOffState)
        {
            // No block is processed after this, so refresh() finds the switch changed but no newer
            // curve.
            setParameter (processor, "flt.on", 0.0f);
            panel.refresh();
        }

        panel.paintEntireComponent (g, false);
    });
}

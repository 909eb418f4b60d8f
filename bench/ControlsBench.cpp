/*
 * Times a knob's timer callback and paint, and an edge meter's refresh and paint. State reaches
 * the controls as it does in use: the knob reads the processor's parameters and the meter reads a
 * LevelAnalyser. No message loop runs, so the paint cases must call timerCallback() or refresh()
 * themselves after the state is set and before the first paint.
 */
#include "engine/QuorvAudioProcessor.h"
#include "look/EdgeMeter.h"
#include "look/Knob.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// Message-thread costs of the controls (no audio: there is no real-time factor here).
namespace
{
    // An idle knob's 33 ms poll: one scan of the macro table. Argument 1: a parameter the
    // default macro moves (found early), 0: one it does not (the whole table is scanned).
    void knobMacroPoll (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        // The argument only selects the parameter id, so both cases build the same kind of knob
        // and differ in how far the scan goes.
        Knob knob (processor.parameters, state.range (0) != 0 ? "sat.drive" : "dly.mix", "Knob", Palette::accent, false, 1, "Knob");
        knob.setSize (80, 100);

        for (auto _ : state)
            knob.timerCallback();

        state.counters["polls/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void knobPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        QuorvLookAndFeel lf;
        Knob knob (processor.parameters, "dyn.threshold", "Thr", Palette::accent, false, (int) state.range (0), "Threshold");
        knob.setLookAndFeel (&lf);
        knob.setSize (80, 100);
        // setValueNotifyingHost() takes the normalised 0 to 1 value, so this puts the macro at
        // half travel.
        processor.parameters.getParameter ("macro.1")->setValueNotifyingHost (0.5f);
        // Lets the knob see the moved macro before it is painted; its own timer cannot fire here.
        knob.timerCallback();

        juce::Image image (juce::Image::ARGB, 80, 100, true);
        juce::Graphics g (image);

        for (auto _ : state)
            knob.paintEntireComponent (g, false);

        state.counters["knobs/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
        knob.setLookAndFeel (nullptr);
    }

    // A silent meter's 16 ms refresh, and the paint of a meter with signal.
    void edgeMeterRefresh (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        LevelAnalyser analyser;
        analyser.prepare (48000.0);
        // The analyser is prepared but gets no audio, which is what makes this the silent case.
        EdgeMeter meter (analyser, "IN");

        for (auto _ : state)
            meter.refresh();

        state.counters["refreshes/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void edgeMeterPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        LevelAnalyser analyser;
        analyser.prepare (48000.0);
        // A constant 0.4 is about -8 dBFS (20 log10 0.4), and the same block serves as left and
        // right.
        const std::vector<float> block (512, 0.4f);
        analyser.process (block.data(), block.data(), (int) block.size());

        EdgeMeter meter (analyser, "IN");
        meter.setSize (40, 400);
        // Has to follow process(), so that the meter can take up the level before the loop paints
        // it.
        meter.refresh();

        juce::Image image (juce::Image::ARGB, 40, 400, true);
        juce::Graphics g (image);

        for (auto _ : state)
            meter.paint (g);

        state.counters["meters/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (knobMacroPoll)->ArgName ("mapped")->Arg (1)->Arg (0);
BENCHMARK (knobPaint)->ArgName ("layout")->Arg (0)->Arg (1);
BENCHMARK (edgeMeterRefresh);
BENCHMARK (edgeMeterPaint);

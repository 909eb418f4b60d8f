#include "editor/QuorvAudioProcessorEditor.h"

#include "tests/support/TemporaryConfigHome.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// Costs of the window on the message thread, per call (no audio: no real-time factor): the
// 16 ms tick with nothing to show and with the meters moving, a full paint at the default
// size and a layout pass.
namespace
{
    struct Window
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const TemporaryConfigHome home;
        QuorvAudioProcessor processor;
        QuorvAudioProcessorEditor editor { processor };
    };

    void windowIdleTick (benchmark::State& state)
    {
        Window w;
        w.editor.timerCallback();

        for (auto _ : state)
            w.editor.timerCallback();

        state.counters["ticks/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // Audio between ticks, so that the meters, the chips' heat and nothing else change.
    void windowTickWithSignal (benchmark::State& state)
    {
        Window w;
        w.processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (1);
        w.editor.setVisible (true);

        for (auto _ : state)
        {
            state.PauseTiming();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.9f * (random.nextFloat() * 2.0f - 1.0f));

            w.processor.processBlock (buffer, midi);
            state.ResumeTiming();

            w.editor.timerCallback();
        }

        state.counters["ticks/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void windowPaint (benchmark::State& state)
    {
        Window w;
        w.editor.timerCallback();
        juce::Image image (juce::Image::ARGB, w.editor.getWidth(), w.editor.getHeight(), true);
        juce::Graphics g (image);

        for (auto _ : state)
            w.editor.paintEntireComponent (g, false);

        state.counters["paints/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void windowLayout (benchmark::State& state)
    {
        Window w;

        for (auto _ : state)
            w.editor.resized();

        state.counters["layouts/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (windowIdleTick);
BENCHMARK (windowTickWithSignal);
BENCHMARK (windowPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (windowLayout);

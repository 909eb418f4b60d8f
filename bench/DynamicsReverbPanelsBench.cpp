#include "editor/panels/DynamicsPanel.h"
#include "editor/panels/ReverbPanel.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/QuorvLookAndFeel.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cmath>

// Message-thread costs of the dynamics and reverb panels on the editor's 16 ms tick, per call
// (no audio: no real-time factor).
namespace
{
    // A loud block through the module, so that every poll sees activity and repaints.
    void feedDynamics (QuorvAudioProcessor& processor, int mode)
    {
        processor.dynamics.prepare (48000.0);
        DynamicsSettings settings;
        settings.mode = mode;
        settings.thresholdDb = -30.0f;
        juce::AudioBuffer<float> buffer (2, 768);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.9f * std::sin (0.03f * (float) i));

        processor.dynamics.process (buffer, settings);
    }

    // Argument: the mode (0 DRUM, 3 MULTI).
    void dynamicsPanelRefresh (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        const auto mode = (int) state.range (0);
        bench::setParameter (processor.parameters, "dyn.mode", (float) mode);
        feedDynamics (processor, mode);
        DynamicsPanel panel (processor.dynamics, processor.parameters);
        panel.setSize (215, 688);

        for (auto _ : state)
            panel.refresh();

        state.counters["polls/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // The scope with a full history of level, reduction and stage marks.
    void pressScopePaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvLookAndFeel lf;
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        PressScope scope;
        scope.setSize (191, 178);
        scope.accentColour = juce::Colour (0xff2ad6c6);

        for (int i = 0; i < PressScope::historySize; ++i)
        {
            scope.levelHistory[(size_t) i] = -30.0f + 20.0f * std::sin (0.2f * (float) i);
            scope.reductionHistory[(size_t) i] = 6.0f + 5.0f * std::sin (0.13f * (float) i);
            scope.stageHistory[(size_t) i] = i % 17 == 0;
        }

        juce::Image image (juce::Image::ARGB, 191, 178, true);
        juce::Graphics g (image);

        for (auto _ : state)
            scope.paint (g);

        state.counters["paints/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Argument: the type (0 PLATE, 2 HALL). A steady poll: nothing changes, nothing repaints.
    void reverbPanelRefresh (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        bench::setParameter (processor.parameters, "rev.type", (float) state.range (0));
        ReverbPanel panel (processor.parameters);
        panel.setSize (216, 688);
        panel.refresh();

        for (auto _ : state)
            panel.refresh();

        state.counters["polls/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // The Tail view at the regular window size, halfway through a type cross-fade, so that
    // both types' pictures and sketches are drawn.
    void reverbVisualPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvLookAndFeel lf;
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        ReverbVisual visual;
        visual.setSize (192, 286);
        ReverbSettings hall;
        hall.type = 2;
        visual.settings = hall;
        visual.previousType = 1;
        visual.morph = 0.48f;

        juce::Image image (juce::Image::ARGB, 192, 286, true);
        juce::Graphics g (image);

        for (auto _ : state)
            visual.paint (g);

        state.counters["paints/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

BENCHMARK (dynamicsPanelRefresh)->Arg (0)->Arg (3);
BENCHMARK (pressScopePaint);
BENCHMARK (reverbPanelRefresh)->Arg (0)->Arg (2);
BENCHMARK (reverbVisualPaint);

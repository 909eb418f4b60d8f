#include "editor/panels/DelayPanel.h"
#include "editor/panels/SaturationPanel.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/QuorvLookAndFeel.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// Message-thread costs of the module panels on the editor's 16 ms tick (no audio: no
// real-time factor). Panels at the size of their column in the default window.
namespace
{
    constexpr int kPanelWidth = 300;
    constexpr int kPanelHeight = 700;

    // A whole panel painted with its children. Argument 1: the HEAT curve is rebuilt every
    // time (the drive moved), 0: the cached one is stroked.
    template <typename Panel> void panelPaint (benchmark::State& state, const char* movingId, float from, float to)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        QuorvLookAndFeel lf;
        Panel panel (processor.parameters);
        panel.setLookAndFeel (&lf);
        panel.setSize (kPanelWidth, kPanelHeight);
        panel.refresh();

        juce::Image image (juce::Image::ARGB, kPanelWidth, kPanelHeight, true);
        juce::Graphics g (image);
        auto tick = 0;

        for (auto _ : state)
        {
            if (state.range (0) != 0)
            {
                bench::setParameter (processor.parameters, movingId, (++tick & 1) != 0 ? from : to);
                panel.refresh();
            }

            panel.paintEntireComponent (g, false);
        }

        panel.setLookAndFeel (nullptr);
        state.counters["paints/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void saturationPanelPaint (benchmark::State& state)
    {
        panelPaint<SaturationPanel> (state, "sat.drive", 0.3f, 0.7f);
    }
    void delayPanelPaint (benchmark::State& state) { panelPaint<DelayPanel> (state, "dly.feedback", 0.3f, 0.7f); }

    // The idle poll: nothing changed, nothing is repainted.
    template <typename Panel> void panelIdleRefresh (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        Panel panel (processor.parameters);
        panel.setSize (kPanelWidth, kPanelHeight);
        panel.refresh();

        for (auto _ : state)
            panel.refresh();

        state.counters["polls/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (saturationPanelPaint)->Arg (0)->Arg (1);
BENCHMARK (delayPanelPaint)->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (panelIdleRefresh, SaturationPanel);
BENCHMARK_TEMPLATE (panelIdleRefresh, DelayPanel);

#include "editor/RouteBar.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <array>

// Costs of the chain bar on the editor's 16 ms tick, per call (no audio: no real-time factor).
namespace
{
    void routeBarPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        RouteBar bar;
        bar.setSize (1352, 40);
        bar.getSoloedModule = [] { return 1; };
        bar.getModuleLevel = [] (int m) { return m == 3 ? 1.0f : 0.9f; };
        bar.isModuleOn = [] (int m) { return m != 4; };
        bar.refresh();

        juce::Image image (juce::Image::ARGB, 1352, 40, true);
        juce::Graphics g (image);

        for (auto _ : state)
            bar.paint (g);

        state.counters["paints/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // Levels that cross a heat step every call, so that each poll finds a change.
    void routeBarRefresh (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        RouteBar bar;
        bar.setSize (1352, 40);
        std::array<float, 6> levels { 0.8f, 0.9f, 1.0f, 0.75f, 0.95f, 0.85f };
        auto tick = 0;
        bar.getSoloedModule = [] { return -1; };
        bar.getModuleLevel = [&] (int m) { return levels[(size_t) m] * ((tick & 1) != 0 ? 1.0f : 0.9f); };
        bar.isModuleOn = [] (int) { return true; };

        for (auto _ : state)
        {
            ++tick;
            bar.refresh();
        }

        state.counters["polls/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

BENCHMARK (routeBarPaint);
BENCHMARK (routeBarRefresh);

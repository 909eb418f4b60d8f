/*
 * Times single calls on the macro bar, its mapping panel and the utility bar: refreshes, a timer
 * callback and full paints. Each function builds its own processor and component, does the set-up
 * outside the loop, then repeats one call on the same objects. Paints go into an off-screen image,
 * so no window is needed. The rate is reported after the loop, once the iteration count is final.
 */
#include "editor/MacroBar.h"
#include "editor/MacroMapPanel.h"
#include "editor/UtilityBar.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/QuorvLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// Message-thread costs of the macro and utility bars per call (no audio: no real-time factor).
namespace
{
    constexpr int kBarHeight = 114;

    void countRate (benchmark::State& state, const char* name)
    {
        // kIsRate divides the count by the measured time: 1000 iterations in 0.5 s show as 2000
        // per second.
        state.counters[name] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // The editor's 16 ms poll with nothing renamed: four name lookups and compares.
    void macroBarRefresh (benchmark::State& state)
    {
        // Declared first so that it is destroyed last: JUCE's message manager has to outlive the
        // processor and the component.
        const juce::ScopedJuceInitialiser_GUI juce;
        ::unsetenv ("QV_MACROMAP");
        QuorvAudioProcessor processor;
        MacroBar bar (processor);
        bar.setSize (620, kBarHeight);
        // Any first-time update happens here, so that the timed calls find nothing new.
        bar.refresh();

        for (auto _ : state)
            bar.refresh();

        countRate (state, "polls/s");
    }

    void macroBarPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        QuorvLookAndFeel lf;
        MacroBar bar (processor);
        bar.setLookAndFeel (&lf);
        bar.setSize (620, kBarHeight);

        juce::Image image (juce::Image::ARGB, 620, kBarHeight, true);
        juce::Graphics g (image);

        for (auto _ : state)
            bar.paintEntireComponent (g, false);

        countRate (state, "paints/s");
        // The component does not own its look, so the link is dropped before either goes away.
        bar.setLookAndFeel (nullptr);
    }

    // The open panel's 100 ms refresh of every row's texts; argument: mappings of the macro.
    void mapPanelTimer (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        const auto ids = processor.getMappableParameterIds();

        // The test is on the mappings held, not the calls made: those macro 0 already has count
        // towards the target, and an add that leaves the count unchanged just moves on to the next
        // id.
        for (int k = 0; processor.getNumMacroMappings (0) < (int) state.range (0); ++k)
            processor.addMacroMapping (0, ids[k]);

        MacroBar::MapPanel panel (processor, 0);

        // Called by hand, because no message loop runs here to fire the timer.
        for (auto _ : state)
            panel.timerCallback();

        countRate (state, "refreshes/s");
    }

    // The editor's poll with nothing moving: selectors, greying, the on state and the correlation.
    void utilityBarRefresh (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        UtilityBar bar (processor, processor.parameters);
        bar.setSize (bar.getPreferredWidth (true, 56), kBarHeight);
        bar.refresh();

        for (auto _ : state)
            bar.refresh();

        countRate (state, "polls/s");
    }

    void utilityBarPaint (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        QuorvLookAndFeel lf;
        UtilityBar bar (processor, processor.parameters);
        bar.setLookAndFeel (&lf);
        // Kept in one variable so that the bar and the image it is painted into have the same
        // width.
        const auto width = bar.getPreferredWidth (true, 56);
        bar.setSize (width, kBarHeight);
        bar.refresh();

        juce::Image image (juce::Image::ARGB, width, kBarHeight, true);
        juce::Graphics g (image);

        for (auto _ : state)
            bar.paintEntireComponent (g, false);

        countRate (state, "paints/s");
        bar.setLookAndFeel (nullptr);
    }
}

BENCHMARK (macroBarRefresh);
BENCHMARK (macroBarPaint);
BENCHMARK (mapPanelTimer)->Arg (6)->Arg (24);
BENCHMARK (utilityBarRefresh);
BENCHMARK (utilityBarPaint);

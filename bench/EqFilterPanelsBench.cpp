/*
 * Times refreshing and painting of the EQ and filter panels against a real processor, without
 * opening a window. A shared fixture owns what the panels depend on and writes noise into a
 * module's tap, so no whole chain has to run. The refresh cases feed the tap before each poll,
 * while the paint cases feed it once, refresh once and then draw the same panel into an image over
 * and over.
 */
#include "editor/panels/EqPanel.h"
#include "editor/panels/FilterPanel.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/QuorvLookAndFeel.h"

#include "BenchSupport.h"

#include <juce_events/juce_events.h>

// Costs of the EQ and filter panels on the editor's 16 ms tick, per call (no audio: no
// real-time factor). Each refresh finds new tap audio, so the analyser's transform is timed.
namespace
{
    // Members are destroyed in reverse order, so the JUCE initialiser stands first to outlive the
    // look-and-feel and the processor. Benchmarks declare the fixture before their panel for the
    // same reason: the panel is built on the processor and has to go first.
    struct PanelBench
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvLookAndFeel lookAndFeel;
        QuorvAudioProcessor processor;
        juce::AudioBuffer<float> tapBlock { 2, ModuleTap::kCopyLength };

        PanelBench()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            juce::Random random (1);
            bench::fillNoise (tapBlock, random);
        }

        // The destructor body runs before the members go, so JUCE's default is reset while the
        // look-and-feel still exists.
        ~PanelBench() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        void feed (int module)
        {
            auto& tap = processor.moduleTaps[module];

            // Prepared on first use, so just the taps a benchmark feeds are set up and later calls
            // go straight to the write.
            if (! tap.isPrepared())
                tap.prepare();

            tap.write (tapBlock);
        }
    };

    void eqPanelRefresh (benchmark::State& state)
    {
        PanelBench b;
        bench::setParameter (b.processor.parameters, "eq.band2.gain", 6.0f);
        EqPanel panel (b.processor, b.processor.parameters);
        panel.setSize (420, 560);

        for (auto _ : state)
        {
            // Sits inside the timed region, so the figure includes one tap write per poll; the
            // filter case pauses the timer around its own.
            b.feed (ModuleIndex::eqModule);
            panel.refresh();
        }

        state.counters["polls/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // The snapshot moves every call (the cutoff alternates), so the curve is recomputed each time.
    void filterPanelRefresh (benchmark::State& state)
    {
        PanelBench b;
        b.processor.filter.prepare (bench::kSampleRate, bench::kBlockSize, 2);
        FilterPanel panel (b.processor, b.processor.filter, b.processor.parameters);
        panel.setSize (320, 560);
        juce::AudioBuffer<float> audio (2, bench::kBlockSize);
        FilterSettings settings;
        settings.mode = (int) state.range (0);
        auto tick = 0;

        for (auto _ : state)
        {
            // Keeps the filter's processing and the tap write out of the figure, which leaves the
            // refresh.
            state.PauseTiming();
            // The increment comes first, so the knob runs 0.4, -0.4, 0.4 and neighbouring polls
            // never share a value.
            settings.knob = (++tick & 1) != 0 ? 0.4f : -0.4f;
            audio.clear();
            b.processor.filter.process (audio, settings);
            b.feed (ModuleIndex::filterModule);
            state.ResumeTiming();

            panel.refresh();
        }

        state.counters["polls/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    template <typename Panel>
    void paintPanel (benchmark::State& state, Panel& panel, int width, int height)
    {
        panel.setSize (width, height);
        panel.refresh();
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);

        // Draws the children too, which paint() alone would leave out.
        for (auto _ : state)
            panel.paintEntireComponent (g, false);

        state.counters["paints/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    }

    void eqPanelPaint (benchmark::State& state)
    {
        PanelBench b;
        b.feed (ModuleIndex::eqModule);
        EqPanel panel (b.processor, b.processor.parameters);
        paintPanel (state, panel, 420, 560);
    }

    // In COMB mode with the comb engaged: the most detailed curve.
    void filterPanelPaint (benchmark::State& state)
    {
        PanelBench b;
        b.processor.filter.prepare (bench::kSampleRate, bench::kBlockSize, 2);
        juce::AudioBuffer<float> audio (2, bench::kBlockSize);
        FilterSettings settings;
        settings.mode = 6;
        settings.knob = 0.4f;

        // Twenty blocks make 10240 samples, about 213 ms at 48 kHz, all processed before the panel
        // is built.
        for (int block = 0; block < 20; ++block)
            b.processor.filter.process (audio, settings);

        // Has to come before paintPanel, whose single refresh is the panel's one chance to pick up
        // the tap.
        b.feed (ModuleIndex::filterModule);
        FilterPanel panel (b.processor, b.processor.filter, b.processor.parameters);
        paintPanel (state, panel, 320, 560);
    }
}

BENCHMARK (eqPanelRefresh);
BENCHMARK (filterPanelRefresh)->Arg (1)->Arg (6);   // DJ (160 points) and COMB (a point per pixel)
BENCHMARK (eqPanelPaint);
BENCHMARK (filterPanelPaint);

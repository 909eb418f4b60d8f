#include "bench/BenchSupport.h"

#include "dsp/DynamicsModule.h"
#include "dsp/FilterModule.h"

namespace
{
    // One character held part-way down its low-pass side, with resonance and drive.
    void filterCharacter (benchmark::State& state)
    {
        FilterModule filter;
        filter.prepare (bench::kSampleRate, bench::kBlockSize, 2);

        FilterSettings settings;
        settings.mode = (int) state.range (0);
        settings.knob = -0.5f;
        settings.reso = 0.5f;
        settings.drive = 0.3f;

        bench::runBlocks (state, [&] (auto& buffer) { filter.process (buffer, settings); });
    }

    // The knob swept back and forth, so the ramps and coefficients move every sample.
    void filterSweep (benchmark::State& state)
    {
        FilterModule filter;
        filter.prepare (bench::kSampleRate, bench::kBlockSize, 2);

        FilterSettings settings;
        settings.mode = (int) state.range (0);
        settings.reso = 0.5f;
        int block = 0;

        bench::runBlocks (state, [&] (auto& buffer)
        {
            settings.knob = std::sin (0.05f * (float) block++) * 0.9f;
            filter.process (buffer, settings);
        });
    }

    // The compressor working on noise about 7 dB over its threshold, then the output stage.
    void dynamicsMode (benchmark::State& state)
    {
        DynamicsModule dynamics;
        dynamics.prepare (bench::kSampleRate);

        DynamicsSettings settings;
        settings.mode = (int) state.range (0);
        settings.stage = (int) state.range (1);
        settings.thresholdDb = -18.0f;
        settings.depth = 1.0f;
        settings.makeupDb = 6.0f;

        bench::runBlocks (state, [&] (auto& buffer) { dynamics.process (buffer, settings); });
    }

    // Only the limiter working: the compressor at 1:1, and the ceiling at a quarter of the
    // noise's peak, so most blocks hold reductions.
    void dynamicsLimiterAlone (benchmark::State& state)
    {
        DynamicsModule dynamics;
        dynamics.prepare (bench::kSampleRate);

        DynamicsSettings settings;
        settings.mode = drumDynamics;
        settings.ratio = 1.0f;
        settings.stage = 0;
        settings.ceilingDb = -12.0f;

        bench::runBlocks (state, [&] (auto& buffer) { dynamics.process (buffer, settings); });
    }
}

BENCHMARK (filterCharacter)
    ->ArgName ("mode")
    ->DenseRange (0, 6);

BENCHMARK (filterSweep)
    ->ArgName ("mode")
    ->DenseRange (0, 6);

// Stage 0 is the limiter, 1 the clipper.
BENCHMARK (dynamicsMode)
    ->ArgNames ({ "mode", "stage" })
    ->Args ({ 0, 0 })
    ->Args ({ 1, 0 })
    ->Args ({ 2, 0 })
    ->Args ({ 3, 0 })
    ->Args ({ 1, 1 });

BENCHMARK (dynamicsLimiterAlone);

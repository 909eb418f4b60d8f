/*
 * Measures the utility, saturation and EQ modules as real-time factors, with settings that keep
 * much of each module busy. Every case prepares one module, fills its settings once and passes a
 * process lambda to bench::runBlocks(). There is no warm-up, so the first timed blocks start from
 * a freshly prepared module.
 */
#include "bench/BenchSupport.h"

#include "dsp/EqModule.h"
#include "dsp/SaturationModule.h"
#include "dsp/UtilityModule.h"

// The processor flushes denormals around every block; so do these.
namespace
{
    void utilityBusy (benchmark::State& state)
    {
        // Works through its scope: it must stay alive until runBlocks() returns, and then restores
        // the earlier floating-point mode.
        const juce::ScopedNoDenormals noDenormals;
        UtilityModule utility;
        utility.prepare (bench::kSampleRate);

        UtilitySettings s;
        s.gainDb = -3.0f;
        s.balance = 0.2f;
        s.width = 1.4f;
        s.bassMono = true;
        s.bassFreq = 150.0f;
        s.dcBlock = true;
        s.invertLeft = true;

        bench::runBlocks (state, [&] (auto& buffer) { utility.process (buffer, s); });
    }

    // One character at high drive with a colour tilt.
    void saturationHighDrive (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        SaturationModule heat;
        heat.prepare (bench::kSampleRate);

        SaturationSettings s;
        s.mode = (int) state.range (0);
        s.drive = 0.9f;
        s.colour = 0.4f;
        s.mix = 0.8f;

        bench::runBlocks (state, [&] (auto& buffer) { heat.process (buffer, s); });
    }

    // All eight bands active, two of the bells dynamic, mixed channel modes.
    void eqAllBandsTwoDynamic (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        EqModule eq;
        eq.prepare (bench::kSampleRate);

        EqSettings s;
        const float frequencies[] = { 40.0f, 120.0f, 300.0f, 900.0f, 2500.0f, 6000.0f, 10000.0f, 16000.0f };

        // Even bands boost by 3 and odd ones cut by 2.5. Band 4 gets channel mode 1, band 6 gets
        // mode 2 and the other six get 0.
        for (int b = 0; b < 8; ++b)
        {
            auto& band = s.bands[(size_t) b];
            band.frequency = frequencies[b];
            band.gain = (b % 2 == 0 ? 3.0f : -2.5f);
            band.q = 1.2f;
            band.slope = 3;
            band.channel = b == 4 ? 1 : b == 6 ? 2 : 0;
            band.dynThreshold = -24.0f;
        }

        // The loop gives every band a threshold but leaves dynRange at its default; only bands 3
        // and 5 get a range, one negative and one positive.
        s.bands[3].dynRange = -6.0f;
        s.bands[5].dynRange = 4.0f;

        bench::runBlocks (state, [&] (auto& buffer) { eq.process (buffer, s); });
    }
}

BENCHMARK (utilityBusy);

// The upper end follows saturationMode::count, so a mode added there is timed without a change
// here.
BENCHMARK (saturationHighDrive)
    ->ArgName ("mode")
    ->DenseRange (0, saturationMode::count - 1);

BENCHMARK (eqAllBandsTwoDynamic);

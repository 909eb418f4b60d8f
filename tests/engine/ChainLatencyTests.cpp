/*
 * Renders noise through the processor and checks that the latency it reports is the delay its
 * output really has. The expected output is a delayed copy of the input, compared sample by sample
 * while the dynamics stay idle and by correlation lag once they change the gain. A second test
 * checks the output at low sample rates.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    std::vector<float> delayedBy (const std::vector<float>& signal, int samples)
    {
        std::vector<float> out (signal.size(), 0.0f);

        // Output before `samples` stays zero, like a delay line that starts out silent.
        for (size_t i = (size_t) samples; i < signal.size(); ++i)
            out[i] = signal[i - (size_t) samples];

        return out;
    }

    double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        double worst = 0.0;

        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            worst = std::max (worst, (double) std::abs (a[i] - b[i]));

        return worst;
    }
}

TEST (ChainLatency, TheLimiterStageIsReportedAndTheDryPathStaysAlignedWithIt)
{
    // Each count is one less than the whole samples in 2 ms: 48000 Hz gives 96, so 95.
    const std::pair<double, int> rates[] = { { 44100.0, 87 }, { 48000.0, 95 }, { 96000.0, 191 } };

    for (const auto& [rate, limiterLatency] : rates)
    {
        for (const auto stage : { 0, 1 })
        {
            ProcessorHarness h (rate);
            h.switchEverythingOff();
            h.set ("dyn.on", 1.0f);
            h.set ("dyn.stage", (float) stage);
            h.set ("dyn.mix", 0.5f);
            h.set ("main.mix", 0.5f);
            // Prepared after the parameters are set, so the latency read next belongs to the stage
            // under test.
            h.processor.prepareToPlay (rate, 512);

            const auto latency = stage == 0 ? limiterLatency : 0;
            EXPECT_EQ (h.processor.getLatencySamples(), latency) << rate << " stage " << stage;

            // Below the threshold and the ceiling: dry and wet are the same signal, so any
            // misalignment between them would comb.
            const auto quiet = signals::noise ((int) rate / 4, 0.2f, 31);
            const auto out = h.run (quiet);
            EXPECT_LT (largestDifference (out[0], delayedBy (quiet, latency)), 1.0e-6) << rate << " stage " << stage;
            EXPECT_LT (largestDifference (out[1], delayedBy (quiet, latency)), 1.0e-6) << rate << " stage " << stage;

            // Compressing hard, the mix is a slowly varying gain on the same delayed signal.
            h.set ("dyn.threshold", -40.0f);
            const auto loud = signals::noise ((int) rate / 2, 0.8f, 32);
            const auto squeezed = h.run (loud)[0];
            // Both sides drop the same 4096 samples, which skips the start of the gain change
            // without shifting the lag between them.
            const std::vector<float> reference (loud.begin() + 4096, loud.end());
            const std::vector<float> tail (squeezed.begin() + 4096, squeezed.end());
            EXPECT_EQ (signals::lagByCrossCorrelation (reference, tail, 400), latency) << rate << " stage " << stage;
        }
    }
}

TEST (ChainLatency, TheDefaultChainStaysFiniteAtLowRates)
{
    for (const auto rate : { 22050.0, 32000.0 })
    {
        ProcessorHarness h (rate);
        const auto out = h.run (signals::noise ((int) rate / 2, 0.5f, 33));

        for (const auto& channel : out)
            EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); })) << rate;

        // Silence is finite too, so a level floor is needed to show that sound gets through.
        EXPECT_GT (signals::rms (out[0]), 0.05) << rate;
    }
}

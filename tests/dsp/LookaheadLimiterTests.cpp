/*
 * Drives a look-ahead limiter one sample at a time and checks that the output stays within the
 * ceiling, that the delay is exact and that the gain follows a computed curve. processSample
 * overwrites the samples it is given with the delayed, limited ones and returns the reduction in
 * dB, so the helpers work on copies. The gain curve is predicted as a 96-sample average over an
 * envelope that drops at once and releases exponentially.
 */
#include "dsp/LookaheadLimiter.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Noise in bursts whose level jumps every 300 samples, up to 4x full scale.
    std::vector<float> bursts (int n, int seed)
    {
        auto out = signals::noise (n, 1.0f, seed);
        const float levels[] = { 0.2f, 4.0f, 1.1f, 0.05f, 2.5f, 0.9f, 3.3f };

        for (int i = 0; i < n; ++i)
            out[(size_t) i] *= levels[(i / 300) % 7];

        return out;
    }

    struct Output
    {
        std::vector<float> first, second, reductionDb;
    };

    Output run (LookaheadLimiter& limiter, const std::vector<float>& first, const std::vector<float>& second,
                float ceiling, float release)
    {
        Output out { first, second, {} };

        for (size_t i = 0; i < first.size(); ++i)
            out.reductionDb.push_back (limiter.processSample (out.first[i], &out.second[i], ceiling, release));

        return out;
    }
}

TEST (LookaheadLimiter, NoSamplePassesTheCeilingAndTheDelayIsLookaheadLessOne)
{
    // The look-ahead is 2 ms in whole samples: 44100 x 0.002 = 88.2 gives 88. A rate of 0 is
    // treated as 48 kHz and gives 96.
    const std::pair<double, int> rates[] = { { 44100.0, 88 }, { 48000.0, 96 }, { 96000.0, 192 }, { 0.0, 96 } };

    for (const auto& [rate, lookahead] : rates)
    {
        for (const auto ceiling : { 1.0f, 0.5f, 0.0631f })
        {
            LookaheadLimiter limiter;
            limiter.prepare (rate);
            EXPECT_EQ (limiter.getLookahead(), lookahead);
            EXPECT_EQ (limiter.getLatency(), lookahead - 1);

            const auto left = bursts (30000, 1), right = bursts (30000, 2);
            const auto out = run (limiter, left, right, ceiling, 0.999f);

            EXPECT_LE (signals::peak (out.first), ceiling) << rate << " ceiling " << ceiling;
            EXPECT_LE (signals::peak (out.second), ceiling) << rate << " ceiling " << ceiling;
            EXPECT_GT (signals::peak (out.first), 0.9 * ceiling);
        }

        // Below the ceiling it is a pure delay, both channels alike.
        LookaheadLimiter limiter;
        limiter.prepare (rate);
        const auto quiet = signals::noise (4000, 0.4f, 3);
        const auto out = run (limiter, quiet, quiet, 1.0f, 0.999f);

        for (size_t i = 0; i < quiet.size(); ++i)
        {
            // The first input sample comes out at index lookahead - 1, 95 at 48 kHz; before that
            // the empty delay line gives zeros.
            const auto expected = i < (size_t) lookahead - 1 ? 0.0f : quiet[i - (size_t) lookahead + 1];
            ASSERT_EQ (out.first[i], expected) << rate << " at " << i;
            ASSERT_EQ (out.second[i], expected) << rate << " at " << i;
            ASSERT_EQ (out.reductionDb[i], 0.0f);
        }
    }
}

TEST (LookaheadLimiter, APeakMeetsItsFullReductionAndTheGainThenReleases)
{
    LookaheadLimiter limiter;
    limiter.prepare (48000.0);

    // An impulse of 2 against a ceiling of 1: the gain glides to 0.5 over the look-ahead.
    auto input = signals::impulse (25000, 0, 2.0f);
    std::vector<float> out, reduction;
    const auto release = (float) std::exp (-1.0 / (0.05 * 48000.0));

    for (auto x : input)
    {
        reduction.push_back (limiter.processSample (x, nullptr, 1.0f, release));
        out.push_back (x);
    }

    // The impulse leaves the delay just as the average is filled with 0.5, so 2 comes out as
    // exactly 1.
    EXPECT_EQ (out[95], 1.0f);
    EXPECT_EQ (signals::peak (out, 0, 95), 0.0);
    EXPECT_EQ (signals::peak (out, 96), 0.0);
    EXPECT_NEAR (reduction[95], 20.0 * std::log10 (2.0), 1.0e-4);

    // Halfway down the ramp the average holds half the window at 0.5.
    EXPECT_NEAR (reduction[47], -20.0 * std::log10 (1.0 - 0.5 * 48.0 / 96.0), 1.0e-3);

    // Then the envelope releases exponentially toward unity, seen through the average.
    double sum = 0.0;
    // The average at sample 999 spans the 96 samples from 904 to 999, and the envelope at k has
    // recovered for k - 95 samples from its low of 0.5.
    for (int k = 904; k <= 999; ++k)
        sum += 1.0 - 0.5 * std::pow ((double) release, k - 95);
    EXPECT_NEAR (reduction[999], -20.0 * std::log10 (sum / 96.0), 1.0e-3);
    // A bare exponential would still be about 1.6e-5 short of unity here, so an exact 0 needs the
    // gain to arrive at 1 and not just approach it.
    EXPECT_EQ (reduction.back(), 0.0f);

    limiter.reset();
    float x = 0.3f;
    EXPECT_EQ (limiter.processSample (x, nullptr, 1.0f, release), 0.0f);
    EXPECT_EQ (x, 0.0f);   // the delay line was cleared
}

/*
 * Checks a look-ahead limiter in two ways: against figures worked out by hand, and bit for bit
 * against a plain model written out here. Noise with sharp level jumps goes through one call per
 * sample or through blocks of various lengths. Audio is changed in place, so the tests keep copies
 * of the input or compute the expected result first. The per-sample call reports reduction in
 * positive dB, while the block call writes linear gains, which is what the model returns.
 */
#include "dsp/LookaheadLimiter.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{
    // Noise in bursts whose level jumps every 300 samples, up to 4x full scale.
    std::vector<float> bursts (int n, int seed)
    {
        // With seven levels of 300 samples each, the pattern repeats after 2100 samples. Both 0.05
        // and 0.2 lie far below most ceilings used here, so the gain gets room to release between
        // loud stretches.
        auto out = signals::noise (n, 1.0f, seed);
        const float levels[] = { 0.2f, 4.0f, 1.1f, 0.05f, 2.5f, 0.9f, 3.3f };

        for (int i = 0; i < n; ++i)
            out[(size_t) i] *= levels[(i / 300) % 7];

        return out;
    }

    // The limiter step by step as plainly as it can be written: the sliding minimum from a
    // monotonic queue of (gain, stamp) pairs, the release, the moving average and the delay.
    struct ReferenceLimiter
    {
        // The window starts full of ones and the sum starts at its length, so the first average is
        // exactly 1 and quiet input passes unscaled from the first call.
        explicit ReferenceLimiter (int lookaheadSamples)
            : lookahead (lookaheadSamples), window ((size_t) lookaheadSamples, 1.0f), sum (lookaheadSamples),
              delays { std::vector<float> ((size_t) lookaheadSamples + 1), std::vector<float> ((size_t) lookaheadSamples + 1) }
        {
        }

        // A sample leaves the delay after lookahead - 1 further calls. Its target stays in the
        // sliding minimum for that whole time, so by then each of the averaged envelope values is
        // at or below it. The average is therefore low enough for that sample, however short the
        // peak.
        float process (float& first, float* second, float ceiling, float release)
        {
            // Both channels share the louder one's gain, which keeps the stereo balance.
            const auto peak = second != nullptr ? std::max (std::abs (first), std::abs (*second)) : std::abs (first);
            const auto target = peak > ceiling ? ceiling / std::max (peak, 1.0e-9f) : 1.0f;

            // An older entry with an equal or higher gain can never be the minimum again, because
            // the new one outlasts it. The queue thus rises from front to back, and the front is
            // the minimum.
            while (! queue.empty() && queue.back().first >= target)
                queue.pop_back();

            queue.emplace_back (target, counter);

            // With a look-ahead of 96 and counter 96, stamp 0 goes and stamps 1 to 96 stay. The
            // entry just added is never dropped, so reading the front below is valid.
            while (! queue.empty() && queue.front().second <= counter - lookahead)
                queue.pop_front();

            ++counter;
            // The minimum makes the envelope fall at once to a lower target, while a rise follows
            // the one-pole toward 1. The moving average then turns the sudden fall into a ramp.
            envelope = std::min (release * envelope + (1.0f - release), queue.front().first);
            // The running sum swaps the oldest value for the newest. It is kept in double, and the
            // clamp below stops rounding from lifting the gain above 1.
            sum += (double) envelope - (double) window[(size_t) index];
            window[(size_t) index] = envelope;
            index = (index + 1) % lookahead;
            const auto gain = (float) std::clamp (sum / lookahead, 0.0, 1.0);

            first = gain * delay (0, first);

            if (second != nullptr)
                *second = gain * delay (1, *second);

            return gain;
        }

        float delay (int channel, float x)
        {
            auto& line = delays[channel];
            const auto length = (int) line.size();
            line[(size_t) writes[channel]] = x;
            // With lookahead 96 the line holds 97 samples; writing at 0 reads slot (0 - 95 + 97) %
            // 97 = 2, written 95 calls earlier. Adding the length keeps the remainder from going
            // negative.
            const auto r = (writes[channel] - (lookahead - 1) + length) % length;
            writes[channel] = (writes[channel] + 1) % length;
            return line[(size_t) r];
        }

        int lookahead;
        std::deque<std::pair<float, int64_t>> queue;
        int64_t counter = 0;
        std::vector<float> window;
        double sum;
        int index = 0;
        std::vector<float> delays[2];
        int writes[2] {};
        float envelope = 1.0f;
    };

    // Quiet passages long enough for the limiter to come to rest, between loud ones.
    std::vector<float> restsAndBursts (int n, int seed)
    {
        // Rests last 2100 samples, one full cycle of levels, and peak near 4 * 0.01 = 0.04, below
        // the lowest ceiling in the block cases, 0.25.
        auto out = bursts (n, seed);

        for (int i = 0; i < n; ++i)
            if ((i / 2100) % 2 == 1)
                out[(size_t) i] *= 0.01f;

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
    // A rate of 0 is expected to give the same look-ahead as 48000.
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

            // No tolerance is allowed here: one sample a rounding step above the ceiling fails.
            EXPECT_LE (signals::peak (out.first), ceiling) << rate << " ceiling " << ceiling;
            EXPECT_LE (signals::peak (out.second), ceiling) << rate << " ceiling " << ceiling;
            // Guards against passing by turning the signal down too far.
            EXPECT_GT (signals::peak (out.first), 0.9 * ceiling);
        }

        // Below the ceiling it is a pure delay, both channels alike.
        LookaheadLimiter limiter;
        limiter.prepare (rate);
        const auto quiet = signals::noise (4000, 0.4f, 3);
        const auto out = run (limiter, quiet, quiet, 1.0f, 0.999f);

        for (size_t i = 0; i < quiet.size(); ++i)
        {
            // At 48000 the first 95 outputs are zero and output 95 is input 0. Equality is exact,
            // so the gain at rest must be exactly 1.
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
    // The per-sample factor for a time constant of 50 ms, or 2400 samples.
    const auto release = (float) std::exp (-1.0 / (0.05 * 48000.0));

    for (auto x : input)
    {
        reduction.push_back (limiter.processSample (x, nullptr, 1.0f, release));
        out.push_back (x);
    }

    EXPECT_EQ (out[95], 1.0f);
    EXPECT_EQ (signals::peak (out, 0, 95), 0.0);
    EXPECT_EQ (signals::peak (out, 96), 0.0);
    // Sample 95 is the first whose average holds nothing but 0.5, hence 6.02 dB. At sample 47 the
    // average is (48 * 0.5 + 48) / 96 = 0.75, about 2.5 dB.
    EXPECT_NEAR (reduction[95], 20.0 * std::log10 (2.0), 1.0e-4);

    // Halfway down the ramp the average holds half the window at 0.5.
    EXPECT_NEAR (reduction[47], -20.0 * std::log10 (1.0 - 0.5 * 48.0 / 96.0), 1.0e-3);

    // Then the envelope releases exponentially toward unity, seen through the average.
    double sum = 0.0;
    // These are the 96 envelope values averaged at sample 999. The impulse's target holds the
    // envelope at 0.5 up to sample 95, so k - 95 counts the release steps since.
    for (int k = 904; k <= 999; ++k)
        sum += 1.0 - 0.5 * std::pow ((double) release, k - 95);
    EXPECT_NEAR (reduction[999], -20.0 * std::log10 (sum / 96.0), 1.0e-3);
    // The pure exponential would still be about 1.6e-5 short of unity here, so an exact 0 dB shows
    // that the limiter comes to rest.
    EXPECT_EQ (reduction.back(), 0.0f);

    limiter.reset();
    float x = 0.3f;
    EXPECT_EQ (limiter.processSample (x, nullptr, 1.0f, release), 0.0f);
    EXPECT_EQ (x, 0.0f);   // the delay line was cleared
}

TEST (LookaheadLimiter, BlocksOfEveryLengthGiveTheBitsOfThePlainStepByStepLimiter)
{
    struct Case
    {
        double rate;
        bool stereo;
        int blockSize;
        float ceiling, release;
    };

    // Block lengths below, at and above the look-ahead; a release whose step from unity stays
    // at unity and one whose step does not.
    const Case cases[] = {
        { 48000.0, true, 512, 1.0f, 0.999f },   { 48000.0, false, 512, 0.5f, 0.999f },
        { 48000.0, true, 1, 0.7f, 0.99f },      { 44100.0, true, 37, 1.0f, 0.9995f },
        { 96000.0, true, 96, 0.25f, 0.995f },   { 48000.0, false, 2048, 1.0f, 0.3f },
        { 22050.0, true, 100, 0.9f, 0.999f },
    };

    for (const auto& c : cases)
    {
        LookaheadLimiter limiter;
        limiter.prepare (c.rate);
        // The model takes its look-ahead from the limiter's own function, so this test covers the
        // processing and the first test covers the lengths.
        ReferenceLimiter reference (LookaheadLimiter::lookaheadForRate (c.rate));

        auto first = restsAndBursts (30000, 3);
        auto second = restsAndBursts (30000, 4);
        auto expectedFirst = first, expectedSecond = second;
        std::vector<float> gains (first.size()), expectedGains (first.size());

        for (size_t i = 0; i < first.size(); ++i)
            expectedGains[i] = reference.process (expectedFirst[i], c.stereo ? &expectedSecond[i] : nullptr, c.ceiling, c.release);

        for (size_t start = 0; start < first.size(); start += (size_t) c.blockSize)
        {
            // The last block may be shorter: 30000 samples in blocks of 512 leave 304.
            const auto n = (int) std::min ((size_t) c.blockSize, first.size() - start);
            limiter.processBlock (first.data() + start, c.stereo ? second.data() + start : nullptr, n, c.ceiling,
                                  c.release, gains.data() + start);
        }

        EXPECT_EQ (signals::firstDifference (first, expectedFirst), -1) << c.rate << " block " << c.blockSize;
        EXPECT_EQ (signals::firstDifference (gains, expectedGains), -1) << c.rate << " block " << c.blockSize;

        // In mono the second buffer is handed to neither limiter, so there is nothing to compare.
        if (c.stereo)
        {
            EXPECT_EQ (signals::firstDifference (second, expectedSecond), -1) << c.rate << " block " << c.blockSize;
        }
    }
}

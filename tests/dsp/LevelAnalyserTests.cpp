/*
 * Checks the peak, RMS and correlation readings of LevelAnalyser, first against values worked out
 * by hand and then against a second instance fed the same samples. Readings carry over from one
 * process call to the next, so the tests either build on that history or call prepare again to
 * drop it. The last test drives two analysers through the static processTogether and holds each,
 * block by block, to the exact readings of a twin that runs alone.
 */
#include "dsp/LevelAnalyser.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

class LevelAnalyserTest : public ::testing::Test
{
protected:
    // Runs before each test on a new analyser, so sample counts in these tests convert to time at
    // 48,000 a second.
    void SetUp() override { analyser.prepare (48000.0); }

    LevelAnalyser analyser;
};

TEST_F (LevelAnalyserTest, StartsAndStaysAtZeroForSilence)
{
    const std::vector<float> silence (512, 0.0f);
    analyser.process (silence.data(), silence.data(), 512);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (analyser.getPeak (ch), 0.0f);
        EXPECT_EQ (analyser.getRms (ch), 0.0f);
    }

    // Normalising by the energy of two silent channels would be 0/0, so silence has to read as
    // exactly 0 and not as NaN.
    EXPECT_EQ (analyser.getCorrelation(), 0.0f);
}

TEST_F (LevelAnalyserTest, CorrelationOfIdenticalMonoAndInvertedSignals)
{
    const auto left = signals::sine (440.0, 48000.0, 4800, 0.5f);
    auto inverted = left;
    for (auto& x : inverted)
        x = -x;

    analyser.process (left.data(), left.data(), 4800);
    EXPECT_FLOAT_EQ (analyser.getCorrelation(), 1.0f);

    // Preparing again clears the running averages; otherwise the signal before would still weigh
    // on the next correlation.
    analyser.prepare (48000.0);
    // A null right channel means mono: the left one stands in for both, giving correlation 1 and
    // equal peaks.
    analyser.process (left.data(), nullptr, 4800);
    EXPECT_FLOAT_EQ (analyser.getCorrelation(), 1.0f);
    EXPECT_FLOAT_EQ (analyser.getPeak (1), analyser.getPeak (0));

    analyser.prepare (48000.0);
    analyser.process (left.data(), inverted.data(), 4800);
    EXPECT_FLOAT_EQ (analyser.getCorrelation(), -1.0f);
}

TEST_F (LevelAnalyserTest, PeakHoldsInstantlyAndReleasesToOneOverEInFourTenthsOfASecond)
{
    auto signal = signals::impulse (19201, 0, 1.0f);
    analyser.process (signal.data(), signal.data(), 1);
    EXPECT_EQ (analyser.getPeak (0), 1.0f);

    // The remaining 19200 samples are zeros and last 0.4 s at 48 kHz, so the peak of 1 should fall
    // to about 0.368.
    analyser.process (signal.data() + 1, signal.data() + 1, 19200);
    EXPECT_NEAR (analyser.getPeak (0), std::exp (-1.0), 1.0e-3);
}

TEST_F (LevelAnalyserTest, RmsApproachesAConstantWithAThreeTenthsSecondTimeConstant)
{
    const std::vector<float> constant (14400, 0.5f);   // 0.3 s
    analyser.process (constant.data(), constant.data(), 14400);

    // Mean square reaches 1 - 1/e of 0.25 after one time constant.
    EXPECT_NEAR (analyser.getRms (0), std::sqrt (0.25 * (1.0 - std::exp (-1.0))), 1.0e-3);

    // Twenty more time constants leave about e^-21 of the gap, so what remains of the error is
    // rounding.
    for (int i = 0; i < 20; ++i)
        analyser.process (constant.data(), constant.data(), 14400);

    EXPECT_NEAR (analyser.getRms (0), 0.5, 5.0e-4);   // single-precision recursion
}

TEST_F (LevelAnalyserTest, NullOrEmptyInputChangesNothingAndNonFiniteInputDoesNotStick)
{
    const auto tone = signals::sine (440.0, 48000.0, 512, 0.5f);
    analyser.process (tone.data(), tone.data(), 512);
    const auto peak = analyser.getPeak (0);

    // A missing left channel has to skip the block, not count as silence: 512 silent samples would
    // release the peak by a factor of about 0.974.
    analyser.process (nullptr, tone.data(), 512);
    analyser.process (tone.data(), tone.data(), 0);
    EXPECT_EQ (analyser.getPeak (0), peak);

    std::vector<float> bad (512, std::numeric_limits<float>::quiet_NaN());
    // A recursive average that took in a NaN would stay NaN for good, so one block of the tone
    // afterwards must bring finite readings back.
    analyser.process (bad.data(), bad.data(), 512);
    analyser.process (tone.data(), tone.data(), 512);

    EXPECT_TRUE (std::isfinite (analyser.getRms (0)));
    EXPECT_TRUE (std::isfinite (analyser.getCorrelation()));
    EXPECT_GT (analyser.getPeak (0), 0.4f);
}

// Two analysers run together publish, block after block, the readings each gives alone: blocks
// split into two runs anywhere (a ring's end), mono and stereo, different rates, signals that
// rise, fall and pass through silence and a non-finite sample.
TEST (LevelAnalysersTogether, EachPublishesTheReadingsItGivesAlone)
{
    const int length = 9000;
    auto left = signals::noise (length, 1.0f, 51), right = signals::noise (length, 1.0f, 52);
    auto otherLeft = signals::noise (length, 1.0f, 53), otherRight = signals::noise (length, 1.0f, 54);

    for (int i = 0; i < length; ++i)
    {
        // The level goes 0.9, 0, 0.05 in stretches of 1000 samples, three times over. The other
        // pair is scaled by one minus that, so it is at full level while the first is silent.
        const auto level = i % 3000 < 1000 ? 0.9f : i % 3000 < 2000 ? 0.0f : 0.05f;
        left[(size_t) i] *= level;
        right[(size_t) i] *= level * 0.5f;
        otherLeft[(size_t) i] *= 1.0f - level;
        otherRight[(size_t) i] *= -(1.0f - level);
    }

    // Set after the scaling, with 2998 samples still to come, so the recovery is compared too. NaN
    // never equals NaN, so the ASSERT_EQ checks below also fail if a reading turns into one.
    otherRight[6001] = std::numeric_limits<float>::infinity();

    for (const auto stereo : { true, false })
        for (const auto block : { 1, 7, 512 })
        {
            LevelAnalyser alone, aloneOther, together, togetherOther;
            alone.prepare (48000.0);
            together.prepare (48000.0);
            aloneOther.prepare (96000.0);
            togetherOther.prepare (96000.0);

            for (int start = 0, k = 0; start < length; start += block, ++k)
            {
                const auto n = std::min (block, length - start);
                const auto* l = left.data() + start;
                const auto* r = stereo ? right.data() + start : nullptr;
                const auto* ol = otherLeft.data() + start;
                const auto* orr = otherRight.data() + start;

                alone.process (l, r, n);
                aloneOther.process (ol, orr, n);

                // The first block's runs split at a moving point; the other's never.
                const auto split = (k * 37) % (n + 1);
                // With blocks of 7, k = 1 gives 37 % 8 = 5: five samples in the first run and two
                // in the second. A split of 0 or n leaves one run empty. In mono both right
                // pointers stay null, with no offset added.
                const LevelAnalyser::Runs runs { { l, l + split }, { r, r == nullptr ? nullptr : r + split }, split };
                // The first run holds all n samples, so the second is empty and its pointers only
                // repeat the first.
                const LevelAnalyser::Runs otherRuns { { ol, ol }, { orr, orr }, n };
                LevelAnalyser::processTogether (together, runs, togetherOther, otherRuns, n);

                for (int ch = 0; ch < 2; ++ch)
                {
                    // Equality is exact and checked after each block, so a difference is reported
                    // at the block where it first appears.
                    ASSERT_EQ (together.getPeak (ch), alone.getPeak (ch)) << stereo << " " << block << " at " << start;
                    ASSERT_EQ (together.getRms (ch), alone.getRms (ch)) << stereo << " " << block << " at " << start;
                    ASSERT_EQ (togetherOther.getPeak (ch), aloneOther.getPeak (ch)) << block << " at " << start;
                    ASSERT_EQ (togetherOther.getRms (ch), aloneOther.getRms (ch)) << block << " at " << start;
                }

                ASSERT_EQ (together.getCorrelation(), alone.getCorrelation()) << stereo << " " << block << " at " << start;
                ASSERT_EQ (togetherOther.getCorrelation(), aloneOther.getCorrelation()) << block << " at " << start;
            }

            EXPECT_GT (alone.getPeak (0), 0.0f);
        }
}

/*
 * Feeds a two-channel level meter with signals whose peak, RMS and correlation can be worked out
 * by hand, and compares its readings with them. The fixture prepares a new analyser at 48 kHz
 * before each test. Readings build up from one process call to the next, so the tests split a
 * signal over calls to look at decay and settling, and prepare again where a measurement has to
 * start afresh.
 */
#include "dsp/LevelAnalyser.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

class LevelAnalyserTest : public ::testing::Test
{
protected:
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

    // Silence has no energy to normalise by, so the reading must be 0 and not the NaN of 0 / 0.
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

    analyser.prepare (48000.0);
    // A null right channel is measured as a copy of the left, hence correlation 1 and equal peaks.
    analyser.process (left.data(), nullptr, 4800);
    EXPECT_FLOAT_EQ (analyser.getCorrelation(), 1.0f);
    EXPECT_FLOAT_EQ (analyser.getPeak (1), analyser.getPeak (0));

    analyser.prepare (48000.0);
    analyser.process (left.data(), inverted.data(), 4800);
    EXPECT_FLOAT_EQ (analyser.getCorrelation(), -1.0f);
}

TEST_F (LevelAnalyserTest, PeakHoldsInstantlyAndReleasesToOneOverEInFourTenthsOfASecond)
{
    // One sample for the impulse and 19200 of silence, which is 0.4 s at 48 kHz.
    auto signal = signals::impulse (19201, 0, 1.0f);
    analyser.process (signal.data(), signal.data(), 1);
    EXPECT_EQ (analyser.getPeak (0), 1.0f);

    analyser.process (signal.data() + 1, signal.data() + 1, 19200);
    EXPECT_NEAR (analyser.getPeak (0), std::exp (-1.0), 1.0e-3);
}

TEST_F (LevelAnalyserTest, RmsApproachesAConstantWithAThreeTenthsSecondTimeConstant)
{
    const std::vector<float> constant (14400, 0.5f);   // 0.3 s
    analyser.process (constant.data(), constant.data(), 14400);

    // Mean square reaches 1 - 1/e of 0.25 after one time constant.
    EXPECT_NEAR (analyser.getRms (0), std::sqrt (0.25 * (1.0 - std::exp (-1.0))), 1.0e-3);

    // With the first block this makes 21 time constants, so what is left of the approach, about
    // e^-21, is far below the tolerance.
    for (int i = 0; i < 20; ++i)
        analyser.process (constant.data(), constant.data(), 14400);

    EXPECT_NEAR (analyser.getRms (0), 0.5, 5.0e-4);   // single-precision recursion
}

TEST_F (LevelAnalyserTest, NullOrEmptyInputChangesNothingAndNonFiniteInputDoesNotStick)
{
    const auto tone = signals::sine (440.0, 48000.0, 512, 0.5f);
    analyser.process (tone.data(), tone.data(), 512);
    const auto peak = analyser.getPeak (0);

    analyser.process (nullptr, tone.data(), 512);
    analyser.process (tone.data(), tone.data(), 0);
    EXPECT_EQ (analyser.getPeak (0), peak);

    // A recursive average that once took in a NaN would stay NaN, so the tone that follows shows
    // whether the bad block left a trace.
    std::vector<float> bad (512, std::numeric_limits<float>::quiet_NaN());
    analyser.process (bad.data(), bad.data(), 512);
    analyser.process (tone.data(), tone.data(), 512);

    EXPECT_TRUE (std::isfinite (analyser.getRms (0)));
    EXPECT_TRUE (std::isfinite (analyser.getCorrelation()));
    EXPECT_GT (analyser.getPeak (0), 0.4f);
}

#include "dsp/DynamicsModule.h"

#include "support/AllocationCounter.h"
#include "support/FloatBits.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    constexpr int kLatency48k = 95;
    constexpr int kMixRampSamples = 960;    // 20 ms at 48 kHz

    // A gain of 0 gives minus infinity here, with no floor.
    double toDb (double gain) { return 20.0 * std::log10 (gain); }

    // Keeps the length: the start is filled with zeros and the last samples fall off the end, so {
    // 1, 2, 3, 4 } delayed by 2 is { 0, 0, 1, 2 }.
    std::vector<float> delayedBy (const std::vector<float>& signal, int samples)
    {
        std::vector<float> out (signal.size(), 0.0f);

        for (size_t i = (size_t) samples; i < signal.size(); ++i)
            out[i] = signal[i - (size_t) samples];

        return out;
    }

    // The start must not exceed the length of the signal.
    std::vector<float> from (const std::vector<float>& signal, int start)
    {
        return { signal.begin() + start, signal.end() };
    }

    class DynamicsTest : public ::testing::Test
    {
    protected:
        void SetUp() override { dynamics.prepare (kRate); }

        // Runs a signal (both channels alike) through in blocks; returns the first channel.
        std::vector<float> run (const std::vector<float>& input, int numChannels = 2)
        {
            std::vector<float> out;

            for (size_t start = 0; start < input.size(); start += kBlock)
            {
                // The last block may be short: 44100 samples make 172 full blocks and one of 68.
                // Meter readings taken after a run describe that last block.
                const auto end = std::min (input.size(), start + kBlock);
                auto block = signals::makeBuffer ({ input.begin() + (long) start, input.begin() + (long) end }, numChannels);
                dynamics.process (block, settings);
                signals::append (out, block, 0);
            }

            return out;
        }

        // Steady-state gain in dB on a 1 kHz tone of the given RMS level.
        double toneGainDb (float rmsDb, double seconds = 1.0)
        {
            // A sine's peak is the square root of 2 times its RMS, so -9 dB RMS needs an amplitude
            // of about 0.502.
            const auto amplitude = (float) (std::sqrt (2.0) * juce::Decibels::decibelsToGain ((double) rmsDb));
            const auto input = signals::sine (1000.0, kRate, (int) (seconds * kRate), amplitude);
            const auto out = run (input);
            // Measures the last quarter second, which holds 250 whole cycles, after the gain has
            // settled. The tone must therefore last at least 0.25 s, or the start index turns
            // negative.
            const auto skip = (int) input.size() - 12000;
            return toDb (signals::amplitudeAt (out, 1000.0, kRate, skip) / signals::amplitudeAt (input, 1000.0, kRate, skip));
        }

        DynamicsModule dynamics;
        DynamicsSettings settings;
    };
}

TEST (DynamicsCurves, CompressorGainFollowsTheKneeAndRatio)
{
    struct Case
    {
        float level, threshold, knee, ratio, expected;
    };

    // The result is a reduction in positive dB. Above the knee it is the overshoot times (1 -
    // 1/ratio), so 12 dB over at 4:1 gives 12 x 0.75 = 9. Inside the knee it is (overshoot + half
    // the knee) squared, times that same factor, divided by twice the knee.
    const Case cases[] = {
        { -6.0f, -18.0f, 0.0f, 4.0f, 9.0f },
        { -18.0f, -18.0f, 12.0f, 4.0f, 1.125f },     // 6 squared x 0.75 / 24
        { -25.0f, -18.0f, 12.0f, 4.0f, 0.0f },       // below the knee
        { -14.0f, -18.0f, 12.0f, 4.0f, 3.125f },     // (6 + 4) squared x 0.75 / 24, inside the knee
        { -10.0f, -18.0f, 12.0f, 4.0f, 6.0f },       // past the knee: 8 x 0.75
        { 0.0f, -20.0f, 0.0f, 0.5f, 0.0f },          // a ratio below 1 is 1:1
        { -30.0f, -20.0f, 0.0f, 10.0f, 0.0f },
        { 0.0f, -60.0f, -5.0f, 20.0f, 57.0f },       // a negative knee is none
    };

    for (const auto& c : cases)
        EXPECT_NEAR (compressorGain (c.level, c.threshold, c.knee, c.ratio), c.expected, 1.0e-5)
            << c.level << " " << c.threshold << " " << c.knee << " " << c.ratio;
}

TEST (DynamicsCurves, SoftClipPassesBelowTheKneeAndBendsTowardTheCeiling)
{
    struct Case
    {
        float x, ceiling, softness, expected;
    };

    // The curve is linear up to (1 - softness) x ceiling and then adds a tanh scaled to the
    // remaining span, with the sign of the input kept. For 0.9 at softness 0.35 the knee is 0.65
    // and the span 0.35, which leaves 0.25 to go through the tanh.
    const Case cases[] = {
        { 1.5f, 1.0f, 0.0f, 1.0f },                       // hard clip
        { -0.7f, 0.5f, 0.0f, -0.5f },
        { 0.5f, 1.0f, 1.0f, std::tanh (0.5f) },
        { -0.5f, 1.0f, 1.0f, -std::tanh (0.5f) },
        { 0.55f, 1.0f, 0.4f, 0.55f },                     // below the knee (1 - 0.4) x 1
        { -0.3f, 0.5f, 0.35f, -0.3f },                    // below 0.325
        { 0.9f, 1.0f, 0.35f, 0.65f + 0.35f * std::tanh (0.25f / 0.35f) },
        { 2.0f, 1.0f, 3.0f, std::tanh (2.0f) },           // softness limited to 1
    };

    for (const auto& c : cases)
        EXPECT_NEAR (softClipSample (c.x, c.ceiling, c.softness), c.expected, 1.0e-6)
            << c.x << " " << c.ceiling << " " << c.softness;

    // Toward the ceiling but, within float precision, never past it.
    EXPECT_LT (softClipSample (1.0f, 0.8f, 0.5f), 0.8f);

    // Far above the knee tanh rounds to exactly 1 and the output lands on the ceiling, so equality
    // has to be allowed here.
    for (const auto x : { 3.0f, 100.0f, -1.0e30f })
        EXPECT_LE (std::abs (softClipSample (x, 0.8f, 0.5f)), 0.8f);
}

TEST (DynamicsCurves, TheClipperBlockGivesTheBitsOfTheSampleBySampleClip)
{
    // Samples below, at, just around and far over the knee, both signs, zeros, non-finite ones,
    // and for softness 0 and a width under the hard-clip limit the sample-by-sample path.
    std::vector<float> inputs = { 0.0f, -0.0f, 1.0e-30f, 0.3f, -0.65f, 0.65f, 0.9f, -1.2f, 5.0f, -1.0e30f,
                                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN() };
    const auto noise = signals::noise (256, 1.5f, 21);
    inputs.insert (inputs.end(), noise.begin(), noise.end());

    for (const auto ceiling : { 1.0f, 0.5f, 0.0f })
    {
        for (const auto softness : { 0.0f, 1.0e-7f, 0.35f, 1.0f, 3.0f, -0.5f })
        {
            const auto knee = (1.0f - juce::jlimit (0.0f, 1.0f, softness)) * ceiling;

            for (const auto x : { knee, std::nextafter (knee, 0.0f), std::nextafter (knee, 2.0f), -knee })
                inputs.push_back (x);

            for (const auto length : { 1, 7, 64 })
            {
                for (size_t start = 0; start + (size_t) length <= inputs.size(); start += (size_t) length)
                {
                    float out[64];
                    softClipBlock (inputs.data() + start, out, length, ceiling, softness);

                    for (int i = 0; i < length; ++i)
                    {
                        const auto x = inputs[start + (size_t) i];
                        ASSERT_EQ (floatBits::bitsOf (out[i]), floatBits::bitsOf (softClipSample (x, ceiling, softness)))
                            << x << " ceiling " << ceiling << " softness " << softness << " length " << length;
                    }
                }
            }

            // In place.
            auto copy = std::vector<float> (inputs.begin(), inputs.begin() + 64);
            softClipBlock (copy.data(), copy.data(), 64, ceiling, softness);

            for (size_t i = 0; i < copy.size(); ++i)
                ASSERT_EQ (floatBits::bitsOf (copy[i]), floatBits::bitsOf (softClipSample (inputs[i], ceiling, softness)));
        }
    }
}

TEST (DynamicsCurves, TheGainCurveBlockGivesTheBitsOfTheFrameByFrameCurve)
{
    // Levels at, and a few floats either side of, each end of the knee and the threshold, far
    // below and above them, the level floor and non-finite ones; curves with and without a knee,
    // a ratio of 1 and below it, and odd lengths for the frames after the last group of four.
    struct Curve
    {
        float threshold, knee, ratio;
    };

    const Curve curves[] = {
        { -18.0f, 16.0f, 3.0f }, { -22.0f, 10.0f, 4.0f }, { -20.0f, 2.0f, 4.5f }, { -6.0f, 0.0f, 10.0f },
        { -30.0f, -5.0f, 20.0f }, { -18.0f, 10.0f, 1.0f }, { 0.0f, 8.0f, 0.5f }, { -99.0f, 3.0f, 2.0f },
        { -18.0f, std::numeric_limits<float>::quiet_NaN(), 4.0f },
    };

    for (const auto& curve : curves)
    {
        std::vector<float> levels = { -100.0f, -140.0f, 0.0f, 60.0f, std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };

        for (const auto edge : { curve.threshold - curve.knee * 0.5f, curve.threshold, curve.threshold + curve.knee * 0.5f })
        {
            auto below = edge, above = edge;
            levels.push_back (edge);

            for (int step = 0; step < 3; ++step)
            {
                below = std::nextafter (below, -1000.0f);
                above = std::nextafter (above, 1000.0f);
                levels.push_back (below);
                levels.push_back (above);
            }
        }

        const auto noise = signals::noise (150, 60.0f, 8);

        for (const auto x : noise)
            levels.push_back (curve.threshold + x);

        for (const auto length : { 1, 3, 7, 64 })
        {
            for (size_t start = 0; start + (size_t) length <= levels.size(); start += (size_t) length)
            {
                float out[64];
                compressorGainBlock (levels.data() + start, out, length, curve.threshold, curve.knee, curve.ratio);

                for (int i = 0; i < length; ++i)
                {
                    const auto level = levels[start + (size_t) i];
                    ASSERT_EQ (floatBits::bitsOf (out[i]),
                               floatBits::bitsOf (compressorGain (level, curve.threshold, curve.knee, curve.ratio)))
                        << level << " threshold " << curve.threshold << " knee " << curve.knee << " ratio "
                        << curve.ratio << " length " << length;
                }
            }
        }

        // In place.
        auto copy = std::vector<float> (levels.begin(), levels.begin() + 64);
        compressorGainBlock (copy.data(), copy.data(), 64, curve.threshold, curve.knee, curve.ratio);

        for (size_t i = 0; i < copy.size(); ++i)
            ASSERT_EQ (floatBits::bitsOf (copy[i]),
                       floatBits::bitsOf (compressorGain (levels[i], curve.threshold, curve.knee, curve.ratio)));
    }
}

TEST (DynamicsCurves, TimesLatencyAndDominantBand)
{
    // Times below 0.01 ms count as 0.01 ms. For 10 ms at 48 kHz the coefficient is exp(-1/480),
    // about 0.9979.
    for (const auto ms : { 0.001f, 0.01f, 10.0f, 300.0f })
        EXPECT_NEAR (timeCoefficient (ms, kRate), std::exp (-1.0 / (std::max (ms, 0.01f) * 0.001 * kRate)), 1.0e-7) << ms;

    // The three usual rates fit 2 ms of samples less one, such as 96 - 1 = 95 at 48 kHz. A rate of
    // 0 gives the 48 kHz value, and a very low rate still gives one sample.
    const std::pair<double, int> latencies[] = { { 44100.0, 87 }, { 48000.0, 95 }, { 96000.0, 191 }, { 0.0, 95 }, { 200.0, 1 } };

    for (const auto& [rate, latency] : latencies)
        EXPECT_EQ (lookaheadLatencySamples (rate), latency) << rate;

    // The gain of largest magnitude wins with its sign kept, and on a tie the earlier band does:
    // -3 is chosen over 3.
    const std::pair<std::array<float, 3>, float> bands[] = {
        { { -3.0f, 3.0f, 0.0f }, -3.0f }, { { 1.0f, -4.0f, 2.0f }, -4.0f }, { { 0.0f, 0.0f, 0.0f }, 0.0f },
        { { 0.5f, 1.0f, -6.0f }, -6.0f },
    };

    for (const auto& [gains, dominant] : bands)
        EXPECT_EQ (dominantBandGain (gains.data()), dominant);
}

TEST_F (DynamicsTest, EachCharacterReducesAToneTwelveDecibelsOverItsThresholdByItsRatio)
{
    struct Case
    {
        // The glue ratio is an index, not a ratio: the expected values below follow from 2:1 at 0,
        // 4:1 at 1 and 10:1 at 5. The last case shows that an unknown mode number acts like Vocal.
        int mode, glueRatio;
        float ratio, knee, overDb, expectedDb;
    };

    // Glue ignores the ratio and knee settings: its own knee is 10 dB, Vocal's 16 dB at 3:1.
    const Case cases[] = {
        { drumDynamics, 1, 4.0f, 0.0f, 12.0f, 9.0f },
        { drumDynamics, 1, 2.0f, 6.0f, 12.0f, 6.0f },
        { drumDynamics, 1, 4.0f, 12.0f, 2.0f, 64.0f * 0.75f / 24.0f },      // inside the knee
        { glueDynamics, 0, 20.0f, 0.0f, 12.0f, 6.0f },
        { glueDynamics, 1, 20.0f, 0.0f, 12.0f, 9.0f },
        { glueDynamics, 5, 1.0f, 24.0f, 12.0f, 10.8f },
        { glueDynamics, 1, 20.0f, 0.0f, 3.0f, 64.0f * 0.75f / 20.0f },
        { vocalDynamics, 1, 20.0f, 0.0f, 12.0f, 8.0f },
        { 7, 1, 20.0f, 0.0f, 12.0f, 8.0f },
    };

    const auto toneRmsDb = -9.0f;

    for (const auto& c : cases)
    {
        dynamics.prepare (kRate);
        settings.mode = c.mode;
        settings.glueRatio = c.glueRatio;
        settings.ratio = c.ratio;
        settings.kneeDb = c.knee;
        // Moves the threshold instead of the tone, so the input level is the same in each case: 12
        // dB over means a threshold of -21 dB.
        settings.thresholdDb = toneRmsDb - c.overDb;
        // The tone peaks near 0.5, far below a 0 dB ceiling. The limiter stays idle and the
        // measured gain is the compressor's alone, which the stageActive check confirms.
        settings.ceilingDb = 0.0f;

        EXPECT_NEAR (toneGainDb (toneRmsDb), -c.expectedDb, 0.15) << "mode " << c.mode << " glue " << c.glueRatio;
        EXPECT_NEAR (dynamics.getMeterReadings().maxReductionDb, c.expectedDb, 0.2) << "mode " << c.mode;
        EXPECT_FALSE (dynamics.getMeterReadings().stageActive);
    }
}

TEST_F (DynamicsTest, VocalKeepsItsOwnAttackAndGlueReleasesInTwoStagesWithAutoRelease)
{
    const auto burst = signals::sine (1000.0, kRate, 24000, 0.7f);

    const auto outputFor = [this, &burst] (int mode, float attackMs)
    {
        dynamics.prepare (kRate);
        settings.mode = mode;
        settings.thresholdDb = -20.0f;
        settings.attackMs = attackMs;
        return run (burst);
    };

    // A result of -1 means the two outputs are identical sample for sample, so the attack setting
    // has no effect in Vocal.
    EXPECT_EQ (signals::firstDifference (outputFor (vocalDynamics, 0.1f), outputFor (vocalDynamics, 100.0f)), -1);
    // The counterpart in Drum shows that this burst does reveal a change of attack, so the
    // equality above is not there by chance.
    EXPECT_NE (signals::firstDifference (outputFor (drumDynamics, 0.1f), outputFor (drumDynamics, 100.0f)), -1);

    // 0.5 s after a tone 12 dB over the threshold stops (9 dB of reduction at 4:1), the fast
    // half (100 ms) has all but gone and the slow half (1200 ms) is most of the way back.
    const auto reductionAfterRelease = [this] (bool autoRelease)
    {
        dynamics.prepare (kRate);
        // Drops the mode, threshold and attack left by the comparisons above, so that the release
        // is measured from default settings.
        settings = {};
        settings.mode = glueDynamics;
        settings.autoRelease = autoRelease;
        settings.thresholdDb = -21.0f;
        settings.ceilingDb = 0.0f;
        run (signals::sine (1000.0, kRate, 48000, (float) (std::sqrt (2.0) * juce::Decibels::decibelsToGain (-9.0))));
        // Half a second of silence lets the reduction decay. The meter then reports the largest
        // reduction within the final block, close to the value at the end.
        run (std::vector<float> (24000, 0.0f));
        return dynamics.getMeterReadings().maxReductionDb;
    };

    const auto t = 0.5 - 0.02;   // less the detector's own fall below the knee
    // Each half starts with 4.5 dB: after 0.48 s the fast one has about 0.04 dB left and the slow
    // one about 3.0 dB.
    EXPECT_NEAR (reductionAfterRelease (true), 4.5 * (std::exp (-t / 0.1) + std::exp (-t / 1.2)), 0.3);
    // Without auto release all 9 dB decay with the single 300 ms time, to about 1.8 dB.
    EXPECT_NEAR (reductionAfterRelease (false), 9.0 * std::exp (-t / 0.3), 0.3);
}

TEST_F (DynamicsTest, AutoGainRestoresTheReductionOfAMinusSixDecibelLevel)
{
    struct Case
    {
        int mode;
        float threshold, ratio, knee, makeup, expectedDb;
    };

    // Auto gain adds the reduction a -6 dB level would get: at threshold -18 dB and 4:1 that is 12
    // x 0.75 = 9 dB. The manual makeup comes on top, so 3 dB more gives 12.
    const Case cases[] = {
        { drumDynamics, -18.0f, 4.0f, 0.0f, 0.0f, 9.0f },
        { drumDynamics, -18.0f, 4.0f, 0.0f, 3.0f, 12.0f },
        { drumDynamics, -60.0f, 20.0f, 0.0f, 0.0f, 24.0f },      // 51.3 dB, held at 24
        { glueDynamics, -20.0f, 1.0f, 0.0f, 0.0f, 10.5f },       // 14 dB over at 4:1
        { multiDynamics, -60.0f, 20.0f, 0.0f, 0.0f, 0.0f },      // no auto gain in Multi
    };

    for (const auto& c : cases)
    {
        dynamics.prepare (kRate);
        settings.mode = c.mode;
        settings.thresholdDb = c.threshold;
        settings.ratio = c.ratio;
        settings.kneeDb = c.knee;
        settings.makeupDb = c.makeup;
        settings.autoGain = true;
        settings.ceilingDb = 0.0f;
        settings.depth = 1.0f;
        // With no upward or downward amount the bands leave the tone alone, so any gain in the
        // Multi case could only come from makeup.
        std::fill (std::begin (settings.mbUp), std::end (settings.mbUp), 0.0f);
        std::fill (std::begin (settings.mbDown), std::end (settings.mbDown), 0.0f);

        // A tone below every threshold, so only the makeup acts.
        EXPECT_NEAR (toneGainDb (-70.0f), c.expectedDb, 0.02) << "mode " << c.mode << " threshold " << c.threshold;
    }
}

TEST_F (DynamicsTest, TheLimiterHoldsTheCeilingAtTheReportedLatency)
{
    // No compression; an impulse of 2 leaves 95 samples later at the 0 dBFS ceiling.
    settings.mode = drumDynamics;
    // At 1:1 the compressor applies no reduction, which leaves the limiter as the only thing that
    // can change the impulse.
    settings.ratio = 1.0f;
    settings.ceilingDb = 0.0f;
    const auto impulse = run (signals::impulse (2048, 0, 2.0f));
    // The gain must already be down to one half when the delayed impulse of 2 comes out, and the
    // exact 1 shows that it is neither late nor too low.
    EXPECT_EQ (impulse[kLatency48k], 1.0f);
    EXPECT_EQ (signals::peak (impulse, 0, kLatency48k), 0.0);
    EXPECT_EQ (signals::peak (impulse, kLatency48k + 1), 0.0);

    // Loud noise pushed 12 dB into the stage.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        dynamics.prepare (rate);
        // Returns to the default ceiling of -0.3 dB, which the peaks below are compared with.
        settings = {};
        settings.stageInputDb = 12.0f;
        const auto out = run (signals::noise ((int) rate, 0.9f, 6));
        const auto ceiling = juce::Decibels::decibelsToGain (-0.3);

        EXPECT_LE (signals::peak (out), ceiling * (1.0 + 1.0e-6)) << rate;
        // The lower bound catches a limiter that keeps under the ceiling merely by turning the
        // signal down too far.
        EXPECT_GT (signals::peak (out), 0.95 * ceiling) << rate;
        EXPECT_TRUE (dynamics.getMeterReadings().stageActive);
        // outputPeak covers only the latest process call, so the comparison needs that block's
        // length: 68 samples at 44.1 kHz, 128 at 48 kHz and a full 256 at 96 kHz.
        const auto lastBlock = out.size() % kBlock == 0 ? kBlock : (int) (out.size() % kBlock);
        EXPECT_NEAR (dynamics.getMeterReadings().outputPeak, signals::peak (from (out, (int) out.size() - lastBlock)), 1.0e-7);

        // Below the ceiling it is the input, exactly as late as the engine reports.
        dynamics.prepare (rate);
        settings.stageInputDb = 0.0f;
        const auto quiet = signals::noise (4096, 0.2f, 7);
        // Exact equality requires a gain of precisely 1 through the whole chain, not just one
        // close to it.
        EXPECT_EQ (signals::firstDifference (run (quiet), delayedBy (quiet, lookaheadLatencySamples (rate))), -1) << rate;
    }
}

TEST_F (DynamicsTest, MixZeroIsTheDryInputAlignedWithTheStage)
{
    const auto input = signals::noise (8192, 0.8f, 13);
    settings.mix = 0.0f;
    // A low threshold and 12 dB of makeup push the wet signal far from the input, so any wet
    // remainder in the mix would break the exact match.
    settings.thresholdDb = -40.0f;
    settings.makeupDb = 12.0f;

    // The mix starts at 1 after prepare and reaches 0 over 20 ms.
    for (const auto stage : { 0, 1 })
    {
        dynamics.prepare (kRate);
        settings.stage = stage;
        const auto out = run (input);
        // The dry signal must be as late as the stage in use, 95 samples for the limiter and none
        // for the clipper. Otherwise partial mixes would comb filter.
        const auto expected = delayedBy (input, stage == 0 ? kLatency48k : 0);
        EXPECT_EQ (signals::firstDifference (from (out, kMixRampSamples), from (expected, kMixRampSamples)), -1) << stage;
    }
}

TEST_F (DynamicsTest, TheDryPathStaysTheInputAtTheStageLatencyAcrossSwitchesAndLongRuns)
{
    // At mix 0 the output is the dry path: the input as late as the stage of each block makes it,
    // over runs long enough for the delay line to move back many times, in blocks of every kind
    // of length, with the stage switched back and forth.
    for (const auto rate : { 44100.0, 96000.0 })
    {
        for (const auto channels : { 1, 2 })
        {
            dynamics.prepare (rate);
            settings = {};
            settings.mix = 0.0f;
            const auto input = signals::noise (40000, 0.8f, 19);
            std::vector<float> out, expected;
            const int sizes[] = { 1, 7, 64, 333, 1000, 2048, 65 };
            size_t start = 0;

            for (int block = 0; start < input.size(); ++block)
            {
                const auto n = std::min ((size_t) sizes[block % 7], input.size() - start);
                settings.stage = (block / 3) % 2;
                const auto delay = settings.stage == 0 ? (size_t) lookaheadLatencySamples (rate) : 0;

                auto buffer = signals::makeBuffer ({ input.begin() + (long) start, input.begin() + (long) (start + n) }, channels);
                dynamics.process (buffer, settings);
                signals::append (out, buffer, channels - 1);

                for (auto i = start; i < start + n; ++i)
                    expected.push_back (i >= delay ? input[i - delay] : 0.0f);

                start += n;
            }

            // After the mix's 20 ms ramp from 1.
            const auto ramp = (int) (0.02 * rate);
            EXPECT_EQ (signals::firstDifference (from (out, ramp), from (expected, ramp)), -1) << rate << " channels " << channels;
        }
    }
}

TEST_F (DynamicsTest, SwitchingToTheClipperRemovesTheDelayAtOnce)
{
    const auto quiet = signals::noise (2048, 0.1f, 14);
    // Fills the limiter's delay line, so that samples left in it would show up after the switch.
    run (quiet);

    settings.stage = 1;
    auto block = signals::makeBuffer ({ quiet.begin(), quiet.begin() + kBlock }, 2);
    dynamics.process (block, settings);
    // The very first sample after the switch must already be the current input, with no crossfade
    // and no leftover from the delay.
    EXPECT_EQ (signals::firstDifference (signals::channel (block, 0), { quiet.begin(), quiet.begin() + kBlock }), -1);
}

TEST_F (DynamicsTest, TheClipperReportsTheReductionItApplies)
{
    settings.stage = 1;
    settings.ceilingDb = -6.0f;
    settings.clipSoft = 0.0f;
    // At 1:1 the compressor adds nothing, so the reported reduction is the clipper's alone.
    settings.ratio = 1.0f;
    settings.mode = drumDynamics;

    const auto out = run (std::vector<float> (kBlock, 0.8f));
    const auto ceiling = juce::Decibels::decibelsToGain (-6.0f);
    EXPECT_NEAR (out.back(), ceiling, 1.0e-6);

    const auto readings = dynamics.getMeterReadings();
    EXPECT_TRUE (readings.stageActive);
    // The -6 dB ceiling is about 0.501, so clipping 0.8 down to it amounts to about 4.06 dB.
    EXPECT_NEAR (readings.maxReductionDb, toDb (0.8 / ceiling), 1.0e-4);
    EXPECT_NEAR (readings.outputPeak, ceiling, 1.0e-6);
}

TEST_F (DynamicsTest, TheMeterSumsTheCompressorAndStageReductionsInDecibels)
{
    struct Case
    {
        int stage;
        float thresholdDb, ratio, kneeDb, makeupDb, inputDb, expectedDb;
    };

    // A steady level: the compressor takes (level - threshold)(1 - 1/ratio), the stage what is
    // left above its ceiling. In the first row the compressor alone takes more than 100 dB, a
    // gain that is exact silence.
    const Case cases[] = {
        { 0, -60.0f, 20.0f, 2.0f, 0.0f, 49.5f, 109.5f * 0.95f },
        { 0, -30.0f, 4.0f, 0.0f, 30.0f, -10.0f, 15.0f + 5.3f },
        { 1, -30.0f, 4.0f, 0.0f, 20.0f, -10.0f, 15.0f + 1.0f },
    };

    for (const auto& c : cases)
    {
        dynamics.prepare (kRate);
        settings.mode = drumDynamics;
        settings.stage = c.stage;
        settings.thresholdDb = c.thresholdDb;
        settings.ratio = c.ratio;
        settings.kneeDb = c.kneeDb;
        settings.makeupDb = c.makeupDb;
        settings.ceilingDb = c.stage == 0 ? -0.3f : -6.0f;
        settings.clipSoft = 0.0f;

        run (std::vector<float> ((size_t) kRate * 2, (float) juce::Decibels::decibelsToGain ((double) c.inputDb)));
        EXPECT_NEAR (dynamics.getMeterReadings().maxReductionDb, c.expectedDb, 0.01) << "threshold " << c.thresholdDb;
    }
}

TEST_F (DynamicsTest, OutsideMultiTheOutputDoesNotDependOnTheBlockSize)
{
    struct Case
    {
        int mode, stage, channels;
        float mix;
    };

    // Multi glides its splits once per block, so only the other modes owe this.
    const Case cases[] = {
        { drumDynamics, 0, 2, 1.0f }, { glueDynamics, 0, 1, 0.6f }, { vocalDynamics, 1, 2, 0.8f }, { drumDynamics, 1, 1, 1.0f },
    };

    auto input = signals::noise (24000, 1.5f, 9);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] *= (i / 3000) % 2 == 0 ? 0.05f : 1.0f;

    for (const auto& c : cases)
    {
        const auto process = [&] (const std::vector<int>& sizes)
        {
            DynamicsModule module;
            module.prepare (kRate);
            DynamicsSettings s;
            s.mode = c.mode;
            s.stage = c.stage;
            s.thresholdDb = -20.0f;
            s.makeupDb = 6.0f;
            s.mix = c.mix;
            s.ceilingDb = -3.0f;
            auto buffer = signals::makeBuffer (input, c.channels);
            modules::runInBlocks (module, buffer, s, sizes);
            return signals::channel (buffer, c.channels - 1);
        };

        EXPECT_EQ (signals::firstDifference (process ({ 512 }), process ({ 1, 63, 64, 65, 300, 2048 })), -1) << "mode " << c.mode;

        // One-frame blocks take every stage frame by frame: the plain algorithm.
        EXPECT_EQ (signals::firstDifference (process ({ 512 }), process ({ 1 })), -1) << "mode " << c.mode;
    }
}

TEST_F (DynamicsTest, MultiWithoutAmountsIsFlatAndPublishesItsBandGains)
{
    settings.mode = multiDynamics;
    settings.depth = 1.0f;
    settings.ceilingDb = 0.0f;
    std::fill (std::begin (settings.mbUp), std::end (settings.mbUp), 0.0f);
    std::fill (std::begin (settings.mbDown), std::end (settings.mbDown), 0.0f);

    // The tones fall inside the bands and also at 120 and 2500 Hz, the splits the glide test
    // starts from, where neighbouring bands overlap and a phase error in their sum would show as a
    // dip.
    for (const auto f : { 40.0, 120.0, 700.0, 2500.0, 9000.0 })
    {
        dynamics.prepare (kRate);
        const auto input = signals::sine (f, kRate, 24000, 0.5f);
        const auto out = run (input);
        // Skips the first 0.1 s, in which the crossover filters settle.
        EXPECT_NEAR (toDb (signals::amplitudeAt (out, f, kRate, 4800) / signals::amplitudeAt (input, f, kRate, 4800)), 0.0, 0.01) << f;
    }

    // A loud low tone is pulled down in the low band only.
    dynamics.prepare (kRate);
    settings.mbDown[0] = 1.0f;
    run (signals::sine (50.0, kRate, 48000, 0.5f));
    const auto readings = dynamics.getMeterReadings();
    EXPECT_LT (readings.bandGainDb[0], -3.0f);
    EXPECT_EQ (readings.bandGainDb[1], 0.0f);
    // Band gains are negative for a cut while maxReductionDb counts the same cut as positive,
    // hence the change of sign in the next check.
    EXPECT_EQ (readings.dominantBandGainDb, readings.bandGainDb[0]);
    EXPECT_GE (readings.maxReductionDb, -readings.bandGainDb[0] - 1.0e-4f);

    // Out of Multi the band readings keep their last values.
    settings.mode = glueDynamics;
    // Even silence in another mode must not clear the band readings.
    run (std::vector<float> (kBlock, 0.0f));
    EXPECT_EQ (dynamics.getMeterReadings().bandGainDb[0], readings.bandGainDb[0]);
}

TEST_F (DynamicsTest, OddBuffersAndNonFiniteInputAreSurvived)
{
    const auto noise = signals::noise (kBlock, 0.3f, 15);

    // Mono processes its one channel; a third channel is left alone.
    auto mono = signals::makeBuffer (noise, 1);
    dynamics.process (mono, settings);
    // The mono block matches a pure delay exactly, so the missing second channel does not disturb
    // the first.
    EXPECT_EQ (signals::firstDifference (signals::channel (mono, 0), delayedBy (noise, kLatency48k)), -1);

    auto wide = signals::makeBuffer (noise, 3);
    dynamics.process (wide, settings);
    // The third channel is not even delayed, unlike the two that are processed.
    EXPECT_EQ (signals::firstDifference (signals::channel (wide, 2), noise), -1);

    const auto before = dynamics.getMeterReadings().outputPeak;
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, kBlock);
    // A block with no samples or no channels must leave the meters as they were, so the earlier
    // peak is still there afterwards.
    dynamics.process (empty, settings);
    dynamics.process (noChannels, settings);
    EXPECT_EQ (dynamics.getMeterReadings().outputPeak, before);

    // Before its first prepare the module has no delay lines and passes the block.
    DynamicsModule unprepared;
    auto block = signals::makeBuffer (noise, 2);
    unprepared.process (block, settings);
    EXPECT_TRUE (modules::identical (block, signals::makeBuffer (noise, 2)));

    for (const auto mode : { drumDynamics, glueDynamics, vocalDynamics, multiDynamics })
    {
        for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            dynamics.prepare (kRate);
            settings.mode = mode;
            settings.thresholdDb = -10.0f;
            settings.depth = 1.0f;

            auto poisoned = signals::noise (kBlock, 0.3f, 16);
            // One bad sample is enough to stay in recursive filters and envelopes for good, unless
            // the module gets rid of it.
            poisoned[17] = bad;
            run (poisoned);

            // Neither stuck at NaN nor at the silence a NaN reduction would give.
            const auto input = signals::noise (6 * kBlock, 0.3f, 17);
            const auto out = run (input);
            // Two blocks, 512 samples, are allowed for recovery before the output has to be
            // finite.
            const auto finite = std::all_of (out.begin() + 2 * kBlock, out.end(), [] (float x) { return std::isfinite (x); });
            EXPECT_TRUE (finite) << "mode " << mode << " after " << bad;
            EXPECT_GT (signals::rms (out, 2 * kBlock), 0.3 * signals::rms (input)) << "mode " << mode << " after " << bad;
        }
    }
}

TEST_F (DynamicsTest, ProcessingNeverAllocates)
{
    auto buffer = signals::makeBuffer (signals::noise (512, 0.9f, 18), 2);
    // Runs once before counting starts, so work done on a first call is left out.
    dynamics.process (buffer, settings);

    // Declared after the buffer is built, since creating that would be counted too.
    const ScopedAllocationCounter allocations;

    for (const auto mode : { drumDynamics, glueDynamics, vocalDynamics, multiDynamics })
    {
        for (const auto stage : { 0, 1 })
        {
            settings.mode = mode;
            settings.stage = stage;
            // Moving the low split makes the Multi passes recompute their crossover, so that path
            // is covered as well.
            settings.mbLowHz = mode == multiDynamics ? 300.0f : 120.0f;
            dynamics.process (buffer, settings);
        }
    }

    EXPECT_EQ (allocations.count(), 0);
}

TEST_F (DynamicsTest, MultiSplitsGlideAQuarterOfTheWayPerBlockWithinTheirLimits)
{
    // With every amount 0 the bands only split and sum, so the output is that of the
    // crossover alone; a reference fed the expected split frequencies block by block must
    // give the same samples.
    struct Case
    {
        double rate;
        float lowHz, highHz;
    };

    const Case cases[] = {
        { 48000.0, 400.0f, 5000.0f },
        { 48000.0, 600.0f, 700.0f },     // the high split held at twice the low one
        { 48000.0, 10.0f, 20000.0f },    // both settings beyond their ranges
        { 22050.0, 120.0f, 12000.0f },   // the high split capped at 0.45 fs
    };

    const float none[3] {};

    // The glide carries on through prepare, from one case into the next.
    auto low = 120.0f, high = 2500.0f;

    for (const auto& c : cases)
    {
        dynamics.prepare (c.rate);
        settings = {};
        settings.mode = multiDynamics;
        // The clipper has no delay, and with a 24 dB ceiling and no softness it is linear for this
        // noise. Output and reference can then be compared at the same index.
        settings.stage = 1;
        settings.ceilingDb = 24.0f;
        settings.clipSoft = 0.0f;
        settings.depth = 1.0f;
        settings.mbLowHz = c.lowHz;
        settings.mbHighHz = c.highHz;
        std::fill (std::begin (settings.mbUp), std::end (settings.mbUp), 0.0f);
        std::fill (std::begin (settings.mbDown), std::end (settings.mbDown), 0.0f);

        MultibandCompressor reference;
        reference.setSampleRate (c.rate);
        // These are only starting values: the loop below sets the glided frequencies before the
        // first sample is processed.
        reference.setSplitFrequencies (120.0f, 2500.0f);
        reference.updateCrossovers();
        reference.reset();
        reference.setBandTargets (0.5f, 0.5f, 0.5f, none, none);

        const auto input = signals::noise (16 * kBlock, 0.5f, 40);
        const auto out = run (input);

        for (int block = 0; block < 16; ++block)
        {
            // Each block covers a quarter of the remaining distance, so from 120 towards 400 Hz
            // the split goes to 190 and then 242.5. The target is limited first, which is why a
            // setting of 10 Hz glides towards 30.
            low += (std::clamp (c.lowHz, 30.0f, 600.0f) - low) * 0.25f;
            high += (std::clamp (c.highHz, 600.0f, 12000.0f) - high) * 0.25f;
            const auto f1 = std::clamp (low, 30.0f, 600.0f);
            // The 0.45 fs cap is applied last and so overrides the rule of twice the low split. At
            // 22050 Hz it holds the high split at 9922.5 Hz.
            reference.setSplitFrequencies (f1, std::min ((float) (0.45 * c.rate), std::max (2.0f * f1, high)));
            // The update has to come before the block's samples, because the module uses the new
            // frequencies from the first sample of the same block.
            reference.updateCrossovers();

            for (int i = block * kBlock; i < (block + 1) * kBlock; ++i)
            {
                auto first = input[(size_t) i], second = input[(size_t) i];
                reference.process (first, second, true, 1.0f);
                ASSERT_NEAR (out[(size_t) i], first, 1.0e-6f) << c.rate << " " << c.lowHz << " " << c.highHz << " sample " << i;
            }
        }
    }
}

TEST_F (DynamicsTest, StageAndModeSwitchesResetOnlyWhatTheyLeave)
{
    const auto loud = signals::noise (8 * kBlock, 4.0f, 41);
    const auto quiet = signals::noise (4 * kBlock, 0.2f, 42);
    const std::vector<float> silence (kBlock, 0.0f);

    // Back on the limiter after the clipper, the limiter starts afresh: no stale delay line,
    // no held reduction.
    settings.mode = drumDynamics;
    settings.ratio = 1.0f;
    settings.ceilingDb = 0.0f;
    // Leaves the limiter holding loud samples in its delay line and a strong gain reduction, both
    // of which would spoil the quiet signal later on.
    run (loud);
    settings.stage = 1;
    run (silence);
    settings.stage = 0;
    // No prepare in between: the switch itself must have emptied the delay line, or the first 95
    // samples would not be zero.
    EXPECT_EQ (signals::firstDifference (run (quiet), delayedBy (quiet, kLatency48k)), -1);

    // Into Multi the bands start from rest: a low band pulled down before comes back at 0 dB.
    dynamics.prepare (kRate);
    settings = {};
    settings.mode = multiDynamics;
    settings.depth = 1.0f;
    run (signals::sine (50.0, kRate, 24000, 0.9f));
    // A precondition for the check below: unless the band is really pulled down here, finding it
    // at 0 dB later would prove nothing.
    ASSERT_LT (dynamics.getMeterReadings().bandGainDb[0], -3.0f);
    settings.mode = glueDynamics;
    run (silence);
    settings.mode = multiDynamics;
    // The reading is frozen outside Multi, so a value of 0 can only come from this new Multi
    // block.
    run (silence);
    EXPECT_EQ (dynamics.getMeterReadings().bandGainDb[0], 0.0f);

    // Between the single-band modes the detector keeps its reduction; out of Multi it starts
    // from none.
    const auto tone = signals::sine (1000.0, kRate, 24000, (float) (std::sqrt (2.0) * juce::Decibels::decibelsToGain (-9.0)));

    const auto reductionAfterSwitch = [&] (int via)
    {
        dynamics.prepare (kRate);
        settings = {};
        settings.mode = glueDynamics;
        settings.thresholdDb = -21.0f;
        settings.ceilingDb = 0.0f;
        run (tone);
        settings.mode = via;
        // Silence builds up no new reduction, so whatever the final reading shows was carried over
        // from the tone.
        run (silence);
        settings.mode = drumDynamics;
        settings.ratio = 4.0f;
        settings.kneeDb = 0.0f;
        run (silence);
        return dynamics.getMeterReadings().maxReductionDb;
    };

    // 12 dB over the threshold at 4:1 is 9 dB; two silent blocks release little of it.
    EXPECT_GT (reductionAfterSwitch (vocalDynamics), 7.0f);
    // Going through Drum makes the last switch no change at all, which serves as the baseline for
    // the other two routes.
    EXPECT_GT (reductionAfterSwitch (drumDynamics), 7.0f);
    // The result must be exactly 0: even a trace of the old reduction would mean that the detector
    // was not reset.
    EXPECT_EQ (reductionAfterSwitch (multiDynamics), 0.0f);
}

TEST_F (DynamicsTest, EveryModeAndStageStaysFiniteAndUnderTheCeilingAtEveryRate)
{
    const auto loud = signals::makeBuffer (signals::noise (48000, 2.0f, 43), 2);

    for (const auto rate : modules::kSampleRates)
    {
        for (const auto mode : { drumDynamics, glueDynamics, vocalDynamics, multiDynamics })
        {
            for (const auto stage : { 0, 1 })
            {
                DynamicsSettings s;
                s.mode = mode;
                s.stage = stage;
                s.thresholdDb = -40.0f;
                s.makeupDb = 12.0f;
                // Together with the makeup this puts 18 dB of gain ahead of the ceiling, so the
                // stage has to work hard in all the combinations.
                s.stageInputDb = 6.0f;
                s.depth = 1.0f;
                // Both splits sit at the top of their ranges, where the 0.45 fs cap takes hold at
                // rates below about 26.7 kHz.
                s.mbLowHz = 600.0f;
                s.mbHighHz = 12000.0f;

                // Each combination gets its own default-constructed settings and shares the same
                // input, so no result depends on the order of the loops.
                const auto check = modules::checkAtRate<DynamicsModule> (rate, s, loud, std::numeric_limits<float>::quiet_NaN());
                const auto where = testing::Message() << rate << " Hz, mode " << mode << ", stage " << stage;
                EXPECT_TRUE (check.finite) << where;
                EXPECT_LE (check.peak, juce::Decibels::decibelsToGain (-0.3f) * (1.0f + 1.0e-6f)) << where;
                // The default ceiling is about 0.966, so a peak above 0.5 rules out passing the
                // ceiling check with a silent or nearly silent output.
                EXPECT_GT (check.peak, 0.5f) << where;
                EXPECT_TRUE (check.recovered) << where;
            }
        }
    }
}

TEST_F (DynamicsTest, TheCompressorMatchesItsDetectorRunFrameByFrameWithEveryLogarithmTaken)
{
    // The detector skips the logarithm below the knee, only releases through chunks below it,
    // and runs each chunk's mean squares in the loop of the previous chunk's envelope; here the
    // signal crosses the knee inside chunks, in and out of silence, in blocks of one chunk, of
    // several and of a few frames. The reference takes every frame's logarithm and gain curve in
    // order. The clipper at 0 dB never touches this level.
    struct Case
    {
        int mode;
        bool autoRelease;
        int channels, blockSize;
    };

    const Case cases[] = {
        { drumDynamics, true, 2, 512 }, { drumDynamics, true, 1, 7 },  { glueDynamics, true, 2, 333 },
        { glueDynamics, false, 1, 512 }, { vocalDynamics, true, 2, 64 }, { vocalDynamics, true, 1, 1 },
    };

    const auto numFrames = 30000;
    auto left = signals::noise (numFrames, 0.9f, 4);
    auto right = signals::noise (numFrames, 0.9f, 5);

    for (int i = 0; i < numFrames; ++i)
    {
        const auto level = (i / 1700) % 3 == 0 ? 0.003f : ((i / 1700) % 3 == 1 ? 1.0f : 0.08f);
        const auto silent = i >= 20000 && i < 20500;
        left[(size_t) i] *= silent ? 0.0f : level;
        right[(size_t) i] *= silent ? 0.0f : level * 0.5f;
    }

    for (const auto& c : cases)
    {
        DynamicsSettings s;
        s.mode = c.mode;
        s.stage = 1;
        s.ceilingDb = 0.0f;
        s.clipSoft = 0.0f;
        s.thresholdDb = -24.0f;
        s.ratio = 6.0f;
        s.releaseMs = 40.0f;
        s.autoRelease = c.autoRelease;

        DynamicsModule module;
        module.prepare (kRate);
        auto buffer = c.channels == 2 ? signals::makeStereo (left, right) : signals::makeBuffer (left, 1);
        modules::runInBlocks (module, buffer, s, c.blockSize);

        const auto voicing = compressorVoicing (s);
        const auto attack = timeCoefficient (voicing.attackMs, kRate), release = timeCoefficient (s.releaseMs, kRate);
        const auto fastRelease = timeCoefficient (voicing.fastReleaseMs, kRate);
        const auto slowRelease = timeCoefficient (voicing.slowReleaseMs, kRate);
        const auto detector = timeCoefficient (voicing.detectorMs, kRate);
        const auto follow = [] (float current, float target, float k) { return (1.0f - k) * target + k * current; };
        auto meanSquare = 0.0f, envelope = 0.0f, fastHalf = 0.0f, slowHalf = 0.0f;
        std::vector<float> expected;

        for (int i = 0; i < numFrames; ++i)
        {
            const auto a = left[(size_t) i], b = right[(size_t) i];
            meanSquare = follow (meanSquare, c.channels == 2 ? (a * a + b * b) * 0.5f : a * a, detector);
            const auto levelDb = meanSquare > 0.0f ? std::max (0.5f * 8.6858896f * std::log (meanSquare), -100.0f) : -100.0f;
            const auto reduction = compressorGain (levelDb, s.thresholdDb, voicing.kneeDb, voicing.ratio);

            if (! voicing.dualRelease)
            {
                envelope = follow (envelope, reduction, reduction > envelope ? attack : release);
            }
            else
            {
                const auto half = reduction * 0.5f;
                fastHalf = follow (fastHalf, half, half > fastHalf ? attack : fastRelease);
                slowHalf = follow (slowHalf, half, half > slowHalf ? attack : slowRelease);
                envelope = fastHalf + slowHalf;
            }

            const auto x = c.channels == 2 ? b : a;
            expected.push_back (envelope != 0.0f ? x * std::exp (-envelope * 0.11512925f) : x);
        }

        const auto out = signals::channel (buffer, c.channels - 1);
        EXPECT_EQ (signals::firstDifference (out, expected), -1) << "mode " << c.mode << ", block " << c.blockSize;

        // The compressor did work: the loud stretch comes out more than 3 dB down.
        const auto& in = c.channels == 2 ? right : left;
        auto inEnergy = 0.0, outEnergy = 0.0;

        for (size_t i = 2500; i < 3400; ++i)
        {
            inEnergy += in[i] * in[i];
            outEnergy += out[i] * out[i];
        }

        EXPECT_LT (outEnergy, 0.5 * inEnergy) << "mode " << c.mode;
    }
}

/*
 * Checks the utility module by running known signals through it and comparing the output with
 * values worked out in each test. The fixture prepares one module at 48 kHz, and that module keeps
 * its state from one run to the next, so a second run carries on from the gains and filter memory
 * the first one left. Tests that need a start from unity call prepare again. Comparisons are exact
 * where the module should only route, flip or pass samples, and have a tolerance where ramps or
 * filters accumulate rounding.
 */
#include "dsp/UtilityModule.h"

#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kRamp = 960;        // 20 ms at 48 kHz
    constexpr int kMuteRamp = 480;    // 10 ms

    juce::AudioBuffer<float> stereoNoise (int n, float amplitude = 0.5f)
    {
        return signals::makeStereo (signals::noise (n, amplitude, 11), signals::noise (n, amplitude, 12));
    }

    // GoogleTest builds a new fixture for each test, so module state carries over between runs
    // within a test but not between tests.
    class UtilityTest : public ::testing::Test
    {
    protected:
        void SetUp() override { utility.prepare (kRate); }

        // The input is taken by const reference and the result returned, so a test can still
        // compare the two afterwards.
        juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& buffer, const UtilitySettings& s)
        {
            return modules::processed (utility, buffer, s, 256);
        }

        UtilityModule utility;
        // Default-constructed settings. The tests start from these defaults and change only the
        // fields they are about.
        UtilitySettings neutral;
    };
}

TEST_F (UtilityTest, NeutralSettingsLeaveEveryBufferBitIdentical)
{
    for (const int channels : { 1, 2, 3 })
    {
        const auto input = signals::makeBuffer (signals::noise (1000, 1.0f, channels), channels);
        EXPECT_TRUE (modules::identical (run (input, neutral), input)) << channels;
    }

    // Once a ramp has finished at unity the fast path holds again.
    UtilitySettings quieter;
    quieter.gainDb = -6.0f;
    // 2000 samples outlast the 960-sample gain ramp, so this run settles at -6 dB and the next
    // gets all the way back to unity. With a shorter buffer the ramp would still be moving in the
    // comparison below.
    run (stereoNoise (2000), quieter);
    run (stereoNoise (2000), neutral);

    const auto input = stereoNoise (1000);
    EXPECT_TRUE (modules::identical (run (input, neutral), input));
}

TEST_F (UtilityTest, ASettingOneUlpFromNeutralStartsNoRamp)
{
    // Off the exact fast path, but a target within rounding of unity keeps every channel
    // scaled by exactly 1.
    UtilitySettings wider, louder;
    wider.width = std::nextafter (1.0f, 2.0f);
    louder.gainDb = 1.1e-6f;
    // Guards the test's own input: 1.1e-6 dB is a factor of about 1 + 1.27e-7, just enough to
    // round to the next float above 1. If it rounded to 1, the louder case would test nothing.
    ASSERT_NE (std::pow (10.0f, louder.gainDb * 0.05f), 1.0f);

    for (const auto& s : { wider, louder })
    {
        // Gives each setting a fresh start at unity, whatever the previous one did.
        utility.prepare (kRate);
        const auto input = stereoNoise (4096);
        EXPECT_TRUE (modules::identical (run (input, s), input)) << s.width << " " << s.gainDb;
    }
}

TEST_F (UtilityTest, GainRampsLinearlyOverTwentyMillisecondsAndSilencesAtMinusSixty)
{
    UtilitySettings s;
    s.gainDb = -6.0f;
    const auto out = run (signals::makeBuffer (std::vector<float> (2000, 1.0f), 2), s);
    // -6 dB is a factor of 10^(-6 / 20), about 0.5012.
    const auto target = std::pow (10.0, -0.3);

    // The ramp is linear in the factor, not in dB, and the first sample already takes one step,
    // hence i + 1. Sample 479 is halfway, at about 0.7506, and sample 959 is at the target.
    for (const int i : { 0, 100, 479, 900, kRamp - 1 })
        EXPECT_NEAR (out.getSample (0, i), 1.0 + (target - 1.0) * (i + 1) / kRamp, 5.0e-5) << i;   // float steps accumulate

    // Exact although the steps before it are not: the ramp has to end on the target itself and not
    // on the accumulated sum, and then hold it.
    EXPECT_EQ (out.getSample (1, kRamp - 1), (float) std::pow (10.0f, -0.3f));
    EXPECT_EQ (out.getSample (1, 1999), out.getSample (1, kRamp - 1));

    struct Case { float gainDb; bool silent; };

    // -60 dB itself counts as silence, while -59.9 dB is still a factor of about 0.00101.
    for (const auto c : { Case { -60.0f, true }, Case { -75.0f, true }, Case { -59.9f, false } })
    {
        utility.prepare (kRate);
        s.gainDb = c.gainDb;
        const auto settled = run (signals::makeBuffer (std::vector<float> (2000, 1.0f), 2), s);
        EXPECT_EQ (settled.getSample (0, 1999) == 0.0f, c.silent) << c.gainDb;
    }
}

TEST_F (UtilityTest, MuteRampsToSilenceAndBackInTenMilliseconds)
{
    UtilitySettings s;
    s.mute = true;
    const auto down = run (signals::makeBuffer (std::vector<float> (1000, 1.0f), 2), s);
    // Sample 239 is the 240th of 480 steps, so the gain is halfway down.
    EXPECT_NEAR (down.getSample (0, kMuteRamp / 2 - 1), 0.5f, 1.0e-5f);
    EXPECT_EQ (down.getSample (0, kMuteRamp - 1), 0.0f);
    EXPECT_EQ (down.getSample (1, 999), 0.0f);

    s.mute = false;
    // There is no prepare in between, so this run starts from the silence the first one ended in
    // and the ramp climbs from 0 to 1.
    const auto up = run (signals::makeBuffer (std::vector<float> (1000, 1.0f), 2), s);
    EXPECT_NEAR (up.getSample (0, kMuteRamp / 2 - 1), 0.5f, 1.0e-5f);
    EXPECT_EQ (up.getSample (0, kMuteRamp - 1), 1.0f);
}

TEST_F (UtilityTest, BalanceAttenuatesOnlyTheSideAwayFromIt)
{
    struct Case { float balance, left, right; };

    // A balance of b scales the far side by 1 - |b| and leaves the near side alone: 0.25 gives
    // left 0.75 and right 1.
    for (const auto c : { Case { 1.0f, 0.0f, 1.0f }, Case { -0.5f, 1.0f, 0.5f }, Case { 0.25f, 0.75f, 1.0f } })
    {
        utility.prepare (kRate);
        UtilitySettings s;
        s.balance = c.balance;
        const auto out = run (signals::makeStereo (std::vector<float> (2000, 0.4f), std::vector<float> (2000, 0.4f)), s);

        // Halfway through the ramp the gain is the mean of unity and its target. For balance 1 the
        // left is at 0.4 x 0.5 = 0.2.
        EXPECT_NEAR (out.getSample (0, kRamp / 2 - 1), 0.4f * (1.0f + c.left) / 2.0f, 1.0e-5f) << c.balance;
        EXPECT_FLOAT_EQ (out.getSample (0, 1999), 0.4f * c.left) << c.balance;
        EXPECT_FLOAT_EQ (out.getSample (1, 1999), 0.4f * c.right) << c.balance;
    }
}

TEST_F (UtilityTest, WidthScalesTheSideSignal)
{
    const auto input = stereoNoise (3000);

    for (const float width : { 0.0f, 0.5f, 2.0f })
    {
        utility.prepare (kRate);
        UtilitySettings s;
        s.width = width;
        const auto out = run (input, s);

        // Both positions lie past the 960-sample ramp, where the width has settled.
        for (const int i : { 1500, 2999 })
        {
            const auto l = input.getSample (0, i), r = input.getSample (1, i);
            // Width scales only the side half. With l = 0.3 and r = 0.1, mid is 0.2 and side 0.1,
            // so width 0 gives 0.2 on both sides and width 2 gives 0.4 and 0.
            const auto mid = (l + r) * 0.5f, side = (l - r) * 0.5f;
            EXPECT_NEAR (out.getSample (0, i), mid + side * width, 1.0e-6f) << width;
            EXPECT_NEAR (out.getSample (1, i), mid - side * width, 1.0e-6f) << width;
        }
    }
}

TEST_F (UtilityTest, ChannelModesRouteTheChannelsExactly)
{
    const auto input = stereoNoise (512);
    const auto l = signals::channel (input, 0), r = signals::channel (input, 1);

    std::vector<float> sum (512), difference (512), negated (512);
    for (size_t i = 0; i < 512; ++i)
    {
        sum[i] = (l[i] + r[i]) * 0.5f;
        difference[i] = (l[i] - r[i]) * 0.5f;
        negated[i] = -difference[i];
    }

    // The cases refer to the vectors above and do not copy them, so those must outlive the table.
    struct Case { int mode; const std::vector<float>& left; const std::vector<float>& right; };
    const Case cases[] = { { 1, sum, sum }, { 2, difference, negated }, { 3, l, l }, { 4, r, r }, { 5, r, l },
                           { 0, l, r }, { 9, l, r } };   // out of range acts as stereo

    // One module runs all the cases without a new prepare, and the comparison starts at sample 0.
    // A mode therefore has to take effect at once; a crossfade from the previous one would fail
    // here.
    for (const auto& c : cases)
    {
        UtilitySettings s;
        s.channelMode = c.mode;
        const auto out = run (input, s);

        EXPECT_EQ (signals::firstDifference (signals::channel (out, 0), c.left), -1) << c.mode;
        EXPECT_EQ (signals::firstDifference (signals::channel (out, 1), c.right), -1) << c.mode;
    }

    // Side of a mono-compatible pair is silence; on one channel no mode does anything.
    UtilitySettings side;
    side.channelMode = 2;
    EXPECT_EQ (signals::peak (signals::channel (run (signals::makeBuffer (l, 2), side), 0)), 0.0);

    const auto mono = signals::makeBuffer (l, 1);
    for (int mode = 1; mode <= 5; ++mode)
    {
        UtilitySettings s;
        s.channelMode = mode;
        EXPECT_TRUE (modules::identical (run (mono, s), mono)) << mode;
    }
}

TEST_F (UtilityTest, PolarityInvertsEachSideAndBothKeepAnIdenticalPairIdentical)
{
    const auto input = stereoNoise (512);

    struct Case { bool left, right; };

    for (const auto c : { Case { true, false }, Case { false, true }, Case { true, true } })
    {
        UtilitySettings s;
        s.invertLeft = c.left;
        s.invertRight = c.right;
        const auto out = run (input, s);

        // Index 0 is included because the sign has to flip on the very first sample, without a
        // ramp, even though the module has just run the previous case.
        for (const int i : { 0, 255, 511 })
        {
            EXPECT_EQ (out.getSample (0, i), (c.left ? -1.0f : 1.0f) * input.getSample (0, i));
            EXPECT_EQ (out.getSample (1, i), (c.right ? -1.0f : 1.0f) * input.getSample (1, i));
        }
    }

    UtilitySettings both;
    both.invertLeft = both.invertRight = true;
    const auto pair = run (signals::makeBuffer (signals::noise (512, 0.5f, 3), 2), both);
    EXPECT_EQ (signals::firstDifference (signals::channel (pair, 0), signals::channel (pair, 1)), -1);
}

TEST_F (UtilityTest, BassMonoRemovesTheStereoDifferenceBelowTheCrossoverOnly)
{
    // Opposite-polarity tones in left and right are pure side signal.
    const auto lowTone = signals::sine (40.0, kRate, 48000, 0.5f);
    const auto highTone = signals::sine (2000.0, kRate, 48000, 0.5f);
    std::vector<float> left (48000), right (48000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // With right = -left the mid signal is zero and the side signal equals the left channel.
        left[i] = lowTone[i] + highTone[i];
        right[i] = -left[i];
    }

    // The bass frequency stays at its default, and the levels expected below are those of a 120 Hz
    // crossover.
    UtilitySettings s;
    s.bassMono = true;
    const auto out = run (signals::makeStereo (left, right), s);

    std::vector<float> side (48000);
    for (int i = 0; i < 48000; ++i)
        side[(size_t) i] = (out.getSample (0, i) - out.getSample (1, i)) * 0.5f;

    // A fourth-order Linkwitz-Riley high-pass at 120 Hz: 1 / (1 + (120/40)^4) at 40 Hz.
    EXPECT_NEAR (signals::amplitudeAt (side, 40.0, kRate, 24000), 0.5 / 82.0, 0.002);
    // At 2000 Hz the term (120/2000)^4 is about 0.000013, so the tone passes at practically its
    // full 0.5.
    EXPECT_NEAR (signals::amplitudeAt (side, 2000.0, kRate, 24000), 0.5, 0.005);
}

TEST_F (UtilityTest, BassMonoFrequencyChangesOnlyWhileItIsOn)
{
    // A 200 Hz difference survives a 120 Hz crossover but not a 400 Hz one.
    const auto tone = signals::sine (200.0, kRate, 24000, 0.5f);
    std::vector<float> negated (tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
        negated[i] = -tone[i];
    const auto input = signals::makeStereo (tone, negated);

    const auto sideAt200 = [&] (const juce::AudioBuffer<float>& out)
    {
        // The input has no mid signal, so the left channel alone shows the level of the side.
        return signals::amplitudeAt (signals::channel (out, 0), 200.0, kRate, 12000);
    };

    UtilitySettings s;
    s.bassFreq = 400.0f;
    EXPECT_TRUE (modules::identical (run (input, s), input));   // off: nothing moves

    s.bassMono = true;
    // (400/200)^4 = 16, which leaves 0.5 / 17, about 0.029.
    EXPECT_NEAR (sideAt200 (run (input, s)), 0.5 / (1.0 + 16.0), 0.003);

    s.bassFreq = 120.0f;
    // (120/200)^4 = 0.13, which leaves about 0.443. The module was not prepared again, so the
    // crossover has to move while the filter is in use.
    EXPECT_NEAR (sideAt200 (run (input, s)), 0.5 / (1.0 + std::pow (0.6, 4.0)), 0.005);
}

TEST_F (UtilityTest, DcBlockerRemovesAnOffsetWithATenHertzCorner)
{
    UtilitySettings s;
    s.dcBlock = true;
    const auto out = run (signals::makeBuffer (std::vector<float> (48000, 0.5f), 2), s);

    // A step through 1 - z^-1 over 1 - R z^-1 decays as R^n with R = exp(-2 pi 10 / fs).
    const auto R = std::exp (-juce::MathConstants<double>::twoPi * 10.0 / kRate);

    // Sample 0 still carries the whole 0.5. The offset is down to about 0.267 at 480 and 0.0009 at
    // 4800.
    for (const int n : { 0, 480, 4800, 47999 })
        EXPECT_NEAR (out.getSample (1, n), 0.5 * std::pow (R, n), 1.0e-4) << n;

    // With polarity and gain after it: an inverted, halved block decays from -0.25.
    utility.prepare (kRate);
    s.invertLeft = true;
    s.gainDb = -6.0206f;
    const auto scaled = run (signals::makeBuffer (std::vector<float> (48000, 0.5f), 2), s);
    // -6.0206 dB is a factor of 0.5, and its 960-sample ramp is long over by sample 4800, so only
    // the filter's decay and the sign are left to measure.
    EXPECT_NEAR (scaled.getSample (0, 4800), -0.25 * std::pow (R, 4800), 1.0e-4);
}

TEST_F (UtilityTest, TheDcBlockerActsOnTheInputChannelsBeforeTheChannelMode)
{
    // An offset on the left only, long since removed by the blocker: switching to Side then
    // takes the difference of two offset-free channels, so no step reaches the output.
    UtilitySettings s;
    s.dcBlock = true;
    // Both sides carry the same tone, so the 0.5 offset is all that differs between them. Two
    // seconds at a 10 Hz corner leave nothing measurable of it.
    const auto tone = signals::sine (1000.0, kRate, 96000, 0.2f);
    std::vector<float> offsetLeft (tone);
    for (auto& x : offsetLeft)
        x += 0.5f;

    run (signals::makeStereo (offsetLeft, tone), s);

    s.channelMode = 2;
    // The tone makes 2000 whole periods in 96000 samples, so starting again from its first sample
    // continues the wave without a jump. A blocker placed after the channel mode would meet a new
    // offset of 0.25 here and let it through as a step.
    const auto side = run (signals::makeStereo ({ offsetLeft.begin(), offsetLeft.begin() + 4800 },
                                                { tone.begin(), tone.begin() + 4800 }), s);
    EXPECT_LT (side.getMagnitude (0, 0, side.getNumSamples()), 1.0e-4f);
    EXPECT_LT (side.getMagnitude (1, 0, side.getNumSamples()), 1.0e-4f);
}

TEST_F (UtilityTest, ResultsDoNotDependOnTheBlockSize)
{
    UtilitySettings first;
    first.gainDb = -9.0f;
    first.balance = 0.3f;
    first.width = 1.6f;
    first.bassMono = true;
    first.bassFreq = 180.0f;
    first.dcBlock = true;
    first.invertRight = true;

    // The filter settings stay as they were, so the filters run on while gain, mute and channel
    // mode change.
    auto second = first;
    second.mute = true;
    second.channelMode = 5;
    second.gainDb = 3.0f;

    const auto input = stereoNoise (4096);

    // Each call uses a new module, and the change from first to second falls at sample 2048
    // whatever the sizes. The division into blocks is then the only thing that differs, and ramps
    // and filter state have to cross block edges without a trace.
    const auto process = [&] (const std::vector<int>& sizes)
    {
        UtilityModule module;
        module.prepare (kRate);
        juce::AudioBuffer<float> a (2, 2048), b (2, 2048);
        for (int ch = 0; ch < 2; ++ch)
        {
            a.copyFrom (ch, 0, input, ch, 0, 2048);
            b.copyFrom (ch, 0, input, ch, 2048, 2048);
        }
        modules::runInBlocks (module, a, first, sizes);
        modules::runInBlocks (module, b, second, sizes);
        return std::make_pair (a, b);
    };

    const auto whole = process ({ 2048 });
    const auto pieces = process ({ 1, 17, 64, 300, 7 });
    EXPECT_TRUE (modules::identical (whole.first, pieces.first));
    EXPECT_TRUE (modules::identical (whole.second, pieces.second));
}

TEST_F (UtilityTest, EveryRateGivesFiniteOutputAndNonFiniteInputDoesNotStick)
{
    UtilitySettings s;
    s.gainDb = 12.0f;
    s.width = 2.0f;
    // Bass mono and the DC blocker feed their own output back, so they are where a non-finite
    // sample could stay for good.
    s.bassMono = true;
    s.bassFreq = 2000.0f;   // clamped to 1000 Hz
    s.dcBlock = true;

    for (const auto rate : modules::kSampleRates)
    {
        const auto check = modules::checkAtRate<UtilityModule> (rate, s, stereoNoise (4096, 1.0f), std::numeric_limits<float>::infinity());
        EXPECT_TRUE (check.finite) << rate;
        EXPECT_TRUE (check.recovered) << rate;
    }
}

TEST_F (UtilityTest, ProcessAllocatesNothing)
{
    UtilitySettings s;
    s.gainDb = -3.0f;
    s.balance = -0.2f;
    s.bassMono = true;
    s.bassFreq = 90.0f;
    s.dcBlock = true;
    s.channelMode = 1;
    auto buffer = stereoNoise (512);

    // Counting starts here, after the buffer has been made, so only the process calls are
    // measured.
    const ScopedAllocationCounter allocations;
    for (int i = 0; i < 8; ++i)
    {
        // The crossover moves before every block, from 100 to 170 Hz, so retuning the filters
        // falls inside the count as well.
        s.bassFreq += 10.0f;
        utility.process (buffer, s);
    }
    EXPECT_EQ (allocations.count(), 0);
}

TEST_F (UtilityTest, AModuleNotYetPreparedRunsAsAt48kHz)
{
    // These settings depend on the sample rate through the filter corners and the ramp length.
    // Neutral ones would match at any rate.
    UtilitySettings s;
    s.bassMono = true;
    s.dcBlock = true;
    s.gainDb = -4.0f;

    UtilityModule fresh;
    const auto input = stereoNoise (2048);
    EXPECT_TRUE (modules::identical (modules::processed (fresh, input, s, 256), run (input, s)));
}

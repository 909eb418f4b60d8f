/*
 * Drives the equaliser module with noise and sine tones and checks the output either against
 * calculated gains or bit for bit against another way to the same result. Small builders make
 * settings in which everything is neutral but the chosen band. The fixture's module keeps its
 * filter state from one run to the next, so cases that must start clean prepare it again. The last
 * two tests build a reference chain from separately designed band filters, fed through
 * filterFrame, which the module has to equal exactly. Tests of the dynamic bells also read the
 * offsets the module publishes, where index 0 belongs to band 2.
 */
#include "dsp/EqModule.h"

#include "engine/ParameterIds.h"

#include "support/AllocationCounter.h"
#include "support/FilterResponse.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double kRate = 48000.0;

    // Every band as the parameter layout starts it: cuts at the edges, gains and ranges 0.
    EqSettings layoutDefaults()
    {
        EqSettings s;
        for (int b = 0; b < 8; ++b)
        {
            auto& band = s.bands[(size_t) b];
            band.frequency = eqBandDefaultFrequency (b);
            // Bands 2 to 5 are the bells that can be dynamic. The threshold has no effect on them
            // while their range is 0.
            band.dynThreshold = (b >= 2 && b <= 5) ? -30.0f : 0.0f;
        }
        return s;
    }

    // Starts from the neutral layout, so a measured change comes from band b alone. Channel 0 is
    // stereo, and the slope matters only for the cuts, bands 0 and 7.
    EqSettings withBand (int b, float frequency, float gain, float q = 1.0f, int slope = 3, int channel = 0)
    {
        auto s = layoutDefaults();
        auto& band = s.bands[(size_t) b];
        band.frequency = frequency;
        band.gain = gain;
        band.q = q;
        band.slope = slope;
        band.channel = channel;
        return s;
    }

    // The channels get different noise, so mid and side both carry signal. With equal channels the
    // side would be silent and the channel mode tests could not tell the modes apart.
    juce::AudioBuffer<float> stereoNoise (int n, float amplitude = 0.3f)
    {
        return signals::makeStereo (signals::noise (n, amplitude, 21), signals::noise (n, amplitude, 22));
    }

    // Level a peak follower with these per-sample coefficients settles at on a rectified
    // sine, as a share of its peak: attack and release balance over a period.
    double followerShareOfPeak (double attack, double release)
    {
        // Net movement of a follower held at this share while half a sine passes: positive if
        // attack outweighs release. Holding it still is a fair model because a 1 kHz period is 48
        // samples, against an attack of 240 and a release of 7200.
        const auto balance = [&] (double share)
        {
            constexpr int n = 20000;
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const auto y = std::sin (juce::MathConstants<double>::pi * (i + 0.5) / n);
                sum += y > share ? attack * (y - share) : release * (y - share);
            }
            return sum;
        };

        // At share 0 only attack acts and the balance is positive, at 1 only release acts and it
        // is negative, so the root lies between. Sixty halvings narrow it to the limit of a
        // double. For 5 ms and 150 ms at 48 kHz it comes to about 0.93.
        double low = 0.0, high = 1.0;
        for (int i = 0; i < 60; ++i)
        {
            const auto mid = 0.5 * (low + high);
            (balance (mid) > 0.0 ? low : high) = mid;
        }
        return 0.5 * (low + high);
    }

    // One frame through a band in its channel mode, sample by sample: mid in the first
    // channel's state, side in the second's.
    void filterFrame (EqBandFilter& f, int channelMode, float& l, float& r)
    {
        // Both are taken before l and r are overwritten. The half makes m + d return l and m - d
        // return r: 0.6 and 0.2 give m = 0.4 and d = 0.2. The exact tests compare bits, so even a
        // rearrangement that is equal on paper can change the reference through rounding.
        const auto m = (l + r) * 0.5f, d = (l - r) * 0.5f;

        switch (channelMode)
        {
            case 1:  { const auto y = f.processSample (0, m); l = y + d; r = y - d; break; }
            case 2:  { const auto y = f.processSample (1, d); l = m + y; r = m - y; break; }
            case 3:  l = f.processSample (0, l); break;
            case 4:  r = f.processSample (1, r); break;
            // Values other than 1 to 4 act as stereo, which the cases with modes 7 and 9 rely on.
            default: l = f.processSample (0, l); r = f.processSample (1, r); break;
        }
    }

    // GoogleTest builds a new fixture for each test, so no filter state passes between tests.
    // Within a test it does, unless prepare is called again.
    class EqTest : public ::testing::Test
    {
    protected:
        void SetUp() override { eq.prepare (kRate); }

        // Leaves the given buffer as it was and returns the result, processed in blocks of 512.
        // The module's state carries on into the next call.
        juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& buffer, const EqSettings& s)
        {
            return modules::processed (eq, buffer, s, 512);
        }

        EqModule eq;
    };
}

TEST_F (EqTest, LayoutDefaultsAndNeutralBandsLeaveTheBufferBitIdentical)
{
    const auto input = stereoNoise (2048);
    EXPECT_TRUE (modules::identical (run (input, layoutDefaults()), input));

    struct Case { int band; float frequency, gain; bool neutral; };
    // The values sit around the limits of neutral: a low cut is still neutral at 20.5 Hz but not
    // at 20.6, a bell at 0.04 dB but not at 0.05. The shelf at -0.04 shows that the sign of a
    // small gain makes no difference.
    const Case cases[] = {
        { 0, 20.5f, 0.0f, true },  { 0, 20.6f, 0.0f, false }, { 7, 19999.5f, 0.0f, true }, { 7, 15000.0f, 0.0f, false },
        { 3, 1000.0f, 0.04f, true }, { 3, 1000.0f, 0.05f, false }, { 1, 90.0f, -0.04f, true }, { 6, 12000.0f, 0.5f, false },
    };

    for (const auto& c : cases)
    {
        eq.prepare (kRate);
        const auto out = run (input, withBand (c.band, c.frequency, c.gain));
        // Checked in both directions: a neutral band must not alter a single bit, and a band just
        // past the limit must alter at least one.
        EXPECT_EQ (modules::identical (out, input), c.neutral) << c.band << " " << c.frequency << " " << c.gain;
    }

    // A mono buffer too.
    const auto mono = signals::makeBuffer (signals::noise (1024, 0.3f, 4), 1);
    eq.prepare (kRate);
    EXPECT_TRUE (modules::identical (run (mono, layoutDefaults()), mono));
}

TEST_F (EqTest, MeasuredGainsMatchTheBandPrototypes)
{
    struct Case { int band; EqSettings settings; double frequency, expectedDb; };
    // The prototypes are evaluated at a ratio that also depends on the sample rate, not at plain f
    // / f0.
    const auto w = [] (double f, double f0) { return response::warpedRatio (f, f0, kRate); };
    // The slope is an index, not an order: 5 is expected to give an eighth-order cut and 2 a
    // third-order one. The first bell case measures at the centre, where the gain is the setting
    // itself; the others measure away from it, where the shape counts.
    const Case cases[] = {
        { 3, withBand (3, 1000.0f, 6.0f, 2.0f), 1000.0, 6.0 },
        { 3, withBand (3, 1000.0f, 6.0f, 2.0f), 1500.0, response::toDb (response::peakingMagnitude (w (1500.0, 1000.0), 6.0, 2.0)) },
        { 1, withBand (1, 200.0f, -9.0f), 50.0, response::toDb (response::lowShelfMagnitude (w (50.0, 200.0), -9.0)) },
        { 6, withBand (6, 6000.0f, 9.0f), 15000.0, response::toDb (response::highShelfMagnitude (w (15000.0, 6000.0), 9.0)) },
        { 0, withBand (0, 200.0f, 0.0f, 1.0f, 5), 100.0, response::toDb (response::butterworthHighPassMagnitude (w (100.0, 200.0), 8)) },
        { 7, withBand (7, 1000.0f, 0.0f, 1.0f, 2), 2000.0, response::toDb (response::butterworthLowPassMagnitude (w (2000.0, 1000.0), 3)) },
    };

    for (const auto& c : cases)
    {
        eq.prepare (kRate);
        const auto out = run (signals::makeBuffer (signals::sine (c.frequency, kRate, 24000, 0.5f), 2), c.settings);
        // The tone went in at 0.5, so dividing by that turns the amplitude into a gain. Both
        // channels carry the tone, and it is the second one that is measured.
        const auto measured = response::toDb (signals::amplitudeAt (signals::channel (out, 1), c.frequency, kRate, 12000) / 0.5);
        EXPECT_NEAR (measured, c.expectedDb, 0.02) << "band " << c.band << " at " << c.frequency;
    }
}

TEST_F (EqTest, ChannelModesTouchOnlyTheirPart)
{
    const auto input = stereoNoise (4096);
    // Runs on the module as SetUp prepared it, so it starts from the same state as the runs of
    // modeRun and can be compared with them exactly.
    const auto filtered = run (input, withBand (4, 2000.0f, 9.0f, 1.5f, 3, 0));

    const auto modeRun = [&] (const juce::AudioBuffer<float>& in, int mode)
    {
        // Without this the state left by the previous mode would leak into the result and break
        // the exact comparisons.
        eq.prepare (kRate);
        return run (in, withBand (4, 2000.0f, 9.0f, 1.5f, 3, mode));
    };

    const auto same = [] (const juce::AudioBuffer<float>& a, int chA, const juce::AudioBuffer<float>& b, int chB)
    {
        // firstDifference gives the index of the first sample that differs, or -1 when there is
        // none.
        return signals::firstDifference (signals::channel (a, chA), signals::channel (b, chB)) == -1;
    };

    // Left and right filter one channel exactly as stereo does and leave the other alone.
    const auto left = modeRun (input, 3);
    EXPECT_TRUE (same (left, 0, filtered, 0));
    EXPECT_TRUE (same (left, 1, input, 1));
    const auto right = modeRun (input, 4);
    EXPECT_TRUE (same (right, 1, filtered, 1));
    EXPECT_TRUE (same (right, 0, input, 0));

    // Any other value acts as stereo.
    EXPECT_TRUE (modules::identical (modeRun (input, 9), filtered));

    // Mid passes a pure side signal untouched, side a pure mid signal.
    const auto noise = signals::noise (4096, 0.3f, 8);
    std::vector<float> negated (noise.size());
    for (size_t i = 0; i < noise.size(); ++i)
        negated[i] = -noise[i];
    // With right = -left the mid is exactly 0 and the side exactly the noise. A filter starting
    // from cleared state turns zeros into zeros, so the frame is rebuilt without rounding and bit
    // identity can be demanded. Equal channels do the same for the side.
    const auto pureSide = signals::makeStereo (noise, negated);
    const auto pureMid = signals::makeBuffer (noise, 2);
    EXPECT_TRUE (modules::identical (modeRun (pureSide, 1), pureSide));
    EXPECT_TRUE (modules::identical (modeRun (pureMid, 2), pureMid));

    // Mid filters the sum and keeps the difference; side the other way round.
    const auto mid = modeRun (input, 1);
    const auto side = modeRun (input, 2);
    for (int i = 0; i < 4096; i += 13)
    {
        const auto inSide = (input.getSample (0, i) - input.getSample (1, i)) * 0.5f;
        const auto inMid = (input.getSample (0, i) + input.getSample (1, i)) * 0.5f;
        // A tolerance is needed here because y + d and y - d are rounded when they are stored, so
        // half their difference no longer returns d exactly.
        ASSERT_NEAR ((mid.getSample (0, i) - mid.getSample (1, i)) * 0.5f, inSide, 1.0e-7f) << i;
        ASSERT_NEAR ((side.getSample (0, i) + side.getSample (1, i)) * 0.5f, inMid, 1.0e-7f) << i;
    }
    // A mode that did nothing at all would also keep the other part intact, so the checks above
    // need this one beside them.
    EXPECT_FALSE (modules::identical (mid, input));
    EXPECT_FALSE (modules::identical (side, input));

    // On one channel, side and right do nothing; stereo, mid and left filter it.
    const auto mono = signals::makeBuffer (noise, 1);
    const auto monoFiltered = modeRun (mono, 0);
    EXPECT_FALSE (modules::identical (monoFiltered, mono));
    // One channel has no side and no right, so these modes have nothing to act on. Mid and left
    // both come down to filtering that channel, bit for bit as stereo does.
    for (const int mode : { 2, 4 })
        EXPECT_TRUE (modules::identical (modeRun (mono, mode), mono)) << mode;
    for (const int mode : { 1, 3 })
        EXPECT_TRUE (modules::identical (modeRun (mono, mode), monoFiltered)) << mode;
}

// After a change, a band whose state was cleared continues exactly like a fresh module.
TEST_F (EqTest, NewCascadesChannelModesAndBandsComingInFromNeutralStartFromClearedState)
{
    // The settings in before are run in order on one module, then after. The flag cleared says
    // whether that last run must equal a new module's output or must differ from it.
    struct Case { const char* name; std::vector<EqSettings> before; EqSettings after; bool cleared; };
    // In the last two cases the number of sections and the channel mode stay the same, so the
    // filter runs on with its old state and the tail of the earlier noise makes the output differ
    // from a fresh start. In "back from neutral" the middle run is what causes the clearing:
    // without it, only the same settings would repeat.
    const Case cases[] = {
        { "longer cascade", { withBand (0, 200.0f, 0.0f, 1.0f, 3) }, withBand (0, 200.0f, 0.0f, 1.0f, 5), true },
        { "one to two sections", { withBand (7, 3000.0f, 0.0f, 1.0f, 1) }, withBand (7, 3000.0f, 0.0f, 1.0f, 2), true },
        { "new channel mode", { withBand (3, 800.0f, 6.0f) }, withBand (3, 800.0f, 6.0f, 1.0f, 3, 3), true },
        { "back from neutral", { withBand (3, 800.0f, 6.0f), withBand (3, 800.0f, 0.0f) }, withBand (3, 800.0f, 6.0f), true },
        { "gain only", { withBand (3, 800.0f, 6.0f) }, withBand (3, 800.0f, 3.0f), false },
        { "frequency only", { withBand (0, 200.0f, 0.0f) }, withBand (0, 300.0f, 0.0f), false },
    };

    const auto input = stereoNoise (1024);

    for (const auto& c : cases)
    {
        eq.prepare (kRate);
        // The output is dropped; only the state it leaves in the module matters.
        for (const auto& s : c.before)
            run (input, s);
        const auto continued = run (input, c.after);

        EqModule fresh;
        fresh.prepare (kRate);
        auto started = input;
        // One call over all 1024 samples, while run splits them into blocks of 512. The two can be
        // equal only because static bands do not depend on the block size.
        fresh.process (started, c.after);

        EXPECT_EQ (modules::identical (continued, started), c.cleared) << c.name;
    }
}

TEST_F (EqTest, DynamicBellsMoveTheirGainByTheLevelAboveTheThreshold)
{
    // The detector's band-pass passes a tone at the bell's frequency at unity gain; its
    // follower (5 ms attack, 150 ms release) settles at a known share of the tone's peak.
    const auto attack = 1.0 - std::exp (-1.0 / (kRate * 0.005));
    const auto release = 1.0 - std::exp (-1.0 / (kRate * 0.15));
    const auto share = followerShareOfPeak (attack, release);
    constexpr float threshold = -30.0f;

    struct Case { double dbAboveThreshold; float range; double offset; };
    // The offset is the range times the excess over 12 dB, held between 0 and 1: 6 dB over gives 6
    // / 12 * -6 = -3, 3 dB over with a range of 8 gives 2, 20 dB stays at the full -6, and below
    // the threshold nothing moves.
    const Case cases[] = { { 6.0, -6.0f, -3.0 }, { 12.0, -6.0f, -6.0 }, { 20.0, -6.0f, -6.0 },
                           { -3.0, -6.0f, 0.0 }, { 3.0, 8.0f, 2.0 } };

    for (const auto& c : cases)
    {
        eq.prepare (kRate);
        auto s = withBand (3, 1000.0f, 0.0f);
        s.bands[3].dynThreshold = threshold;
        s.bands[3].dynRange = c.range;

        // The follower settles below the tone's peak, so the tone is raised by that share. For 6
        // dB over, the envelope should reach -24 dB, about 0.063, which takes a peak of about
        // 0.068.
        const auto amplitude = std::pow (10.0, (threshold + c.dbAboveThreshold) / 20.0) / share;
        const auto out = run (signals::makeBuffer (signals::sine (1000.0, kRate, 48000, (float) amplitude), 2), s);
        // Offsets are indexed from the first bell, so band 3 is read at 1.
        EXPECT_NEAR (eq.dynamicOffsets[1].load(), c.offset, 0.02) << c.dbAboveThreshold;

        // The bell itself follows: its gain at the centre is the offset.
        const auto measured = response::toDb (signals::amplitudeAt (signals::channel (out, 0), 1000.0, kRate, 24000) / amplitude);
        EXPECT_NEAR (measured, c.offset, 0.06) << c.dbAboveThreshold;
        // Band 2 has a range of 0 and must report exactly 0, whatever its neighbour does.
        EXPECT_EQ (eq.dynamicOffsets[0].load(), 0.0f);
    }
}

TEST_F (EqTest, DynamicDetectorsListenToTheirChannelMode)
{
    // The detector hears the part of the signal its bell acts on; a tone that reaches it at
    // 6 dB over the threshold moves a -6 dB range by -3 dB.
    const auto attack = 1.0 - std::exp (-1.0 / (kRate * 0.005));
    const auto release = 1.0 - std::exp (-1.0 / (kRate * 0.15));
    // Peak of a tone that brings the envelope to -24 dB, 6 dB above the -30 dB threshold used
    // below.
    const auto heard = (float) (std::pow (10.0, -24.0 / 20.0) / followerShareOfPeak (attack, release));

    struct Case
    {
        int channel, numChannels;
        float left, right;      // tone amplitudes, as multiples of `heard`
        float offset;
    };

    // The amplitudes combine as the detector does. In stereo, 2 and 0 have a mean of 1, which is
    // the calibrated level. In mid, 1 and -1 cancel to silence, while the same pair is a
    // full-level tone for side.
    const Case cases[] = {
        { 2, 2, 1.0f, 1.0f, 0.0f },  { 2, 2, 1.0f, -1.0f, -3.0f },     // side: mid is silence to it
        { 1, 2, 1.0f, 1.0f, -3.0f }, { 1, 2, 1.0f, -1.0f, 0.0f },
        { 3, 2, 1.0f, 0.0f, -3.0f }, { 3, 2, 0.0f, 1.0f, 0.0f },      // left hears only the left
        { 4, 2, 0.0f, 1.0f, -3.0f }, { 4, 2, 1.0f, 0.0f, 0.0f },
        { 0, 2, 2.0f, 0.0f, -3.0f },                                  // stereo hears the mean
        { 2, 1, 1.0f, 0.0f, 0.0f },  { 4, 1, 1.0f, 0.0f, 0.0f },      // one channel: no side, no right
        { 3, 1, 1.0f, 0.0f, -3.0f }, { 1, 1, 1.0f, 0.0f, -3.0f },
    };

    const auto tone = signals::sine (1000.0, kRate, 48000, heard);

    for (const auto& c : cases)
    {
        eq.prepare (kRate);
        auto s = withBand (3, 1000.0f, 0.0f, 1.0f, 3, c.channel);
        s.bands[3].dynThreshold = -30.0f;
        s.bands[3].dynRange = -6.0f;

        std::vector<float> left (tone.size()), right (tone.size());
        for (size_t i = 0; i < tone.size(); ++i)
        {
            left[i] = c.left * tone[i];
            right[i] = c.right * tone[i];
        }

        // With one channel the right amplitude of the case is not used.
        run (c.numChannels == 2 ? signals::makeStereo (left, right) : signals::makeBuffer (left, 1), s);
        const auto where = testing::Message() << "mode " << c.channel << ", " << c.numChannels << " channels, "
                                              << c.left << " / " << c.right;

        // A detector that hears silence stays below the threshold, where the excess is held at 0,
        // so the offset is compared exactly. A moved bell is only near its value, since the
        // envelope ripples with the tone.
        if (c.offset == 0.0f)
            EXPECT_EQ (eq.dynamicOffsets[1].load(), 0.0f) << where;
        else
            EXPECT_NEAR (eq.dynamicOffsets[1].load(), c.offset, 0.05) << where;
    }
}

TEST_F (EqTest, ARangeOfZeroRestoresTheStaticBellAtOnce)
{
    // A static gain of 4 dB lies under the dynamic range, so the end of the test can tell a
    // restored bell at 4 dB from one still pulled down by 12.
    auto s = withBand (5, 4000.0f, 4.0f, 2.0f);
    s.bands[5].dynRange = -12.0f;
    s.bands[5].dynThreshold = -40.0f;
    const auto tone = signals::makeBuffer (signals::sine (4000.0, kRate, 512, 0.5f), 2);

    // Forty blocks are 20480 samples, many times the 5 ms attack. A tone of 0.5 is about -6 dB,
    // far more than 12 dB over the threshold of -40, so the offset reaches the full range.
    for (int i = 0; i < 40; ++i)
        run (tone, s);
    EXPECT_NEAR (eq.dynamicOffsets[3].load(), -12.0f, 1.0e-6f);

    s.bands[5].dynRange = 0.0f;
    // A single block has to be enough. If the offset were released through the follower, its 150
    // ms would leave it well away from 0 after 512 samples.
    run (tone, s);
    EXPECT_EQ (eq.dynamicOffsets[3].load(), 0.0f);

    const auto steady = run (signals::makeBuffer (signals::sine (4000.0, kRate, 24000, 0.5f), 2), s);
    const auto measured = response::toDb (signals::amplitudeAt (signals::channel (steady, 0), 4000.0, kRate, 12000) / 0.5);
    EXPECT_NEAR (measured, 4.0, 0.02);
}

TEST_F (EqTest, ResultsDoNotDependOnTheBlockSize)
{
    // Mixes both cuts, both shelves and bells in mid and side, all static at first, so that state
    // in both channels has to survive the block borders.
    auto s = layoutDefaults();
    s.bands[0].frequency = 60.0f;
    s.bands[1].gain = 3.0f;
    s.bands[2].gain = -4.0f;
    s.bands[2].channel = 2;
    s.bands[4].gain = 5.0f;
    s.bands[4].channel = 1;
    s.bands[6].gain = -2.0f;
    s.bands[7].frequency = 9000.0f;
    s.bands[7].slope = 4;

    const auto input = stereoNoise (8192, 0.5f);
    const auto process = [&] (const EqSettings& settings, const std::vector<int>& sizes)
    {
        // A new module for each way of splitting, so that neither result starts from the state of
        // the other.
        EqModule module;
        module.prepare (kRate);
        auto buffer = input;
        modules::runInBlocks (module, buffer, settings, sizes);
        return buffer;
    };

    EXPECT_TRUE (modules::identical (process (s, { 8192 }), process (s, { 1, 33, 100, 7, 512 })));

    // Dynamic bells redesign every 32 samples from each block's start: blocks in multiples of 32 agree.
    s.bands[3].dynRange = -6.0f;
    s.bands[3].dynThreshold = -40.0f;
    s.bands[5].dynRange = 4.0f;
    s.bands[5].channel = 3;
    // A block of 33 would be cut into 32 and 1, and the next design would then come at sample 33
    // instead of 64. That is why the uneven sizes used for the static bands are not used here.
    EXPECT_TRUE (modules::identical (process (s, { 8192 }), process (s, { 32, 96, 512, 64 })));
}

TEST_F (EqTest, EveryRateGivesFiniteOutputAndNonFiniteInputDoesNotStick)
{
    // Settings near the ends of what the bands have to bear, all active together. Band 6 comes to
    // 40 * 3^6 = 29160 Hz, which is above half the sample rate at 48 kHz.
    EqSettings s;
    for (int b = 0; b < 8; ++b)
    {
        auto& band = s.bands[(size_t) b];
        band.frequency = b == 0 ? 20.6f : b == 7 ? 19000.0f : 40.0f * std::pow (3.0f, (float) b);
        band.gain = b % 2 == 0 ? 18.0f : -18.0f;
        band.q = b == 3 ? 18.0f : 0.1f;
        band.slope = 5;
        band.channel = b % 5;
        band.dynThreshold = -60.0f;
        // Band 2 can be asked for 18 + 24 = 42 dB, past the 36 dB at which a moving gain is held.
        // Band 4 moves the other way, from 18 towards -6.
        band.dynRange = b == 2 ? 24.0f : b == 4 ? -24.0f : 0.0f;
    }

    for (const auto rate : modules::kSampleRates)
    {
        // The NaN is the bad input value: finite reports on the ordinary output, recovered on
        // whether the module gets over that value.
        const auto check = modules::checkAtRate<EqModule> (rate, s, stereoNoise (8192, 1.0f), std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE (check.finite) << rate;
        EXPECT_TRUE (check.recovered) << rate;
    }
}

TEST_F (EqTest, ProcessAllocatesNothing)
{
    auto s = withBand (2, 300.0f, 3.0f);
    s.bands[4].dynRange = -6.0f;
    auto buffer = stereoNoise (512);

    // Declared after the settings and the buffer, whose construction may allocate, so that the
    // count covers the loop alone.
    const ScopedAllocationCounter allocations;
    for (int i = 0; i < 8; ++i)
    {
        // Changing gain, slope and frequency on each pass makes the module take up new designs
        // while being counted, including cascades that grow and then fall back from slope 5 to 0.
        // Band 4 adds the dynamic path.
        s.bands[2].gain += 1.0f;
        s.bands[0].slope = i % 6;
        s.bands[0].frequency = 100.0f + 10.0f * (float) i;
        eq.process (buffer, s);
    }
    EXPECT_EQ (allocations.count(), 0);
}

// Static bands on a stereo buffer run together frame by frame; against each band designed on
// its own and applied sample by sample, in order, in its channel mode. Cascades up to 48 dB so
// that runs are split, a neutral band in the middle, every channel mode.
TEST (EqStaticRuns, BandsRunTogetherGiveTheBitsOfBandAfterBandSampleBySample)
{
    struct Case
    {
        const char* name;
        int channels[8];
        int lowCutSlope, highCutSlope;
        bool neutralMiddle;
    };

    // The modes decide which neighbours share a kind of processing, from all alike to changing at
    // nearly every band. Modes 7 and 9 must be taken as stereo, and neutralMiddle sets band 3 to a
    // gain of 0 so that the chain has a gap.
    const Case cases[] = {
        { "all stereo", { 0, 0, 0, 0, 0, 0, 0, 0 }, 5, 4, false },
        { "every mode", { 0, 1, 2, 3, 4, 1, 2, 0 }, 3, 5, false },
        { "mid side runs", { 1, 2, 1, 2, 1, 2, 1, 2 }, 5, 5, true },
        { "left right", { 3, 4, 4, 3, 0, 4, 3, 1 }, 0, 2, true },
        { "out of range mode", { 7, 0, 2, 0, 9, 0, 0, 0 }, 1, 3, false },
    };

    const float frequencies[8] = { 90.0f, 180.0f, 400.0f, 900.0f, 2500.0f, 6000.0f, 9000.0f, 12000.0f };
    // The first and last are cuts, whose effect comes from their frequency, so a gain of 0 does
    // not make them neutral.
    const float gains[8] = { 0.0f, 3.0f, -4.0f, 5.0f, -2.0f, 6.0f, -3.0f, 0.0f };
    const int length = 6000;
    const auto input = signals::makeStereo (signals::noise (length, 0.4f, 31), signals::noise (length, 0.4f, 32));

    for (const auto& c : cases)
        for (const auto blockSize : { 1, 7, 512 })
        {
            EqSettings s;

            for (int b = 0; b < 8; ++b)
            {
                auto& band = s.bands[(size_t) b];
                band.frequency = frequencies[b];
                band.gain = c.neutralMiddle && b == 3 ? 0.0f : gains[b];
                band.q = 0.7f + 0.3f * (float) b;
                band.channel = c.channels[b];
                band.dynThreshold = -30.0f;
            }

            s.bands[0].slope = c.lowCutSlope;
            s.bands[7].slope = c.highCutSlope;

            // The reference: each band's own design, sample by sample, in its channel mode.
            std::array<EqBandFilter, 8> filters;

            // Neutral bands are designed too but skipped in the loop below, since even a filter
            // with no gain could alter bits by rounding.
            for (int b = 0; b < 8; ++b)
                filters[(size_t) b] = designEqBand (b, s.bands[(size_t) b], kRate);

            auto expected = input;
            auto* l = expected.getWritePointer (0);
            auto* r = expected.getWritePointer (1);

            // One frame goes through all the bands before the next is read. This equals running
            // band after band over the buffer, because a band depends only on its own input
            // sequence and state.
            for (int i = 0; i < length; ++i)
            {
                for (int b = 0; b < 8; ++b)
                {
                    if (isEqBandNeutral (b, s.bands[(size_t) b]))
                        continue;

                    filterFrame (filters[(size_t) b], s.bands[(size_t) b].channel, l[i], r[i]);
                }
            }

            // A new module for each block size, to match the reference filters, which also start
            // from cleared state.
            EqModule eq;
            eq.prepare (kRate);
            const auto out = modules::processed (eq, input, s, blockSize);

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (signals::firstDifference (signals::channel (out, ch), signals::channel (expected, ch)), -1)
                    << c.name << " block " << blockSize << " channel " << ch;
        }
}

// Dynamic bells on a stereo buffer: their detectors run with the bands before them and the bells
// lead the bands after them. Against the plain chain, band after band over each block, a bell
// chunk by chunk: its detector over the chunk, then the bell designed for the level reached,
// then the bell over the chunk. A level that rises and falls through the thresholds; bells first
// in the chain, next to each other, after cascades long enough to split the runs, in every
// channel mode; blocks shorter and longer than the module's slices.
TEST (EqDynamicRuns, DetectorsAndBellsRunWithTheirNeighboursGiveTheBitsOfTheChainBandAfterBand)
{
    struct Case
    {
        const char* name;
        // Entry 0 is band 2, so a band's range is at b - 2. A range of 0 leaves that bell static,
        // which puts static and dynamic bands side by side.
        float ranges[4];     // bells 2..5
        int channels[8];
        int lowCutSlope;
        bool lowCutNeutral;
    };

    const Case cases[] = {
        { "one bell stereo", { -5.8f, 0.0f, 0.0f, 0.0f }, { 0, 0, 0, 0, 0, 0, 1, 0 }, 3, false },
        { "bell first", { 6.0f, 0.0f, -4.0f, 0.0f }, { 0, 0, 0, 0, 0, 0, 0, 0 }, 3, true },
        { "neighbours", { -6.0f, 5.0f, -3.0f, 8.0f }, { 0, 1, 2, 3, 4, 1, 2, 0 }, 5, false },
        { "after long cascades", { 0.0f, 0.0f, 0.0f, -9.0f }, { 2, 1, 0, 0, 0, 0, 3, 4 }, 5, false },
        { "modes of the detectors", { 4.0f, -4.0f, 4.0f, -4.0f }, { 1, 0, 2, 3, 4, 0, 0, 2 }, 4, false },
    };

    const float frequencies[8] = { 90.0f, 180.0f, 400.0f, 900.0f, 2500.0f, 6000.0f, 9000.0f, 12000.0f };
    const float gains[8] = { 0.0f, 3.0f, -4.0f, 0.0f, -2.0f, 6.0f, -3.0f, 0.0f };
    const int length = 12000;

    auto input = signals::makeStereo (signals::noise (length, 1.0f, 41), signals::noise (length, 1.0f, 42));

    // Scales the noise between about 0.01 and 1.01 with a period of some 4800 samples, so the
    // envelopes rise and fall more than once in 12000. The second channel runs one radian ahead,
    // which makes the balance of mid and side change as well.
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, input.getSample (ch, i) * (0.51f + 0.5f * std::sin (0.0013f * (float) i + (float) ch)));

    // In single precision, unlike the tests with a tolerance: envelopes and offsets are compared
    // exactly below, and coefficients kept as doubles would round differently.
    const auto attack = 1.0f - std::exp ((float) (-1.0 / (kRate * 0.005)));
    const auto release = 1.0f - std::exp ((float) (-1.0 / (kRate * 0.15)));

    for (const auto& c : cases)
        for (const auto blockSize : { 1, 7, 512, 700 })
        {
            EqSettings s;

            for (int b = 0; b < 8; ++b)
            {
                auto& band = s.bands[(size_t) b];
                band.frequency = frequencies[b];
                band.gain = gains[b];
                band.q = 0.6f + 0.3f * (float) b;
                band.channel = c.channels[b];
                // Thresholds rise by 3 dB per band, from -24 for band 2 to -15 for band 5, so the
                // bells do not all start to move at the same level.
                band.dynThreshold = -30.0f + 3.0f * (float) b;
                band.dynRange = b >= 2 && b <= 5 ? c.ranges[b - 2] : 0.0f;
            }

            s.bands[0].slope = c.lowCutSlope;
            // 20 Hz is within the neutral limit of a low cut, so in that case the chain begins
            // without it.
            s.bands[0].frequency = c.lowCutNeutral ? 20.0f : 90.0f;
            s.bands[7].slope = 2;

            std::array<EqBandFilter, 8> filters;
            std::array<EqSection, 8> detectors;
            std::array<float, 8> envelopes {};
            std::array<float, 8> offsets {};

            for (int b = 0; b < 8; ++b)
            {
                filters[(size_t) b] = designEqBand (b, s.bands[(size_t) b], kRate);

                // The constant-peak band-pass at the bell's frequency and q.
                const auto w = juce::MathConstants<double>::twoPi * (double) s.bands[(size_t) b].frequency / kRate;
                const auto alpha = std::sin (w) / (2.0 * (double) s.bands[(size_t) b].q);
                const auto a0 = 1.0 + alpha;
                // The order is b0, b1, b2, a1, a2, all divided by a0. With alpha at both ends of
                // the numerator and of opposite sign, the gain is 1 at the centre and 0 at DC and
                // at half the sample rate.
                detectors[(size_t) b].setDesign ({ alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 });
            }

            const auto applyBand = [&] (int b, float* l, float* r, int from, int to)
            {
                for (int i = from; i < to; ++i)
                    filterFrame (filters[(size_t) b], s.bands[(size_t) b].channel, l[i], r[i]);
            };

            auto expected = input;
            auto out = input;
            EqModule eq;
            eq.prepare (kRate);

            // The reference is cut into the same blocks as the module's input, because the chunks
            // of a dynamic bell are counted from the start of a block.
            for (int start = 0; start < length; start += blockSize)
            {
                // The last block takes what is left: with 512 it holds 12000 - 23 * 512 = 224
                // samples.
                const auto n = std::min (blockSize, length - start);
                auto* l = expected.getWritePointer (0, start);
                auto* r = expected.getWritePointer (1, start);

                for (int b = 0; b < 8; ++b)
                {
                    const auto& band = s.bands[(size_t) b];

                    // Dynamic is asked before neutral, since a bell with a static gain of 0 still
                    // has work to do once its range moves it, as band 3 does in the "neighbours"
                    // case.
                    if (! isEqBandDynamic (b, band))
                    {
                        if (! isEqBandNeutral (b, band))
                            applyBand (b, l, r, 0, n);

                        continue;
                    }

                    for (int chunk = 0; chunk < n; chunk += 32)
                    {
                        // The last chunk may be short: a block of 700 ends with one of 28, and
                        // blocks of 1 or 7 are a single short chunk, so the bell is designed anew
                        // for each of them.
                        const auto end = std::min (n, chunk + 32);
                        auto& envelope = envelopes[(size_t) b];

                        // The detector reads the whole chunk before the bell changes it. In the
                        // other order it would hear the bell's own output and the gain would feed
                        // back on itself.
                        for (int i = chunk; i < end; ++i)
                        {
                            const auto e = band.channel == 2 ? (l[i] - r[i]) * 0.5f
                                         : band.channel == 3 ? l[i]
                                         : band.channel == 4 ? r[i]
                                                             : (l[i] + r[i]) * 0.5f;
                            // A detector hears one combined signal, so it needs only the first
                            // channel's state, even when that signal is the right channel.
                            const auto y = std::abs (detectors[(size_t) b].processSample (0, e));
                            envelope += (y - envelope) * (y > envelope ? attack : release);
                        }

                        // The floor of -90 dB also covers an envelope of 0, whose logarithm is not
                        // finite.
                        const auto levelDb = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), -90.0f) : -90.0f;
                        // For band 2 with its threshold of -24 and a range of -6, a level of -18
                        // dB gives 6 / 12 * -6 = -3.
                        offsets[(size_t) b] = juce::jlimit (0.0f, 1.0f, (levelDb - band.dynThreshold) / 12.0f) * band.dynRange;
                        auto moved = band;
                        moved.gain = juce::jlimit (-36.0f, 36.0f, band.gain + offsets[(size_t) b]);
                        // Takes over the coefficients and nothing else. Assigning the whole
                        // designed filter would also replace the running state and restart the
                        // bell at each chunk. A bell is a single section, so the first is all
                        // there is.
                        filters[(size_t) b].sections[0].coefficients = designEqBand (b, moved, kRate).sections[0].coefficients;
                        applyBand (b, l, r, chunk, end);
                    }
                }

                // Refers to the samples of out without copying them, so the module writes its
                // result straight into the buffer compared at the end.
                juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
                eq.process (view, s);

                // The published offset is the one from the block's last chunk. Comparing after
                // each block stops the test at the first that differs, before the error spreads
                // through the envelopes.
                for (int b = 2; b < 6; ++b)
                    ASSERT_EQ (eq.dynamicOffsets[b - 2].load(), isEqBandDynamic (b, s.bands[(size_t) b]) ? offsets[(size_t) b] : 0.0f)
                        << c.name << " block " << blockSize << " bell " << b << " at " << start;
            }

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (signals::firstDifference (signals::channel (out, ch), signals::channel (expected, ch)), -1)
                    << c.name << " block " << blockSize << " channel " << ch;
        }
}

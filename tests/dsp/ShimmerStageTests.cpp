#include "dsp/ShimmerStage.h"

#include "support/Acoustics.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
    // Feeds `input` in as the tank's output, one sample at a time; returns both outputs.
    std::vector<std::vector<float>> play (ShimmerStage& stage, const std::vector<float>& left, const std::vector<float>& right)
    {
        std::vector<std::vector<float>> out (2);

        for (size_t i = 0; i < left.size(); ++i)
        {
            float a, b;
            stage.processSample (a, b);
            out[0].push_back (a);
            out[1].push_back (b);
            stage.pushInput (left[i], right[i]);
        }

        return out;
    }

    // First-order low-pass followed by the subtracted first-order high-pass, as designed.
    double bandLimitGain (double lowPassHz, double highPassHz, double hz, double rate)
    {
        const auto onePole = [&] (double cutoff)
        {
            const auto c = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * cutoff / rate);
            return c / (1.0 - (1.0 - c) * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / rate));
        };

        return std::abs (onePole (lowPassHz) * (1.0 - onePole (highPassHz)));
    }
}

TEST (ShimmerStage, LengthsScaleWithTheSampleRate)
{
    const int nominal[8] = { 211, 431, 823, 1447, 223, 449, 839, 1481 };

    // A rate that is not above 0 runs as 48 kHz.
    for (const auto& [rate, scale] : { std::pair { 48000.0, 1 }, std::pair { 96000.0, 2 }, std::pair { 0.0, 1 } })
    {
        ShimmerStage stage;
        stage.prepare (rate);

        for (int h = 0; h < 3; ++h)
            EXPECT_FLOAT_EQ (stage.getBaseWindow (h), 4320.0f * (float) scale);

        for (int h = 3; h < 5; ++h)
            EXPECT_FLOAT_EQ (stage.getBaseWindow (h), 6240.0f * (float) scale);

        EXPECT_FLOAT_EQ (stage.getJitterRange(), 1440.0f * (float) scale);
        EXPECT_EQ (stage.getInputSize(), 16384 * scale);

        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (stage.getDiffuser (i).getDelay(), nominal[i] * scale) << i;
    }
}

TEST (ShimmerStage, HeadsRestartWithTheSameWindowsAndDraws)
{
    ShimmerStage stage;
    stage.prepare (48000.0);
    const std::vector<float> silence (4000, 0.0f);

    // Head 0 starts at phase 0 with ((2 x 0.31659353 - 1) x 0.25 + 1) x 4320 samples.
    const auto initial = ((2.0f * 0.31659353f - 1.0f) * 0.25f + 1.0f) * 4320.0f;
    EXPECT_FLOAT_EQ (stage.getWindow (0), initial);

    // Heads 4, 2, 1 and 3 change windows first, two draws each, so head 0's next window comes
    // from the ninth draw of the xorshift sequence from its reset seed.
    auto x = 0xB55A53B8u;

    for (int draw = 0; draw < 9; ++draw)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }

    const auto next = ((2.0f * (float) (x >> 8) / 16777216.0f - 1.0f) * 0.25f + 1.0f) * 4320.0f;

    for (int round = 0; round < 2; ++round)
    {
        play (stage, std::vector<float> (3923, 0.0f), std::vector<float> (3923, 0.0f));
        EXPECT_FLOAT_EQ (stage.getWindow (0), initial);
        play (stage, { 0.0f }, { 0.0f });
        EXPECT_FLOAT_EQ (stage.getWindow (0), next);
        stage.reset();
    }
}

TEST (ShimmerStage, HoldingInputsBackAsFarAsTheHeadsAllowChangesNothing)
{
    ShimmerStage direct, held;
    direct.prepare (48000.0);
    held.prepare (48000.0);

    const auto left = signals::noise (30000, 0.5f, 3);
    const auto right = signals::noise (30000, 0.5f, 4);
    const auto reference = play (direct, left, right);

    // Inputs are handed over only when a head is about to read one that is still held back.
    size_t heldFrom = 0;
    int longestHold = 0;

    for (size_t i = 0; i < left.size(); ++i)
    {
        if (held.advanceHeads() < (int) (i - heldFrom))
        {
            held.pushInputBlock (left.data() + heldFrom, right.data() + heldFrom, (int) (i - heldFrom));
            heldFrom = i;
        }

        longestHold = std::max (longestHold, (int) (i - heldFrom));
        float a, b;
        held.renderHeads ((uint32_t) (i - heldFrom), a, b);
        ASSERT_EQ (a, reference[0][i]) << i;
        ASSERT_EQ (b, reference[1][i]) << i;
    }

    // The heads read far enough back for long holds.
    EXPECT_GT (longestHold, 500);
}

// The heads planned a stretch ahead, mixed per held stretch, against the heads stepped and
// mixed sample by sample: across plan lengths that split windows anywhere, several wraps per
// plan and holds that end inside and across plans. At 2 kHz the windows are a few hundred
// samples, so that heads wrap several times in a plan, some within a few samples of another.
TEST (ShimmerStage, PlannedHeadsGiveTheBitsOfTheHeadsSteppedSampleBySample)
{
    for (const auto rate : { 2000.0, 44100.0, 48000.0, 96000.0 })
        for (const auto planLength : { 1, 7, 64, 193, ShimmerStage::kMaxPlan })
        {
            ShimmerStage direct, planned;
            direct.prepare (rate);
            planned.prepare (rate);

            const auto length = std::max ((int) (0.5 * rate), 20000);
            const auto left = signals::noise (length, 0.5f, 3);
            const auto right = signals::noise (length, 0.5f, 4);
            const auto reference = play (direct, left, right);

            std::vector<float> outL ((size_t) length), outR ((size_t) length);
            int heldFrom = 0, holds = 0;

            const auto handOver = [&] (int end)
            {
                planned.smearAndBandLimit (outL.data() + heldFrom, outR.data() + heldFrom, end - heldFrom);
                planned.pushInputBlock (left.data() + heldFrom, right.data() + heldFrom, end - heldFrom);
                heldFrom = end;
                ++holds;
            };

            for (int start = 0; start < length; start += planLength)
            {
                const auto n = std::min (planLength, length - start);
                planned.planHeads (n);
                auto mixedTo = 0;

                for (int k = 0; k < n; ++k)
                {
                    if (planned.plannedNearest (k) < start + k - heldFrom)
                    {
                        planned.mixPlanned (mixedTo, k, heldFrom - start, outL.data() + start, outR.data() + start);
                        handOver (start + k);
                        mixedTo = k;
                    }
                }

                planned.mixPlanned (mixedTo, n, heldFrom - start, outL.data() + start, outR.data() + start);
            }

            handOver (length);

            EXPECT_EQ (signals::firstDifference (outL, reference[0]), -1) << rate << " " << planLength;
            EXPECT_EQ (signals::firstDifference (outR, reference[1]), -1) << rate << " " << planLength;
            EXPECT_GT (holds, 10) << rate << " " << planLength;

            for (int h = 0; h < ShimmerStage::kNumHeads; ++h)
                EXPECT_EQ (planned.getWindow (h), direct.getWindow (h)) << rate << " " << planLength << " head " << h;
        }
}

TEST (ShimmerStage, AToneComesOutAnOctaveUpWithTheFifthAboveAtThreeTenths)
{
    constexpr double rate = 48000.0;
    ShimmerStage stage;
    stage.prepare (rate);

    const auto tone = signals::sine (1000.0, rate, (int) (6 * rate), 0.5f);
    const auto out = play (stage, tone, tone);

    for (const auto& channel : out)
    {
        const auto at = [&] (double hz) { return std::sqrt (acoustics::bandPower (channel, rate, hz - 60.0, hz + 60.0, 9600)); };

        // Undo the band limit so only the heads' levels are compared.
        const auto octave = at (2000.0) / bandLimitGain (6000.0, 250.0, 2000.0, rate);
        const auto fifthAbove = at (3000.0) / bandLimitGain (6000.0, 250.0, 3000.0, rate);

        EXPECT_NEAR (fifthAbove / octave, 0.3, 0.06);
        EXPECT_LT (at (1000.0), 0.05 * at (2000.0));
    }
}

TEST (ShimmerStage, OutputIsBandLimitedByTheFilters)
{
    constexpr double rate = 48000.0;

    for (const auto& [lowPassHz, highPassHz] : { std::pair { 6000.0f, 250.0f }, std::pair { 2000.0f, 250.0f } })
    {
        ShimmerStage stage;
        stage.prepare (rate);
        stage.setFilters (lowPassHz, highPassHz);

        // Pitch-shifted white noise is still white, so the output's spectrum is the filters'.
        const auto noise = signals::noise ((int) (6 * rate), 0.5f, 17);
        const auto out = play (stage, noise, noise);
        const auto reference = acoustics::bandPower (out[0], rate, 1400, 1600, 9600)
                             / std::pow (bandLimitGain (lowPassHz, highPassHz, 1500.0, rate), 2.0);

        for (const auto hz : { 80.0, 400.0, 5000.0, 12000.0 })
        {
            const auto measuredDb = 10.0 * std::log10 (acoustics::bandPower (out[0], rate, hz * 0.9, hz * 1.1, 9600) / (reference * 0.2 * hz / 200.0));
            EXPECT_NEAR (measuredDb, 20.0 * std::log10 (bandLimitGain (lowPassHz, highPassHz, hz, rate)), 1.5) << lowPassHz << " at " << hz;
        }
    }
}

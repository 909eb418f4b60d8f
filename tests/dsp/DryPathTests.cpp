/*
 * Pushes dry blocks into a DryPath, overwrites the same buffer with a constant wet signal and
 * mixes the stored dry signal back in. With a constant wet level, the expected output can be
 * worked out by hand from the dry samples, the latency and the mix. The order matters: prepare,
 * set the current mix or delta so that ramps start from a known point, push, then mix.
 */
#include "dsp/DryPath.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    constexpr int kRamp = 576;   // 12 ms at 48 kHz

    // Runs blocks of `input` through push and one of the mix operations with a wet signal
    // of constant `wetValue`, and returns the output of channel 0.
    template <typename Mix>
    std::vector<float> run (DryPath& path, const std::vector<float>& input, float wetValue, Mix&& mix)
    {
        std::vector<float> out;

        // Whole blocks only: a shorter remainder would be dropped, so the inputs are multiples of
        // kBlock.
        for (size_t start = 0; start + kBlock <= input.size(); start += kBlock)
        {
            std::vector<float> block (input.begin() + (long) start, input.begin() + (long) start + kBlock);
            auto buffer = signals::makeBuffer (block, 2);
            // The push has to come before the fill below, which destroys the dry samples in this
            // buffer.
            path.pushBlock (buffer);

            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), wetValue, kBlock);

            mix (buffer);
            signals::append (out, buffer, 0);
        }

        return out;
    }

    // Starts at 1 so that a 0 in the output can only be silence from before the input, and a delay
    // wrong by one sample shows as a wrong value.
    std::vector<float> counting (int n)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = (float) (i + 1);
        return v;
    }
}

class DryPathTest : public ::testing::Test
{
protected:
    void SetUp() override { path.prepare (kRate, kBlock, 2); }

    DryPath path;
};

TEST_F (DryPathTest, MixZeroGivesTheInputDelayedByTheLatency)
{
    for (const int latency : { 0, 1, 95, 2400, 9999 })
    {
        // Preparing again empties the history of the previous latency, or its samples would appear
        // where zeros are expected. At latency 95, out[94] is 0 and out[95] is 1.
        path.prepare (kRate, kBlock, 2);
        path.setCurrentMix (0.0f);
        const auto input = counting (kBlock * 20);
        const auto out = run (path, input, 0.0f, [&] (auto& b) { path.mixDryWet (b, 0.0f, latency); });

        // Beyond 50 ms the read stays at the 50 ms maximum.
        const auto d = std::min (latency, 2400);

        for (int i = 0; i < (int) out.size(); ++i)
            ASSERT_EQ (out[(size_t) i], i >= d ? input[(size_t) (i - d)] : 0.0f) << latency << " at " << i;
    }
}

TEST_F (DryPathTest, FullMixLeavesTheWetSignalUntouched)
{
    path.setCurrentMix (1.0f);
    const auto out = run (path, counting (kBlock * 4), 0.25f, [&] (auto& b) { path.mixDryWet (b, 1.0f, 10); });

    for (auto x : out)
        ASSERT_EQ (x, 0.25f);
}

TEST_F (DryPathTest, MixChangesRampOverTwelveMillisecondsAndStopAtTheTarget)
{
    path.setCurrentMix (0.3f);
    const std::vector<float> dry (kBlock * 8, 1.0f);

    // Wet 0, dry 1: the output is 1 - m.
    const auto out = run (path, dry, 0.0f, [&] (auto& b) { path.mixDryWet (b, 1.0f, 0); });

    EXPECT_NEAR (out[0], 0.7f, 1.0e-6f);
    // The mix climbs by 1/576 per sample: after 100 samples it is 0.3 + 0.1736, so the output is
    // about 0.526.
    EXPECT_NEAR (out[100], 1.0f - (0.3f + 100.0f / kRamp), 1.0e-4f);

    // The slope is fixed, so a change of 0.7 takes 403.2 samples rather than 576. Index 405 is
    // past the end, where the mix must equal 1 exactly.
    const auto rampEnd = (int) std::ceil (0.7 * kRamp);
    EXPECT_EQ (out[(size_t) rampEnd + 1], 0.0f);
    EXPECT_EQ (out.back(), 0.0f);
    EXPECT_FLOAT_EQ (path.getCurrentMix(), 1.0f);
}

TEST_F (DryPathTest, DeltaFadesToTheDifferenceAndBack)
{
    path.setCurrentMix (1.0f);
    path.setCurrentDelta (0.0f);
    const std::vector<float> dry (kBlock * 6, 0.5f);

    // Wet 0.75, dry 0.5: the difference is 0.25.
    auto out = run (path, dry, 0.75f, [&] (auto& b) { path.mixWithDelta (b, 1.0f, 1.0f, 0); });
    EXPECT_FLOAT_EQ (out[0], 0.75f);
    // Halfway through the ramp half of the dry signal is subtracted: 0.75 - 0.25 = 0.5.
    EXPECT_NEAR (out[288], 0.75f - 0.5f * 288.0f / kRamp, 1.0e-4f);
    EXPECT_FLOAT_EQ (out.back(), 0.25f);

    // Starts from the full delta the first run ended on, so this covers the fade back.
    out = run (path, dry, 0.75f, [&] (auto& b) { path.mixWithDelta (b, 1.0f, 0.0f, 0); });
    EXPECT_FLOAT_EQ (out.back(), 0.75f);
}

TEST_F (DryPathTest, DeltaAtMixZeroIsSilentAndSilentBlocksWriteZeros)
{
    path.setCurrentMix (0.0f);
    path.setCurrentDelta (1.0f);
    const auto out = run (path, counting (kBlock * 3), 0.75f, [&] (auto& b) { path.mixWithDelta (b, 0.0f, 1.0f, 0); });

    for (auto x : out)
        ASSERT_EQ (x, 0.0f);

    juce::AudioBuffer<float> silent (2, kBlock);
    silent.setSample (0, 3, 1.0f);
    silent.clear();   // flagged clear
    path.setCurrentDelta (0.0f);
    // The history still holds the counting samples, so a flagged block must overwrite them with
    // zeros to be read back as silence at latency 0.
    path.pushBlock (silent);
    auto wet = signals::makeBuffer (std::vector<float> (kBlock, 1.0f), 2);
    path.mixDryWet (wet, 0.0f, 0);
    EXPECT_EQ (signals::peak (signals::channel (wet, 0)), 0.0);
}

TEST_F (DryPathTest, ExtraWetChannelsStayWet)
{
    DryPath mono;
    mono.prepare (kRate, kBlock, 1);
    mono.setCurrentMix (0.0f);
    auto buffer = signals::makeBuffer (std::vector<float> (kBlock, 1.0f), 2);
    mono.pushBlock (buffer);
    // Makes wet (0.5) differ from the stored dry (1.0), so each channel shows which of the two it
    // carries.
    buffer.applyGain (0.5f);
    mono.mixDryWet (buffer, 0.0f, 0);

    EXPECT_EQ (buffer.getSample (0, 10), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 10), 0.5f);
}

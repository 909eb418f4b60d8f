#include "engine/QuorvAudioProcessor.h"

#include "support/FilterResponse.h"
#include "support/ModuleRunner.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kSamples = 8192;

    std::vector<float> tail (const std::vector<float>& v, size_t n)
    {
        return { v.end() - (long) n, v.end() };
    }

    std::vector<float> tapLeft (const QuorvAudioProcessor& p, int module)
    {
        std::vector<float> left (ModuleTap::kCopyLength), right (ModuleTap::kCopyLength);
        p.moduleTaps[module].copyLatest (left.data(), right.data());
        return left;
    }

    // The processor with only the modules a test switches on; master stages neutral.
    class ModuleProcessingTest : public ::testing::Test
    {
    protected:
        void SetUp() override { h.switchEverythingOff(); }

        ProcessorHarness h { kRate, 512 };
        const juce::AudioBuffer<float> input = signals::makeStereo (signals::noise (kSamples, 0.4f, 31),
                                                                    signals::noise (kSamples, 0.4f, 32));
    };
}

TEST_F (ModuleProcessingTest, UtilityRunsBeforeOrAfterTheChainAsItsPositionSays)
{
    h.set ("eq.on", 1.0f);
    h.set ("eq.band3.gain", 6.0f);
    h.set ("util.gain", -12.0f);
    const auto gain = std::pow (10.0f, -12.0f * 0.05f);

    // "util.on" off: the utility never runs and the EQ's tap is the output.
    h.set ("util.on", 0.0f);
    auto out = h.run (input)[0];
    EXPECT_EQ (signals::firstDifference (tail (out, ModuleTap::kCopyLength), tapLeft (h.processor, eqModule)), -1);

    // Post: the EQ sees the full level and the utility scales what leaves it.
    h.set ("util.on", 1.0f);
    h.set ("util.prePost", 1.0f);
    out = h.run (input)[0];
    const auto eqOut = tapLeft (h.processor, eqModule);
    const auto last = tail (out, ModuleTap::kCopyLength);
    for (size_t i = 0; i < last.size(); i += 17)
        ASSERT_EQ (last[i], eqOut[i] * gain) << i;

    // Pre: the EQ gets the scaled signal and its tap is the output.
    h.set ("util.prePost", 0.0f);
    out = h.run (input)[0];
    EXPECT_EQ (signals::firstDifference (tail (out, ModuleTap::kCopyLength), tapLeft (h.processor, eqModule)), -1);
    EXPECT_NEAR (signals::rms (tail (out, 4096)), signals::rms (last), 0.02 * signals::rms (last));   // the EQ is linear
}

TEST_F (ModuleProcessingTest, UtilitySettingsReachTheOutput)
{
    h.set ("util.on", 1.0f);
    h.set ("util.width", 0.0f);
    h.set ("util.invertR", 1.0f);
    const auto out = h.run (input);

    // Width 0 after its ramp leaves only the mid, and the right channel is inverted before that.
    for (int i = kSamples - 100; i < kSamples; ++i)
    {
        const auto mid = (input.getSample (0, i) - input.getSample (1, i)) * 0.5f;
        ASSERT_FLOAT_EQ (out[0][(size_t) i], mid) << i;
        ASSERT_FLOAT_EQ (out[1][(size_t) i], mid) << i;
    }
}

TEST_F (ModuleProcessingTest, SaturationOutputTapAndPeakAreTheModulesOwn)
{
    h.set ("sat.on", 1.0f);
    h.set ("sat.mode", 8.0f);
    h.set ("sat.drive", 1.0f);
    h.set ("sat.color", 0.3f);

    // Long enough for the louder first blocks to leave the 0.8 s peak memory.
    const auto tone = signals::makeBuffer (signals::sine (1000.0, kRate, 72000, 1.0f), 2);
    const auto out = h.run (tone)[0];

    SaturationModule reference;
    reference.prepare (kRate);
    auto expected = tone;
    SaturationSettings s;
    s.mode = 8;
    s.drive = 1.0f;
    s.colour = h.processor.getParameterValue ("sat.color");   // as the parameter's steps hold it
    modules::runInBlocks (reference, expected, s, 512);

    EXPECT_EQ (signals::firstDifference (out, signals::channel (expected, 0)), -1);
    EXPECT_EQ (signals::firstDifference (tail (out, ModuleTap::kCopyLength), tapLeft (h.processor, saturationModule)), -1);
    EXPECT_FLOAT_EQ (h.processor.moduleOutputPeaks[saturationModule].load(), (float) signals::peak (tail (out, 512)));

    // Hard at full drive holds its peaks near half scale; the colour only tilts the spectrum.
    EXPECT_NEAR (signals::peak (tail (out, 24000)), 0.5, 0.05);
}

TEST_F (ModuleProcessingTest, EqBandParametersShapeTheOutputAndPublishDynamicOffsets)
{
    h.set ("eq.on", 1.0f);
    h.set ("eq.band4.freq", 4000.0f);
    h.set ("eq.band4.gain", 6.0f);
    h.set ("eq.band4.q", 2.0f);
    h.set ("eq.band2.freq", 1000.0f);
    h.set ("eq.band2.dynRange", -6.0f);
    h.set ("eq.band2.dynThr", -40.0f);

    // A tone at the dynamic bell, far above its threshold: the bell cuts its whole range.
    const auto tone = signals::makeBuffer (signals::sine (1000.0, kRate, 72000, 0.25f), 2);
    const auto out = h.run (tone)[1];

    EXPECT_FLOAT_EQ (h.processor.eq.dynamicOffsets[0].load(), -6.0f);
    EXPECT_EQ (h.processor.eq.dynamicOffsets[2].load(), 0.0f);

    const auto bellAt1k = response::peakingMagnitude (response::warpedRatio (1000.0, 4000.0, kRate), 6.0, 2.0);
    const auto measured = response::toDb (signals::amplitudeAt (out, 1000.0, kRate, 48000) / 0.25);
    EXPECT_NEAR (measured, -6.0 + response::toDb (bellAt1k), 0.05);

    EXPECT_EQ (signals::firstDifference (tail (out, ModuleTap::kCopyLength), tapLeft (h.processor, eqModule)), -1);
    EXPECT_FLOAT_EQ (h.processor.moduleOutputPeaks[eqModule].load(), (float) signals::peak (tail (out, 512)));
}

#include "dsp/SaturationModule.h"
#include "dsp/SaturationVoicing.h"

#include "support/AllocationCounter.h"
#include "support/FilterResponse.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kModes = saturationMode::count;

    SaturationSettings settingsFor (int mode, float drive, float colour = 0.0f, float mix = 1.0f)
    {
        SaturationSettings s;
        s.mode = mode;
        s.drive = drive;
        s.colour = colour;
        s.mix = mix;
        return s;
    }

    // Two tones and some noise, kept well inside full scale.
    std::vector<float> programme (int n, float amplitude)
    {
        const auto low = signals::sine (110.0, kRate, n, amplitude * 0.5f);
        const auto high = signals::sine (3100.0, kRate, n, amplitude * 0.3f);
        auto out = signals::noise (n, amplitude * 0.2f, 5);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += low[i] + high[i];
        return out;
    }

    juce::AudioBuffer<float> silence (int n)
    {
        return signals::makeBuffer (std::vector<float> ((size_t) n, 0.0f), 2);
    }

    class SaturationTest : public ::testing::Test
    {
    protected:
        void SetUp() override { heat.prepare (kRate); }

        juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& buffer, const SaturationSettings& s)
        {
            return modules::processed (heat, buffer, s, 512);
        }

        SaturationModule heat;
    };
}

TEST_F (SaturationTest, SilenceStaysSilentInEveryMode)
{
    for (int m = 0; m < kModes; ++m)
        for (const float colour : { -1.0f, 0.0f, 1.0f })
        {
            heat.prepare (kRate);
            const auto out = run (silence (4800), settingsFor (m, 1.0f, colour));
            EXPECT_EQ (out.getMagnitude (0, 4800), 0.0f) << "mode " << m << " colour " << colour;
        }
}

TEST_F (SaturationTest, MixZeroReturnsTheInputExactlyOnceItsRampHasFinished)
{
    for (int m = 0; m < kModes; ++m)
    {
        heat.prepare (kRate);
        run (signals::makeBuffer (programme (4800, 0.8f), 2), settingsFor (m, 1.0f, 0.5f));

        // The mix ramps from 1 to 0 over 20 ms (960 samples), after which the dry input comes
        // through untouched.
        const auto input = signals::makeBuffer (programme (4800, 0.8f), 2);
        const auto out = run (input, settingsFor (m, 1.0f, 0.5f, 0.0f));
        EXPECT_NE (out.getSample (0, 100), input.getSample (0, 100)) << m;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto tail = [] (const std::vector<float>& v) { return std::vector<float> (v.begin() + 959, v.end()); };
            EXPECT_EQ (signals::firstDifference (tail (signals::channel (out, ch)), tail (signals::channel (input, ch))), -1) << m;
        }
    }
}

TEST_F (SaturationTest, ZeroDriveLeavesTheSignalNearlyUnchangedWhateverTheColour)
{
    const auto input = signals::makeBuffer (programme (9600, 0.25f), 2);

    for (int m = 0; m < kModes; ++m)
        for (const float colour : { -1.0f, 0.0f, 1.0f })
        {
            heat.prepare (kRate);
            const auto out = run (input, settingsFor (m, 0.0f, colour));

            double worst = 0.0;
            for (int i = 0; i < 9600; ++i)
                worst = std::max (worst, (double) std::abs (out.getSample (1, i) - input.getSample (1, i)));

            EXPECT_LT (worst, 5.0e-4) << "mode " << m << " colour " << colour;
        }
}

TEST_F (SaturationTest, TiltAndItsInverseCancelAroundALinearCurveButShapeADrivenOne)
{
    // Hard at zero drive is exactly linear within full scale, so only the tilt pair acts.
    const auto input = signals::makeBuffer (programme (9600, 0.3f), 2);

    for (const float colour : { -1.0f, 1.0f })
    {
        heat.prepare (kRate);
        const auto out = run (input, settingsFor (saturationMode::hard, 0.0f, colour));

        for (int i = 0; i < 9600; i += 7)
            ASSERT_NEAR (out.getSample (0, i), input.getSample (0, i), 2.0e-6f) << colour << " at " << i;
    }

    // Driven, a boosted low end clips harder: more third harmonic of a 100 Hz tone.
    const auto thirdHarmonicRatio = [&] (float colour)
    {
        heat.prepare (kRate);
        const auto out = signals::channel (run (signals::makeBuffer (signals::sine (100.0, kRate, 48000, 0.3f), 2),
                                                settingsFor (saturationMode::hard, 1.0f, colour)), 0);
        return signals::amplitudeAt (out, 300.0, kRate, 24000) / signals::amplitudeAt (out, 100.0, kRate, 24000);
    };

    EXPECT_GT (thirdHarmonicRatio (-1.0f), 2.0 * thirdHarmonicRatio (1.0f));
}

TEST_F (SaturationTest, HardAtFullDrivePeaksAtHalfScale)
{
    const auto out = run (signals::makeBuffer (signals::sine (1000.0, kRate, 24000, 1.0f), 2),
                          settingsFor (saturationMode::hard, 1.0f));

    // The curve is clamp(12 x, -1, 1) x 0.5 once the level window sees full scale.
    const auto settled = signals::channel (out, 0);
    EXPECT_NEAR (signals::peak (settled, 12000), 0.5, 0.004);
    EXPECT_NEAR (signals::peak (signals::channel (out, 1), 12000), 0.5, 0.004);
}

// A -40 dB tone sits below the level window, so each character runs at its reduced drive
// d (1 - depth); Tape and Transformer also lift quiet material by d (1 - 1/ratio) (-6 - T) dB.
// The expected 1 kHz amplitude follows from the curve's slope at zero, the character's path,
// the half-sample average the anti-aliasing blends in and the voicing filters.
TEST_F (SaturationTest, QuietMaterialGetsTheCharacterDepthAndTheCompressorLift)
{
    using Complex = std::complex<double>;
    constexpr double A = 0.01, f = 1000.0;
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / kRate);

    const auto voicingGain = [&] (int mode)
    {
        const auto& v = characterVoicing (mode);
        double gain = 1.0;

        for (const auto& filter : { v.first, v.second })
        {
            const auto w = response::warpedRatio (f, filter.frequency, kRate);
            if (filter.type == biquadType::peaking)
                gain *= response::peakingMagnitude (w, filter.gainDb, filter.q);
            else if (filter.type == biquadType::highShelf)
                gain *= response::highShelfMagnitude (w, filter.gainDb);
        }

        return gain;
    };

    const auto halfSampleBlend = [&] (double amount) { return (1.0 - amount / 2.0) + amount / 2.0 * z1; };
    const auto r = [] (double d) { return 0.5 + 0.5 * std::pow (1.0 - d, 4.0); };

    struct Case { int mode; double expected; };
    std::vector<Case> cases;

    {
        const auto ed = 1.0 - 0.45;
        const auto k = 11.0 * ed + 1.0;
        const auto slope = k * 0.5 / std::min (0.5 * k, 1.0);
        cases.push_back ({ saturationMode::hard, A * slope * std::abs (halfSampleBlend (ed)) });
    }
    {
        const auto ed = 1.0 - 0.6, k = 14.0 * ed + 0.0002, b = 0.25 * ed, rr = r (ed);
        const auto E = [k] (double x) { return (x < 0 ? -1.0 : 1.0) * (1.0 - std::exp (-k * std::abs (x))); };
        const auto g = 2.0 * rr / (E (rr - b) + E (rr + b));
        const auto slope = g * k * std::exp (-k * b);
        cases.push_back ({ saturationMode::fuzz, A * slope * std::abs (halfSampleBlend (ed)) * voicingGain (saturationMode::fuzz) });
    }
    {
        const auto ed = 1.0 - 0.4, k = 3.5 * ed + 0.02, rr = r (ed);
        const auto slope = k * rr / std::tanh (rr * k);
        const auto lift = std::pow (10.0, (1.0 - 1.0 / 1.8) * 18.0 / 20.0);
        cases.push_back ({ saturationMode::tape, A * slope * std::abs (halfSampleBlend (ed)) * voicingGain (saturationMode::tape) * lift });
    }
    {
        const auto ed = 1.0 - 0.35, k = 5.0 * ed + 0.02, rr = r (ed);
        const auto slope = k * (rr / std::tanh (rr * k)) / (1.0 + 0.12 * ed);
        const auto a = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 200.0 / kRate);
        const auto lows = a / (1.0 - (1.0 - a) * z1);   // only the part below 200 Hz is shaped
        const Complex path = 1.0 + lows * (slope * halfSampleBlend (ed) - 1.0);
        const auto lift = std::pow (10.0, (1.0 - 1.0 / 1.6) * 14.0 / 20.0);
        cases.push_back ({ saturationMode::transformer, A * std::abs (path) * voicingGain (saturationMode::transformer) * lift });
    }

    for (const auto& c : cases)
    {
        heat.prepare (kRate);
        const auto out = run (signals::makeBuffer (signals::sine (f, kRate, 72000, (float) A), 2), settingsFor (c.mode, 1.0f));
        EXPECT_NEAR (signals::amplitudeAt (signals::channel (out, 0), f, kRate, 48000), c.expected, 0.005 * c.expected)
            << "mode " << c.mode;
    }
}

TEST_F (SaturationTest, SwitchingCharacterClearsThatCharactersState)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto loud = signals::makeBuffer (programme (24000, 1.6f), 2);

    for (int m = 0; m < kModes; ++m)
    {
        // No stale anti-aliasing input or offset follows into the next character: silence at once.
        heat.prepare (kRate);
        run (loud, settingsFor (m, 1.0f));
        const auto next = m == saturationMode::hard ? saturationMode::soft : saturationMode::hard;
        if (m != saturationMode::tape && m != saturationMode::transformer)   // their compressor split decays on its own
        {
            EXPECT_EQ (run (silence (512), settingsFor (next, 1.0f)).getMagnitude (0, 512), 0.0f) << m;
        }

        // Back in the first character after a long silence, none of its own filters still rings.
        run (silence (96000), settingsFor (next, 1.0f));
        EXPECT_LT (run (silence (512), settingsFor (m, 1.0f)).getMagnitude (0, 512), 1.0e-9f) << m;
    }
}

TEST_F (SaturationTest, ResultsDoNotDependOnTheBlockSize)
{
    const auto input = signals::makeBuffer (programme (12000, 0.9f), 2);
    const SaturationSettings stages[] = { settingsFor (saturationMode::tape, 0.7f, -0.4f, 0.8f),
                                          settingsFor (saturationMode::fuzz, 0.3f, 0.6f, 1.0f),
                                          settingsFor (saturationMode::transformer, 1.0f, 0.0f, 0.5f) };

    const auto process = [&] (const std::vector<int>& sizes)
    {
        SaturationModule module;
        module.prepare (kRate);
        std::vector<float> out;

        for (int stage = 0; stage < 3; ++stage)
        {
            juce::AudioBuffer<float> part (2, 4000);
            for (int ch = 0; ch < 2; ++ch)
                part.copyFrom (ch, 0, input, ch, stage * 4000, 4000);
            modules::runInBlocks (module, part, stages[stage], sizes);
            signals::append (out, part, 1);
        }

        return out;
    };

    EXPECT_EQ (signals::firstDifference (process ({ 4000 }), process ({ 1, 31, 64, 333, 5 })), -1);
}

TEST_F (SaturationTest, EveryRateAndModeGivesFiniteOutputAndNonFiniteInputDoesNotStick)
{
    for (const auto rate : modules::kSampleRates)
        for (int m = 0; m < kModes; ++m)
        {
            const auto settings = settingsFor (m, 1.0f, m % 2 == 0 ? 1.0f : -1.0f);
            const auto check = modules::checkAtRate<SaturationModule> (rate, settings, signals::makeBuffer (programme (4096, 2.0f), 2),
                                                                       std::numeric_limits<float>::quiet_NaN());
            EXPECT_TRUE (check.finite) << rate << " mode " << m;
            EXPECT_LT (check.peak, 8.0f) << rate << " mode " << m;
            EXPECT_TRUE (check.recovered) << rate << " mode " << m;
        }
}

TEST_F (SaturationTest, ProcessAllocatesNothing)
{
    auto buffer = signals::makeBuffer (programme (512, 0.7f), 2);
    heat.process (buffer, settingsFor (0, 0.5f));

    const ScopedAllocationCounter allocations;
    for (int m = 0; m < kModes; ++m)
        heat.process (buffer, settingsFor (m, 0.2f + 0.08f * (float) m, 0.3f));
    EXPECT_EQ (allocations.count(), 0);
}

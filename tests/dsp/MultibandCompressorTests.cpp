/*
 * Checks a three-band compressor from its crossover filters up to its settled gains. The filter
 * design is tested alone, by evaluating coefficients as a complex response; the rest runs samples
 * through a compressor that the fixture sets up at 48 kHz with splits at 120 and 2500 Hz. A
 * constant level lands in the low band, so its gain can be read against the compression curve
 * while the other two bands should stay at 0 dB. With the amounts at zero, the bands must add up
 * to the input's level at each probed frequency.
 */
#include "dsp/DynamicsModule.h"
#include "dsp/MultibandCompressor.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
    constexpr double kRate = 48000.0;

    // A section's response at f Hz, evaluated from its coefficients in double.
    std::complex<double> response (const float c[5], double f, double rate = kRate)
    {
        // z1 is a delay of one sample at f; c[0] to c[2] form the numerator, and c[3] and c[4] the
        // denominator after an implied leading 1.
        const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
        return ((double) c[0] + (double) c[1] * z1 + (double) c[2] * z1 * z1)
               / (1.0 + (double) c[3] * z1 + (double) c[4] * z1 * z1);
    }

    class MultibandTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            compressor.setSampleRate (kRate);
            compressor.setSplitFrequencies (120.0f, 2500.0f);
            compressor.updateCrossovers();
            compressor.reset();
            setAmounts (1.0f, 1.0f);
        }

        void setAmounts (float up, float down)
        {
            const float ups[3] { up, up, up }, downs[3] { down, down, down };
            compressor.setBandTargets (timeCoefficient (1.0f, kRate), timeCoefficient (20.0f, kRate),
                                       timeCoefficient (10.0f, kRate), ups, downs);
        }

        // Runs a constant level: it all lands in the low band.
        void runDc (float level, int n, float depth = 1.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                float first = level, second = level;
                compressor.process (first, second, true, depth);
            }
        }

        MultibandCompressor compressor;
    };
}

TEST (CrossoverDesign, SectionsPairIntoComplementaryLinkwitzRileyHalvesWithinTheirRange)
{
    for (const auto f : { 30.0f, 120.0f, 2500.0f, 12000.0f })
    {
        float low[5], high[5];
        // std::norm gives |H|^2, the magnitude of the section run twice. At the split that is 0.5,
        // or -6.02 dB.
        designCrossoverSection (low, f, kRate, false);
        designCrossoverSection (high, f, kRate, true);

        // Each squared half is -6 dB at the split, and together they pass everything.
        EXPECT_NEAR (20.0 * std::log10 (std::norm (response (low, f))), -20.0 * std::log10 (2.0), 1.0e-3) << f;
        EXPECT_NEAR (20.0 * std::log10 (std::norm (response (high, f))), -20.0 * std::log10 (2.0), 1.0e-3) << f;

        for (const auto probe : { 20.0, 100.0, 700.0, 3000.0, 11000.0, 20000.0 })
        {
            // The two squared halves are in phase with each other, so their sum has magnitude 1
            // while its own phase still turns; hence the test on std::abs.
            const auto sum = response (low, probe) * response (low, probe) + response (high, probe) * response (high, probe);
            EXPECT_NEAR (std::abs (sum), 1.0, 1.0e-3) << f << " at " << probe;   // float coefficients
        }
    }

    // A frequency is held between 10 Hz and 0.45 of the rate, so 30000 Hz at 48 kHz becomes 21600
    // Hz, and a rate of 0 stands for 48 kHz.
    const std::tuple<float, double, float> clamped[] = {
        { 30000.0f, 48000.0, (float) (48000.0 * 0.45) }, { 3.0f, 48000.0, 10.0f }, { 1000.0f, 0.0, 1000.0f }
    };

    for (const auto& [asked, rate, designed] : clamped)
    {
        float got[5], expected[5];
        designCrossoverSection (got, asked, rate, false);
        designCrossoverSection (expected, designed, rate > 0.0 ? rate : 48000.0, false);

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (got[i], expected[i]) << asked << " Hz at " << rate;
    }
}

TEST_F (MultibandTest, BandGainsFollowTheUpwardAndDownwardCurves)
{
    // Level of the low band in dB, and the gain it settles at.
    const std::pair<float, float> cases[] = {
        { -12.0f, -7.5f },  // 10 dB above -22 at 4:1
        { -30.0f, 0.0f },   // between the thresholds
        { -40.0f, 4.5f },   // 6 dB below -34
        { -54.0f, 15.0f },
        { -58.0f, 18.0f },  // the upward limit
        { -63.0f, 0.0f },   // too quiet to lift
    };

    // At 4:1 the gain is three quarters of the distance to the threshold: 20 dB below -34 lifts by
    // 15 dB, and 24 dB below reaches the 18 dB limit.
    for (const auto& [levelDb, gainDb] : cases)
    {
        compressor.reset();
        runDc (juce::Decibels::decibelsToGain (levelDb), 48000);
        EXPECT_NEAR (compressor.getBandGainDb (0), gainDb, 0.02) << levelDb;
        // The upper bands receive next to nothing, which counts as too quiet to lift; otherwise
        // they would be pushed up to the limit.
        EXPECT_NEAR (compressor.getBandGainDb (1), 0.0f, 1.0e-3) << levelDb;
        EXPECT_NEAR (compressor.getBandGainDb (2), 0.0f, 1.0e-3) << levelDb;
    }

    // Half the amount, half the gain; depth 0 brings it back to 0 dB.
    compressor.reset();
    setAmounts (0.5f, 0.5f);
    runDc (juce::Decibels::decibelsToGain (-12.0f), 48000);
    EXPECT_NEAR (compressor.getBandGainDb (0), -3.75f, 0.02);

    runDc (juce::Decibels::decibelsToGain (-12.0f), 48000, 0.0f);
    EXPECT_NEAR (compressor.getBandGainDb (0), 0.0f, 1.0e-3);
}

TEST_F (MultibandTest, WithNoAmountsTheBandsSumToAFlatAllPass)
{
    setAmounts (0.0f, 0.0f);

    for (const auto f : { 40.0, 120.0, 400.0, 1000.0, 2500.0, 6000.0, 15000.0 })
    {
        compressor.reset();
        const auto input = signals::sine (f, kRate, 24000, 0.5f);
        std::vector<float> out (input.size());

        for (size_t i = 0; i < input.size(); ++i)
        {
            float first = input[i], second = input[i];
            compressor.process (first, second, true, 1.0f);
            out[i] = second;
        }

        // The ratio compares levels, since an all-pass sum keeps the amplitude but shifts the
        // phase and would fail a sample-by-sample comparison.
        EXPECT_NEAR (20.0 * std::log10 (signals::amplitudeAt (out, f, kRate, 4800) / signals::amplitudeAt (input, f, kRate, 4800)),
                     0.0, 0.01)
            << f;
    }
}

/*
 * Tests a three-band compressor from its crossover filters up to its block processing. The filter
 * sections are evaluated as complex responses, the gain curves are read off after a constant level
 * has settled, and the neutral setting is probed with sines. The last test runs two instances side
 * by side, one fed by samples and one by blocks, and expects identical bits. Filters and gains
 * carry over between calls, so a test that needs a fresh start calls reset first.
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
        // This is z to the power -1 on the unit circle. The coefficients are ordered b0, b1, b2,
        // a1, a2 with a0 taken as 1, and the feedback terms are added in the denominator.
        const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / rate);
        return ((double) c[0] + (double) c[1] * z1 + (double) c[2] * z1 * z1)
               / (1.0 + (double) c[3] * z1 + (double) c[4] * z1 * z1);
    }

    // Prepares a compressor at 48 kHz, split at 120 and 2500 Hz, with full upward and downward
    // amounts in the three bands. Tests change the amounts and the input level from there.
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
            // State carries on from one call to the next, so two runs in a row act as one longer
            // signal. The level is copied afresh for each sample because process overwrites its
            // arguments.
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
        designCrossoverSection (low, f, kRate, false);
        designCrossoverSection (high, f, kRate, true);

        // Each squared half is -6 dB at the split, and together they pass everything.
        EXPECT_NEAR (20.0 * std::log10 (std::norm (response (low, f))), -20.0 * std::log10 (2.0), 1.0e-3) << f;
        // The norm is the squared magnitude, which is the magnitude of two equal sections in
        // series. At the split it is 0.5, so each section alone is 3 dB down and the pair 6 dB.
        EXPECT_NEAR (20.0 * std::log10 (std::norm (response (high, f))), -20.0 * std::log10 (2.0), 1.0e-3) << f;

        for (const auto probe : { 20.0, 100.0, 700.0, 3000.0, 11000.0, 20000.0 })
        {
            // The halves are added as complex numbers, so a phase mismatch would show as a dip.
            // Only the magnitude has to be 1; the phase may turn.
            const auto sum = response (low, probe) * response (low, probe) + response (high, probe) * response (high, probe);
            EXPECT_NEAR (std::abs (sum), 1.0, 1.0e-3) << f << " at " << probe;   // float coefficients
        }
    }

    // Each row gives the frequency asked for, the rate, and the frequency that should be designed
    // instead: 30000 Hz at 48 kHz becomes 21600, 3 Hz becomes 10, and a rate of 0 counts as 48000.
    // Equal coefficients prove the substitution.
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

    // The slope is 3/4 dB per dB on both sides: at -12 dB the gain is -(10 * 0.75) = -7.5, and at
    // -54 dB, 20 below -34, it is +15. At -63 dB the line would give 21.75, but the expected gain
    // is 0.
    for (const auto& [levelDb, gainDb] : cases)
    {
        compressor.reset();
        // One second of constant level lets the filters and the gain settle within the 0.02 dB
        // tolerance.
        runDc (juce::Decibels::decibelsToGain (levelDb), 48000);
        EXPECT_NEAR (compressor.getBandGainDb (0), gainDb, 0.02) << levelDb;
        // The other two bands get no steady signal, so their gains have to stay at 0 dB.
        EXPECT_NEAR (compressor.getBandGainDb (1), 0.0f, 1.0e-3) << levelDb;
        EXPECT_NEAR (compressor.getBandGainDb (2), 0.0f, 1.0e-3) << levelDb;
    }

    // Half the amount, half the gain; depth 0 brings it back to 0 dB.
    compressor.reset();
    setAmounts (0.5f, 0.5f);
    runDc (juce::Decibels::decibelsToGain (-12.0f), 48000);
    EXPECT_NEAR (compressor.getBandGainDb (0), -3.75f, 0.02);

    // There is no reset before this run, so it shows the gain of -3.75 dB being brought back while
    // the input level stays the same.
    runDc (juce::Decibels::decibelsToGain (-12.0f), 48000, 0.0f);
    EXPECT_NEAR (compressor.getBandGainDb (0), 0.0f, 1.0e-3);
}

TEST_F (MultibandTest, WithNoAmountsTheBandsSumToAFlatAllPass)
{
    // With amounts of zero no band gain moves, and what is left is the crossover itself. Splitting
    // and summing may shift the phase, so the test compares amplitudes instead of samples. The
    // probes include both split frequencies.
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

        EXPECT_NEAR (20.0 * std::log10 (signals::amplitudeAt (out, f, kRate, 4800) / signals::amplitudeAt (input, f, kRate, 4800)),
                     0.0, 0.01)
            << f;
    }
}

// The block form against the sample-by-sample one: bands crossing the gate and both thresholds
// (silence, quiet and loud stretches), depth gliding, the splits moved mid-run, mono and stereo.
TEST (MultibandBlock, BlocksGiveTheBitsOfSampleBySampleProcessing)
{
    for (const auto stereo : { false, true })
        for (const auto blockSize : { 1, 7, 64 })
        {
            MultibandCompressor plain, blocked;

            for (auto* c : { &plain, &blocked })
            {
                c->setSampleRate (kRate);
                c->setSplitFrequencies (120.0f, 2500.0f);
                c->updateCrossovers();
                c->reset();
                // The amounts differ from band to band, so mixing up two bands in the block form
                // would change the output.
                const float ups[3] { 1.0f, 0.5f, 2.0f }, downs[3] { 1.0f, 2.0f, 0.3f };
                c->setBandTargets (timeCoefficient (1.0f, kRate), timeCoefficient (20.0f, kRate),
                                   timeCoefficient (10.0f, kRate), ups, downs);
            }

            const int length = 24000;
            auto left = signals::noise (length, 1.0f, 5);
            auto right = signals::noise (length, 1.0f, 6);

            // Silence, then -50 dB, then 0 dB, then -25 dB.
            for (int i = 0; i < length; ++i)
            {
                // 0.003 is about -50 dB and 0.056 about -25 dB. Noise spreads over the three
                // bands, so unlike the constant level it works them together.
                const auto level = i < 3000 ? 0.0f : i < 9000 ? 0.003f : i < 15000 ? 1.0f : 0.056f;
                left[(size_t) i] *= level;
                right[(size_t) i] *= level;
            }

            std::vector<float> plainL = left, plainR = right, blockL = left, blockR = right;
            std::vector<float> plainReduction ((size_t) length), blockReduction ((size_t) length);
            // Depth starts at 0.2 and reaches 1 at sample 6400, inside the quiet stretch, so the
            // glide happens while the upward curve is at work.
            std::vector<float> depth ((size_t) length);
            auto largestLift = 0.0f;

            for (int i = 0; i < length; ++i)
                depth[(size_t) i] = std::min (1.0f, 0.2f + (float) i / 8000.0f);

            for (int start = 0; start < length; start += blockSize)
            {
                const auto n = std::min (blockSize, length - start);

                // True for exactly one block, the first to start at or after sample 12000: 12005
                // for blocks of 7, 12032 for blocks of 64. Both instances move their splits there,
                // before either processes that block.
                if (start >= 12000 && start - blockSize < 12000)
                {
                    for (auto* c : { &plain, &blocked })
                    {
                        c->setSplitFrequencies (300.0f, 5000.0f);
                        c->updateCrossovers();
                    }
                }

                for (int i = start; i < start + n; ++i)
                {
                    // In mono the second argument is a throwaway zero, and plainR stays zero or
                    // input data that is not compared.
                    auto b = stereo ? plainR[(size_t) i] : 0.0f;
                    plain.process (plainL[(size_t) i], b, stereo, depth[(size_t) i]);
                    plainR[(size_t) i] = b;
                    // The block form reports one reduction per sample: the strongest downward gain
                    // of the three bands as positive dB, or 0 when no band is turned down. Gains
                    // of -4, +6 and -1 dB give 4.
                    plainReduction[(size_t) i] = std::max ({ 0.0f, -plain.getBandGainDb (0), -plain.getBandGainDb (1),
                                                             -plain.getBandGainDb (2) });
                    largestLift = std::max ({ largestLift, plain.getBandGainDb (0), plain.getBandGainDb (1), plain.getBandGainDb (2) });
                }

                blocked.processBlock (blockL.data() + start, stereo ? blockR.data() + start : nullptr, n,
                                      depth.data() + start, blockReduction.data() + start);
            }

            EXPECT_EQ (signals::firstDifference (blockL, plainL), -1) << stereo << " " << blockSize;
            EXPECT_EQ (signals::firstDifference (blockReduction, plainReduction), -1) << stereo << " " << blockSize;

            if (stereo)
            {
                EXPECT_EQ (signals::firstDifference (blockR, plainR), -1) << blockSize;
            }

            // The curves were reached both ways.
            EXPECT_GT (*std::max_element (plainReduction.begin(), plainReduction.end()), 3.0f);
            // Without movement in both directions the equality above would say little, so the
            // input has to reach more than 3 dB of lift as well as of reduction.
            EXPECT_GT (largestLift, 3.0f);

            for (int b = 0; b < 3; ++b)
                EXPECT_EQ (blocked.getBandGainDb (b), plain.getBandGainDb (b)) << b;
        }
}

#include "dsp/SaturationExpLog.h"
#include "dsp/SaturationModule.h"
#include "dsp/SaturationVoicing.h"
#include "dsp/WideExpLogFloat.h"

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

    // Neutral colour and a fully wet mix unless given, so a test names only what it varies.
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
        // The shares 0.5, 0.3 and 0.2 add up to amplitude. Some callers pass 1.6 or 2 to push the
        // curves past full scale.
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

    // Share of the remaining gap that a one-pole closes per sample: about 0.0156 at 120 Hz and
    // 0.00065 at 5 Hz.
    float onePoleCoefficient (double frequency)
    {
        return 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi * (float) frequency / (float) kRate);
    }

    float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        auto largest = 0.0f;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
        return largest;
    }

    // One character worked through step by step for one channel at colour 0 and mix 1, for the
    // characters that neither split at high frequencies nor depend on the colour (Tape, Tube,
    // Fuzz, Console, Transformer): the level detector with its held level, the compressor, the
    // anti-aliased curve with the transformer's low split, the offset remover and the voicing
    // pair, redesigned every `redesignInterval` frames and run on every voiced frame. With both
    // tilt gains at 1 the tilt and its inverse reduce to their rounding.
    struct CharacterReference
    {
        int mode = saturationMode::tube;
        // Both defaults are the values the module is expected to use; tests put in others to show
        // that the match is then lost.
        int redesignInterval = 32;
        float hysteresis = 0.004f;

        struct Biquad
        {
            // Starts as a pass-through, with b0 at 1 and the rest at 0, until the first design is
            // loaded.
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;

            void design (const VoicingFilter& f, float voicingDrive)
            {
                double k[5];
                designBiquad (k, f.type, f.frequency, f.gainDb * voicingDrive, f.q, kRate);
                b0 = k[0], b1 = k[1], b2 = k[2], a1 = k[3], a2 = k[4];
            }

            // Transposed direct form II: z1 and z2 hold the already weighted past, and z1 must be
            // updated from the old z2 before z2 changes.
            double process (double in)
            {
                const auto out = b0 * in + z1;
                z1 = b1 * in - a1 * out + z2;
                z2 = b2 * in - a2 * out;
                return out;
            }
        };

        // `drive` holds the drive setting of every frame.
        std::vector<float> process (const std::vector<float>& input, const std::vector<float>& drive) const
        {
            const auto& dynamics = characterDynamics (mode);
            const auto& voicingFilters = characterVoicing (mode);
            const auto fs = (float) kRate;
            const auto attack = std::exp (-1.0f / (dynamics.attackMs * 0.001f * fs));
            const auto release = std::exp (-1.0f / (dynamics.releaseMs * 0.001f * fs));
            const auto tilt = onePoleCoefficient (700.0), smoothing = onePoleCoefficient (40.0);
            const auto slowResidual = onePoleCoefficient (5.0), fastResidual = onePoleCoefficient (120.0);
            const auto split = onePoleCoefficient (200.0), gainSmoothing = onePoleCoefficient (16.0);
            const auto compressorSplit = onePoleCoefficient (5.0);
            const auto fastFrames = (int) (kRate * 0.04);

            juce::SmoothedValue<float> driveRamp;
            driveRamp.reset (kRate, 0.02);
            driveRamp.setCurrentAndTargetValue (0.0f);

            float tiltState = 0.0f, previous = 0.0f, offset = 0.0f, envelope = 0.0f, smoothed = 0.0f, held = 0.0f;
            float lowState = 0.0f, gain = 1.0f, compressorLow = 0.0f;
            float lastDesign = -1.0f;
            int countdown = 0;
            Biquad first, second;
            std::vector<float> out (input.size());

            for (size_t n = 0; n < input.size(); ++n)
            {
                const auto x = input[n];
                driveRamp.setTargetValue (drive[n]);
                const auto d = driveRamp.getNextValue();

                const auto e = std::abs (x);
                const auto c = e > envelope ? attack : release;
                envelope = c * (envelope - e) + e;
                smoothed += (envelope - smoothed) * smoothing;
                const auto level = smoothed > 0.0f ? std::max (20.0f / std::log (10.0f) * std::log (smoothed), -100.0f) : -100.0f;
                const auto v = std::clamp ((level + 30.0f) / 24.0f, 0.0f, 1.0f);
                if (std::abs (v - held) > hysteresis)
                    held = v;

                const auto ed = std::max (d * (1.0f - dynamics.depth * (1.0f - held)), 0.0f);

                auto gainTarget = 1.0f;
                if (dynamics.ratio > 1.0f && d > 0.0001f)
                {
                    const auto t = dynamics.thresholdDb;
                    const auto g = d * (1.0f - 1.0f / dynamics.ratio) * (std::max (-6.0f - t, 0.0f) - std::max (level - t, 0.0f));
                    gainTarget = g <= -100.0f ? 0.0f : std::pow (10.0f, g * 0.05f);
                }
                gain += (gainTarget - gain) * gainSmoothing;

                const auto curve = makeSaturationCurve (mode, ed);
                const auto residual = (int) n < fastFrames ? fastResidual : slowResidual;
                const auto sd = d > 0.0001f ? std::sqrt (d) : 0.0f;

                if (--countdown <= 0)
                {
                    countdown = redesignInterval;

                    if (std::abs (sd - lastDesign) > 1.0e-5f)
                    {
                        first.design (voicingFilters.first, sd);
                        second.design (voicingFilters.second, sd);
                        lastDesign = sd;
                    }
                }

                tiltState += (x - tiltState) * tilt;
                const auto u = tiltState + (x - tiltState);
                float y;

                if (mode == saturationMode::transformer)
                {
                    lowState += (u - lowState) * split;
                    y = u - lowState + saturateAntialiased (mode, lowState, previous, curve, ed);
                    previous = lowState;
                }
                else
                {
                    y = saturateAntialiased (mode, u, previous, curve, ed);
                    previous = u;
                }

                if (d > 0.0001f)
                {
                    const auto q = y - u;
                    offset += (q - offset) * residual;
                    y = q - offset + u;
                }
                else
                {
                    offset = 0.0f;
                }

                if (sd > 0.0f)
                {
                    y = (float) first.process ((double) y);
                    y = (float) second.process ((double) y);
                }

                if (gain != 1.0f)
                {
                    compressorLow += (y - compressorLow) * compressorSplit;
                    y = (y - compressorLow) * gain + compressorLow;
                }

                out[n] = x + (y - x);
            }

            return out;
        }
    };

    // The settings of every frame for drive targets that change at block boundaries.
    std::vector<float> perFrame (const std::vector<std::pair<int, float>>& blocksAndDrives, int blockSize)
    {
        std::vector<float> drives;
        // For example, 28 blocks of 512 at drive 0 become 14336 zeros.
        for (const auto& [blocks, drive] : blocksAndDrives)
            drives.insert (drives.end(), (size_t) (blocks * blockSize), drive);
        return drives;
    }

    class SaturationTest : public ::testing::Test
    {
    protected:
        void SetUp() override { heat.prepare (kRate); }

        // The state of heat lives on between runs, so a second run continues where the first one
        // ended.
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
            // A fresh start, so no case inherits the tail of the one before.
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
        // Leaves the mix at 1 and the filters full of signal, so the next run has a ramp to go
        // through and a wet part to remove.
        run (signals::makeBuffer (programme (4800, 0.8f), 2), settingsFor (m, 1.0f, 0.5f));

        // The mix ramps from 1 to 0 over 20 ms (960 samples), after which the dry input comes
        // through untouched.
        const auto input = signals::makeBuffer (programme (4800, 0.8f), 2);
        const auto out = run (input, settingsFor (m, 1.0f, 0.5f, 0.0f));
        // About a tenth of the way down the ramp the output is still mostly wet; without this
        // check a module that did nothing would pass.
        EXPECT_NE (out.getSample (0, 100), input.getSample (0, 100)) << m;

        for (int ch = 0; ch < 2; ++ch)
        {
            // Index 959 is the 960th frame, the first one at a mix of exactly 0.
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

            // Colour only tilts the signal around the curve, so at zero drive both of its ends
            // must keep the same limit as the middle.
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
        // One second of tone, measured over its second half: 24000 samples hold 50 whole cycles of
        // 100 Hz and 150 of 300 Hz, so neither leaks into the other.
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
    // The first quarter second is left out while the drive ramp and the level settle.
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
    // One sample of delay at 1 kHz, a turn of -7.5 degrees.
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / kRate);

    // The drive setting is 1, so the filters run at their full gain and their magnitudes multiply.
    // A filter of another type counts as 1.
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

    // For a small signal the curve is a straight line, so the quotient is the mean of this input
    // and the last. An amount of 0.55 gives 0.725 + 0.275 z1.
    const auto halfSampleBlend = [&] (double amount) { return (1.0 - amount / 2.0) + amount / 2.0 * z1; };
    const auto r = [] (double d) { return 0.5 + 0.5 * std::pow (1.0 - d, 4.0); };

    struct Case { int mode; double expected; };
    std::vector<Case> cases;

    {
        // The effective drive of 0.55 gives k = 7.05. Half scale then already clips, so the gain
        // is 0.5 and the slope 3.525.
        const auto ed = 1.0 - 0.45;
        const auto k = 11.0 * ed + 1.0;
        const auto slope = k * 0.5 / std::min (0.5 * k, 1.0);
        cases.push_back ({ saturationMode::hard, A * slope * std::abs (halfSampleBlend (ed)) });
    }
    {
        // The bias moves the resting point to b = 0.1, where the exponential has the slope k exp
        // (-k b). g makes the swing from -rr to rr equal to 2 rr.
        const auto ed = 1.0 - 0.6, k = 14.0 * ed + 0.0002, b = 0.25 * ed, rr = r (ed);
        const auto E = [k] (double x) { return (x < 0 ? -1.0 : 1.0) * (1.0 - std::exp (-k * std::abs (x))); };
        const auto g = 2.0 * rr / (E (rr - b) + E (rr + b));
        const auto slope = g * k * std::exp (-k * b);
        cases.push_back ({ saturationMode::fuzz, A * slope * std::abs (halfSampleBlend (ed)) * voicingGain (saturationMode::fuzz) });
    }
    {
        const auto ed = 1.0 - 0.4, k = 3.5 * ed + 0.02, rr = r (ed);
        const auto slope = k * rr / std::tanh (rr * k);
        // (1 - 1/1.8) x 18 is 8 dB, about 2.51 times, from a threshold T of -24 dB.
        const auto lift = std::pow (10.0, (1.0 - 1.0 / 1.8) * 18.0 / 20.0);
        cases.push_back ({ saturationMode::tape, A * slope * std::abs (halfSampleBlend (ed)) * voicingGain (saturationMode::tape) * lift });
    }
    {
        const auto ed = 1.0 - 0.35, k = 5.0 * ed + 0.02, rr = r (ed);
        const auto slope = k * (rr / std::tanh (rr * k)) / (1.0 + 0.12 * ed);
        const auto a = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 200.0 / kRate);
        const auto lows = a / (1.0 - (1.0 - a) * z1);   // only the part below 200 Hz is shaped
        // The lows are swapped for their shaped copy and the rest passes as it is. The low band
        // arrives with a phase shift, so the sum has to be complex.
        const Complex path = 1.0 + lows * (slope * halfSampleBlend (ed) - 1.0);
        // (1 - 1/1.6) x 14 is 5.25 dB, about 1.83 times, from a T of -20 dB.
        const auto lift = std::pow (10.0, (1.0 - 1.0 / 1.6) * 14.0 / 20.0);
        cases.push_back ({ saturationMode::transformer, A * std::abs (path) * voicingGain (saturationMode::transformer) * lift });
    }

    for (const auto& c : cases)
    {
        heat.prepare (kRate);
        // Runs for 1.5 seconds and measures the last half second, once drive, level and lift have
        // settled.
        const auto out = run (signals::makeBuffer (signals::sine (f, kRate, 72000, (float) A), 2), settingsFor (c.mode, 1.0f));
        EXPECT_NEAR (signals::amplitudeAt (signals::channel (out, 0), f, kRate, 48000), c.expected, 0.005 * c.expected)
            << "mode " << c.mode;
    }
}

TEST_F (SaturationTest, SwitchingCharacterClearsThatCharactersState)
{
    // Lets decaying filter state drop to zero instead of lingering in denormals.
    const juce::ScopedNoDenormals noDenormals;
    const auto loud = signals::makeBuffer (programme (24000, 1.6f), 2);

    for (int m = 0; m < kModes; ++m)
    {
        // No stale anti-aliasing input or offset follows into the next character: silence at once.
        heat.prepare (kRate);
        run (loud, settingsFor (m, 1.0f));
        // Hard is the partner of every character but itself; hard switches to soft.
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
    // Character, drive, colour and mix all change between stages, so the ramps and the clearing of
    // state are at work while the block size varies.
    const SaturationSettings stages[] = { settingsFor (saturationMode::tape, 0.7f, -0.4f, 0.8f),
                                          settingsFor (saturationMode::fuzz, 0.3f, 0.6f, 1.0f),
                                          settingsFor (saturationMode::transformer, 1.0f, 0.0f, 0.5f) };

    const auto process = [&] (const std::vector<int>& sizes)
    {
        SaturationModule module;
        // One module runs through all three stages, so state passes from stage to stage, while
        // each call of this lambda starts afresh.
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

    // Bit-exact: a ramp, countdown or filter update tied to block starts instead of frames would
    // differ between blocks of 4000 and these uneven ones.
    EXPECT_EQ (signals::firstDifference (process ({ 4000 }), process ({ 1, 31, 64, 333, 5 })), -1);
}

TEST_F (SaturationTest, BothChannelsSideBySideGiveTheBitsOfOneChannelAlone)
{
    // Two equal channels see the same detector level as that channel alone, so each must come
    // out as the mono run does: the channels run side by side, one channel runs alone. The
    // drive falls to 0 and returns between redesigns, and the colour and mix move.
    const auto input = programme (42000, 0.9f);
    const auto drives = perFrame ({ { 100, 0.8f }, { 50, 0.0f }, { 150, 0.6f } }, 140);

    for (const auto rate : { kRate, 96000.0 })
    for (int m = 0; m < kModes; ++m)
    {
        SaturationModule mono, stereo;
        mono.prepare (rate);
        stereo.prepare (rate);
        std::vector<float> monoOut, leftOut, rightOut;

        for (size_t start = 0; start < input.size(); start += 140)
        {
            const std::vector<float> part (input.begin() + (long) start, input.begin() + (long) start + 140);
            const auto settings = settingsFor (m, drives[start], start < 20000 ? 0.5f : -0.8f, start < 30000 ? 1.0f : 0.7f);
            auto one = signals::makeBuffer (part, 1);
            auto two = signals::makeBuffer (part, 2);
            mono.process (one, settings);
            stereo.process (two, settings);
            signals::append (monoOut, one, 0);
            signals::append (leftOut, two, 0);
            signals::append (rightOut, two, 1);
        }

        EXPECT_EQ (signals::firstDifference (leftOut, monoOut), -1) << rate << " mode " << m;
        EXPECT_EQ (signals::firstDifference (rightOut, monoOut), -1) << rate << " mode " << m;
    }
}

TEST_F (SaturationTest, WideExponentialCurvesGiveTheBitsOfThePlainPath)
{
    // The exponential curves and the compressing characters' level detector take exp and log
    // in lanes where the machine allows; the output must be the plain path's to the bit: every
    // mode, three rates, mono and stereo, block sizes from 1 to 512, drive, colour and mix
    // moving between their ends, silence (exp of zero), and a stretch far beyond full scale
    // (exp beyond the wide road).
    if (! saturationExpLog::enabled())
        GTEST_SKIP() << "the wide exp and log do not run on this machine";

    struct Restore { ~Restore() { saturationExpLog::setEnabled (true); wideExpLogFloat::setEnabled (true); } } restore;
    const std::vector<int> sizes { 1, 7, 64, 512, 333, 2 };
    const SaturationSettings stages[] = { settingsFor (0, 0.0f, 0.0f, 1.0f), settingsFor (0, 1.0f, 1.0f, 1.0f),
                                          settingsFor (0, 0.9f, 0.4f, 0.8f), settingsFor (0, 0.3f, -1.0f, 0.5f),
                                          settingsFor (0, 1.0f, -0.6f, 0.0f), settingsFor (0, 0.0001f, 0.0f, 1.0f),
                                          settingsFor (0, 0.7f, 0.0f, 1.0f) };
    constexpr int stageLength = 2500;

    auto input = programme (stageLength * 7, 0.9f);
    for (int i = 0; i < 600; ++i)
        input[(size_t) (stageLength + i)] = 0.0f;
    for (int i = 0; i < 300; ++i)
        input[(size_t) (3 * stageLength + 200 + i)] *= 120.0f;

    for (const auto rate : { 44100.0, kRate, 96000.0 })
    for (int m = 0; m < kModes; ++m)
    for (const int channels : { 1, 2 })
    {
        const auto run = [&] (bool wide)
        {
            const juce::ScopedNoDenormals noDenormals;
            saturationExpLog::setEnabled (wide);
            wideExpLogFloat::setEnabled (wide);
            SaturationModule module;
            module.prepare (rate);
            std::vector<float> out;

            for (int stage = 0; stage < 7; ++stage)
            {
                const std::vector<float> part (input.begin() + stage * stageLength, input.begin() + (stage + 1) * stageLength);
                auto buffer = signals::makeBuffer (part, channels);
                if (channels == 2)
                    buffer.applyGain (1, 0, stageLength, -0.7f);
                auto settings = stages[stage];
                settings.mode = m;
                modules::runInBlocks (module, buffer, settings, sizes);

                for (int ch = 0; ch < channels; ++ch)
                    signals::append (out, buffer, ch);
            }

            return out;
        };

        EXPECT_EQ (signals::firstDifference (run (true), run (false)), -1) << rate << " mode " << m << " channels " << channels;
    }
}

TEST_F (SaturationTest, EveryRateAndModeGivesFiniteOutputAndNonFiniteInputDoesNotStick)
{
    for (const auto rate : modules::kSampleRates)
        for (int m = 0; m < kModes; ++m)
        {
            // Even modes get colour 1 and odd ones -1, so both ends are covered without doubling
            // the runs.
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
    // Runs once before the counter exists, so work done only on a first call is not counted.
    heat.process (buffer, settingsFor (0, 0.5f));

    const ScopedAllocationCounter allocations;
    // The drive changes on every call and the mode on all but the first, so curve and voicing
    // updates fall inside the counted stretch.
    for (int m = 0; m < kModes; ++m)
        heat.process (buffer, settingsFor (m, 0.2f + 0.08f * (float) m, 0.3f));
    EXPECT_EQ (allocations.count(), 0);
}

TEST_F (SaturationTest, VoicingIsRedesignedEveryThirtyTwoFramesAsTheDriveMoves)
{
    // Loud noise at no drive, then the drive ramping up and down again.
    const auto drives = perFrame ({ { 28, 0.0f }, { 20, 1.0f }, { 20, 0.3f } }, 512);
    const auto input = signals::noise ((int) drives.size(), 0.9f, 31);

    std::vector<float> out;
    for (size_t start = 0; start < input.size(); start += 512)
    {
        auto block = signals::makeBuffer ({ input.begin() + (long) start, input.begin() + (long) start + 512 }, 1);
        heat.process (block, settingsFor (saturationMode::tube, drives[start]));
        signals::append (out, block, 0);
    }

    const auto differenceAt = [&] (int interval)
    {
        CharacterReference reference;
        reference.redesignInterval = interval;
        return largestDifference (out, reference.process (input, drives));
    };

    const auto atThirtyTwo = differenceAt (32);
    EXPECT_LT (atThirtyTwo, 1.0e-5f);
    EXPECT_GT (differenceAt (1), 10.0f * atThirtyTwo);
    EXPECT_GT (differenceAt (16), 10.0f * atThirtyTwo);
    EXPECT_GT (differenceAt (64), 10.0f * atThirtyTwo);
}

TEST_F (SaturationTest, VoicingFiltersRunOnEveryVoicedFrameUntilTheirLeftoverStateHasDrained)
{
    // The drive falls to 0 and comes back in 100-sample blocks, so it returns between two
    // redesigns while the identity filters still hold the state of the last voiced frame.
    const auto drives = perFrame ({ { 61, 0.8f }, { 20, 0.0f }, { 60, 0.8f } }, 100);
    const auto input = programme ((int) drives.size(), 0.9f);

    for (const int mode : { saturationMode::tape, saturationMode::tube, saturationMode::fuzz, saturationMode::console,
                            saturationMode::transformer })
    {
        SaturationModule module;
        module.prepare (kRate);
        std::vector<float> out;

        for (size_t start = 0; start < input.size(); start += 100)
        {
            auto block = signals::makeBuffer ({ input.begin() + (long) start, input.begin() + (long) start + 100 }, 1);
            module.process (block, settingsFor (mode, drives[start]));
            signals::append (out, block, 0);
        }

        CharacterReference reference;
        reference.mode = mode;
        EXPECT_LT (largestDifference (out, reference.process (input, drives)), 1.0e-5f) << "mode " << mode;
    }
}

TEST_F (SaturationTest, TheHeldLevelIgnoresWobblesOfAtMostFourThousandths)
{
    // A tone around -18 dB whose level wobbles by 0.1 dB, about 0.004 of the level window.
    constexpr int n = 48000;
    std::vector<float> input ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const auto t = i / kRate;
        const auto levelDb = -18.0 + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * t);
        input[(size_t) i] = (float) (std::pow (10.0, levelDb / 20.0) * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t));
    }

    const auto drives = std::vector<float> ((size_t) n, 1.0f);
    auto buffer = signals::makeBuffer (input, 1);
    modules::runInBlocks (heat, buffer, settingsFor (saturationMode::tube, 1.0f), 512);
    const auto out = signals::channel (buffer, 0);

    const auto differenceAt = [&] (float hysteresis)
    {
        CharacterReference reference;
        reference.hysteresis = hysteresis;
        return largestDifference (out, reference.process (input, drives));
    };

    const auto held = differenceAt (0.004f);
    EXPECT_LT (held, 1.0e-5f);
    EXPECT_GT (differenceAt (0.0f), 10.0f * held);
    EXPECT_GT (differenceAt (0.008f), 10.0f * held);
}

TEST_F (SaturationTest, ACharacterChangeSettlesTheOffsetRemoverFastForFortyMilliseconds)
{
    // A constant input through Tube at full drive: the curve adds a constant offset, which the
    // remover's one-pole takes out, so what is left of it shrinks by (1 - a) per sample:
    // a for 120 Hz in the first 40 ms after the change, for 5 Hz after that. The level steps
    // at 30 and 60 ms, so each stretch has something left to remove.
    run (signals::makeBuffer (std::vector<float> (24064, 0.9f), 1), settingsFor (saturationMode::hard, 1.0f));

    constexpr int length = 4608, firstStep = 1440, secondStep = 2880;
    std::vector<float> input ((size_t) length);
    // All three levels lie above -6 dB (0.6 is -4.4 dB), so the held level stays at 1 and the
    // curve stays fixed. A step then changes only the offset to be removed.
    for (int i = 0; i < length; ++i)
        input[(size_t) i] = i < firstStep ? 0.9f : (i < secondStep ? 0.6f : 0.8f);

    const auto out = signals::channel (run (signals::makeBuffer (input, 1), settingsFor (saturationMode::tube, 1.0f)), 0);
    const auto left = [&] (int i) { return (double) out[(size_t) i] - (double) input[(size_t) i]; };

    // What is left after each sample: about 0.9844 at 120 Hz and 0.99935 at 5 Hz.
    const auto fast = 1.0 - onePoleCoefficient (120.0), slow = 1.0 - onePoleCoefficient (5.0);

    struct Stretch
    {
        int from, to;
        double perSample;
    };

    // The 40 ms end at frame 1920, between the second and third stretch. Each stretch starts a
    // little after the change or step before it, once the short response of the voicing filter has
    // died away.
    const Stretch stretches[] = {
        { 100, 400, fast },       // just after the change
        { 1500, 1800, fast },     // after the first step, still inside 40 ms
        { 2000, 2800, slow },     // past 40 ms
        { 3000, 4000, slow },     // after the second step
    };

    // A ratio needs no knowledge of how large the offset was at first. From 100 to 400 it is about
    // 0.009, from 2000 to 2800 about 0.59, so the two speeds can't be confused.
    for (const auto& st : stretches)
        EXPECT_NEAR (left (st.to) / left (st.from), std::pow (st.perSample, st.to - st.from), 0.02 * std::pow (st.perSample, st.to - st.from))
            << st.from << " to " << st.to;
}

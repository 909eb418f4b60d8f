/*
 * Tests a reverb module from its setting tables to its rendered sound. The table tests pin the
 * numbers derived from the settings; the others render impulses, noise, tones and silence, and
 * measure onset, decay time, band levels or exact bits. A plain frame-by-frame model built from
 * the same tank and shimmer parts serves as reference for the module's faster render. The module
 * keeps its tail and its ramps between calls, so tests build a new one, reset it or play silence
 * first, depending on which state they want to exclude.
 */
#include "dsp/ReverbModule.h"
#include "dsp/OnePole.h"
#include "dsp/RoundedTanh.h"
#include "dsp/SmoothedTarget.h"

#include "support/Acoustics.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <complex>
#include <cstring>
#include <limits>

namespace
{
    constexpr double kRate = 48000.0;
    // The largest block the module is prepared for; some tests go past it on purpose.
    constexpr int kBlock = 512;

    // Copies a record of floats into an array so that it can be compared in one go. It relies on
    // the record being trivially copyable with nothing but floats in it. The array takes its
    // length from the record, so an added field stops the comparison with the tables from
    // compiling.
    template <typename Record>
    auto fieldsOf (const Record& record)
    {
        std::array<float, sizeof (Record) / sizeof (float)> fields;
        std::memcpy (fields.data(), &record, sizeof (Record));
        return fields;
    }

    // The decay time a band around `hz` should have: each pass through a feedback line of
    // length t applies G = 10^(-3t/T60) below the damping corner and H = 10^(-3t/(ratio T60))
    // above it, blended by the damping one-pole's response at hz; the lines' decay rates in
    // dB per second are averaged.
    double expectedBandDecaySeconds (const ReverbSettings& settings, double hz, double sampleRate)
    {
        const auto g = reverbGeometry (settings.type);
        const auto params = deriveReverbParams (settings);
        const double t60 = params.effectiveDecaySeconds;
        // Damping 0 to 1 becomes -1 to 1. At 0.5 both powers of two below are 1, so the geometry's
        // own ratio and corner apply, within their clamps.
        const auto dn = 2.0 * (params.damping - 0.5);
        const auto highT60 = std::clamp (std::exp2 (-1.3 * dn) * g.highDecayRatio, 0.15, 1.0) * t60;
        const auto cornerHz = std::clamp (std::exp2 (-dn) * g.dampingHz, 1200.0, 9000.0);

        // The coefficient and response of a one-pole low-pass at the damping corner. The response
        // stays complex because its phase matters when the two gains are blended.
        const auto c = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * cornerHz / sampleRate);
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / sampleRate);
        const auto lowPass = c / (1.0 - (1.0 - c) * z);

        const auto lineMs = g.lineMsAtSize0 + (g.lineMsAtSize1 - g.lineMsAtSize0) * params.size;
        double rate = 0.0;

        for (int i = 0; i < 16; ++i)
        {
            // The 16 lines lie within one octave, from the base length up to 2^(15/16), about 1.92
            // times that. A longer line is passed less often but loses more per pass, so the loss
            // is divided by t to give dB per second.
            const auto t = std::exp2 (i / 16.0) * lineMs * 0.001;
            const auto gain = std::abs (std::pow (10.0, -3.0 * t / t60) * lowPass + std::pow (10.0, -3.0 * t / highT60) * (1.0 - lowPass));
            rate += -20.0 * std::log10 (gain) / t / 16.0;
        }

        // The averaged rate is in dB per second, so 60 dB divided by it is the decay time: 30 dB
        // per second gives 2 s.
        return 60.0 / rate;
    }

    // A mix of 1 takes the dry signal out once its ramp has arrived, so what is measured is the
    // reverb.
    ReverbSettings wetOnly (int type)
    {
        ReverbSettings s;
        s.type = type;
        s.mix = 1.0f;
        return s;
    }

    class ReverbModuleTest : public ::testing::Test
    {
    protected:
        void SetUp() override { prepare(); }

        // A new module each time: smoothers keep their values through a prepare's reset.
        void prepare (double rate = kRate, int blockSize = kBlock)
        {
            reverb = std::make_unique<ReverbModule>();
            reverb->prepare (rate, blockSize);
        }

        // Renders in place, slice by slice. The slices refer to the buffer's own memory, so
        // nothing is copied back, and the last one may be shorter. A block size above the prepared
        // one is passed on as it is.
        void process (juce::AudioBuffer<float>& buffer, const ReverbSettings& settings, int blockSize = kBlock)
        {
            for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            {
                const auto n = std::min (blockSize, buffer.getNumSamples() - start);
                juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
                reverb->process (part, settings);
            }
        }

        // Returns the two output channels and leaves the inputs alone. The module is not reset
        // here, so one call continues where the last one ended; several tests use this to play
        // silence after noise.
        std::vector<std::vector<float>> run (const std::vector<float>& left, const std::vector<float>& right,
                                             const ReverbSettings& settings, int blockSize = kBlock)
        {
            auto buffer = signals::makeStereo (left, right);
            process (buffer, settings, blockSize);
            return { signals::channel (buffer, 0), signals::channel (buffer, 1) };
        }

        std::vector<std::vector<float>> run (const std::vector<float>& both, const ReverbSettings& settings, int blockSize = kBlock)
        {
            return run (both, both, settings, blockSize);
        }

        // Silence long enough for the mix, width and level ramps to arrive.
        void settle (const ReverbSettings& settings)
        {
            // 8192 samples are about 171 ms at 48 kHz. The tank is fed zeros meanwhile, so a new
            // module is still silent afterwards.
            run (std::vector<float> (kBlock * 16, 0.0f), settings);
        }

        std::unique_ptr<ReverbModule> reverb;
    };
}

TEST (ReverbTables, VoicingAndGeometryByType)
{
    using Voicing = std::array<float, 5>;
    using Geometry = std::array<float, 15>;
    const Voicing voicings[] = { { 2, 0.8f, 5.0f, 14000, 3500 }, { 10, 0.25f, 1.2f, 9000, 2200 }, { 32, 1.2f, 6.0f, 6500, 1400 } };
    const Geometry geometries[] = {
        { 0, 10, 28, 18, 40, 0.7f, 4.0f, 0.55f, 4500, 0.9f, 0.25f, 1, 140, 13000, 1.0f },
        { 1.5f, 14, 42, 22, 55, 0.25f, 1.5f, 0.5f, 3200, 0.6f, 0.55f, 1, 120, 10000, 1.27f },
        { 14, 35, 95, 45, 110, 1.0f, 5.5f, 0.55f, 3000, 1.2f, 0.3f, 1, 100, 9000, 2.02f },
    };

    // Any type but Plate and Room is Hall.
    const std::pair<int, int> types[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 17, 2 }, { -1, 2 } };

    // The first number is the type asked for and the second the table row expected, so 3, 17 and
    // -1 all have to read row 2.
    for (auto [type, row] : types)
    {
        EXPECT_EQ (fieldsOf (reverbVoicing (type)), voicings[row]) << type;
        EXPECT_EQ (fieldsOf (reverbGeometry (type)), geometries[row]) << type;
    }
}

TEST (ReverbTables, DecaySecondsFollowTypeDecayAndDamping)
{
    struct Case { int type; float decay, damping; double seconds; };
    const Case cases[] = {
        { 0, 0.5f, 0.5f, 1.972 },
        { 1, 0.5f, 0.5f, 0.558 },
        { 2, 0.5f, 0.5f, 3.42 },
        { 2, 1.0f, 0.5f, 5.7 },
        { 2, 0.0f, 0.5f, 1.14 },
        { 2, 0.5f, 0.0f, 3.42 },            // damping leaves Hall alone
        { 2, 0.5f, 1.0f, 3.42 },
        { 0, 0.5f, 0.0f, 2.2185 },          // 2.9 s x 0.68 x 1.125
        { 1, 1.0f, 1.0f, 1.2 * 0.77 * 0.92 },
        { 0, 3.0f, -2.0f, 5.0 * 0.65 * 1.125 },   // both clamped
    };

    // Plate at decay 0.5 lies halfway between 0.8 and 5.0 s, which is 2.9 s, and a factor of 0.68
    // makes that 1.972. Hall gets 3.6 * 0.95 = 3.42. The tolerance is relative, 0.05 percent, so
    // short times are held as tightly as long ones.
    for (const auto& c : cases)
    {
        ReverbSettings s;
        s.type = c.type;
        s.decay = c.decay;
        s.damping = c.damping;
        EXPECT_NEAR (reverbDecaySeconds (s), c.seconds, 5.0e-4 * c.seconds) << c.type << " " << c.decay << " " << c.damping;
    }
}

TEST (ReverbTables, DerivedParametersForTheTank)
{
    struct Case { int type; float damping; double effectiveDecay; };
    // The tank's decay is the displayed one divided by a factor that depends on damping and is
    // interpolated. At 0.125 that factor is (0.98 + 0.95) / 2 = 0.965.
    const Case decays[] = {
        { 0, 0.5f, 1.972 / 0.87 },
        { 0, 0.0f, 2.2185 / 0.98 },
        { 0, 1.0f, 1.7255 / 0.845 },
        { 2, 0.25f, 3.42 / 0.95 },
        { 2, 0.125f, 3.42 / 0.965 },        // halfway between the first two divisors
        { 2, 0.875f, 3.42 / 0.8475 },
    };

    for (const auto& c : decays)
    {
        ReverbSettings s;
        s.type = c.type;
        s.damping = c.damping;
        EXPECT_NEAR (deriveReverbParams (s).effectiveDecaySeconds, c.effectiveDecay, 5.0e-4 * c.effectiveDecay) << c.type << " " << c.damping;
    }

    // Heard pre-delay = the tank's part plus the type's base.
    struct PreDelay { int type; float userMs; double heardMs; };
    // The heard total stops at 600 ms. For Hall with 600 asked for, the tank's part must be 568,
    // since the base adds 32. A negative request counts as 0 and leaves the base alone.
    const PreDelay preDelays[] = { { 0, 0, 2 }, { 1, 0, 10 }, { 2, 0, 32 }, { 2, 600, 600 }, { 1, -50, 10 }, { 0, 250, 252 } };

    for (const auto& c : preDelays)
    {
        ReverbSettings s;
        s.type = c.type;
        s.preDelayMs = c.userMs;
        EXPECT_NEAR (deriveReverbParams (s).preDelayMs + reverbGeometry (c.type).preDelayBaseMs, c.heardMs, 1.0e-4) << c.type << " " << c.userMs;
    }

    struct Scales { float density, modulation, diffuse; float expectedDensity, expectedModulation, expectedDiffuse; };
    // Density ends at 0 and 2, and modulation gives 0.25 for 0 and 2 for 5. Diffuse 1 is neutral;
    // 0 gives 2^-1.5, about 0.354, and 2 gives 2^1.5, about 2.83. A request of 5 gives the same as
    // 2.
    const Scales scales[] = {
        { 1, 1, 1, 1, 1, 1 },
        { -1, 0, 0, 0, 0.25f, 0.35355339f },
        { 3, 5, 2, 2, 2, 2.8284271f },
        { 0.5f, 1.5f, 5, 0.5f, 1.5f, 2.8284271f },
    };

    for (const auto& c : scales)
    {
        ReverbSettings s;
        s.density = c.density;
        s.modulation = c.modulation;
        s.diffuse = c.diffuse;
        s.freeze = true;
        const auto p = deriveReverbParams (s);
        EXPECT_FLOAT_EQ (p.density, c.expectedDensity);
        EXPECT_FLOAT_EQ (p.modulation, c.expectedModulation);
        EXPECT_NEAR (p.diffuseScale, c.expectedDiffuse, 1.0e-6);
        EXPECT_TRUE (p.freeze);
    }
}

TEST (ReverbTables, LevelMatchAndShimmerLowPass)
{
    // The level match is signed: Plate and Room are raised, Hall is lowered. These are the figures
    // at the default decay and size.
    const std::pair<int, double> levels[] = { { 0, 2.17 }, { 1, 4.93 }, { 2, -2.65 } };

    for (auto [type, dB] : levels)
        EXPECT_NEAR (reverbLevelMatchDb (wetOnly (type)), dB, 0.01) << type;

    struct LowPass { int type; float damping; double hz; };
    const LowPass lowPasses[] = { { 0, 0, 8000 }, { 0, 0.5f, 5250 }, { 0, 1, 2625 }, { 2, 0, 4875 }, { 2, 0.5f, 2262.5 }, { 2, 1, 1200 } };

    for (const auto& c : lowPasses)
    {
        auto s = wetOnly (c.type);
        s.damping = c.damping;
        EXPECT_NEAR (reverbShimmerLowPassHz (s), c.hz, 0.5) << c.type << " " << c.damping;
    }
}

TEST_F (ReverbModuleTest, AnImpulseIsSilentForThePreDelayAndTheTypesOnset)
{
    struct Case { int type; float preDelayMs; };
    const Case cases[] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 100 }, { 1, 33.3f }, { 2, 600 } };

    for (const auto& c : cases)
    {
        // A new module for each case, so the tail of the previous impulse cannot be taken for this
        // one's onset.
        SetUp();
        auto settings = wetOnly (c.type);
        settings.preDelayMs = c.preDelayMs;
        // Mirrors the 600 ms limit of the tables: Hall with 600 asked for is still heard at 600,
        // not 632.
        const auto heardMs = std::min (600.0, (double) c.preDelayMs + reverbVoicing (c.type).preDelayOffsetMs);
        const auto geometry = reverbGeometry (c.type);
        // The mean of the two end values stands for the diffusion time at the default size. The
        // first sound may come at most this much after the pre-delay.
        const auto spreadMs = 0.5 * (geometry.diffusionMsAtSize0 + geometry.diffusionMsAtSize1);

        settle (settings);
        const auto out = run (signals::impulse ((int) (0.8 * kRate)), settings);
        // Looks for the first sample that is not exactly zero, however quiet. If there is none,
        // the index is the length, 38400, which fails the upper bound below.
        const auto firstSound = (int) (std::find_if (out[0].begin(), out[0].end(), [] (float x) { return x != 0.0f; }) - out[0].begin());

        EXPECT_GE (firstSound, (int) (heardMs * 0.001 * kRate)) << c.type << " " << c.preDelayMs;
        EXPECT_LE (firstSound, (int) ((heardMs + spreadMs) * 0.001 * kRate)) << c.type << " " << c.preDelayMs;
    }
}

TEST_F (ReverbModuleTest, MidBandDecayTimeMatchesTheEffectiveDecay)
{
    struct Case { int type; float decay, damping, size; };
    const Case cases[] = {
        { 0, 0.5f, 0.5f, 0.5f }, { 1, 0.5f, 0.5f, 0.5f }, { 2, 0.3f, 0.5f, 0.5f },
        { 0, 0.2f, 0.0f, 1.0f }, { 1, 1.0f, 0.8f, 0.0f }, { 2, 0.2f, 1.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
        SetUp();
        auto settings = wetOnly (c.type);
        settings.decay = c.decay;
        settings.damping = c.damping;
        settings.size = c.size;
        // The time the tank is set to, which is longer than the displayed decay because of the
        // damping divisor. The impulse render lasts just as long.
        const auto expected = (double) deriveReverbParams (settings).effectiveDecaySeconds;

        settle (settings);
        const auto out = run (signals::impulse ((int) (expected * kRate)), settings);

        const auto measured = acoustics::decayTimeSeconds (out[0], kRate, 500.0);
        const auto band = expectedBandDecaySeconds (settings, 500.0, kRate);

        // Two bounds with different jobs: within 6 percent of the model that includes damping at
        // 500 Hz, and within 15 percent of the nominal decay, which leaves out what damping does
        // to that band.
        EXPECT_NEAR (measured, band, 0.06 * band) << c.type << " " << c.decay << " " << c.damping;
        EXPECT_NEAR (measured, expected, 0.15 * expected) << c.type << " " << c.decay << " " << c.damping;
    }
}

TEST_F (ReverbModuleTest, FreezeHoldsTheLevelAndTakesNoNewInput)
{
    for (const auto type : { 0, 2 })
    {
        auto settings = wetOnly (type);
        settings.decay = 0.2f;

        // Fills the tank, freezes it and waits out the 50 ms ramp, then plays `input`.
        const auto frozenThenPlay = [&] (const std::vector<float>& input)
        {
            SetUp();
            settings.freeze = false;
            run (signals::noise ((int) (0.5 * kRate), 0.5f, 11), settings);
            settings.freeze = true;
            // 4096 samples of silence, about 85 ms, so the played input begins after the freeze
            // ramp has ended.
            run (std::vector<float> (kBlock * 8, 0.0f), settings);
            return run (input, settings);
        };

        const auto quiet = frozenThenPlay (std::vector<float> ((size_t) (2 * kRate), 0.0f));
        const auto loud = frozenThenPlay (signals::noise ((int) (2 * kRate), 0.8f, 12));

        for (size_t i = 0; i < quiet[0].size(); ++i)
            ASSERT_EQ (quiet[0][i], loud[0][i]) << type << " at " << i;

        // A level that would otherwise fall by 60 dB in well under a second stays within 1 dB.
        const auto window = (int) (0.25 * kRate);
        const auto first = signals::rms (quiet[0], 0, window);
        // Makes sure there is a tail to hold; a silent tank would also pass the equality above.
        EXPECT_GT (first, 0.01) << type;

        // Each quarter second is compared with the first one rather than with its neighbour, so a
        // slow drift adds up and is caught.
        for (int start = window; start + window <= (int) quiet[0].size(); start += window)
            EXPECT_NEAR (juce::Decibels::gainToDecibels (signals::rms (quiet[0], start, start + window) / first), 0.0, 1.0)
                << type << " at " << start;

        // Off again, the tail decays.
        settings.freeze = false;
        // Goes on from the module that was last played loud noise. The last quarter of this second
        // has to be below 5 percent of the frozen level, about 26 dB down.
        const auto released = run (std::vector<float> ((size_t) kRate, 0.0f), settings);
        EXPECT_LT (signals::rms (released[0], (int) kRate - window, (int) kRate), 0.05 * first) << type;
    }
}

TEST_F (ReverbModuleTest, SameInputGivesBitIdenticalOutputAfterAResetAndForAnyBlockSplit)
{
    // Noise for 0.2 s, then silence up to one second, so the comparison covers the tail as well as
    // the driven part. The right channel gets its own noise for the whole second.
    auto input = signals::noise ((int) (0.2 * kRate), 0.5f, 21);
    input.resize ((size_t) kRate, 0.0f);
    const std::vector<float> lead ((size_t) (0.2 * kRate), 0.0f);

    for (const auto shimmer : { 0.0f, 0.6f })
    {
        auto settings = wetOnly (2);
        settings.shimmer = shimmer;
        settings.preDelayMs = 12.34f;
        settings.color = 0.4f;
        settings.width = 1.3f;

        // The silent lead lets every output ramp arrive; the tank hears only silence meanwhile.
        const auto render = [&] (int blockSize)
        {
            // After a reset the ramps may start from other values than in a new module. Playing
            // the lead first in each case puts that difference before the compared stretch.
            run (lead, settings, blockSize);
            return run (input, signals::noise ((int) kRate, 0.2f, 22), settings, blockSize);
        };

        SetUp();
        const auto reference = render (kBlock);
        // Resets the same module instead of building a new one: anything left in a delay, filter
        // or modulator would show up in the second render.
        reverb->reset();
        const auto afterReset = render (kBlock);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (signals::firstDifference (afterReset[(size_t) ch], reference[(size_t) ch]), -1) << shimmer;

        // 1200-sample blocks exceed the prepared size and run in chunks.
        for (const auto blockSize : { 1, 37, 1200 })
        {
            // One sample per block stresses what is done once per block, and 37 makes block ends
            // fall at uneven places. A new module keeps the three sizes independent.
            SetUp();
            const auto split = render (blockSize);

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (signals::firstDifference (split[(size_t) ch], reference[(size_t) ch]), -1) << shimmer << " " << blockSize;
        }
    }
}

namespace
{
    // The module's render as its plain loop, one frame at a time through every stage: the
    // shimmer's heads, their soft saturation into the tank's input, the tank, the shimmer's
    // input, the wet cut filters and tilt, width, level and mix.
    class PlainReverb
    {
    public:
        // Each ramp gets its length here. Width starts at 1 while the other values start at 0, so
        // mix fades in over the first 20 ms.
        explicit PlainReverb (double rate) : sampleRate (rate)
        {
            tank.prepare (rate);
            shimmer.prepare (rate);
            mix.reset (rate, 0.02);
            width.reset (rate, 0.05);
            width.setCurrentAndTargetValue (1.0f);
            freeze.reset (rate, 0.12);
            shimmerAmount.reset (rate, 0.06);
            wetGain.reset (rate, 0.05);
        }

        // Settings are read once per block and the audio is computed frame by frame, in place.
        // Each frame has a feedback loop: shimmer output joins the tank's input, and the tank's
        // output becomes the shimmer's next input.
        void process (juce::AudioBuffer<float>& buffer, const ReverbSettings& settings)
        {
            const auto params = deriveReverbParams (settings);
            // On the first block the tank is configured before it is reset, so the reset meets a
            // tank that already has its parameters.
            const auto firstBlock = ! configured;
            tank.configure (params);

            if (firstBlock)
                tank.reset();

            configured = true;
            shimmer.setFilters (reverbShimmerLowPassHz (settings), 250.0f);
            const auto lowCutC = onePoleCoefficient (settings.lowCutHz, sampleRate);
            const auto highCutC = onePoleCoefficient (settings.highCutHz, sampleRate);
            const auto tiltC = onePoleCoefficient (700.0, sampleRate);
            // Color 1 is 14 dB down below the tilt's corner and 14 dB up above it. The test's 0.4
            // gives 5.6 dB each way, factors of about 0.52 and 1.91.
            const auto lowGain = std::pow (10.0f, -14.0f * settings.color / 20.0f);
            const auto highGain = std::pow (10.0f, 14.0f * settings.color / 20.0f);
            const auto gainTarget = std::pow (10.0f, reverbLevelMatchDb (settings) / 20.0f);

            // The first block jumps to its level, since there is nothing yet to glide from. Later
            // changes glide over 50 ms.
            if (firstBlock)
                wetGain.setCurrentAndTargetValue (gainTarget);
            else
                setTargetUnlessNearlyEqual (wetGain, gainTarget);

            setTargetUnlessNearlyEqual (mix, settings.mix);
            setTargetUnlessNearlyEqual (width, settings.width);
            setTargetUnlessNearlyEqual (freeze, settings.freeze ? 1.0f : 0.0f);
            setTargetUnlessNearlyEqual (shimmerAmount, settings.shimmer * 0.5f / reverbGeometry (settings.type).outputGain);
            // The current value counts too, so after shimmer is set to 0 the path keeps running
            // until the ramp has reached 0. The choice is made once per block and holds to its
            // end.
            const auto active = shimmerAmount.getTargetValue() > 0.0f || shimmerAmount.getCurrentValue() > 0.0f;

            // Clears the shimmer when it switches back on, before the first frame reads from it;
            // otherwise sound from before the pause would come back.
            if (active && ! shimmerActive)
                shimmer.reset();

            shimmerActive = active;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                float wet[2] = { buffer.getSample (0, i), buffer.getSample (1, i) };

                if (active)
                {
                    // Both ramps advance only while the path is active, so a freeze ramp stands
                    // still when shimmer is off. Advancing them outside the branch would give
                    // other bits.
                    const auto s = shimmerAmount.getNextValue();
                    // A full freeze brings the shimmer's feed to 0, so nothing new reaches the
                    // held tank this way.
                    const auto amount = (1.0f - freeze.getNextValue()) * s;
                    float shL, shR;
                    // The heads are read before this frame's input is pushed, which gives the loop
                    // its causal order. The tanh bounds each channel of the feed by the amount,
                    // however loud the shimmer gets.
                    shimmer.processSample (shL, shR);
                    wet[0] += roundedTanh (shL) * amount;
                    wet[1] += roundedTanh (shR) * amount;
                }

                // Works in place: wet holds the input before the call and the reverb after it, so
                // the push below hands the shimmer the tank's output.
                tank.processSample (wet[0], wet[1], params);

                if (active)
                    shimmer.pushInput (wet[0], wet[1]);

                for (int ch = 0; ch < 2; ++ch)
                {
                    auto x = wet[ch];

                    // Two rounds of a first-order low cut followed by a first-order high cut. The
                    // low cut subtracts its own low-pass state, so the state must be updated
                    // before the subtraction.
                    for (int stage = 0; stage < 2; ++stage)
                    {
                        low[ch][stage] += (x - low[ch][stage]) * lowCutC;
                        x -= low[ch][stage];
                        high[ch][stage] += (x - high[ch][stage]) * highCutC;
                        x = high[ch][stage];
                    }

                    // At color 0 the tilt filter is skipped and its state is left as it was, to be
                    // picked up there if color returns.
                    if (settings.color != 0.0f)
                    {
                        // The one-pole at 700 Hz is the low part and the remainder the high part.
                        // Equal gains would add up to the input again.
                        tilt[ch] += (x - tilt[ch]) * tiltC;
                        x = (x - tilt[ch]) * highGain + tilt[ch] * lowGain;
                    }

                    wet[ch] = x;
                }

                const auto mid = (wet[0] + wet[1]) * 0.5f;
                // Width scales the side signal alone: 0 leaves the same mid on both channels, 1
                // changes nothing and 2 doubles the difference.
                const auto side = (wet[0] - wet[1]) * 0.5f * width.getNextValue();
                const auto g = wetGain.getNextValue();
                // Width, level and mix each advance once per frame, outside the channel loop, so
                // both channels get the same values.
                const auto m = mix.getNextValue();
                // The buffer still holds the dry sample of its own channel here, because each
                // channel is read before it is overwritten.
                buffer.setSample (0, i, (mid + side) * g * m + (1.0f - m) * buffer.getSample (0, i));
                buffer.setSample (1, i, (mid - side) * g * m + (1.0f - m) * buffer.getSample (1, i));
            }
        }

    private:
        double sampleRate;
        ReverbTank tank;
        ShimmerStage shimmer;
        juce::SmoothedValue<float> mix, width, freeze, shimmerAmount, wetGain;
        // Filter states that last across blocks: two stages per channel for the cuts, one tilt
        // state per channel.
        float low[2][2] {}, high[2][2] {}, tilt[2] {};
        bool configured = false, shimmerActive = false;
    };
}

// The module renders the tank in held stretches, plans the shimmer's heads ahead, saturates its
// feed a stretch at a time and runs the wet filters in the tank's loop: against the plain loop,
// with the shimmer rising, falling away and coming back, freeze, and blocks that end anywhere.
TEST_F (ReverbModuleTest, TheRenderGivesTheBitsOfThePlainLoopFrameByFrame)
{
    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto blockSize : { 37, 512 })
        {
            // The module is prepared for 512 frames at either block size, so blocks of 37 leave it
            // partly filled each time.
            prepare (rate, kBlock);
            PlainReverb plain (rate);
            const auto length = (int) (1.4 * rate);
            const auto left = signals::noise (length, 0.7f, 31), right = signals::noise (length, 0.7f, 32);
            auto module = signals::makeStereo (left, right), reference = signals::makeStereo (left, right);

            for (int start = 0; start < length; start += blockSize)
            {
                const auto n = std::min (blockSize, length - start);
                // Settings change at block starts, so both renders see a change at the same frame,
                // whatever the block size.
                const auto seconds = (double) start / rate;
                auto settings = wetOnly (2);
                settings.mix = 0.7f;
                // Color drops to 0 at one second, so the module has to go from the tilted wet path
                // to the one without tilt in mid-tail.
                settings.color = seconds < 1.0 ? 0.4f : 0.0f;
                settings.width = 1.3f;
                settings.lowCutHz = 300.0f;
                settings.highCutHz = 9000.0f;
                // Off from 0.5 to 0.8 s, much longer than the 60 ms ramp, so the shimmer fades,
                // switches out and then comes back through its reset.
                settings.shimmer = seconds < 0.5 || seconds > 0.8 ? 0.9f : 0.0f;
                // About 150 ms of freeze outlasts the 120 ms ramp of the shimmer's feed, so the
                // fully closed feed and the way back are both rendered.
                settings.freeze = seconds > 1.1 && seconds < 1.25;

                juce::AudioBuffer<float> part (module.getArrayOfWritePointers(), 2, start, n);
                juce::AudioBuffer<float> referencePart (reference.getArrayOfWritePointers(), 2, start, n);
                reverb->process (part, settings);
                plain.process (referencePart, settings);
            }

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (signals::firstDifference (signals::channel (module, ch), signals::channel (reference, ch)), -1)
                    << rate << " " << blockSize << " channel " << ch;
        }
}

TEST_F (ReverbModuleTest, MixZeroPassesTheInputExactlyWhileTheTankKeepsRunning)
{
    const auto input = signals::noise ((int) (0.3 * kRate), 0.5f, 5);
    auto settings = wetOnly (0);
    // The same input rendered wet from the start. The later run has to join this one exactly.
    const auto reference = run (input, settings);

    SetUp();
    settings.mix = 0.0f;
    const auto head = std::vector<float> (input.begin(), input.begin() + (long) (0.1 * kRate));
    const auto dry = run (head, settings);
    // Exact equality: at mix 0 the dry sample must come through without even a rounding step.
    EXPECT_EQ (signals::firstDifference (dry[0], head), -1);
    EXPECT_EQ (signals::firstDifference (dry[1], head), -1);

    // Past the mix ramp the wet signal is the one that ran all along.
    settings.mix = 1.0f;
    // The same module goes on with the rest of the input. If the tank had paused while mix was 0,
    // this part would lack the tail of the first 0.1 s.
    const auto wet = run (std::vector<float> (input.begin() + (long) head.size(), input.end()), settings);
    const auto ramp = (size_t) (0.02 * kRate);

    // The first 960 samples still mix in dry signal while the ramp runs. From there on the output
    // must match, offset by the 4800 samples already played.
    for (size_t i = ramp; i < wet[0].size(); ++i)
        ASSERT_EQ (wet[0][i], reference[0][head.size() + i]) << i;
}

TEST_F (ReverbModuleTest, WidthAndMonoBlocks)
{
    const auto left = signals::noise (9600, 0.5f, 1);
    const auto right = signals::noise (9600, 0.5f, 2);

    auto settings = wetOnly (1);
    settings.width = 0.0f;
    settings.mix = 0.5f;
    settle (settings);
    // Both channels get the same input because half of the dry signal is in the output and width
    // does not touch it. Any difference left would be side signal from the tank.
    const auto narrow = run (left, left, settings);
    EXPECT_EQ (signals::firstDifference (narrow[0], narrow[1]), -1);

    // A mono block feeds its channel to both tank inputs, like a stereo block with equal channels.
    settings.width = 1.0f;
    SetUp();
    settle (settings);
    const auto stereo = run (left, left, settings);

    SetUp();
    // 16 blocks of silence in mono, the same length that settle plays in stereo, so both modules
    // have ramps and modulation at the same point.
    auto mono = signals::makeBuffer (std::vector<float> (16 * kBlock, 0.0f), 1);
    process (mono, settings);
    mono = signals::makeBuffer (left, 1);
    process (mono, settings);
    EXPECT_EQ (signals::firstDifference (signals::channel (mono, 0), stereo[0]), -1);

    // Channels past the second are left alone.
    SetUp();
    juce::AudioBuffer<float> three (3, 9600);
    three.copyFrom (0, 0, left.data(), 9600);
    three.copyFrom (1, 0, right.data(), 9600);
    // The third channel carries known noise, so it would show both processing and clearing.
    three.copyFrom (2, 0, right.data(), 9600);
    process (three, settings);
    EXPECT_EQ (signals::firstDifference (signals::channel (three, 2), right), -1);
}

TEST_F (ReverbModuleTest, CutAndTiltStagesShapeTheWetSignalAsDesigned)
{
    // Each stage is a first-order section; its designed response in double.
    const auto onePole = [] (double hz, double atHz)
    {
        const auto c = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * hz / kRate);
        const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * atHz / kRate);
        return c / (1.0 - (1.0 - c) * z);
    };

    struct Case
    {
        float color, lowCutHz, highCutHz;
        std::function<double (double)> gain;   // response relative to the neutral settings
    };

    const auto tilt = [&] (float color)
    {
        // Color is captured by value because it ends with the outer call, while onePole lives to
        // the end of the test and can be held by reference.
        return [&onePole, color] (double hz)
        {
            const auto low = std::pow (10.0, -14.0 * color / 20.0), high = std::pow (10.0, 14.0 * color / 20.0);
            const auto t = onePole (700.0, hz);
            return std::abs ((1.0 - t) * high + t * low);
        };
    };

    const auto cuts = [&] (float lowCutHz, float highCutHz)
    {
        return [&onePole, lowCutHz, highCutHz] (double hz)
        {
            const auto stage = [&] (double low, double high) { return (1.0 - onePole (low, hz)) * onePole (high, hz); };
            // The square stands for the two stages in series. The division by the neutral cuts of
            // 20 and 20000 Hz is there because the measurement is relative to a render with those
            // cuts.
            return std::abs (std::pow (stage (lowCutHz, highCutHz) / stage (20.0, 20000.0), 2));
        };
    };

    const Case cases[] = {
        { 1.0f, 20.0f, 20000.0f, tilt (1.0f) },
        { -1.0f, 20.0f, 20000.0f, tilt (-1.0f) },
        { 0.0f, 800.0f, 20000.0f, cuts (800.0f, 20000.0f) },
        { 0.0f, 20.0f, 1500.0f, cuts (20.0f, 1500.0f) },
        { 0.0f, 5000.0f, 100.0f, cuts (2000.0f, 500.0f) },      // both clamped
    };

    const auto input = signals::noise ((int) (2 * kRate), 0.5f, 31);
    auto neutralSettings = wetOnly (2);
    // Every case is measured against this render. The input and the tank are the same, so their
    // spectrum cancels out and the filter's change is left.
    const auto neutral = run (input, neutralSettings);
    const std::pair<double, double> bands[] = { { 300, 400 }, { 900, 1100 }, { 2800, 3200 }, { 7000, 8000 } };

    for (const auto& c : cases)
    {
        SetUp();
        auto settings = wetOnly (2);
        settings.color = c.color;
        settings.lowCutHz = c.lowCutHz;
        settings.highCutHz = c.highCutHz;
        const auto shaped = run (input, settings);

        for (auto [low, high] : bands)
        {
            const auto measuredDb = 10.0 * std::log10 (acoustics::bandPower (shaped[0], kRate, low, high, 4800)
                                                       / acoustics::bandPower (neutral[0], kRate, low, high, 4800));
            // The geometric mean is the middle of the band on a log scale: about 346 Hz for 300 to
            // 400. The 0.5 dB tolerance covers the curve's bend within the band.
            const auto centre = std::sqrt (low * high);
            EXPECT_NEAR (measuredDb, 20.0 * std::log10 (c.gain (centre)), 0.5) << c.color << " " << c.lowCutHz << " " << c.highCutHz << " at " << centre;
        }
    }
}

TEST_F (ReverbModuleTest, ShimmerAddsTheOctaveAboveATone)
{
    const auto tone = signals::sine (400.0, kRate, (int) (2 * kRate), 0.3f);
    auto settings = wetOnly (0);
    const auto plain = run (tone, settings);

    SetUp();
    settings.shimmer = 1.0f;
    const auto shimmering = run (tone, settings);

    const auto octave = [&] (const std::vector<std::vector<float>>& out)
    {
        // The power around 800 Hz relative to that around 400 Hz. Taking the ratio means a change
        // in overall level does not count as shimmer.
        return acoustics::bandPower (out[0], kRate, 780, 820, (int) kRate) / acoustics::bandPower (out[0], kRate, 390, 410, (int) kRate);
    };

    // A factor of 100 in power is 20 dB more octave than the plain reverb has.
    EXPECT_GT (octave (shimmering), 100.0 * octave (plain));
    EXPECT_TRUE (std::all_of (shimmering[0].begin(), shimmering[0].end(), [] (float x) { return std::abs (x) < 4.0f; }));
}

TEST_F (ReverbModuleTest, NonFiniteInputNeverEntersTheTank)
{
    auto input = signals::noise (4800, 0.5f, 3);
    input[10] = std::numeric_limits<float>::quiet_NaN();
    input[20] = -std::numeric_limits<float>::infinity();

    auto settings = wetOnly (1);
    settings.mix = 0.5f;
    settings.shimmer = 0.5f;
    const auto out = run (input, settings);
    // The dry half passes the NaN through at its own sample, so the protection concerns the tank's
    // input and not the output.
    EXPECT_TRUE (std::isnan (out[0][10]));

    const auto after = run (std::vector<float> (9600, 0.0f), settings);
    // A NaN in a feedback path would keep coming back, so one second's fraction of finite silence
    // afterwards shows that none got in.
    EXPECT_TRUE (std::all_of (after[0].begin(), after[0].end(), [] (float x) { return std::isfinite (x); }));
    // The tail must still be audible; a module that had simply gone silent would pass the check
    // above.
    EXPECT_GT (signals::peak (after[0]), 0.001);
}

TEST_F (ReverbModuleTest, EmptyBlocksChangeNothingAndProcessNeverAllocates)
{
    auto settings = wetOnly (2);
    settings.shimmer = 0.5f;
    settings.color = -0.5f;

    // Set by hand so that a change can be seen: blocks without samples or without channels must
    // leave the flag, and the real blocks further down must clear it.
    reverb->idleResetDone = true;
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    reverb->process (empty, settings);
    reverb->process (noChannels, settings);
    EXPECT_TRUE (reverb->idleResetDone);

    // Both buffers are made before the counter starts, so their own memory is not counted.
    auto buffer = signals::makeBuffer (signals::noise (kBlock, 0.5f), 2);
    auto longer = signals::makeBuffer (signals::noise (3 * kBlock, 0.5f), 1);
    const ScopedAllocationCounter counter;

    for (int i = 0; i < 12; ++i)
    {
        // Twelve rounds pass through the costly changes: the type switches each time, shimmer
        // drops out at round 6, freeze starts at round 9 and the size grows, ending at 1.1. The
        // longer mono buffer also takes the path for blocks above the prepared size.
        settings.type = i % 3;
        settings.freeze = i > 8;
        settings.shimmer = i < 6 ? 0.5f : 0.0f;
        settings.size = 0.1f * (float) i;
        reverb->process (buffer, settings);
        reverb->process (longer, settings);
    }

    EXPECT_EQ (counter.count(), 0);
    EXPECT_FALSE (reverb->idleResetDone);
}

TEST (ReverbModuleUnprepared, ProcessLeavesTheAudioAsItIs)
{
    // The module is never prepared. The settings are fully wet with shimmer, so any processing
    // would replace the input and be noticed.
    ReverbModule reverb;
    auto settings = wetOnly (2);
    settings.shimmer = 0.5f;
    const auto input = signals::noise (kBlock, 0.5f, 41);

    for (const auto channels : { 1, 2 })
    {
        auto buffer = signals::makeBuffer (input, channels);
        reverb.process (buffer, settings);

        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (signals::firstDifference (signals::channel (buffer, ch), input), -1) << channels;
    }
}

TEST_F (ReverbModuleTest, NonFiniteSettingsReadAsTheirDefaults)
{
    // Holds a pointer to the member, so one loop can set each setting in turn, with its name for
    // the failure message.
    struct Field { const char* name; float ReverbSettings::*member; float fallback; };
    const Field fields[] = {
        { "size", &ReverbSettings::size, 0.5f },
        { "decay", &ReverbSettings::decay, 0.5f },
        { "preDelayMs", &ReverbSettings::preDelayMs, 0.0f },
        { "damping", &ReverbSettings::damping, 0.5f },
        { "lowCutHz", &ReverbSettings::lowCutHz, 20.0f },
        { "highCutHz", &ReverbSettings::highCutHz, 20000.0f },
        { "width", &ReverbSettings::width, 1.0f },
        { "mix", &ReverbSettings::mix, 0.0f },
        { "modulation", &ReverbSettings::modulation, 1.0f },
        { "density", &ReverbSettings::density, 1.0f },
        { "shimmer", &ReverbSettings::shimmer, 0.0f },
        { "color", &ReverbSettings::color, 0.0f },
        { "diffuse", &ReverbSettings::diffuse, 1.0f },
    };

    // Each value differs from that field's fallback. If a bad value were replaced by something
    // else, or the field ignored, the result would differ from the expected one.
    auto base = wetOnly (0);
    base.size = 0.3f;
    base.decay = 0.7f;
    base.preDelayMs = 15.0f;
    base.damping = 0.2f;
    base.lowCutHz = 200.0f;
    base.highCutHz = 9000.0f;
    base.width = 1.4f;
    base.mix = 0.6f;
    base.modulation = 1.5f;
    base.density = 0.7f;
    base.shimmer = 0.4f;
    base.color = 0.3f;
    base.diffuse = 1.6f;

    // A short burst followed by silence gives each of the many renders a driven part and a tail
    // while keeping them brief.
    auto input = signals::noise ((int) (0.05 * kRate), 0.5f, 43);
    input.resize ((size_t) (0.2 * kRate), 0.0f);

    for (const auto& field : fields)
    {
        auto expectedSettings = base;
        // The reference is the same set of values with the fallback written in as an ordinary
        // number, so it never touches the handling of bad values.
        expectedSettings.*field.member = field.fallback;
        SetUp();
        const auto expected = run (input, expectedSettings);
        const auto expectedParams = deriveReverbParams (expectedSettings);

        for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity() })
        {
            auto settings = base;
            settings.*field.member = value;

            // The functions the editor draws with take the same fallback.
            EXPECT_EQ (reverbDecaySeconds (settings), reverbDecaySeconds (expectedSettings)) << field.name << " = " << value;
            EXPECT_EQ (reverbLevelMatchDb (settings), reverbLevelMatchDb (expectedSettings)) << field.name << " = " << value;
            EXPECT_EQ (reverbShimmerLowPassHz (settings), reverbShimmerLowPassHz (expectedSettings)) << field.name << " = " << value;

            const auto params = deriveReverbParams (settings);
            // The derived values are compared one by one, so a failure names the one that picked
            // up the bad value.
            const float derived[] = { params.size, params.damping, params.preDelayMs, params.effectiveDecaySeconds,
                                      params.density, params.modulation, params.diffuseScale };
            const float expectedDerived[] = { expectedParams.size, expectedParams.damping, expectedParams.preDelayMs,
                                              expectedParams.effectiveDecaySeconds, expectedParams.density,
                                              expectedParams.modulation, expectedParams.diffuseScale };

            for (size_t i = 0; i < std::size (derived); ++i)
                EXPECT_EQ (derived[i], expectedDerived[i]) << field.name << " = " << value << ", derived field " << i;

            // A new module, as for the reference, so that both renders start from the same ramps
            // and an empty tank.
            SetUp();
            const auto out = run (input, settings);

            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_TRUE (std::all_of (out[(size_t) ch].begin(), out[(size_t) ch].end(), [] (float x) { return std::isfinite (x); }))
                    << field.name << " = " << value;
                // Sample-exact equality is stricter than being finite: the bad value has to act as
                // the fallback from the first frame on, ramps included.
                EXPECT_EQ (signals::firstDifference (out[(size_t) ch], expected[(size_t) ch]), -1) << field.name << " = " << value;
            }
        }
    }
}

TEST_F (ReverbModuleTest, ShimmerSwitchingBackOnStartsWithEmptyBuffers)
{
    // A short Room: a second after the input stops the tank is more than 200 dB down.
    auto settings = wetOnly (1);
    // Decay 0 is the shortest the type offers, so the tank's own tail is gone long before the
    // shimmer comes back and cannot hide what the shimmer held.
    settings.decay = 0.0f;
    settings.shimmer = 1.0f;
    run (signals::noise ((int) (0.3 * kRate), 0.5f, 45), settings);

    // Off long enough for the shimmer's ramp to reach 0 and the path to switch out.
    settings.shimmer = 0.0f;
    const auto faded = run (std::vector<float> ((size_t) kRate, 0.0f), settings);
    // Checks the last block of the silent second. This has to be quiet first, or the checks at the
    // end would prove nothing about the shimmer.
    EXPECT_LT (signals::peak (faded[0], (int) kRate - kBlock), 1.0e-6);

    // Back on with silence: whatever the shimmer held from before would be fed into the tank.
    settings.shimmer = 1.0f;
    // This goes on with the same module and no reset, so emptying the shimmer is left to the
    // switch itself.
    const auto back = run (std::vector<float> ((size_t) (0.3 * kRate), 0.0f), settings);
    EXPECT_LT (signals::peak (back[0]), 1.0e-6);
    EXPECT_LT (signals::peak (back[1]), 1.0e-6);
}

TEST_F (ReverbModuleTest, TheWetLevelStartsAtItsTargetAfterAReset)
{
    // Hall at decay 1 and 0.5 share the tank's lengths but not the level match (-4.71 and
    // -2.65 dB), so after a reset the two histories play one impulse alike only when the
    // level does not glide from where it was.
    const auto settings = wetOnly (2);
    auto longer = settings;
    longer.decay = 1.0f;
    // The test depends on the two histories having different level matches; if they were ever
    // equal, it could not see a glide.
    EXPECT_NE (reverbLevelMatchDb (settings), reverbLevelMatchDb (longer));

    // Plays noise under the given settings, resets, then plays the same impulse under the shared
    // ones. What came before is the one difference between the two calls.
    const auto afterReset = [&] (const ReverbSettings& before)
    {
        SetUp();
        run (signals::noise ((int) (0.2 * kRate), 0.5f, 47), before);
        reverb->reset();
        return run (signals::impulse ((int) (0.3 * kRate)), settings);
    };

    const auto fromLonger = afterReset (longer);
    const auto fromSame = afterReset (settings);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (signals::firstDifference (fromLonger[(size_t) ch], fromSame[(size_t) ch]), -1) << ch;

    // Two silent renders would also be equal, so the impulse must have produced sound.
    EXPECT_GT (signals::peak (fromSame[0]), 0.001);
}

TEST_F (ReverbModuleTest, ExtremeSettingsWithFullShimmerStayFiniteAndBoundedAtAnyRate)
{
    struct Case { int type; float size, decay, damping, density, modulation, diffuse, color, lowCutHz, highCutHz; };
    // The rows set the controls to the ends of their ranges in different combinations, with size
    // and decay both long and both short. The second row's cuts of 2000 and 500 Hz put the low cut
    // above the high cut.
    const Case cases[] = {
        { 0, 1, 1, 0, 2, 2, 2, 1, 20, 20000 },
        { 1, 0, 1, 1, 0, 0.25f, 0, -1, 2000, 500 },
        { 2, 1, 1, 0, 2, 2, 0, 1, 20, 20000 },
        { 2, 0, 0, 1, 2, 2, 2, -1, 20, 20000 },
    };

    for (const auto rate : { 22050.0, 192000.0 })
        for (const auto& c : cases)
        {
            // The two rates are far apart, so delay lengths in samples differ by almost nine
            // times; 600 ms of pre-delay is 13230 samples at the low rate and 115200 at the high
            // one.
            prepare (rate, kBlock);
            auto settings = wetOnly (c.type);
            settings.size = c.size;
            settings.decay = c.decay;
            settings.damping = c.damping;
            settings.density = c.density;
            settings.modulation = c.modulation;
            settings.diffuse = c.diffuse;
            settings.color = c.color;
            settings.lowCutHz = c.lowCutHz;
            settings.highCutHz = c.highCutHz;
            settings.preDelayMs = 600.0f;
            settings.width = 2.0f;
            settings.shimmer = 1.0f;

            // The input is sized in seconds, so each rate gets the same half second of noise on
            // the left and the same two seconds of render.
            auto input = signals::noise ((int) (0.5 * rate), 0.9f, 49);
            input.resize ((size_t) (2.0 * rate), 0.0f);
            const auto out = run (input, signals::noise ((int) (2.0 * rate), 0.9f, 50), settings);

            // Full shimmer on a long decay sustains itself after the input stops (peaks near 13),
            // but the tanh limits what it feeds back, so the level settles instead of running away.
            for (const auto& channel : out)
            {
                EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }))
                    << rate << " type " << c.type;
                // A generous bound that tells a settled level from a growing one; it does not
                // describe a normal output level.
                EXPECT_LT (signals::peak (channel), 32.0) << rate << " type " << c.type;
            }
        }
}

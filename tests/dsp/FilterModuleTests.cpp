#include "dsp/FilterComb.h"
#include "dsp/FilterModule.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/TanhBound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    // Signals have to run longer than this before settled values may be checked. With blocks of
    // 256 the ramp ends inside the fourth block, at 3 * 256 + 192.
    constexpr int kRampSamples = 960;   // 20 ms at 48 kHz

    // Indexed directly by mode number, so the order and length must follow the mode constants; the
    // loops up to kNumFilterModes read it without a bounds check.
    const char* const modeNames[] = { "Clean", "DJ", "Ladder", "SVF", "MS-20", "SEM", "Comb" };

    // Resonance and drive default to zero, which gives the plain response that the cutoff and comb
    // formulas describe.
    FilterSettings makeSettings (int mode, float knob, float reso = 0.0f, float drive = 0.0f)
    {
        FilterSettings s;
        s.mode = mode;
        s.knob = knob;
        s.reso = reso;
        s.drive = drive;
        return s;
    }

    // Runs a stereo signal through in blocks; returns both output channels.
    std::vector<std::vector<float>> run (FilterModule& filter, const FilterSettings& settings,
                                         const juce::AudioBuffer<float>& input, int block = kBlock)
    {
        // The filter is taken by reference and keeps its state, so consecutive calls act as one
        // continuous stream; several tests call this only for that effect and drop the result.
        std::vector<std::vector<float>> out (2);

        for (int start = 0; start < input.getNumSamples(); start += block)
        {
            // The last block may be shorter: 1000 samples in blocks of 256 give 256, 256, 256 and
            // 232.
            const auto n = std::min (block, input.getNumSamples() - start);
            // Processing happens in place, so each block is a copy and the caller's input stays
            // intact for comparison.
            juce::AudioBuffer<float> part (2, n);

            for (int ch = 0; ch < 2; ++ch)
                part.copyFrom (ch, 0, input, ch, start, n);

            filter.process (part, settings);

            for (int ch = 0; ch < 2; ++ch)
                signals::append (out[(size_t) ch], part, ch);
        }

        return out;
    }

    // Puts the same signal in both channels and returns the left output only.
    std::vector<float> run (FilterModule& filter, const FilterSettings& settings, const std::vector<float>& input)
    {
        return run (filter, settings, signals::makeBuffer (input, 2))[0];
    }

    // A settled tone through a fresh module: the input and both output channels.
    struct ToneRun
    {
        std::vector<float> input, output;
        int settle;
    };

    // The settle time lets ramps and ringing die away before the part that is measured, which
    // starts at index settle.
    ToneRun runTone (const FilterSettings& settings, double frequency, double rate, float amplitude)
    {
        FilterModule filter;
        filter.prepare (rate, kBlock, 2);

        const auto settle = (int) (0.3 * rate);
        // At least 40 cycles and at least 0.2 s: 1000 Hz gives 200 cycles or 9600 samples at 48
        // kHz, 50 Hz gives 40 cycles or 38400 samples. A whole number of cycles, to the nearest
        // sample, keeps the amplitude estimate from being skewed by a partial period.
        const auto cycles = std::max (40.0, std::ceil (frequency * 0.2));
        const auto length = (int) std::lround (cycles * rate / frequency);
        auto input = signals::sine (frequency, rate, settle + length, amplitude);
        // Has to come before the return, which moves the input away.
        auto output = run (filter, settings, input);
        return { std::move (input), std::move (output), settle };
    }

    // Steady-state gain in dB of a fresh module at one frequency.
    double gainDbAt (const FilterSettings& settings, double frequency, double rate = kRate, float amplitude = 1.0f)
    {
        const auto tone = runTone (settings, frequency, rate, amplitude);
        return 20.0 * std::log10 (signals::amplitudeAt (tone.output, frequency, rate, tone.settle)
                                  / signals::amplitudeAt (tone.input, frequency, rate, tone.settle));
    }

    // The largest gain in dB on a grid of 1/24 octave around a frequency, half an octave each way.
    double peakGainDbNear (const FilterSettings& settings, double frequency, float amplitude)
    {
        // A floor well below the gains under test, so the first grid point replaces it.
        auto peak = -1000.0;

        for (int step = -12; step <= 12; ++step)
            peak = std::max (peak, gainDbAt (settings, frequency * std::pow (2.0, step / 24.0), kRate, amplitude));

        return peak;
    }

    // The frequency between lo and hi (Hz) where the response crosses -3 dB, by bisection.
    double minus3dBFrequency (const FilterSettings& settings, double lo, double hi, bool lowPass)
    {
        const auto halfPowerDb = -10.0 * std::log10 (2.0);

        for (int i = 0; i < 16; ++i)
        {
            // The geometric mean halves the range in octaves. A ninefold range of 3.17 octaves
            // shrinks to about 0.00005 octaves after 16 steps.
            const auto mid = std::sqrt (lo * hi);
            const auto aboveHalfPower = gainDbAt (settings, mid) > halfPowerDb;

            // A low-pass still above half power has its cutoff higher up, so lo rises. For a
            // high-pass the sense is reversed: below half power means the cutoff is higher, and
            // false == false takes the same branch.
            if (aboveHalfPower == lowPass)
                lo = mid;
            else
                hi = mid;
        }

        return std::sqrt (lo * hi);
    }

    // A stereo module and a mono one per channel, fed the same blocks: each channel alone
    // shows what the stereo run must give on that channel.
    struct StereoAndAlone
    {
        StereoAndAlone (double rate, int maxBlock)
        {
            stereo.prepare (rate, maxBlock, 2);
            leftAlone.prepare (rate, maxBlock, 1);
            rightAlone.prepare (rate, maxBlock, 1);
        }

        void process (const std::vector<float>& left, const std::vector<float>& right, const FilterSettings& settings)
        {
            auto both = signals::makeStereo (left, right);
            auto one = signals::makeBuffer (left, 1);
            auto other = signals::makeBuffer (right, 1);
            stereo.process (both, settings);
            leftAlone.process (one, settings);
            rightAlone.process (other, settings);
            signals::append (outs[0], both, 0);
            signals::append (outs[1], both, 1);
            signals::append (outs[2], one, 0);
            signals::append (outs[3], other, 0);
        }

        FilterModule stereo, leftAlone, rightAlone;
        std::vector<float> outs[4];     // stereo left and right, left alone, right alone
    };

    // Exponential sweep from 20000 Hz at amount 0 down to fMin at amount 1. With fMin 20 and
    // amount 0.5 it gives 20000 * sqrt (0.001), about 632.5 Hz.
    double lowCutoffFor (double fMin, float amount) { return 20000.0 * std::pow (fMin / 20000.0, (double) amount); }
    // The mirror image, rising from 12 Hz to fMax: with fMax 18000 and amount 0.5 it gives about
    // 464.8 Hz.
    double highCutoffFor (double fMax, float amount) { return 12.0 * std::pow (fMax / 12.0, (double) amount); }

    // Expected Q, starting at 0.707. The first factor fades the resonance in over the first tenth
    // of travel, and the boost adds resonance with the square of the amount. For qMax 12, boost
    // 0.45, exponent 1, reso 0.2 and amount 0.4 the opening is 0.2 + 0.072 = 0.272, so Q is about
    // 3.78.
    double qFor (double qMax, double qBoost, double qExponent, double reso, double amount)
    {
        const auto opening = std::min (10.0 * amount, 1.0) * std::clamp (reso + qBoost * amount * amount, 0.0, 1.0);
        return 0.707 + (qMax - 0.707) * std::pow (opening, qExponent);
    }

}

TEST (FilterModule, TheDeadZonePassesTheInputBitIdenticalInEveryMode)
{
    const auto engaged = signals::noise (4096, 0.5f, 11);
    const auto later = signals::noise (4096, 0.5f, 12);

    for (int mode = 0; mode < kNumFilterModes; ++mode)
    {
        // The centre and one value on each side of it, close to the edge of the zone.
        for (const auto knob : { 0.0f, 0.015f, -0.019f })
        {
            FilterModule filter;
            filter.prepare (kRate, kBlock, 2);

            // From a fully engaged filter with state in every stage.
            const auto first = run (filter, makeSettings (mode, -0.5f, 1.0f, 1.0f), engaged);
            // Guards the test itself: if the engaged filter left the signal alone, the later match
            // would prove nothing.
            EXPECT_NE (signals::firstDifference (first, engaged), -1) << modeNames[mode];

            const auto out = run (filter, makeSettings (mode, knob, 1.0f, 1.0f), later);
            // The first 960 samples still blend out the filtered signal while the engage ramp
            // falls, so only what follows can be bit-identical.
            const std::vector<float> settled (out.begin() + kRampSamples, out.end());
            const std::vector<float> expected (later.begin() + kRampSamples, later.end());
            EXPECT_EQ (signals::firstDifference (settled, expected), -1) << modeNames[mode] << " knob " << knob;
        }
    }
}

TEST (FilterModule, LeavingTheDeadZoneAfterRestingThereKeepsTheCharactersState)
{
    // Bass and a tone through the dead zone long enough for every ramp to come to rest, then
    // out to the low-pass side. The twin sees the same, except that during the rest one setting
    // the character ignores keeps moving by a hair, so some ramp never comes to rest: that run
    // cannot skip its characters and shows how they come out of the dead zone.
    constexpr int rest = 94 * kBlock, engaged = 24000;
    const auto bass = signals::sine (40.0, kRate, rest + engaged, 0.5f);
    const auto tone = signals::sine (1000.0, kRate, rest + engaged, 0.2f);
    std::vector<float> input (bass.size());

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = bass[i] + tone[i];

    const std::vector<float> restPart (input.begin(), input.begin() + rest);
    const std::vector<float> engagedPart (input.begin() + rest, input.end());

    // Drive up to 0.0001 leaves every path but the ladder's alone; the ladder ignores the comb
    // frequency, which follows the knob inside the dead zone.
    struct Case
    {
        int mode;
        float nudgedKnob, nudgedDrive;
    };

    const Case cases[] = { { cleanFilter, 0.0f, 0.0001f }, { djFilter, 0.0f, 0.0001f },  { ladderFilter, 0.01f, 0.0f },
                           { svfFilter, 0.0f, 0.0001f },   { ms20Filter, 0.0f, 0.0001f }, { semFilter, 0.0f, 0.0001f },
                           { combFilter, 0.0f, 0.0001f } };

    for (const auto& c : cases)
    {
        FilterModule rested, nudged;
        rested.prepare (kRate, kBlock, 2);
        nudged.prepare (kRate, kBlock, 2);

        const auto restedThrough = run (rested, makeSettings (c.mode, 0.0f, 0.5f), restPart);
        std::vector<float> nudgedThrough;

        for (int start = 0; start < rest; start += kBlock)
        {
            const auto odd = (start / kBlock) % 2 == 1;
            const std::vector<float> part (restPart.begin() + start, restPart.begin() + start + kBlock);
            const auto out = run (nudged, makeSettings (c.mode, odd ? c.nudgedKnob : 0.0f, 0.5f, odd ? c.nudgedDrive : 0.0f), part);
            nudgedThrough.insert (nudgedThrough.end(), out.begin(), out.end());
        }

        // Both pass the input through once the crossfade from the prepared Clean has run.
        const std::vector<float> settledRest (restPart.begin() + kRampSamples, restPart.end());
        EXPECT_EQ (signals::firstDifference ({ restedThrough.begin() + kRampSamples, restedThrough.end() }, settledRest), -1)
            << modeNames[c.mode];
        EXPECT_EQ (signals::firstDifference ({ nudgedThrough.begin() + kRampSamples, nudgedThrough.end() }, settledRest), -1)
            << modeNames[c.mode];

        const auto restedOut = run (rested, makeSettings (c.mode, -0.3f, 0.5f), engagedPart);
        const auto nudgedOut = run (nudged, makeSettings (c.mode, -0.3f, 0.5f), engagedPart);
        const auto difference = signals::firstDifference (restedOut, nudgedOut);
        EXPECT_EQ (difference, -1) << modeNames[c.mode] << " first differs at sample " << difference << " after leaving";
        EXPECT_GT (signals::rms (restedOut), 0.05) << modeNames[c.mode];
    }
}

TEST (FilterModule, OutputDoesNotDependOnTheBlockSizeThroughTheDeadZone)
{
    // Settings change every 2048 samples, in and out of the dead zone (long enough for every
    // ramp to come to rest there) and between characters.
    constexpr int part = 2048;
    const auto input = signals::makeBuffer (signals::noise (16 * part, 0.5f, 14), 2);
    // Used twice over 16 sections. Repeated values give a section that starts at rest in the dead
    // zone, and 0.3 followed by 0.01 enters it from the high-pass side.
    const float knobs[] = { -0.4f, 0.0f, 0.0f, 0.3f, 0.01f, 0.01f, -0.05f, 0.0f };

    const auto render = [&] (int mode, int block)
    {
        FilterModule filter;
        // Prepared for the longest block used, so the same module setup serves both renderings.
        filter.prepare (kRate, part, 2);
        std::vector<float> out;

        for (int p = 0; p < 16; ++p)
        {
            // The character changes at section 12, where the knob also drops from 0.3 to 0.01, so
            // the crossfade and the fall into the dead zone overlap. The modulo lets the last mode
            // continue with the first.
            const auto settings = makeSettings (p >= 12 ? (mode + 1) % kNumFilterModes : mode, knobs[p % 8], 0.6f, 0.4f);
            juce::AudioBuffer<float> section (2, part);

            for (int ch = 0; ch < 2; ++ch)
                section.copyFrom (ch, 0, input, ch, p * part, part);

            // Splits each section again into the block size under test; settings change only at
            // section borders, which are the same for both sizes.
            const auto result = run (filter, settings, section, block);
            out.insert (out.end(), result[0].begin(), result[0].end());
        }

        return out;
    };

    // The framework's ladder takes its cutoff once per block, so it alone depends on the block size.
    for (int mode = 0; mode < kNumFilterModes; ++mode)
    {
        // A mode whose successor is the ladder is left out too, because its last four sections
        // would run through the ladder.
        if (mode != ladderFilter && (mode + 1) % kNumFilterModes != ladderFilter)
        {
            EXPECT_EQ (signals::firstDifference (render (mode, 64), render (mode, part)), -1) << modeNames[mode];
        }
    }
}

TEST (FilterModule, StateVariableCutoffsFollowTheKnobAtTheirMinus3dBPoints)
{
    struct Case
    {
        int mode;
        float knob;
        double fMin, fMax;
    };

    // Both halves of the knob: negative values sweep the low-pass down from 20000 Hz, positive
    // ones the high-pass up from 12 Hz.
    const Case cases[] = {
        { svfFilter, -0.3f, 20.0, 18000.0 }, { svfFilter, -0.7f, 20.0, 18000.0 }, { svfFilter, 0.4f, 20.0, 18000.0 },
        { svfFilter, 0.8f, 20.0, 18000.0 },  { semFilter, -0.5f, 20.0, 18000.0 }, { semFilter, 0.6f, 20.0, 18000.0 },
    };

    for (const auto& c : cases)
    {
        const auto lowPass = c.knob < 0.0f;
        const auto expected = lowPass ? lowCutoffFor (c.fMin, -c.knob) : highCutoffFor (c.fMax, c.knob);
        // Zero resonance leaves Q at 0.707, where a two-pole is 3 dB down at its cutoff; a higher
        // Q would move that point. For knob -0.3 the expected cutoff is about 2518 Hz, searched
        // from about 839 to 7554 Hz.
        const auto measured = minus3dBFrequency (makeSettings (c.mode, c.knob), expected / 3.0, expected * 3.0, lowPass);
        EXPECT_NEAR (measured / expected, 1.0, 0.015) << modeNames[c.mode] << " knob " << c.knob;
    }
}

TEST (FilterModule, CleanIsFourPoleAndFadesToSilenceInTheLastFourPercentOfTravel)
{
    // Both two-poles at the cutoff: twice the half-power loss.
    EXPECT_NEAR (gainDbAt (makeSettings (cleanFilter, -0.5f), lowCutoffFor (20.0, 0.5f)), -20.0 * std::log10 (2.0), 0.1);
    EXPECT_NEAR (gainDbAt (makeSettings (cleanFilter, 0.5f), highCutoffFor (20000.0, 0.5f)), -20.0 * std::log10 (2.0), 0.1);

    const auto input = signals::noise (4096, 0.5f, 3);

    // Full travel either way. The peak is taken from sample 1024 on, past the 960-sample ramps,
    // and must be exactly zero.
    for (const auto knob : { -1.0f, 1.0f })
    {
        FilterModule filter;
        filter.prepare (kRate, kBlock, 2);
        const auto out = run (filter, makeSettings (cleanFilter, knob), input);
        EXPECT_EQ (signals::peak (out, 1024), 0.0) << knob;
        EXPECT_EQ (filter.getDisplaySnapshot().gain, 0.0f);
    }

    FilterModule filter;
    filter.prepare (kRate, kBlock, 2);
    // The boundary of the fade: at 0.96 of travel the gain must still be exactly 1.
    run (filter, makeSettings (cleanFilter, -0.96f), input);
    EXPECT_EQ (filter.getDisplaySnapshot().gain, 1.0f);
}

TEST (FilterModule, CombNotchesFallAtOddMultiplesOfItsFrequency)
{
    // Feed-forward comb (1 + 0.9 z^-L) / 1.9 with L = fs / (2 f0), then the notch at f0.
    const auto expectedDb = [] (double f, double f0, double q, double delay)
    {
        const auto w = juce::MathConstants<double>::twoPi * f / kRate;
        const auto combRe = (1.0 + 0.9 * std::cos (w * delay)) / 1.9, combIm = -0.9 * std::sin (w * delay) / 1.9;
        const auto omega = std::tan (w / 2.0) / std::tan (juce::MathConstants<double>::pi * f0 / kRate);
        const auto notch = std::abs (1.0 - omega * omega) / std::hypot (1.0 - omega * omega, omega / q);
        return 20.0 * std::log10 (std::hypot (combRe, combIm) * notch);
    };

    for (const auto knob : { -0.5f, -0.25f, 0.25f })
    {
        // Knob -0.5 gives 800 / 4 = 200 Hz and a delay of 120 samples; 0.25 gives 1600 Hz and 15
        // samples.
        const auto f0 = 800.0 * std::pow (16.0, (double) knob);
        const auto delay = kRate / (2.0 * f0);
        const auto settings = makeSettings (combFilter, knob);

        // The comb alone reaches only 0.1 / 1.9, about -25.6 dB, so this depth needs the notch
        // filter on top of it.
        EXPECT_LT (gainDbAt (settings, f0), -40.0) << knob;

        // At even multiples the delayed copy is in phase and the comb passes at full level, at odd
        // ones it cancels. The 1.2 is the notch's Q at zero resonance.
        for (const auto multiple : { 2.0, 3.0, 4.0, 5.0 })
            EXPECT_NEAR (gainDbAt (settings, f0 * multiple), expectedDb (f0 * multiple, f0, 1.2, delay), 0.3)
                << knob << " at " << multiple << " f0";
    }

    // At the right end the delay of 1.875 samples is held at 2, so the comb's first notch
    // sits at fs / 4 while the notch filter stays at 12800 Hz.
    const auto right = makeSettings (combFilter, 1.0f);
    EXPECT_NEAR (gainDbAt (right, 12000.0), expectedDb (12000.0, 12800.0, 1.2, 2.0), 0.3);
    // At 6000 Hz two samples are a quarter period, so the comb contributes |1 - 0.9i| / 1.9, about
    // -3 dB.
    EXPECT_NEAR (gainDbAt (right, 6000.0), expectedDb (6000.0, 12800.0, 1.2, 2.0), 0.3);
}

TEST (FilterModule, TheSnapshotCarriesTheSmoothedValues)
{
    FilterModule filter;
    filter.prepare (kRate, kBlock, 2);
    const auto noise = signals::noise (4096, 0.1f, 5);

    // 64 samples into the 20 ms cutoff ramp; the engage amount is set at once after a reset.
    run (filter, makeSettings (svfFilter, -0.5f, 0.5f), std::vector<float> (noise.begin(), noise.begin() + 64));
    auto s = filter.getDisplaySnapshot();
    const auto target = lowCutoffFor (20.0, 0.5f);
    // The cutoff ramp is linear in Hz, not in octaves: 20000 - 19367.5 * 64 / 960 is about 18709
    // Hz.
    EXPECT_NEAR (s.lowPassCutoff, 20000.0 + (target - 20000.0) * 64.0 / kRampSamples, 0.5);
    EXPECT_EQ (s.displayFrequency, s.lowPassCutoff);
    EXPECT_TRUE (s.lowPassSide);
    // Unlike the cutoff, the Q is expected at its full value after these 64 samples: 0.707 +
    // 15.293 * 0.5, about 8.35.
    EXPECT_NEAR (s.lowPassQ, qFor (16.0, 0.0, 1.0, 0.5, 0.5), 1.0e-4);
    EXPECT_NEAR (s.highPassQ, 0.707, 1.0e-6);
    EXPECT_EQ (s.mix, 1.0f);
    EXPECT_EQ (s.lowPassOrder, 1.0f);
    EXPECT_FALSE (s.isComb);

    // Back into the dead zone: the engage ramp falls by 1/960 per sample.
    run (filter, makeSettings (svfFilter, 0.0f, 0.5f), std::vector<float> (noise.begin(), noise.begin() + 96));
    // 96 of 960 samples leave a mix of 0.9. The short run is deliberate, since a longer one would
    // show only the resting value.
    EXPECT_NEAR (filter.getDisplaySnapshot().mix, 1.0 - 96.0 / kRampSamples, 1.0e-4);

    // The whole noise signal, so the ramps finish and the display frequency can be compared with
    // the high-pass target of about 464.8 Hz.
    run (filter, makeSettings (svfFilter, 0.5f, 0.5f), noise);
    s = filter.getDisplaySnapshot();
    EXPECT_FALSE (s.lowPassSide);
    EXPECT_NEAR (s.displayFrequency, highCutoffFor (18000.0, 0.5f), 0.01);
    EXPECT_EQ (s.displayFrequency, s.highPassCutoff);
}

TEST (FilterModule, SettledSnapshotsFollowEachCharactersFormulas)
{
    struct Case
    {
        int mode;
        float knob, reso;
        double lowCutoff, highCutoff, lowQ, lowOrder, highOrder;
    };

    const auto cutoffScale = 1.0 - 0.16;  // Ladder at full resonance
    // The feedback is subtracted from a damping of 2, so at full resonance 1 / 0.06 gives a Q of
    // about 16.67.
    const auto ms20Q = 1.0 / (2.0 - (0.586 + 1.354));

    // The side not in use rests at 20000 Hz for the low-pass or 12 Hz for the high-pass; the
    // ladder scales even that, to 10.08 Hz. The order counts how far a second stage is blended in:
    // Clean at 0.05 is half engaged, hence 1.5.
    const Case cases[] = {
        { cleanFilter, -0.5f, 0.3f, lowCutoffFor (20.0, 0.5f), 12.0, qFor (4.0, 0.0, 1.0, 0.3, 0.5), 2.0, 1.0 },
        { cleanFilter, 0.05f, 0.3f, 20000.0, highCutoffFor (20000.0, 0.05f), 0.707, 1.0, 1.5 },
        { djFilter, -0.4f, 0.2f, lowCutoffFor (25.0, 0.4f), 12.0, qFor (12.0, 0.45, 1.0, 0.2, 0.4), 1.0, 1.0 },
        { ladderFilter, -0.5f, 1.0f, cutoffScale * lowCutoffFor (30.0, 0.5f), cutoffScale * 12.0, 0.707 + 0.293, 2.0, 2.0 },
        { ms20Filter, -0.5f, 1.0f, lowCutoffFor (25.0, 0.5f), 12.0, ms20Q, 1.0, 1.0 },
        { semFilter, 0.7f, 0.5f, 20000.0, highCutoffFor (18000.0, 0.7f), 0.707, 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        FilterModule filter;
        filter.prepare (kRate, kBlock, 2);
        // Silence is enough here, because the snapshot depends on the settings and ramps; 4096
        // samples bring them to rest.
        run (filter, makeSettings (c.mode, c.knob, c.reso), std::vector<float> (4096, 0.0f));
        const auto s = filter.getDisplaySnapshot();

        // Compared as a ratio, so one tolerance suits cutoffs from about 10 Hz to 20000 Hz.
        EXPECT_NEAR (s.lowPassCutoff / c.lowCutoff, 1.0, 1.0e-5) << modeNames[c.mode];
        EXPECT_NEAR (s.highPassCutoff / c.highCutoff, 1.0, 1.0e-5) << modeNames[c.mode];
        EXPECT_NEAR (s.lowPassQ, c.lowQ, 1.0e-4) << modeNames[c.mode];
        EXPECT_NEAR (s.lowPassOrder, c.lowOrder, 1.0e-6) << modeNames[c.mode];
        EXPECT_NEAR (s.highPassOrder, c.highOrder, 1.0e-6) << modeNames[c.mode];
        // The mix reaches 1 at a tenth of travel; the 0.05 case is the one that stays at 0.5.
        EXPECT_EQ (s.mix, std::min (10.0f * std::abs (c.knob), 1.0f)) << modeNames[c.mode];
        EXPECT_FALSE (s.isComb);
    }

    FilterModule comb;
    comb.prepare (kRate, kBlock, 2);
    run (comb, makeSettings (combFilter, -0.5f, 0.5f), std::vector<float> (4096, 0.0f));
    const auto s = comb.getDisplaySnapshot();
    EXPECT_TRUE (s.isComb);
    EXPECT_NEAR (s.combFrequency, 200.0, 1.0e-3);
    EXPECT_NEAR (s.displayFrequency, 200.0, 1.0e-3);
    EXPECT_NEAR (s.combQ, 1.2 + 6.8 * 0.5, 1.0e-5);
    EXPECT_NEAR (s.combFeedback, 0.85 * 0.5, 1.0e-6);
    EXPECT_EQ (s.combWet, 1.0f);
    // False even though the knob is negative: the comb has no low-pass half.
    EXPECT_FALSE (s.lowPassSide);

    // A flat sweep curve under the comb's own.
    EXPECT_EQ (s.lowPassCutoff, 20000.0f);
    EXPECT_EQ (s.highPassCutoff, 12.0f);
    EXPECT_EQ (s.gain, 1.0f);
    EXPECT_EQ (s.mix, 1.0f);
}

TEST (FilterModule, QLawAndOnePoleGainFollowTheirFormulas)
{
    struct Case
    {
        int mode;
        float reso, amount;
    };

    // Picked for the edges of the law: amount 0 leaves 0.707, amount 0.05 halves the opening, zero
    // resonance leaves the boost alone, 0.9 with a full boost may run into the upper limit, and a
    // resonance of 2 lies outside the range.
    const Case cases[] = { { cleanFilter, 1.0f, 0.0f }, { cleanFilter, 0.5f, 0.05f }, { djFilter, 0.0f, 0.5f },
                           { djFilter, 0.9f, 1.0f },    { semFilter, 0.5f, 1.0f },    { svfFilter, 2.0f, 0.3f } };

    for (const auto& c : cases)
    {
        // The constants come from the module's own table, so this checks the shape of the law and
        // not the table's values.
        const auto& k = filterCharacter (c.mode);
        EXPECT_NEAR (FilterModule::shapeResonance (k, c.reso, c.amount),
                     qFor (k.qMax, k.qBoost, k.qExponent, std::clamp ((double) c.reso, 0.0, 1.0), c.amount), 1.0e-5)
            << modeNames[c.mode] << " reso " << c.reso << " amount " << c.amount;
    }

    // Gain of a one-pole with a prewarped cutoff: for 1000 Hz at 48 kHz, g is about 0.0655 and the
    // result about 0.0615.
    const auto expectedGain = [] (double f, double rate)
    {
        const auto g = std::tan (juce::MathConstants<double>::pi * f / rate);
        return g / (1.0 + g);
    };

    EXPECT_NEAR (FilterModule::onePoleCoefficient (48000.0, 1000.0f), expectedGain (1000.0, 48000.0), 1.0e-7);
    // The cutoff is held between 5 Hz and 0.45 of the sample rate. The upper limit, 9922.5 Hz at
    // 22050, keeps the tangent away from its pole at half the rate.
    EXPECT_NEAR (FilterModule::onePoleCoefficient (48000.0, 1.0f), expectedGain (5.0, 48000.0), 1.0e-7);
    EXPECT_NEAR (FilterModule::onePoleCoefficient (22050.0, 20000.0f), expectedGain (0.45 * 22050.0, 22050.0), 1.0e-7);
    // Mode numbers outside the table fall back to its nearest end.
    EXPECT_EQ (filterCharacter (9).fMax, filterCharacter (combFilter).fMax);
    EXPECT_EQ (filterCharacter (-3).qMax, filterCharacter (cleanFilter).qMax);
}

TEST (FilterModule, ACharacterChangeCrossfadesIntoFreshStateOverTwentyMilliseconds)
{
    const auto first = signals::noise (4096, 0.3f, 20);
    const auto before = signals::noise (4096, 0.3f, 21);
    const auto after = signals::noise (2048, 0.3f, 22);
    const std::vector<float> silence (4096, 0.0f);

    // Without resonance both characters share their cutoffs and Qs, so only the weights move.
    const auto clean = makeSettings (cleanFilter, -0.4f);
    const auto svf = makeSettings (svfFilter, -0.4f);

    // One module makes the switch; the other two supply the two ends of the crossfade as separate
    // signals, to be mixed here by hand.
    FilterModule switched, stayed, fresh;

    for (auto* f : { &switched, &stayed, &fresh })
        f->prepare (kRate, kBlock, 2);

    // SVF, then Clean, then SVF again: its old state must not come back.
    run (switched, svf, first);
    run (switched, clean, before);
    const auto switchedOut = run (switched, svf, after);

    // Clean alone from the same cleared state, and SVF alone from cleared state.
    run (stayed, clean, silence);
    run (stayed, clean, before);
    const auto cleanOut = run (stayed, clean, after);
    // Two silent runs match the length of the other histories and leave the SVF cleared when the
    // measured signal begins.
    run (fresh, svf, silence);
    run (fresh, svf, silence);
    const auto svfOut = run (fresh, svf, after);

    for (int i = 0; i < kRampSamples; ++i)
    {
        // The new character already has a weight of 1/960 at sample 0, reaches 0.5 at sample 479
        // and 1 at sample 959.
        const auto w = (float) (i + 1) / (float) kRampSamples;
        ASSERT_NEAR (switchedOut[(size_t) i], (1.0f - w) * cleanOut[(size_t) i] + w * svfOut[(size_t) i], 2.0e-5f) << i;
    }

    const std::vector<float> tail (switchedOut.begin() + kRampSamples, switchedOut.end());
    const std::vector<float> svfTail (svfOut.begin() + kRampSamples, svfOut.end());
    // Once the fade is over the old character must add nothing at all, so this part is compared
    // bit for bit.
    EXPECT_EQ (signals::firstDifference (tail, svfTail), -1);
}

TEST (FilterModule, BlocksItWasNotPreparedForPassUntouched)
{
    const auto settings = makeSettings (svfFilter, -0.6f, 0.5f);
    const auto noise = signals::noise (1024, 0.5f, 8);

    FilterModule unprepared;
    auto block = signals::makeBuffer (std::vector<float> (noise.begin(), noise.begin() + 256), 2);
    unprepared.process (block, settings);
    EXPECT_EQ (signals::firstDifference (signals::channel (block, 0), { noise.begin(), noise.begin() + 256 }), -1);

    FilterModule filter;
    filter.prepare (kRate, 512, 2);

    // 1024 samples against a prepared maximum of 512: the block passes through whole, not cut into
    // parts or filtered up to the limit.
    auto tooLong = signals::makeBuffer (noise, 2);
    filter.process (tooLong, settings);
    EXPECT_EQ (signals::firstDifference (signals::channel (tooLong, 1), noise), -1);

    // Blocks without samples or channels change nothing: the next block comes out as from a
    // twin that never saw them.
    {
        // The twin did not see the overlong block either, so the comparison also shows that the
        // refused block left no trace.
        FilterModule twin;
        twin.prepare (kRate, 512, 2);
        const auto lead = std::vector<float> (noise.begin(), noise.begin() + 256);
        run (filter, settings, lead);
        run (twin, settings, lead);

        juce::AudioBuffer<float> empty (2, 0), noChannels (0, 256);
        // Settings far from the ones in use, so that a mode or ramp target picked up from an empty
        // block would show in the next output.
        filter.process (empty, makeSettings (combFilter, 0.7f, 1.0f, 1.0f));
        filter.process (noChannels, makeSettings (combFilter, 0.7f, 1.0f, 1.0f));

        const auto next = std::vector<float> (noise.begin() + 256, noise.begin() + 512);
        EXPECT_EQ (signals::firstDifference (run (filter, settings, next), run (twin, settings, next)), -1);
        filter.prepare (kRate, 512, 2);
    }

    // State for two channels only, however many were asked for; further channels pass.
    for (const auto prepared : { 2, 6 })
    {
        // 512 samples is exactly the prepared maximum and must still be processed, as the change
        // in channel 1 confirms.
        filter.prepare (kRate, 512, prepared);
        auto wide = signals::makeBuffer (std::vector<float> (noise.begin(), noise.begin() + 512), 6);
        filter.process (wide, settings);

        EXPECT_NE (signals::firstDifference (signals::channel (wide, 1), { noise.begin(), noise.begin() + 512 }), -1);

        for (int ch = 2; ch < 6; ++ch)
            EXPECT_EQ (signals::firstDifference (signals::channel (wide, ch), { noise.begin(), noise.begin() + 512 }), -1)
                << prepared << " prepared, channel " << ch;
    }
}

TEST (FilterModule, EveryModeStaysFiniteAndBoundedAtEveryRateAndExtreme)
{
    // Below 44.1 kHz the cutoff limit holds the resting low-pass (knob 0 and 0.1, the latter fully
    // engaged) and the right end's high-pass.
    for (const auto rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto input = signals::noise ((int) (rate * 0.25), 0.5f, 4);

        for (int mode = 0; mode < kNumFilterModes; ++mode)
        {
            for (const auto knob : { -1.0f, -0.5f, 0.0f, 0.1f, 0.5f, 1.0f })
            {
                FilterModule filter;
                filter.prepare (rate, kBlock, 2);
                const auto out = run (filter, makeSettings (mode, knob, 1.0f, 1.0f), input);

                const auto finite = std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); });
                EXPECT_TRUE (finite) << modeNames[mode] << " at " << rate << " knob " << knob;
                // Within 30 dB of the input's peak of 0.5, whatever the resonance.
                EXPECT_LT (signals::peak (out), 16.0) << modeNames[mode] << " at " << rate << " knob " << knob;
            }
        }
    }

    // The rest cutoff itself is held below 0.49 fs.
    FilterModule filter;
    filter.prepare (22050.0, kBlock, 2);
    run (filter, makeSettings (svfFilter, 0.0f), std::vector<float> (1024, 0.0f));
    EXPECT_FLOAT_EQ (filter.getDisplaySnapshot().lowPassCutoff, (float) (0.49 * 22050.0));
}

TEST (FilterModule, FromFortyFourPointOneKilohertzTheLowPassRestsAtTwentyKilohertz)
{
    // The limit that keeps the cutoffs below Nyquist at low rates leaves these rates alone:
    // at the centre and on the high-pass side the low-pass, and the panel's picture of it,
    // sit at 20 kHz.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int mode = 0; mode < kNumFilterModes - 1; ++mode)
        {
            for (const auto knob : { 0.0f, 0.5f, 1.0f })
            {
                FilterModule filter;
                filter.prepare (rate, kBlock, 2);
                run (filter, makeSettings (mode, knob), std::vector<float> ((size_t) rate / 10, 0.0f));
                const auto s = filter.getDisplaySnapshot();
                EXPECT_EQ (s.lowPassCutoff, 20000.0f) << modeNames[mode] << " at " << rate << " knob " << knob;

                if (knob == 0.0f)
                {
                    EXPECT_EQ (s.displayFrequency, 20000.0f) << modeNames[mode] << " at " << rate;
                }
            }
        }
    }
}

TEST (FilterModule, NonFiniteInputDoesNotStayInTheState)
{
    const auto clean = signals::noise (8 * kBlock, 0.3f, 9);

    for (int mode = 0; mode < kNumFilterModes; ++mode)
    {
        for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            FilterModule filter;
            filter.prepare (kRate, kBlock, 2);
            const auto settings = makeSettings (mode, -0.5f, 0.8f, 0.5f);

            auto poisoned = signals::noise (kBlock, 0.3f, 10);
            // A single bad sample is enough: in a recursive filter it feeds back and would
            // otherwise spoil all later output.
            poisoned[100] = bad;
            run (filter, settings, poisoned);

            const auto out = run (filter, settings, clean);
            // The module gets four blocks, 1024 samples, to recover; after that each sample must
            // be finite.
            const auto finite = std::all_of (out.begin() + 4 * kBlock, out.end(), [] (float x) { return std::isfinite (x); });
            EXPECT_TRUE (finite) << modeNames[mode] << " after " << bad;
            // Finite alone would also hold for a filter stuck at silence, so some of the signal
            // has to come through.
            EXPECT_GT (signals::rms (out, 4 * kBlock), 0.05 * signals::rms (clean)) << modeNames[mode] << " after " << bad;
        }
    }
}

TEST (FilterModule, ProcessingNeverAllocates)
{
    FilterModule filter;
    filter.prepare (kRate, 512, 2);
    auto buffer = signals::makeBuffer (signals::noise (512, 0.5f, 2), 2);
    // A first call outside the count, so that the counted loop starts from a running filter.
    filter.process (buffer, makeSettings (cleanFilter, -0.5f));

    // Counts from here on, which is why the buffer is built above and the loop calls process
    // directly: the run helpers allocate their own buffers.
    const ScopedAllocationCounter allocations;

    for (int mode = 0; mode < kNumFilterModes; ++mode)
        for (const auto knob : { -0.7f, 0.0f, 0.6f })
            filter.process (buffer, makeSettings (mode, knob, 0.7f, 0.4f));

    EXPECT_EQ (allocations.count(), 0);
}

TEST (FilterModule, StateVariableCharactersPeakAtTheirResonanceLawsQAtTheCutoff)
{
    // A two-pole state-variable filter is Q times the input at its cutoff; Clean's second
    // stage adds its own 0.707 there, and DJ without drive is the plain pair.
    struct Case
    {
        int mode;
        float knob, reso;
        double cutoff, expectedGain;
    };

    // The expected gains are linear factors: 16 is about 24.1 dB, and Clean's 4 * 0.707 is about
    // 9.0 dB. The tones run at full scale, so a saturating path would fall short of these values.
    const Case cases[] = {
        { svfFilter, -0.5f, 1.0f, lowCutoffFor (20.0, 0.5f), 16.0 },
        { svfFilter, 0.5f, 1.0f, highCutoffFor (18000.0, 0.5f), 16.0 },
        { semFilter, -0.5f, 0.5f, lowCutoffFor (20.0, 0.5f), qFor (3.2, 0.0, 1.6, 0.5, 0.5) },
        { djFilter, -0.5f, 0.5f, lowCutoffFor (25.0, 0.5f), qFor (12.0, 0.45, 1.0, 0.5, 0.5) },
        { cleanFilter, -0.5f, 1.0f, lowCutoffFor (20.0, 0.5f), 4.0 * 0.707 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (gainDbAt (makeSettings (c.mode, c.knob, c.reso), c.cutoff), 20.0 * std::log10 (c.expectedGain), 0.1)
            << modeNames[c.mode] << " knob " << c.knob << " reso " << c.reso;
}

TEST (FilterModule, Ms20FeedbackRaisesThePeakAndItsSaturationTamesLoudInput)
{
    const auto cutoff = lowCutoffFor (25.0, 0.5f);
    // Small enough for the loop's saturation to have hardly any effect, so these peaks show the
    // feedback alone.
    constexpr float quiet = 0.001f;

    // Without resonance the pair is flat up to the cutoff; the feedback then lifts a peak.
    const auto flat = peakGainDbNear (makeSettings (ms20Filter, -0.5f, 0.0f), cutoff, quiet);
    const auto half = peakGainDbNear (makeSettings (ms20Filter, -0.5f, 0.5f), cutoff, quiet);
    const auto full = peakGainDbNear (makeSettings (ms20Filter, -0.5f, 1.0f), cutoff, quiet);
    EXPECT_LT (flat, 1.0);
    EXPECT_GT (half, flat + 2.0);
    EXPECT_GT (full, half + 6.0);

    // The saturation in the loop holds the peak down for loud input, and drive adds to it.
    const auto resonant = makeSettings (ms20Filter, -0.5f, 1.0f);
    EXPECT_LT (gainDbAt (resonant, cutoff, kRate, 0.5f), gainDbAt (resonant, cutoff, kRate, quiet) - 6.0);
    // Both sides use the same input level, so the difference comes from the drive alone.
    EXPECT_LT (gainDbAt (makeSettings (ms20Filter, -0.5f, 1.0f, 1.0f), cutoff, kRate, 0.1f),
               gainDbAt (resonant, cutoff, kRate, 0.1f) - 1.0);
}

TEST (FilterModule, DjDriveSaturatesTheBandEmphasisIntoHarmonics)
{
    const auto cutoff = lowCutoffFor (25.0, 0.5f);

    // The ratio of the third harmonic to the fundamental. The tanh curve is odd, so the third is
    // the first harmonic it adds. A window of whole cycles of the tone also holds whole cycles of
    // its harmonic, which keeps the fundamental from leaking into the reading.
    const auto thirdHarmonicShare = [cutoff] (float drive)
    {
        const auto tone = runTone (makeSettings (djFilter, -0.5f, 0.3f, drive), cutoff, kRate, 0.5f);
        return signals::amplitudeAt (tone.output, 3.0 * cutoff, kRate, tone.settle)
               / signals::amplitudeAt (tone.output, cutoff, kRate, tone.settle);
    };

    // Without drive the path is linear; with it the band-pass part goes through tanh.
    EXPECT_LT (thirdHarmonicShare (0.0f), 1.0e-4);
    EXPECT_GT (thirdHarmonicShare (0.5f), 0.01);
    EXPECT_GT (thirdHarmonicShare (1.0f), thirdHarmonicShare (0.5f));
}

TEST (FilterModule, LadderPassbandLevelHoldsAsTheDriveChanges)
{
    // A quiet tone well inside the passband: the drive's input gain, applied by both ladders,
    // is undone, so only the tone of loud material changes.
    const auto passband = 0.2 * lowCutoffFor (30.0, 0.3f);
    const auto reference = gainDbAt (makeSettings (ladderFilter, -0.3f, 0.0f, 0.0f), passband, kRate, 0.01f);

    for (const auto drive : { 0.25f, 0.5f, 1.0f })
        EXPECT_NEAR (gainDbAt (makeSettings (ladderFilter, -0.3f, 0.0f, drive), passband, kRate, 0.01f), reference, 0.25)
            << "drive " << drive;
}

TEST (FilterModule, ASettingMovedByOneUlpInTheDeadZoneKeepsTheBlocksUntouched)
{
    // Alternating the resonance by one ulp must not restart a ramp: the blocks pass untouched,
    // and once the filter engages it sounds as a twin's whose resonance never moved.
    const auto loud = signals::noise (4096, 0.8f, 30);
    const auto later = signals::noise (4096, 0.5f, 31);
    const std::vector<float> silence (4096, 0.0f);
    const auto reso = 0.6f;
    const auto nudged = std::nextafter (reso, 1.0f);

    for (int mode = 0; mode < kNumFilterModes; ++mode)
    {
        FilterModule filter, twin;
        filter.prepare (kRate, kBlock, 2);
        twin.prepare (kRate, kBlock, 2);
        run (filter, makeSettings (mode, 0.0f, reso), silence);
        run (twin, makeSettings (mode, 0.0f, reso), silence);

        for (int block = 0; block < 16; ++block)
        {
            const std::vector<float> part (loud.begin() + block * kBlock, loud.begin() + (block + 1) * kBlock);
            const auto out = run (filter, makeSettings (mode, 0.0f, block % 2 == 0 ? nudged : reso), part);
            ASSERT_EQ (signals::firstDifference (out, part), -1) << modeNames[mode] << " block " << block;
            run (twin, makeSettings (mode, 0.0f, reso), part);
        }

        const auto engaged = run (filter, makeSettings (mode, -0.5f, reso), later);
        EXPECT_EQ (signals::firstDifference (engaged, run (twin, makeSettings (mode, -0.5f, reso), later)), -1)
            << modeNames[mode];
    }
}

TEST (FilterCharacters, RationalTanhStaysWithinItsBoundOfTanh)
{
    expectWithinBoundOfTanh ([] (float x) { return rationalTanh (x); }, 4.0e-7);
}

TEST (FilterCharacters, TheCombsSaturatedFeedbackStaysWithinItsBoundOfTanh)
{
    // The comb's feedback goes round through the ring: at full resonance and drive, on loud
    // input and at both ends of the delay range, the saturation's error must not build up.
    const auto input = signals::noise (48000, 0.9f, 51);

    for (const auto delay : { 2.0f, 30.0f, 480.0f })
    {
        FilterDelayChannel approximated, exact;
        approximated.prepare (kRate);
        exact.prepare (kRate);
        approximated.setNotch (800.0f, 8.0f);
        exact.setNotch (800.0f, 8.0f);
        auto worst = 0.0;

        for (const auto x : input)
        {
            const auto a = processCombSample (approximated, x, delay, 1.0f, 0.85f, 1.0f);
            const auto e = processCombSample (exact, x, delay, 1.0f, 0.85f, 1.0f, [] (float u) { return std::tanh (u); });
            worst = std::max (worst, (double) std::abs (a - e));
        }

        EXPECT_LT (worst, 1.0e-6) << "delay " << delay;
        EXPECT_GT (worst, 0.0) << "delay " << delay;
    }
}

TEST (FilterCharacters, CombFramesGiveTheBitsOfTheCombSampleBySample)
{
    // The run of frames against processCombSample frame by frame, on one and two channels, in
    // runs of several lengths: held and moving delays from the 2-sample minimum to past a run's
    // length (where a stretch must end before it reads its own output), drive on and off (also
    // switched on and off every few frames, so runs of the comb without saturation start and
    // end inside a run), a notch that moves.
    const auto left = signals::noise (6000, 0.9f, 71);
    const auto right = signals::noise (6000, 0.5f, 72);

    struct Case
    {
        const char* name;
        float delayFrom, delayTo, drive;
        int driveSwitch = 0;    // frames between drive on and off; 0 holds it
    };

    const Case cases[] = { { "held 120", 120.0f, 120.0f, 0.3f },    { "held 2", 2.0f, 2.0f, 0.0f },
                           { "held 2.9", 2.9f, 2.9f, 1.0f },        { "sweep 2 to 70", 2.0f, 70.0f, 0.6f },
                           { "sweep 900 to 3", 900.0f, 3.0f, 0.0f }, { "held 47.5", 47.5f, 47.5f, 0.0001f },
                           { "drive switched, sweep 3 to 200", 3.0f, 200.0f, 0.5f, 37 },
                           { "drive switched, held 30", 30.0f, 30.0f, 0.8f, 5 } };

    for (const auto& c : cases)
    {
        for (const auto channels : { 1, 2 })
        {
            for (const auto run : { 1, 7, 64 })
            {
                FilterDelayChannel ours[2], plain[2];

                for (auto* set : { ours, plain })
                    for (int ch = 0; ch < 2; ++ch)
                        set[ch].prepare (kRate);

                std::vector<float> outs[2] = { left, right };
                std::vector<float> expected[2] = { left, right };
                const auto total = (int) left.size();

                for (int start = 0; start < total; start += run)
                {
                    const auto count = std::min (run, total - start);
                    CombFrame frames[64];

                    for (int j = 0; j < count; ++j)
                    {
                        const auto t = (float) (start + j) / (float) total;
                        FilterDelayChannel notch;
                        notch.prepare (kRate);
                        notch.setNotch (200.0f + 5000.0f * t, 1.2f + 6.0f * t);
                        const auto driveOn = c.driveSwitch == 0 || ((start + j) / c.driveSwitch) % 2 == 0;
                        frames[j] = { c.delayFrom + (c.delayTo - c.delayFrom) * t, 0.3f + 0.7f * t, 0.85f * (1.0f - t),
                                      driveOn ? c.drive : 0.0f, 1.0f - 0.5f * t, notch.a1, notch.a2, notch.a3, notch.k };
                    }

                    float* outPointers[] = { outs[0].data(), outs[1].data() };
                    const float* dryPointers[] = { left.data(), right.data() };
                    runCombFrames (ours, channels, outPointers, dryPointers, start, count,
                                   [&frames] (int j) -> const CombFrame& { return frames[j]; });

                    for (int j = 0; j < count; ++j)
                    {
                        const auto& f = frames[j];

                        for (int ch = 0; ch < channels; ++ch)
                        {
                            f.tuneNotch (plain[ch]);
                            const auto x = (ch == 0 ? left : right)[(size_t) (start + j)];
                            expected[ch][(size_t) (start + j)] = 0.0f + processCombSample (plain[ch], x, f.delay, f.wet, f.feedback, f.drive)
                                                                            * f.weight;
                        }
                    }
                }

                for (int ch = 0; ch < channels; ++ch)
                {
                    EXPECT_EQ (signals::firstDifference (outs[ch], expected[ch]), -1)
                        << c.name << ", " << channels << " channels, runs of " << run << ", channel " << ch;
                    EXPECT_NE (signals::firstDifference (outs[ch], ch == 0 ? left : right), -1) << c.name;
                }
            }
        }
    }
}

TEST (FilterModule, EachChannelComesOutAsItWouldAlone)
{
    // The channels share nothing but their settings: each of a stereo run equals a mono run
    // of its own input, held, swept and through a character change.
    const auto left = signals::noise (16384, 0.5f, 61);
    const auto right = signals::noise (16384, 0.4f, 62);

    for (int mode = 0; mode < kNumFilterModes; ++mode)
    {
        StereoAndAlone twins (kRate, kBlock);
        const auto& outs = twins.outs;

        for (int start = 0, block = 0; start < (int) left.size(); start += kBlock, ++block)
        {
            const auto knob = block < 16 ? -0.5f : std::sin (0.2f * (float) block) * 0.9f;
            const auto settings = makeSettings (block < 48 ? mode : (mode + 1) % kNumFilterModes, knob, 0.6f, 0.4f);
            twins.process ({ left.begin() + start, left.begin() + start + kBlock },
                           { right.begin() + start, right.begin() + start + kBlock }, settings);
        }

        EXPECT_EQ (signals::firstDifference (outs[0], outs[2]), -1) << modeNames[mode] << " left";
        EXPECT_EQ (signals::firstDifference (outs[1], outs[3]), -1) << modeNames[mode] << " right";
        EXPECT_NE (signals::firstDifference (outs[0], left), -1) << modeNames[mode];
    }
}

TEST (FilterModule, SweptStateVariableCharactersInStereoGiveTheBitsOfTuningFrameByFrame)
{
    // In stereo, Clean, DJ, SVF and SEM take a chunk's ramp values and filter coefficients as
    // blocks while the ramps move; a channel alone steps the ramps and tunes its filters frame
    // by frame. Each channel of a stereo run must equal a mono run of its input: through
    // resonance and drive moving under a held cutoff, sweeps across the centre, the dead zone
    // entered and left, the far ends, and a character change and back; at three rates and in
    // blocks that cut the 64-step chunks anywhere.
    const int characters[] = { cleanFilter, djFilter, svfFilter, semFilter };

    const auto settingsAt = [&] (int c, double t)
    {
        auto s = makeSettings (characters[c], -0.5f, 0.5f, 0.0f);

        if (t >= 0.05) s.reso = 0.9f;
        if (t >= 0.1) s.drive = 0.7f;
        if (t >= 0.15) s.knob = (float) (0.9 * std::sin (25.0 * (t - 0.15)));
        if (t >= 0.3) s.knob = 0.01f;
        if (t >= 0.35) s.knob = 0.05f, s.drive = 0.0f;
        if (t >= 0.4 && t < 0.45) s.mode = characters[(c + 1) % 4];
        if (t >= 0.45) s.knob = (float) (-0.99 * std::sin (40.0 * t)), s.reso = (float) (0.5 + 0.5 * std::sin (17.0 * t));

        return s;
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto length = (int) (0.6 * rate);
        const auto left = signals::noise (length, 0.5f, 71);
        const auto right = signals::noise (length, 0.4f, 72);

        for (const auto block : { 1, 7, 64, 333, 512 })
        {
            for (int c = 0; c < 4; ++c)
            {
                StereoAndAlone twins (rate, 512);
                const auto& outs = twins.outs;

                for (int start = 0; start < length; start += block)
                {
                    const auto n = std::min (block, length - start);
                    twins.process ({ left.begin() + start, left.begin() + start + n },
                                   { right.begin() + start, right.begin() + start + n }, settingsAt (c, start / rate));
                }

                const auto where = std::string (modeNames[characters[c]]) + " at " + std::to_string ((int) rate) + " Hz in blocks of "
                                   + std::to_string (block);
                EXPECT_EQ (signals::firstDifference (outs[0], outs[2]), -1) << where << ", left";
                EXPECT_EQ (signals::firstDifference (outs[1], outs[3]), -1) << where << ", right";
                EXPECT_NE (signals::firstDifference (outs[0], left), -1) << where;
            }
        }
    }
}

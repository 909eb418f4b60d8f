/*
 * Runs audio in place through a low-pass ladder and then a high-pass ladder, for one or two
 * channels. Cutoff and resonance setters give targets to smoothers that processing steps through,
 * while drive takes effect at once; prepare and reset clear the filter states and end any ramp.
 * With SSE2, processLanes computes both ladders and both channels in one register, the high-pass
 * two samples behind the low-pass that feeds it. Otherwise each sample goes through the two
 * ladders in turn. Both routes keep states and smoothers in the ladders between blocks, so
 * consecutive blocks continue one another.
 */
#include "dsp/LadderPair.h"

#include <cmath>
#include <tuple>
#include <utility>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// Samples tanh evenly over the input range. scaler and offset turn an input into a fractional
// index: minInput lands on 0 and maxInput on numPoints - 1.
LadderPair::Table::Table()
{
    scaler = (float) (numPoints - 1) / (maxInput - minInput);
    offset = -minInput * scaler;

    for (int i = 0; i < numPoints; ++i)
        data[i] = std::tanh (juce::jlimit (minInput, maxInput,
                                           juce::jmap ((float) i, 0.0f, (float) (numPoints - 1), minInput, maxInput)));

    // An extra copy of the last point, so that interpolating from index numPoints - 1 can read its
    // right neighbour and gets a difference of zero.
    data[numPoints] = data[numPoints - 1];
}

LadderPair::LadderPair()
{
    // The framework ladder's construction: a placeholder rate, no resonance, drive 1.2.
    for (auto* ladder : { &low, &high })
    {
        // The rate has to be in place before a cutoff can become a coefficient; prepare replaces
        // it with the real one and derives the coefficient again from the stored cutoff.
        ladder->setSampleRate (1000.0f);
        ladder->setResonance (0.0f);
        ladder->setDrive ((float) 1.2);
    }

    // setMode ends in a reset, so calling it after the setters above makes the smoothers start at
    // their targets instead of ramping towards them.
    low.setMode (false);
    high.setMode (true);

    // Each entry holds a point and the step to the next one, so that a single 8-byte load fetches
    // what one interpolation needs.
    for (int i = 0; i < Table::numPoints; ++i)
        pairs[i] = { saturation.data[i], saturation.data[i + 1] - saturation.data[i] };

    // The guard entry has no right neighbour; its zero step makes it read as a constant.
    pairs[Table::numPoints] = { saturation.data[Table::numPoints], 0.0f };
}

void LadderPair::prepare (double sampleRate) noexcept
{
    for (auto* ladder : { &low, &high })
    {
        // This must come before reset: it retargets the cutoff for the new rate, and reset then
        // jumps to that target, so playback does not begin with a sweep from the old coefficient.
        ladder->setSampleRate ((float) sampleRate);
        ladder->reset();
    }
}

void LadderPair::reset() noexcept
{
    low.reset();
    high.reset();
}

void LadderPair::setCutoffs (float lowHz, float highHz) noexcept
{
    // Sets targets only; the coefficients move over the following samples, and either ladder still
    // ramping puts processLanes on its moving path.
    low.setCutoff (lowHz);
    high.setCutoff (highHz);
}

void LadderPair::setResonance (float resonance) noexcept
{
    low.setResonance (resonance);
    high.setResonance (resonance);
}

void LadderPair::setDrive (float drive) noexcept
{
    low.setDrive (drive);
    high.setDrive (drive);
}

#if defined (__SSE2__)
namespace
{
    // The four lanes: the low-pass ladder's left and right channels, then the high-pass's.
    inline __m128 lanes (float lowValue, float highValue) noexcept
    {
        return _mm_setr_ps (lowValue, lowValue, highValue, highValue);
    }

    // What a sample of each ladder takes from its smoothers, as the framework derives it.
    // fourth = b0^4, the fourth stage's gain from the first stage's input; fourthFromFeedback
    // = b0^4 resonance, from the saturated feedback.
    struct Tuning
    {
        __m128 a1, b0, b1, resonance, fourth, fourthFromFeedback;
    };

    inline Tuning tuningOf (__m128 cutoffTransform, __m128 scaledResonance) noexcept
    {
        // g = 1 - a1. The two constants below split g between the current and the previous input
        // of a stage, so a1 + b0 + b1 = 1 and each stage passes a constant unchanged. For a1 =
        // 0.8773, g = 0.1227, b0 = 0.0944 and b1 = 0.0283.
        const auto g = _mm_add_ps (_mm_mul_ps (cutoffTransform, _mm_set1_ps (-1.0f)), _mm_set1_ps (1.0f));
        const auto b0 = _mm_mul_ps (g, _mm_set1_ps ((float) 0.76923076923));
        // Negative because the feedback is subtracted: a scaled resonance of 1 gives -4, and 0.1
        // gives -0.4.
        const auto resonance = _mm_mul_ps (scaledResonance, _mm_set1_ps (-4.0f));
        const auto squared = _mm_mul_ps (b0, b0);
        const auto fourth = _mm_mul_ps (squared, squared);
        return { cutoffTransform, b0, _mm_mul_ps (g, _mm_set1_ps ((float) 0.23076923076)), resonance, fourth,
                 _mm_mul_ps (fourth, resonance) };
    }

    inline float lane (__m128 v, int index) noexcept
    {
        switch (index)
        {
            case 0:  return _mm_cvtss_f32 (v);
            case 1:  return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1));
            case 2:  return _mm_cvtss_f32 (_mm_movehl_ps (v, v));
            default: return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 3));
        }
    }

}

// Equal pointers mean mono: the left and right lanes then carry the same signal and the same
// state, and the duplicate output is written to the same place.
void LadderPair::processLanes (float* left, float* right, int numSamples) noexcept
{
    const auto stereo = left != right;
    const auto lo = _mm_set1_ps (saturation.minInput), hi = _mm_set1_ps (saturation.maxInput);
    const auto scaler = _mm_set1_ps (saturation.scaler), offset = _mm_set1_ps (saturation.offset);
    const auto* const table = pairs;

    // jlimit, then the table's index and interpolation; a NaN reads as the low end.
    const auto saturate = [lo, hi, scaler, offset, table] (__m128 value)
    {
        // The operand order matters: _mm_max_ps returns its second operand when either is NaN, so
        // lo must come second. Clamping also keeps the index non-negative, where truncation equals
        // rounding down.
        const auto index = _mm_add_ps (_mm_mul_ps (scaler, _mm_min_ps (_mm_max_ps (value, lo), hi)), offset);
        const auto whole = _mm_cvttps_epi32 (index);
        const auto f = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));
        // Two 32-bit indices travel in each 64-bit move; pairAt's cast picks the lower one and the
        // shift by 32 brings down the upper one.
        const auto first = (uint64_t) _mm_cvtsi128_si64 (whole);
        const auto second = (uint64_t) _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (whole, whole));
        const auto pairAt = [table] (uint64_t i)
        {
            return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (table + (uint32_t) i)));
        };
        // Interleaving two pairs gives value, value, step, step. The return below gathers the four
        // values and the four steps from the two halves and forms value + f * step.
        const auto p01 = _mm_unpacklo_ps (pairAt (first), pairAt (first >> 32));
        const auto p23 = _mm_unpacklo_ps (pairAt (second), pairAt (second >> 32));
        return _mm_add_ps (_mm_movelh_ps (p01, p23), _mm_mul_ps (f, _mm_movehl_ps (p23, p01)));
    };

    const auto drive = lanes (low.drive, high.drive), drive2 = lanes (low.drive2, high.drive2);
    const auto gain = lanes (low.gain, high.gain), gain2 = lanes (low.gain2, high.gain2);
    const auto comp = lanes (low.comp, high.comp);
    __m128 A[5], s[5];

    for (int k = 0; k < 5; ++k)
    {
        A[k] = lanes (low.A[k], high.A[k]);
        // Lane order is low-pass left, low-pass right, high-pass left, high-pass right. In mono
        // channel 0's state fills both lanes of a ladder.
        s[k] = _mm_setr_ps (low.state[0][k], low.state[stereo ? 1 : 0][k], high.state[0][k], high.state[stereo ? 1 : 0][k]);
    }

    // One pass of `count` samples from `start`: pass t steps the low-pass ladder on sample t and
    // the high-pass on sample t - 2, the low-pass's output of two passes before; in the first
    // two and last two passes the lanes with no sample keep their state.
    const auto run = [&] (int start, int count, auto&& tuningAt)
    {
        auto* const l = left + start;
        auto* const r = right + start;
        auto older = _mm_setzero_ps(), old = _mm_setzero_ps();

        const auto pass = [&] (int t, auto edge)
        {
            // The input is read before this pass writes its output, and that output goes two
            // samples back, so processing in place does not overwrite samples still to be read.
            const auto x = t < count ? _mm_unpacklo_ps (_mm_load_ss (l + t), _mm_load_ss (r + t)) : _mm_setzero_ps();
            const auto input = _mm_movelh_ps (x, older);
            const Tuning& tuning = tuningAt (t);

            const auto dx = _mm_mul_ps (gain, saturate (_mm_mul_ps (drive, input)));
            const auto fed = _mm_mul_ps (gain2, saturate (_mm_mul_ps (drive2, s[4])));
            // The resonance is negative, so this subtracts the saturated last output, less the
            // share comp of the input that offsets the level lost to feedback.
            const auto a = _mm_add_ps (dx, _mm_mul_ps (tuning.resonance, _mm_sub_ps (fed, _mm_mul_ps (dx, comp))));

            const auto next = [&tuning] (__m128 earlier, __m128 same, __m128 previous)
            {
                // One stage: its preceding stage's last value, its own last value and the
                // preceding stage's new value. The old s must therefore stay untouched until every
                // stage has been computed.
                return _mm_add_ps (_mm_add_ps (_mm_mul_ps (tuning.b1, earlier), _mm_mul_ps (tuning.a1, same)),
                                   _mm_mul_ps (tuning.b0, previous));
            };

            const auto b = next (s[0], s[1], a);
            const auto c = next (s[1], s[2], b);
            const auto d = next (s[2], s[3], c);

            // The fourth stage's new state, which the next sample's feedback waits on, expanded
            // from the feedback value: e = b0^4 a + the stages' carried terms, with a itself split
            // into its feedback and input parts. Equal to e in exact arithmetic; rounded in
            // another order it keeps the ladder within 1e-5 of the framework's, and the loop
            // waits on two steps after the saturation in place of twelve.
            const auto carried = [&tuning] (__m128 earlier, __m128 same)
            {
                return _mm_add_ps (_mm_mul_ps (tuning.b1, earlier), _mm_mul_ps (tuning.a1, same));
            };

            // The carried terms are nested by powers of b0: the first stage's ends up multiplied
            // by b0^3, the second's by b0^2, the third's by b0 and the fourth's by 1.
            auto terms = carried (s[0], s[1]);
            terms = _mm_add_ps (_mm_mul_ps (tuning.b0, terms), carried (s[1], s[2]));
            terms = _mm_add_ps (_mm_mul_ps (tuning.b0, terms), carried (s[2], s[3]));
            terms = _mm_add_ps (_mm_mul_ps (tuning.b0, terms), carried (s[3], s[4]));
            const auto inputPart = _mm_sub_ps (dx, _mm_mul_ps (tuning.resonance, _mm_mul_ps (dx, comp)));
            const auto e = _mm_add_ps (_mm_mul_ps (tuning.fourthFromFeedback, fed),
                                       _mm_add_ps (_mm_mul_ps (tuning.fourth, inputPart), terms));
            const __m128 stepped[5] = { a, b, c, d, e };

            if constexpr (decltype (edge)::value)
            {
                // With count = 3 there are five passes: 0 and 1 hold the high-pass, 2 steps both
                // ladders, and 3 and 4 hold the low-pass. With count = 1, pass 1 holds both.
                const auto lowOn = t < count ? -1 : 0, highOn = t >= 2 ? -1 : 0;
                const auto on = _mm_castsi128_ps (_mm_setr_epi32 (lowOn, lowOn, highOn, highOn));

                for (int k = 0; k < 5; ++k)
                    s[k] = _mm_or_ps (_mm_and_ps (on, stepped[k]), _mm_andnot_ps (on, s[k]));
            }
            else
            {
                for (int k = 0; k < 5; ++k)
                    s[k] = stepped[k];
            }

            const auto y = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (a, A[0]), _mm_mul_ps (b, A[1])),
                                                               _mm_mul_ps (c, A[2])),
                                                   _mm_mul_ps (d, A[3])),
                                       _mm_mul_ps (e, A[4]));

            // Lanes 2 and 3 hold the finished high-pass output of sample t - 2; the first two
            // passes have none to write.
            if (t >= 2)
            {
                l[t - 2] = lane (y, 2);
                r[t - 2] = lane (y, 3);
            }

            // A two-pass delay: pass 0's low-pass output becomes older at the end of pass 1 and
            // enters the high-pass in pass 2.
            older = old;
            old = y;
        };

        int t = 0;

        // The edge type is a compile-time flag, so the main loop carries no masking. The min keeps
        // a one-sample block from running a second low-pass sample.
        for (; t < std::min (2, count); ++t)
            pass (t, std::true_type {});

        for (; t < count; ++t)
            pass (t, std::false_type {});

        for (; t < count + 2; ++t)
            pass (t, std::true_type {});
    };

    // One moving smoother is enough to need fresh coefficients at every pass, for both ladders.
    const auto moving = low.cutoffTransformSmoother.isSmoothing() || low.scaledResonanceSmoother.isSmoothing()
                        || high.cutoffTransformSmoother.isSmoothing() || high.scaledResonanceSmoother.isSmoothing();

    if (! moving)
    {
        // Smoothers at rest give their targets at every step.
        low.updateSmoothers();
        high.updateSmoothers();
        const auto held = tuningOf (lanes (low.cutoffTransformValue, high.cutoffTransformValue),
                                    lanes (low.scaledResonanceValue, high.scaledResonanceValue));
        run (0, numSamples, [&held] (int) -> const Tuning& { return held; });
    }
    else
    {
        // The smoothers step inside the passes, on copies kept in registers: their steps do not
        // wait on the ladders and fill the time the ladders' feedback loops leave free.
        auto lowCutoff = low.cutoffTransformSmoother, lowResonance = low.scaledResonanceSmoother;
        auto highCutoff = high.cutoffTransformSmoother, highResonance = high.scaledResonanceSmoother;
        auto lowValues = std::make_pair (low.cutoffTransformValue, low.scaledResonanceValue);
        auto highValues = std::make_pair (high.cutoffTransformValue, high.scaledResonanceValue);
        Tuning tuning {};

        // Passes without a sample for a ladder keep its last tuning.
        run (0, numSamples, [&] (int t) -> const Tuning&
        {
            if (t < numSamples)
                lowValues = { lowCutoff.getNextValue(), lowResonance.getNextValue() };

            // The high-pass smoothers start two passes late, so sample n gets the same smoother
            // step in both ladders, and each smoother advances numSamples times in total.
            if (t >= 2)
                highValues = { highCutoff.getNextValue(), highResonance.getNextValue() };

            tuning = tuningOf (lanes (lowValues.first, highValues.first), lanes (lowValues.second, highValues.second));
            return tuning;
        });

        // Without copying back, the next block would repeat this part of the ramp. The last values
        // go back too, as they are what a ladder holds until its next smoother step.
        low.cutoffTransformSmoother = lowCutoff;
        low.scaledResonanceSmoother = lowResonance;
        high.cutoffTransformSmoother = highCutoff;
        high.scaledResonanceSmoother = highResonance;
        std::tie (low.cutoffTransformValue, low.scaledResonanceValue) = lowValues;
        std::tie (high.cutoffTransformValue, high.scaledResonanceValue) = highValues;
    }

    for (int k = 0; k < 5; ++k)
    {
        low.state[0][k] = lane (s[k], 0);
        high.state[0][k] = lane (s[k], 2);

        // In mono channel 1's stored state is left as it was.
        if (stereo)
        {
            low.state[1][k] = lane (s[k], 1);
            high.state[1][k] = lane (s[k], 3);
        }
    }
}
#endif

void LadderPair::process (float* const* channels, int numChannels, int numSamples) noexcept
{
   #if defined (__SSE2__)
    // Channels beyond the second are left untouched, and zero channels does nothing.
    if (numChannels >= 1)
        processLanes (channels[0], channels[numChannels >= 2 ? 1 : 0], numSamples);
   #else
    // Local copies the audio pointers cannot alias, so that the states stay in registers.
    auto lowLadder = low;
    auto highLadder = high;
    const auto table = saturation;

    const auto frame = [&] (float x, int channel)
    {
        return highLadder.processSample (lowLadder.processSample (x, channel, table), channel, table);
    };

    if (numChannels >= 2)
    {
        auto* left = channels[0];
        auto* right = channels[1];

        for (int i = 0; i < numSamples; ++i)
        {
            // Once per frame, ahead of both channels, so that left and right share the same
            // coefficients and the ramp does not run at double speed.
            lowLadder.updateSmoothers();
            highLadder.updateSmoothers();
            left[i] = frame (left[i], 0);
            right[i] = frame (right[i], 1);
        }
    }
    else if (numChannels == 1)
    {
        auto* mono = channels[0];

        for (int i = 0; i < numSamples; ++i)
        {
            lowLadder.updateSmoothers();
            highLadder.updateSmoothers();
            mono[i] = frame (mono[i], 0);
        }
    }

    // Hands the advanced states and smoothers back for the next block.
    low = lowLadder;
    high = highLadder;
   #endif
}

void LadderPair::Ladder::setMode (bool highPass) noexcept
{
    const float lowPassTaps[5] = { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    // The binomial weights of (1 - H)^4, H being one stage. For a constant signal all five taps
    // are equal and the weights sum to 0, so the high-pass blocks it; the low-pass takes the
    // fourth stage alone.
    const float highPassTaps[5] = { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f };
    constexpr auto outputGain = (float) 1.2;

    for (int i = 0; i < 5; ++i)
        A[i] = (highPass ? highPassTaps[i] : lowPassTaps[i]) * outputGain;

    // Ignoring saturation, a constant input at scaled resonance 1 settles at (1 + 2) / (1 + 4) =
    // 0.6 of its level with comp 0.5, against 1 / 5 = 0.2 without it.
    comp = highPass ? 0.0f : 0.5f;
    reset();
}

void LadderPair::Ladder::setSampleRate (float rate) noexcept
{
    cutoffFreqScaler = (float) (-2.0 * juce::MathConstants<double>::pi) / rate;

    constexpr auto smootherRampTimeSec = (float) 0.05;
    // Ramps last 0.05 s at any rate, about 2400 samples at 48000 Hz.
    cutoffTransformSmoother.reset (rate, smootherRampTimeSec);
    scaledResonanceSmoother.reset (rate, smootherRampTimeSec);

    // The coefficient depends on the rate as well as the cutoff, so it is derived again here.
    setCutoff (cutoffFreqHz);
}

void LadderPair::Ladder::setCutoff (float hz) noexcept
{
    cutoffFreqHz = hz;
    // The pole exp (-2 pi hz / rate) is what gets smoothed, not the frequency: 1000 Hz at 48000
    // gives about 0.877. At 0 Hz it is 1, and the stages hold their values.
    cutoffTransformSmoother.setTargetValue (std::exp (cutoffFreqHz * cutoffFreqScaler));
}

void LadderPair::Ladder::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    // Maps 0..1 onto 0.1..1, so some feedback remains at zero: 0.5 becomes 0.55.
    scaledResonanceSmoother.setTargetValue (juce::jmap (resonance, 0.1f, 1.0f));
}

void LadderPair::Ladder::setDrive (float newDrive) noexcept
{
    drive = newDrive;
    // Lowers the level as drive rises: drive 1 gives about 1.0 and 1.2 about 0.767. Drive must be
    // positive, since zero to a negative power is infinite.
    gain = std::pow (drive, (float) (-2.642)) * (float) 0.6103 + (float) 0.3903;
    // The feedback path gets only 4% of the change in drive: 1.2 becomes 1.008.
    drive2 = drive * (float) 0.04 + (float) 0.96;
    gain2 = std::pow (drive2, (float) (-2.642)) * (float) 0.6103 + (float) 0.3903;
}

void LadderPair::Ladder::reset() noexcept
{
    for (auto& channel : state)
        std::fill (std::begin (channel), std::end (channel), 0.0f);

    // Ends any ramp at its target, so cleared states start with settled coefficients.
    cutoffTransformSmoother.setCurrentAndTargetValue (cutoffTransformSmoother.getTargetValue());
    scaledResonanceSmoother.setCurrentAndTargetValue (scaledResonanceSmoother.getTargetValue());
}

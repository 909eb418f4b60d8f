#include "dsp/LadderPair.h"

#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

LadderPair::Table::Table()
{
    scaler = (float) (numPoints - 1) / (maxInput - minInput);
    offset = -minInput * scaler;

    for (int i = 0; i < numPoints; ++i)
        data[i] = std::tanh (juce::jlimit (minInput, maxInput,
                                           juce::jmap ((float) i, 0.0f, (float) (numPoints - 1), minInput, maxInput)));

    data[numPoints] = data[numPoints - 1];
}

LadderPair::LadderPair()
{
    // The framework ladder's construction: a placeholder rate, no resonance, drive 1.2.
    for (auto* ladder : { &low, &high })
    {
        ladder->setSampleRate (1000.0f);
        ladder->setResonance (0.0f);
        ladder->setDrive ((float) 1.2);
    }

    low.setMode (false);
    high.setMode (true);
}

void LadderPair::prepare (double sampleRate) noexcept
{
    for (auto* ladder : { &low, &high })
    {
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
    // Two channels in the low lanes of one register: the same IEEE operations as the scalar
    // code, lane by lane.
    inline __m128 at (float a, float b) noexcept { return _mm_setr_ps (a, b, 0.0f, 0.0f); }
    inline float lane0 (__m128 v) noexcept { return _mm_cvtss_f32 (v); }
    inline float lane1 (__m128 v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }
}

void LadderPair::processStereo (float* left, float* right, int numSamples) noexcept
{
    const auto table = saturation;
    const auto lo = _mm_set1_ps (table.minInput), hi = _mm_set1_ps (table.maxInput);
    const auto scaler = _mm_set1_ps (table.scaler), offset = _mm_set1_ps (table.offset);

    // jlimit, then the table's index and interpolation; a NaN reads as the low end.
    const auto saturate = [&] (__m128 value)
    {
        const auto index = _mm_add_ps (_mm_mul_ps (scaler, _mm_min_ps (_mm_max_ps (value, lo), hi)), offset);
        const auto whole = _mm_cvttps_epi32 (index);
        const auto f = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));
        const auto i0 = _mm_cvtsi128_si32 (whole);
        const auto i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 1));
        const auto x0 = at (table.data[i0], table.data[i1]);
        const auto x1 = at (table.data[i0 + 1], table.data[i1 + 1]);
        return _mm_add_ps (x0, _mm_mul_ps (f, _mm_sub_ps (x1, x0)));
    };

    struct Stage
    {
        Ladder& ladder;
        __m128 s[5], A[5];
        __m128 drive, drive2, gain, gain2, comp;

        explicit Stage (Ladder& l) noexcept
            : ladder (l),
              drive (_mm_set1_ps (l.drive)), drive2 (_mm_set1_ps (l.drive2)),
              gain (_mm_set1_ps (l.gain)), gain2 (_mm_set1_ps (l.gain2)), comp (_mm_set1_ps (l.comp))
        {
            for (int k = 0; k < 5; ++k)
            {
                s[k] = at (l.state[0][k], l.state[1][k]);
                A[k] = _mm_set1_ps (l.A[k]);
            }
        }

        void store() noexcept
        {
            for (int k = 0; k < 5; ++k)
            {
                ladder.state[0][k] = lane0 (s[k]);
                ladder.state[1][k] = lane1 (s[k]);
            }
        }
    };

    Stage stages[] = { Stage (low), Stage (high) };

    const auto step = [&] (Stage& t, __m128 input)
    {
        t.ladder.updateSmoothers();
        const auto a1 = _mm_set1_ps (t.ladder.cutoffTransformValue);
        const auto g = _mm_add_ps (_mm_mul_ps (a1, _mm_set1_ps (-1.0f)), _mm_set1_ps (1.0f));
        const auto b0 = _mm_mul_ps (g, _mm_set1_ps ((float) 0.76923076923));
        const auto b1 = _mm_mul_ps (g, _mm_set1_ps ((float) 0.23076923076));
        const auto resonance = _mm_mul_ps (_mm_set1_ps (t.ladder.scaledResonanceValue), _mm_set1_ps (-4.0f));

        const auto dx = _mm_mul_ps (t.gain, saturate (_mm_mul_ps (t.drive, input)));
        const auto fed = _mm_mul_ps (t.gain2, saturate (_mm_mul_ps (t.drive2, t.s[4])));
        const auto a = _mm_add_ps (dx, _mm_mul_ps (resonance, _mm_sub_ps (fed, _mm_mul_ps (dx, t.comp))));

        const auto next = [&] (__m128 older, __m128 same, __m128 previous)
        {
            return _mm_add_ps (_mm_add_ps (_mm_mul_ps (b1, older), _mm_mul_ps (a1, same)), _mm_mul_ps (b0, previous));
        };

        const auto b = next (t.s[0], t.s[1], a);
        const auto c = next (t.s[1], t.s[2], b);
        const auto d = next (t.s[2], t.s[3], c);
        const auto e = next (t.s[3], t.s[4], d);

        t.s[0] = a;
        t.s[1] = b;
        t.s[2] = c;
        t.s[3] = d;
        t.s[4] = e;

        return _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (a, t.A[0]), _mm_mul_ps (b, t.A[1])),
                                                   _mm_mul_ps (c, t.A[2])),
                                       _mm_mul_ps (d, t.A[3])),
                           _mm_mul_ps (e, t.A[4]));
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = step (stages[1], step (stages[0], at (left[i], right[i])));
        left[i] = lane0 (y);
        right[i] = lane1 (y);
    }

    for (auto& t : stages)
        t.store();
}
#endif

void LadderPair::process (float* const* channels, int numChannels, int numSamples) noexcept
{
   #if defined (__SSE2__)
    if (numChannels >= 2)
    {
        processStereo (channels[0], channels[1], numSamples);
        return;
    }
   #endif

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

    low = lowLadder;
    high = highLadder;
}

void LadderPair::Ladder::setMode (bool highPass) noexcept
{
    const float lowPassTaps[5] = { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    const float highPassTaps[5] = { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f };
    constexpr auto outputGain = (float) 1.2;

    for (int i = 0; i < 5; ++i)
        A[i] = (highPass ? highPassTaps[i] : lowPassTaps[i]) * outputGain;

    comp = highPass ? 0.0f : 0.5f;
    reset();
}

void LadderPair::Ladder::setSampleRate (float rate) noexcept
{
    cutoffFreqScaler = (float) (-2.0 * juce::MathConstants<double>::pi) / rate;

    constexpr auto smootherRampTimeSec = (float) 0.05;
    cutoffTransformSmoother.reset (rate, smootherRampTimeSec);
    scaledResonanceSmoother.reset (rate, smootherRampTimeSec);

    setCutoff (cutoffFreqHz);
}

void LadderPair::Ladder::setCutoff (float hz) noexcept
{
    cutoffFreqHz = hz;
    cutoffTransformSmoother.setTargetValue (std::exp (cutoffFreqHz * cutoffFreqScaler));
}

void LadderPair::Ladder::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    scaledResonanceSmoother.setTargetValue (juce::jmap (resonance, 0.1f, 1.0f));
}

void LadderPair::Ladder::setDrive (float newDrive) noexcept
{
    drive = newDrive;
    gain = std::pow (drive, (float) (-2.642)) * (float) 0.6103 + (float) 0.3903;
    drive2 = drive * (float) 0.04 + (float) 0.96;
    gain2 = std::pow (drive2, (float) (-2.642)) * (float) 0.6103 + (float) 0.3903;
}

void LadderPair::Ladder::reset() noexcept
{
    for (auto& channel : state)
        std::fill (std::begin (channel), std::end (channel), 0.0f);

    cutoffTransformSmoother.setCurrentAndTargetValue (cutoffTransformSmoother.getTargetValue());
    scaledResonanceSmoother.setCurrentAndTargetValue (scaledResonanceSmoother.getTargetValue());
}

#pragma once

#include "dsp/RingBuffer.h"
#include "dsp/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

enum FilterMode : int
{
    cleanFilter,
    djFilter,
    ladderFilter,
    svfFilter,
    ms20Filter,
    semFilter,
    combFilter
};

constexpr int kNumFilterModes = 7;

// The sweep range and resonance law of one character.
struct FilterCharacter
{
    float fMin;         // Hz, low-pass cutoff at the left end of the knob
    float fMax;         // Hz, high-pass cutoff at the right end
    float qMax;
    float qBoost;       // extra resonance that grows with the square of the side amount
    float qExponent;
    int poles;
};

// Mode clamped to 0..6.
const FilterCharacter& filterCharacter (int mode) noexcept;

// A state-variable filter that recomputes its coefficients only when cutoff or
// resonance actually move, so a held setting costs no trigonometry per sample.
struct TunedSvf
{
    void prepare (double sampleRate, TptFilter::Type type);

    // g is TptFilter::gainFor (cutoff): filters that share a cutoff share its tangent.
    void tune (float cutoff, float g, float resonance) noexcept
    {
        if (cutoff != tunedCutoff || resonance != tunedResonance)
        {
            tunedCutoff = cutoff;
            tunedResonance = resonance;
            filter.setTuning (cutoff, g, resonance);
        }
    }

    float process (int channel, float x) noexcept { return filter.processSample (channel, x); }
    void reset() noexcept { filter.reset(); }

    TptFilter filter;
    float tunedCutoff = -1.0f, tunedResonance = -1.0f;
};

// tanh to within 4e-7, absolute and relative, as one rational function with no branch and
// no exponential, so that it costs the same for every input and vectorises.
// Odd, and +-1 to within that bound from |x| = 7.9 on, infinite input included.
inline float rationalTanh (float x) noexcept
{
    constexpr auto limit = 7.90531110763549805f;
    const auto xc = std::min (limit, std::max (-limit, x));
    const auto x2 = xc * xc;

    auto p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 + -8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;

    auto q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;

    return xc * p / q;
}

#if defined (__SSE2__)
// rationalTanh lane by lane: the same operations in the same order, so the same bits.
inline __m128 rationalTanh (__m128 x) noexcept
{
    const auto limit = _mm_set1_ps (7.90531110763549805f);
    const auto xc = _mm_min_ps (_mm_max_ps (x, _mm_sub_ps (_mm_setzero_ps(), limit)), limit);
    const auto x2 = _mm_mul_ps (xc, xc);
    const auto step = [x2] (__m128 acc, float c) { return _mm_add_ps (_mm_mul_ps (acc, x2), _mm_set1_ps (c)); };

    auto p = _mm_set1_ps (-2.76076847742355e-16f);
    p = step (p, 2.00018790482477e-13f);
    p = step (p, -8.60467152213735e-11f);
    p = step (p, 5.12229709037114e-08f);
    p = step (p, 1.48572235717979e-05f);
    p = step (p, 6.37261928875436e-04f);
    p = step (p, 4.89352455891786e-03f);

    auto q = _mm_set1_ps (1.19825839466702e-06f);
    q = step (q, 1.18534705686654e-04f);
    q = step (q, 2.26843463243900e-03f);
    q = step (q, 4.89352518554385e-03f);

    return _mm_div_ps (_mm_mul_ps (xc, p), q);
}
#endif

// The comb character's delay lines, feedback high-pass and notch per channel.
struct FilterDelayChannel
{
    void prepare (double newSampleRate);
    void clear() noexcept;

    // The notch at the comb frequency: a TPT state-variable band-pass, in Hz.
    void setNotch (float frequency, float q) noexcept;

    RingBuffer inputRing, outputRing;
    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    float ic1 = 0.0f, ic2 = 0.0f;
    float feedbackLowPass = 0.0f;
    float feedbackCoefficient = 0.02f;
    double sampleRate = 48000.0;
};

// One sample of the comb: feed-forward and feedback taps `delay` samples back (2 to ring
// size - 2, fractional), then the notch, mixed in by `wet`; `tanh` saturates the feedback.
template <typename Channel, typename Tanh>
inline float processCombSample (Channel& c, float x, float delay, float wet, float feedback, float drive,
                                Tanh&& tanh) noexcept
{
    // The reads come before this sample's writes, so delay - 1 reaches `delay` samples back.
    const auto dIn = c.inputRing.readFractional (delay - 1.0f);
    c.inputRing.push (x);
    const auto fb = c.outputRing.readFractional (delay - 1.0f);

    c.feedbackLowPass += (fb - c.feedbackLowPass) * c.feedbackCoefficient;
    auto hp = fb - c.feedbackLowPass;

    if (drive > 0.0001f)
    {
        const auto gain = 6.0f * drive + 0.02f;
        hp = tanh (hp * gain) / gain;
    }

    // The dry and delayed taps sum to at most 1.9.
    const auto y = feedback * hp + (x + 0.9f * dIn) * 0.5263158f;
    c.outputRing.push (y);

    const auto e = y - c.ic2;
    const auto band = c.a1 * c.ic1 + c.a2 * e;
    const auto low = c.ic2 + c.a2 * c.ic1 + c.a3 * e;
    c.ic1 = 2.0f * band - c.ic1;
    c.ic2 = 2.0f * low - c.ic2;

    return x + wet * (y - c.k * band - x);
}

template <typename Channel>
inline float processCombSample (Channel& c, float x, float delay, float wet, float feedback, float drive) noexcept
{
    return processCombSample (c, x, delay, wet, feedback, drive, [] (float u) { return rationalTanh (u); });
}

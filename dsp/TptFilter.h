#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The framework's topology-preserving state-variable filter, juce::dsp::StateVariableTPTFilter,
// with the same coefficients and the same arithmetic step for step, for up to two channels and
// inline, so that per-sample loops do not pay a call for every sample of every channel.
class TptFilter
{
public:
    enum class Type { lowpass, bandpass, highpass };

    void prepare (double newSampleRate, Type newType) noexcept
    {
        sampleRate = newSampleRate;
        type = newType;
        reset();
        update();
    }

    void setCutoffFrequency (float hz) noexcept
    {
        jassert (juce::isPositiveAndBelow (hz, (float) (sampleRate * 0.5)));
        cutoff = hz;
        update();
    }

    void setResonance (float newResonance) noexcept
    {
        jassert (newResonance > 0.0f);
        resonance = newResonance;
        update();
    }

    // The framework's g for a cutoff in Hz, so that filters sharing a cutoff compute it once.
    static float gainFor (float hz, double rate) noexcept
    {
        return (float) std::tan (3.141592653589793 * (double) hz / rate);
    }

    // The same coefficients as setting both, with g = gainFor (hz, sample rate) given.
    void setTuning (float hz, float newG, float newResonance) noexcept
    {
        if (newResonance != resonance)
        {
            resonance = newResonance;
            R2 = (float) (1.0 / (double) resonance);
        }

        cutoff = hz;
        g = newG;
        updateGain();
    }

    float getCutoffFrequency() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }

    void reset() noexcept
    {
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    }

    float processSample (int channel, float x) noexcept
    {
        auto& ls1 = s1[channel];
        auto& ls2 = s2[channel];

        const auto yHP = h * (x - ls1 * (g + R2) - ls2);

        const auto yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;

        const auto yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;

        return type == Type::highpass ? yHP : type == Type::bandpass ? yBP : yLP;
    }

private:
    friend struct TptStereo;

    void update() noexcept
    {
        g = gainFor (cutoff, sampleRate);
        R2 = (float) (1.0 / (double) resonance);
        updateGain();
    }

    void updateGain() noexcept
    {
        h = (float) (1.0 / (1.0 + R2 * g + g * g));
    }

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1[2] {}, s2[2] {};

    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoff = 1000.0f;
    float resonance = (float) (1.0 / std::sqrt (2.0));
};

#if defined (__SSE2__)
 #include <emmintrin.h>

// Both channels of a TptFilter in the low two lanes of SSE registers, its state held there
// for a run of samples: processSample's arithmetic lane by lane, so the same output bit for
// bit. Coefficients are read at construction and by retune(); store() writes the state back.
struct TptStereo
{
    explicit TptStereo (TptFilter& f) noexcept
        : filter (f), type (f.type),
          g (_mm_set1_ps (f.g)), h (_mm_set1_ps (f.h)), gR2 (_mm_set1_ps (f.g + f.R2)),
          s1 (_mm_setr_ps (f.s1[0], f.s1[1], 0.0f, 0.0f)), s2 (_mm_setr_ps (f.s2[0], f.s2[1], 0.0f, 0.0f))
    {
    }

    // A filter's coefficients as the lanes take them, kept for a later step.
    struct Tuning
    {
        float g, h, gR2;
    };

    static Tuning tuningOf (const TptFilter& f) noexcept { return { f.g, f.h, f.g + f.R2 }; }

    // Rereads the coefficients after the filter has been retuned.
    void retune() noexcept { retune (tuningOf (filter)); }

    void retune (const Tuning& t) noexcept
    {
        g = _mm_set1_ps (t.g);
        h = _mm_set1_ps (t.h);
        gR2 = _mm_set1_ps (t.gR2);
    }

    __m128 process (__m128 x) noexcept
    {
        const auto y = step (x);
        return type == TptFilter::Type::highpass ? y.highpass : type == TptFilter::Type::bandpass ? y.bandpass : y.lowpass;
    }

    // process() for a filter known to be of type `kind`, so that no step asks which output to take.
    template <TptFilter::Type kind>
    __m128 processAs (__m128 x) noexcept
    {
        jassert (kind == type);
        const auto y = step (x);

        if constexpr (kind == TptFilter::Type::highpass)
            return y.highpass;
        else if constexpr (kind == TptFilter::Type::bandpass)
            return y.bandpass;
        else
            return y.lowpass;
    }

    void store() noexcept
    {
        filter.s1[0] = _mm_cvtss_f32 (s1);
        filter.s1[1] = _mm_cvtss_f32 (_mm_shuffle_ps (s1, s1, 1));
        filter.s2[0] = _mm_cvtss_f32 (s2);
        filter.s2[1] = _mm_cvtss_f32 (_mm_shuffle_ps (s2, s2, 1));
    }

    // One step of the recursion with all three of its outputs.
    struct Outputs
    {
        __m128 highpass, bandpass, lowpass;
    };

    Outputs step (__m128 x) noexcept
    {
        const auto yHP = _mm_mul_ps (h, _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (s1, gR2)), s2));
        const auto hg = _mm_mul_ps (yHP, g);
        const auto yBP = _mm_add_ps (hg, s1);
        s1 = _mm_add_ps (hg, yBP);
        const auto bg = _mm_mul_ps (yBP, g);
        const auto yLP = _mm_add_ps (bg, s2);
        s2 = _mm_add_ps (bg, yLP);
        return { yHP, yBP, yLP };
    }

    TptFilter& filter;
    const TptFilter::Type type;     // a copy the output cannot alias, so it is read once
    __m128 g, h, gR2, s1, s2;
};
#endif

/*
 * Generates test signals as float vectors, converts them to and from JUCE buffers, and measures
 * them with sums kept in double. A signal usually goes from a generator through makeBuffer or
 * makeStereo, and comes back through channel, or block by block through append, to the measuring
 * functions. No state is shared between calls, so they may be made in any order.
 */
#include "support/Signals.h"

#include <cmath>
#include <cstring>

namespace signals
{
    std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude, double phase)
    {
        std::vector<float> out ((size_t) numSamples);

        // The angle, in radians, is worked out afresh from the index in double, so rounding errors
        // do not build up over a long signal.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = amplitude * (float) std::sin (phase + juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate);

        return out;
    }

    std::vector<float> noise (int numSamples, float amplitude, int seed)
    {
        // A generator local to the call makes equal seeds give equal noise, whatever ran before.
        // nextFloat lies in [0, 1), so samples fall between -amplitude and +amplitude.
        juce::Random random (seed);
        std::vector<float> out ((size_t) numSamples);

        for (auto& x : out)
            x = amplitude * (random.nextFloat() * 2.0f - 1.0f);

        return out;
    }

    std::vector<float> impulse (int numSamples, int position, float amplitude)
    {
        std::vector<float> out ((size_t) numSamples, 0.0f);

        if (position >= 0 && position < numSamples)
            out[(size_t) position] = amplitude;

        return out;
    }

    juce::AudioBuffer<float> makeBuffer (const std::vector<float>& signal, int numChannels)
    {
        juce::AudioBuffer<float> buffer (numChannels, (int) signal.size());

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, signal.data(), (int) signal.size());

        return buffer;
    }

    juce::AudioBuffer<float> makeStereo (const std::vector<float>& left, const std::vector<float>& right)
    {
        // Both copies rely on equal lengths, because the buffer is sized from the left signal
        // alone. jassert checks this in debug builds only.
        jassert (left.size() == right.size());
        juce::AudioBuffer<float> buffer (2, (int) left.size());
        buffer.copyFrom (0, 0, left.data(), (int) left.size());
        buffer.copyFrom (1, 0, right.data(), (int) right.size());
        return buffer;
    }

    std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int ch)
    {
        const auto* data = buffer.getReadPointer (ch);
        return { data, data + buffer.getNumSamples() };
    }

    double amplitudeAt (const std::vector<float>& signal, double frequency, double sampleRate, int skip)
    {
        double re = 0.0, im = 0.0;
        // Pick a length that holds whole cycles, or leakage skews the result: 1000 Hz at 48000 Hz
        // repeats every 48 samples, so n should be a multiple of 48.
        const auto n = (int) signal.size() - skip;

        for (int i = 0; i < n; ++i)
        {
            const auto w = juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate;
            re += signal[(size_t) (i + skip)] * std::cos (w);
            im -= signal[(size_t) (i + skip)] * std::sin (w);
        }

        // A sine of amplitude A correlates to A * n / 2, hence the factor 2 / n. At 0 Hz the same
        // factor doubles a constant: 0.5 reads as 1.0.
        return n > 0 ? 2.0 * std::sqrt (re * re + im * im) / n : 0.0;
    }

    double peak (const std::vector<float>& signal, int start, int end)
    {
        // A negative end means the whole rest of the signal; the range is half-open.
        if (end < 0)
            end = (int) signal.size();

        double result = 0.0;

        for (int i = start; i < end; ++i)
            result = std::max (result, (double) std::abs (signal[(size_t) i]));

        return result;
    }

    double rms (const std::vector<float>& signal, int start, int end)
    {
        if (end < 0)
            end = (int) signal.size();

        double sum = 0.0;

        for (int i = start; i < end; ++i)
            sum += (double) signal[(size_t) i] * signal[(size_t) i];

        return end > start ? std::sqrt (sum / (end - start)) : 0.0;
    }

    int lagByCrossCorrelation (const std::vector<float>& reference, const std::vector<float>& delayed, int maxLag)
    {
        int bestLag = 0;
        double best = -1.0e300;

        for (int lag = 0; lag <= maxLag; ++lag)
        {
            double sum = 0.0;

            for (size_t i = 0; i + (size_t) lag < delayed.size() && i < reference.size(); ++i)
                sum += (double) reference[i] * delayed[i + (size_t) lag];

            // The strict comparison keeps the smallest lag on a tie, so silence gives 0. Sums are
            // not normalised for the shrinking overlap at larger lags.
            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }

        return bestLag;
    }

    int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        const auto n = std::min (a.size(), b.size());

        // Comparing bytes tells 0.0f from -0.0f and lets identical NaNs match, which == would not.
        for (size_t i = 0; i < n; ++i)
            if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
                return (int) i;

        // When one signal is a prefix of the other, the shorter length is the answer: sizes 4 and
        // 6 give 4.
        return a.size() == b.size() ? -1 : (int) n;
    }

    void append (std::vector<float>& destination, const juce::AudioBuffer<float>& block, int ch)
    {
        const auto* data = block.getReadPointer (ch);
        destination.insert (destination.end(), data, data + block.getNumSamples());
    }
}

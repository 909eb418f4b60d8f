#include "dsp/LookaheadLimiter.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

int LookaheadLimiter::lookaheadForRate (double sampleRate) noexcept
{
    // Two milliseconds of look-ahead.
    return std::max (2, (int) std::lround (sampleRate * 0.002));
}

void LookaheadLimiter::prepare (double sampleRate)
{
    lookahead = lookaheadForRate (sampleRate > 0.0 ? sampleRate : 48000.0);

    runGains.assign ((size_t) lookahead, 1.0f);
    previousRunTails.assign ((size_t) lookahead + 1, 1.0f);

    windowSize = lookahead;
    window.assign ((size_t) windowSize, 1.0f);

    firstDelay.assign ((size_t) (lookahead - 1 + kDelaySpan), 0.0f);
    secondDelay.assign ((size_t) (lookahead - 1 + kDelaySpan), 0.0f);

    reset();
}

void LookaheadLimiter::reset() noexcept
{
    std::fill (runGains.begin(), runGains.end(), 1.0f);
    std::fill (previousRunTails.begin(), previousRunTails.end(), 1.0f);
    runPosition = 0;
    runMinimum = 1.0f;

    std::fill (window.begin(), window.end(), 1.0f);
    windowSum = (double) windowSize;
    windowIndex = 0;

    std::fill (firstDelay.begin(), firstDelay.end(), 0.0f);
    std::fill (secondDelay.begin(), secondDelay.end(), 0.0f);
    firstWriteIndex = secondWriteIndex = lookahead - 1;

    envelope = 1.0f;
    samplesAtRest = 0;
}

void LookaheadLimiter::processBlock (float* first, float* second, int n, float ceilingGain, float releaseCoefficient,
                                     float* gains) noexcept
{
    const auto riseCoefficient = 1.0f - releaseCoefficient;

    for (int start = 0; start < n; start += kChunk)
    {
        const auto frames = std::min (kChunk, n - start);
        auto* a = first + start;
        auto* b = second != nullptr ? second + start : nullptr;
        auto* g = gains + start;
        float peaks[kChunk], targets[kChunk];
        double sums[kChunk];

        if (b != nullptr)
            for (int i = 0; i < frames; ++i)
                peaks[i] = std::max (std::abs (a[i]), std::abs (b[i]));
        else
            for (int i = 0; i < frames; ++i)
                peaks[i] = std::abs (a[i]);

        // The gain each frame needs, ceiling / peak over the ceiling and 1 otherwise. Without a
        // branch: at a ceiling of at least 1e-9, ceiling / max (peak, 1e-9) is below 1 exactly
        // when the peak is over the ceiling (and NaN only for a NaN peak).
        if (ceilingGain >= 1.0e-9f)
            for (int i = 0; i < frames; ++i)
                targets[i] = std::min (1.0f, ceilingGain / std::max (peaks[i], 1.0e-9f));
        else
            for (int i = 0; i < frames; ++i)
                targets[i] = peaks[i] > ceilingGain ? ceilingGain / std::max (peaks[i], 1.0e-9f) : 1.0f;

        // The state in locals, so that the stores of the sums need not reload it.
        auto* run = runGains.data();
        auto* tails = previousRunTails.data();
        auto* windowValue = window.data();
        auto env = envelope;
        auto sum = windowSum;
        auto position = runPosition, index = windowIndex, atRest = samplesAtRest;
        auto minimum = runMinimum;

        // Only the recursions run frame by frame; each frame's gain comes from the window's sum
        // after it, in a pass of its own below, so that the divisions overlap.
        for (int i = 0; i < frames; ++i)
        {
            const auto target = targets[i];
            minimum = position == 0 ? target : std::min (minimum, target);
            run[position] = target;
            const auto windowMinimum = std::min (tails[position + 1], minimum);

            if (++position == lookahead)
            {
                for (int k = lookahead - 1; k >= 0; --k)
                    tails[k] = std::min (run[k], tails[k + 1]);

                position = 0;
            }

            if (atRest >= windowSize && target == 1.0f)
            {
                // Every gain in the window is 1: the envelope stays 1 and the window and its
                // sum keep their ones.
                index = index + 1 == windowSize ? 0 : index + 1;
                sums[i] = sum;
                continue;
            }

            // Instant attack to the window minimum, exponential release toward unity.
            env = std::min (releaseCoefficient * env + riseCoefficient, windowMinimum);

            sum += (double) env - (double) windowValue[index];
            windowValue[index] = env;
            index = index + 1 == windowSize ? 0 : index + 1;
            sums[i] = sum;

            atRest = env == 1.0f ? atRest + 1 : 0;
        }

        envelope = env;
        windowSum = sum;
        runPosition = position;
        runMinimum = minimum;
        windowIndex = index;
        samplesAtRest = atRest;

        averageGains (sums, g, frames, (double) windowSize);

        delayBlock (firstDelay, firstWriteIndex, a, g, frames);

        if (b != nullptr)
            delayBlock (secondDelay, secondWriteIndex, b, g, frames);
    }
}

void LookaheadLimiter::averageGains (const double* sums, float* gains, int n, double windowLength) noexcept
{
    int i = 0;

#if defined (__SSE2__)
    // Two frames at a time. maxpd (b, a) and minpd (b, a) are std::max (a, b) and std::min (a, b)
    // to the bit, NaN and signed zeros included, as each returns its second operand when the
    // comparison fails.
    const auto size = _mm_set1_pd (windowLength), zero = _mm_setzero_pd(), one = _mm_set1_pd (1.0);

    for (; i + 2 <= n; i += 2)
    {
        const auto average = _mm_div_pd (_mm_loadu_pd (sums + i), size);
        const auto gain = _mm_min_pd (one, _mm_max_pd (zero, average));
        _mm_store_sd (reinterpret_cast<double*> (gains + i), _mm_castps_pd (_mm_cvtpd_ps (gain)));
    }
#endif

    for (; i < n; ++i)
        gains[i] = (float) std::min (std::max (sums[i] / windowLength, 0.0), 1.0);
}

void LookaheadLimiter::delayBlock (std::vector<float>& line, int& writeIndex, float* io, const float* gains, int n) noexcept
{
    const auto delay = lookahead - 1;
    auto* data = line.data();

    if (writeIndex + n > (int) line.size())
    {
        std::copy (data + writeIndex - delay, data + writeIndex, data);
        writeIndex = delay;
    }

    auto* in = data + writeIndex;
    std::copy (io, io + n, in);

    for (int i = 0; i < n; ++i)
        io[i] = gains[i] * in[i - delay];

    writeIndex += n;
}

float LookaheadLimiter::processSampleGain (float& first, float* second, float ceilingGain, float releaseCoefficient) noexcept
{
    float gain;
    processBlock (&first, second, 1, ceilingGain, releaseCoefficient, &gain);
    return gain;
}

float LookaheadLimiter::processSample (float& first, float* second, float ceilingGain, float releaseCoefficient) noexcept
{
    return reductionDb (processSampleGain (first, second, ceilingGain, releaseCoefficient));
}

float LookaheadLimiter::reductionDb (float gain) noexcept
{
    // A gain of 0.5 reports about 6.02 dB; the floor keeps the logarithm finite at gain 0 and caps
    // the report at 140 dB.
    return gain >= 0.9999f ? 0.0f : -20.0f * std::log10 (std::max (gain, 1.0e-7f));
}

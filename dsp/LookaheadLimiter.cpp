#include "dsp/LookaheadLimiter.h"

#include <algorithm>
#include <cmath>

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

    firstDelay.assign ((size_t) lookahead + 1, 0.0f);
    secondDelay.assign ((size_t) lookahead + 1, 0.0f);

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
    firstWriteIndex = secondWriteIndex = 0;

    envelope = 1.0f;
    samplesAtRest = 0;
    restingGain = 1.0f;
}

void LookaheadLimiter::processBlock (float* first, float* second, int n, float ceilingGain, float releaseCoefficient,
                                     float* gains) noexcept
{
    constexpr int chunk = 64;
    const auto riseCoefficient = 1.0f - releaseCoefficient;

    for (int start = 0; start < n; start += chunk)
    {
        const auto frames = std::min (chunk, n - start);
        auto* a = first + start;
        auto* b = second != nullptr ? second + start : nullptr;
        auto* g = gains + start;
        float peaks[chunk], targets[chunk];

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

        // The state in locals, so that the stores of the gains need not reload it.
        auto* run = runGains.data();
        auto* tails = previousRunTails.data();
        auto* windowValue = window.data();
        auto env = envelope;
        auto sum = windowSum;
        auto position = runPosition, index = windowIndex, atRest = samplesAtRest;
        auto minimum = runMinimum;
        auto held = restingGain;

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
                g[i] = held;
                continue;
            }

            // Instant attack to the window minimum, exponential release toward unity.
            env = std::min (releaseCoefficient * env + riseCoefficient, windowMinimum);

            sum += (double) env - (double) windowValue[index];
            windowValue[index] = env;
            index = index + 1 == windowSize ? 0 : index + 1;
            const auto gain = (float) std::min (std::max (sum / windowSize, 0.0), 1.0);

            atRest = env == 1.0f ? atRest + 1 : 0;
            held = gain;
            g[i] = gain;
        }

        envelope = env;
        windowSum = sum;
        runPosition = position;
        runMinimum = minimum;
        windowIndex = index;
        samplesAtRest = atRest;
        restingGain = held;

        delayBlock (firstDelay, firstWriteIndex, a, g, frames);

        if (b != nullptr)
            delayBlock (secondDelay, secondWriteIndex, b, g, frames);
    }
}

void LookaheadLimiter::delayBlock (std::vector<float>& line, int& writeIndex, float* io, const float* gains, int n) noexcept
{
    const auto length = (int) line.size();
    const auto d = std::min (lookahead - 1, length - 1);
    auto* data = line.data();

    for (int i = 0; i < n; ++i)
    {
        data[writeIndex] = io[i];
        const auto r = writeIndex - d;
        io[i] = gains[i] * data[r < 0 ? r + length : r];
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
    }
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
    return gain >= 0.9999f ? 0.0f : -20.0f * std::log10 (std::max (gain, 1.0e-7f));
}

/*
 * Turns each frame's peak into the gain it needs, holds the lowest of these over the look-ahead
 * window, eases it back toward 1 and averages it over an equal window before it multiplies the
 * delayed audio. Both channels share one gain, which keeps the stereo balance. prepare sizes the
 * queue, the average and the delay lines, so it has to run before the first frame. After a full
 * window at rest, a shorter path skips the queue search and the averaging until a peak exceeds the
 * ceiling.
 */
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

    // One slot more than the window, because windowMinimum appends the new gain before it drops
    // the expired one: 97 slots at 48 kHz.
    capacity = lookahead + 1;
    windowLength = lookahead;
    queueGains.assign ((size_t) capacity, 1.0f);
    queueStamps.assign ((size_t) capacity, 0);

    windowSize = lookahead;
    window.assign ((size_t) windowSize, 1.0f);

    firstDelay.assign ((size_t) lookahead + 1, 0.0f);
    secondDelay.assign ((size_t) lookahead + 1, 0.0f);

    reset();
}

void LookaheadLimiter::reset() noexcept
{
    head = tail = count = 0;
    sampleCounter = 0;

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

float LookaheadLimiter::windowMinimum (float target) noexcept
{
    while (count > 0)
    {
        const auto back = tail == 0 ? capacity - 1 : tail - 1;

        // Equal gains are dropped too, so a run of 1s shrinks to the single entry that the resting
        // test needs.
        if (queueGains[(size_t) back] < target)
            break;

        tail = back;
        --count;
    }

    queueGains[(size_t) tail] = target;
    queueStamps[(size_t) tail] = sampleCounter;
    tail = tail + 1 == capacity ? 0 : tail + 1;
    ++count;

    while (count > 0 && queueStamps[(size_t) head] <= sampleCounter - windowLength)
    {
        head = head + 1 == capacity ? 0 : head + 1;
        --count;
    }

    ++sampleCounter;
    return queueGains[(size_t) head];
}

float LookaheadLimiter::delay (std::vector<float>& line, int& writeIndex, float x) noexcept
{
    const auto length = (int) line.size();
    const auto d = std::min (lookahead - 1, length - 1);

    line[(size_t) writeIndex] = x;
    const auto r = writeIndex - d;
    const auto out = line[(size_t) (r < 0 ? r + length : r)];
    writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
    return out;
}

float LookaheadLimiter::processSampleGain (float& first, float* second, float ceilingGain, float releaseCoefficient) noexcept
{
    const auto peak = second != nullptr ? std::max (std::abs (first), std::abs (*second)) : std::abs (first);

    if (samplesAtRest >= windowSize && peak <= ceilingGain)
        return restingStep (first, second);

    const auto target = peak > ceilingGain ? ceilingGain / std::max (peak, 1.0e-9f) : 1.0f;

    // Instant attack to the window minimum, exponential release toward unity.
    envelope = std::min (releaseCoefficient * envelope + (1.0f - releaseCoefficient), windowMinimum (target));

    // A peak entering at sample n holds the envelope at or below its target up to n + lookahead -
    // 1. At that sample the average spans only such values, just as the delayed peak comes out.
    windowSum += (double) envelope - (double) window[(size_t) windowIndex];
    window[(size_t) windowIndex] = envelope;
    windowIndex = windowIndex + 1 == windowSize ? 0 : windowIndex + 1;
    const auto gain = (float) std::clamp (windowSum / windowSize, 0.0, 1.0);

    // Once the envelope has stayed at 1 for a whole window, every gain in the queue and the
    // window is 1 and the state only moves on, until a peak over the ceiling arrives.
    samplesAtRest = envelope == 1.0f && count == 1 ? samplesAtRest + 1 : 0;
    // Kept as computed rather than set to 1, so rounding left in windowSum causes no step when the
    // shorter path takes over.
    restingGain = gain;

    first = gain * delay (firstDelay, firstWriteIndex, first);

    if (second != nullptr)
        *second = gain * delay (secondDelay, secondWriteIndex, *second);

    return gain;
}

float LookaheadLimiter::restingStep (float& first, float* second) noexcept
{
    // What windowMinimum (1) and the window step do at rest: the queue's one entry takes the
    // new stamp, and the window and its sum keep their ones.
    const auto back = tail == 0 ? capacity - 1 : tail - 1;
    queueStamps[(size_t) back] = sampleCounter;
    ++sampleCounter;
    windowIndex = windowIndex + 1 == windowSize ? 0 : windowIndex + 1;

    first = restingGain * delay (firstDelay, firstWriteIndex, first);

    if (second != nullptr)
        *second = restingGain * delay (secondDelay, secondWriteIndex, *second);

    return restingGain;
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

#pragma once

#include <cstdint>
#include <vector>

// Brick-wall limiter: the gain follows the minimum of the needed gains over the look-ahead
// window, smoothed by a moving average of the same length, while the audio is delayed by
// lookahead - 1 samples, so each peak meets its full reduction.
class LookaheadLimiter
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    // Limits one frame in place (second may be null for mono); returns the reduction in dB,
    // 0 when the gain is at least 0.9999.
    float processSample (float& first, float* second, float ceilingGain, float releaseCoefficient) noexcept;

    // The same step returning the gain it applied.
    float processSampleGain (float& first, float* second, float ceilingGain, float releaseCoefficient) noexcept;

    // The reduction in dB that processSample reports for a gain.
    static float reductionDb (float gain) noexcept;

    // max(2, round(0.002 fs)): 96 at 48 kHz.
    int getLookahead() const noexcept { return lookahead; }

    // The delay the limiter adds, lookahead - 1 samples.
    int getLatency() const noexcept { return lookahead - 1; }

    static int lookaheadForRate (double sampleRate) noexcept;

private:
    float windowMinimum (float target) noexcept;
    float restingStep (float& first, float* second) noexcept;
    float delay (std::vector<float>& line, int& writeIndex, float x) noexcept;

    // Monotonic double-ended queue of candidate gains with their sample stamps.
    std::vector<float> queueGains;
    std::vector<int64_t> queueStamps;
    int capacity = 0, windowLength = 0, head = 0, tail = 0, count = 0;
    int64_t sampleCounter = 0;

    std::vector<float> window;
    double windowSum = 0.0;
    int windowSize = 0, windowIndex = 0;

    std::vector<float> firstDelay, secondDelay;
    int firstWriteIndex = 0, secondWriteIndex = 0;

    int lookahead = 96;
    float envelope = 1.0f;

    // Samples for which the envelope has been 1 with one entry queued, and the gain then.
    int samplesAtRest = 0;
    float restingGain = 1.0f;
};

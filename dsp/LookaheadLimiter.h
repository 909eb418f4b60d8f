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

    // The same step over n frames in place (second may be null); gains receives each frame's gain.
    void processBlock (float* first, float* second, int n, float ceilingGain, float releaseCoefficient,
                       float* gains) noexcept;

    // The reduction in dB that processSample reports for a gain.
    static float reductionDb (float gain) noexcept;

    // max(2, round(0.002 fs)): 96 at 48 kHz.
    int getLookahead() const noexcept { return lookahead; }

    // The delay the limiter adds, lookahead - 1 samples.
    int getLatency() const noexcept { return lookahead - 1; }

    static int lookaheadForRate (double sampleRate) noexcept;

private:
    // The gain of each frame from the window's sum after it: sum / windowSize, clamped to [0, 1].
    static void averageGains (const double* sums, float* gains, int n, double windowLength) noexcept;

    // Delays n <= kChunk frames by lookahead - 1 and applies the gains to them.
    void delayBlock (std::vector<float>& line, int& writeIndex, float* io, const float* gains, int n) noexcept;

    static constexpr int kChunk = 64;                 // frames each pass of processBlock takes
    static constexpr int kDelaySpan = 16 * kChunk;    // frames written before a delay line moves back

    // The sliding minimum of the needed gains over the last `lookahead` frames, kept by runs of
    // `lookahead` frames: the minimum of the run so far, and for each position of the run before
    // it the minimum from there to that run's end. A window takes the tail of the previous run
    // and the head of the current one, so it is one comparison of each, with no branch on the
    // data. Before the first run ends the earlier run counts as gains of 1, which change no
    // minimum.
    std::vector<float> runGains;           // the current run's needed gains
    std::vector<float> previousRunTails;   // lookahead + 1 minima; the last is 1
    int runPosition = 0;
    float runMinimum = 1.0f;

    std::vector<float> window;
    double windowSum = 0.0;
    int windowSize = 0, windowIndex = 0;

    // Each delay line holds its samples in order: the lookahead - 1 before the write index are
    // the ones still to come out. When the line is full they move back to its start, so that
    // reads and writes run straight through memory.
    std::vector<float> firstDelay, secondDelay;
    int firstWriteIndex = 0, secondWriteIndex = 0;

    int lookahead = 96;
    float envelope = 1.0f;

    // Frames for which the envelope has been 1: after a whole window of them every gain in the
    // window is 1 and the state only moves on.
    int samplesAtRest = 0;
};

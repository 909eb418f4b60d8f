#pragma once

#include "dsp/LookaheadLimiter.h"
#include "dsp/MultibandCompressor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

// Per-block settings of the PRESS module.
struct DynamicsSettings
{
    int mode = 1;               // 0 Drum, 1 Glue, 2 Vocal, 3 Multi
    int stage = 0;              // 0 Limiter, otherwise Clipper
    float thresholdDb = 0.0f;
    float ratio = 4.0f;
    int glueRatio = 1;          // 0 2:1, 1 4:1, otherwise 10:1
    float attackMs = 30.0f;
    float releaseMs = 300.0f;
    float kneeDb = 2.0f;
    float depth = 0.0f;
    float makeupDb = 0.0f;
    float mix = 1.0f;
    float stageInputDb = 0.0f;
    float ceilingDb = -0.3f;
    float clipSoft = 0.35f;
    float limReleaseMs = 100.0f;
    float mbLowHz = 120.0f;
    float mbHighHz = 2500.0f;
    float mbUp[3] { 1.0f, 1.0f, 1.0f };
    float mbDown[3] { 1.0f, 1.0f, 1.0f };
    bool autoGain = false;
    bool autoRelease = true;
};

enum DynamicsMode : int
{
    drumDynamics,
    glueDynamics,
    vocalDynamics,
    multiDynamics
};

// The fixed character of one mode, chosen per block.
struct CompressorVoicing
{
    float detectorMs;
    float kneeDb;
    float ratio;
    float attackMs;
    bool dualRelease;
    float fastReleaseMs;
    float slowReleaseMs;
};

CompressorVoicing compressorVoicing (const DynamicsSettings& settings) noexcept;

// Gain reduction in dB (>= 0) of a level against a threshold, with a quadratic knee.
float compressorGain (float levelDb, float thresholdDb, float kneeDb, float ratio) noexcept;

// compressorGain of each of levelsDb[0..n) into out (which may be levelsDb): the same floats bit
// for bit, with both sides of the knee worked out and one chosen, so that the loop vectorises.
void compressorGainBlock (const float* levelsDb, float* out, int n, float thresholdDb, float kneeDb,
                          float ratio) noexcept;

// Passes |x| up to (1 - softness) x ceiling, then bends toward the ceiling with tanh;
// softness 0 is a hard clip.
float softClipSample (float x, float ceilingGain, float softness) noexcept;

// softClipSample of each of in[0..n), n <= 64, into out (which may be in): the same floats bit for
// bit, with the tanh of the samples over the knee taken together.
void softClipBlock (const float* in, float* out, int n, float ceilingGain, float softness) noexcept;

// One-pole coefficient exp(-1 / (T fs)) for a time T in ms (at least 0.01 ms).
float timeCoefficient (float milliseconds, double sampleRate) noexcept;

// The limiter's look-ahead delay in samples, which the engine reports as latency:
// max(2, round(0.002 fs)) - 1, 95 at 48 kHz.
int lookaheadLatencySamples (double sampleRate);

// The band gain of largest magnitude; ties keep the lower band.
float dominantBandGain (const float bandGainDb[3]) noexcept;

// What the dynamics panel shows of the last processed block.
struct DynamicsMeterReadings
{
    float maxReductionDb = 0.0f;
    float outputPeak = 0.0f;            // linear
    bool stageActive = false;
    float bandGainDb[3] {};             // written only by Multi blocks
    float dominantBandGainDb = 0.0f;
};

class DynamicsModule
{
public:
    void prepare (double sampleRate);
    void reset();

    void process (juce::AudioBuffer<float>& buffer, const DynamicsSettings& settings);

    // Safe from the message thread; readings of two consecutive blocks may mix.
    DynamicsMeterReadings getMeterReadings() const noexcept;

    // Cleared in every processed block; the engine resets an idle module once and sets it.
    bool idleResetDone = true;

private:
    struct DetectorState
    {
        float envelope = 0.0f;      // dB of gain reduction
        float fastHalf = 0.0f, slowHalf = 0.0f;
        float meanSquare = 0.0f;
    };

    struct Coefficients
    {
        float attack, release, fastRelease, slowRelease, detector, limiterRelease;
    };

    // The samples in order: the `history` before the write index are the ones a delay reads.
    // When the line is full they move back to its start, so that reads and writes run straight
    // through memory.
    struct DryDelay
    {
        std::vector<float> line;
        int history = 0, writeIndex = 0;

        void prepare (int maxDelay);
        void clear() noexcept;

        // Writes n <= kChunk samples in; returns them as they were `delay` samples earlier, valid
        // until the next call.
        const float* process (const float* in, int n, int delay) noexcept;
    };

    void updateControls (const DynamicsSettings& settings, const CompressorVoicing& voicing, const Coefficients& c);
    // Runs the detector's mean square over `count` frames (x2 null for mono) into meanSquares.
    void runMeanSquares (const float* x1, const float* x2, int count, float k, float* meanSquares) noexcept;
    // The compressor's reduction in dB after each of `count` frames, from their mean squares.
    // The mean squares of the `nextCount` (at most `count`) frames that follow are run into
    // nextMeanSquares in the envelope's loop, so that the two recursions overlap. The settings
    // and voicing come by value: as copies no store of a reduction can reach, the gain curve's
    // constants are worked out once for the chunk rather than per frame.
    void detectLevels (const float* meanSquares, int count, const float* nextX1, const float* nextX2, int nextCount,
                       float* nextMeanSquares, DynamicsSettings settings, CompressorVoicing voicing,
                       const Coefficients& c, float quietMeanSquare, float* reductions) noexcept;
    static float quietMeanSquare (const DynamicsSettings& settings, const CompressorVoicing& voicing) noexcept;
    void publish (const DynamicsMeterReadings& readings, bool multi) noexcept;

    static constexpr int kChunk = 64;      // frames each stage runs over before the next

    double sampleRate = 48000.0;
    DetectorState detector;
    int currentStage = 0;
    int currentMode = 1;
    LookaheadLimiter limiter;
    MultibandCompressor multiband;
    DryDelay dryDelays[2];

    juce::SmoothedValue<float> makeupGain { 1.0f }, stageInputGain { 1.0f }, mix { 1.0f }, depth { 0.0f };

    struct PublishedReadings
    {
        std::atomic<float> maxReductionDb { 0.0f }, outputPeak { 0.0f };
        std::atomic<std::uint32_t> stageActive { 0 };     // 0 or 1, one word like the rest
        std::atomic<float> bandGainDb[3] {};
        std::atomic<float> dominantBandGainDb { 0.0f };
    };

    PublishedReadings meters;

    // The Multi splits glide a quarter of the way to their settings per block.
    float lowSplitGlideHz = 120.0f, highSplitGlideHz = 2500.0f;
};

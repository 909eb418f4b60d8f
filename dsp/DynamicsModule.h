#pragma once

#include "dsp/SampleDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

// The limiter's look-ahead delay in samples, which the engine reports as latency:
// max(2, round(0.002 fs)) - 1, 95 at 48 kHz.
int lookaheadLatencySamples (double sampleRate);

class DynamicsModule
{
public:
    void prepare (double sampleRate);
    void reset();

    void process (juce::AudioBuffer<float>& buffer, const DynamicsSettings& settings);

    // Cleared in every processed block; the engine resets an idle module once and sets it.
    bool idleResetDone = false;

private:
    double sampleRate = 48000.0;
    SampleDelay lookahead;
};

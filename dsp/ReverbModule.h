#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Per-block settings of the SPACE module.
struct ReverbSettings
{
    float size = 0.5f;
    float decay = 0.5f;
    float preDelayMs = 0.0f;
    float damping = 0.5f;
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;
    float width = 1.0f;
    float mix = 0.0f;
    int type = 0;               // 0 Plate, 1 Room, otherwise Hall
    bool freeze = false;
    float modulation = 1.0f;
    float density = 1.0f;
    float shimmer = 0.0f;
    float color = 0.0f;         // tilt -1..1
    float diffuse = 1.0f;       // 0..2
};

// Per-type voicing; the editor draws with the same numbers.
struct ReverbVoicing
{
    float preDelayOffsetMs;
    float minDecaySeconds;
    float maxDecaySeconds;
    float hfDampingHz;
    float lfDampingHz;
};

ReverbVoicing reverbVoicing (int type);

// Decay time in seconds from type, decay and damping.
float reverbDecaySeconds (const ReverbSettings& settings);

class ReverbModule
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    void process (juce::AudioBuffer<float>& buffer, const ReverbSettings& settings);

    // Cleared in every processed block; the engine resets an idle module once and sets it.
    bool idleResetDone = false;

private:
    double sampleRate = 48000.0;
};

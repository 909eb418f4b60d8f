#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Per-block settings of the RELAY module.
struct DelaySettings
{
    float timeMs = 375.0f;
    float feedback = 0.3f;
    float mix = 0.25f;
    float highCutHz = 8000.0f;
    float lowCutHz = 120.0f;
    float duck = 0.0f;
    float width = 1.0f;         // 0..2
    float offsetMs = 0.0f;      // -50..50
    float diffusion = 0.0f;
    int division = 10;          // index into beatDivisions
    bool sync = false;
    bool pingPong = false;
};

class DelayModule
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset();

    // hostBpm is 0 or less when the host gives no tempo.
    void process (juce::AudioBuffer<float>& buffer, const DelaySettings& settings, double hostBpm);

    // Cleared in every processed block; the engine resets an idle module once and sets it.
    bool idleResetDone = false;

private:
    double sampleRate = 48000.0;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Per-block settings of the HEAT module.
struct SaturationSettings
{
    int mode = 0;           // 0 Tape, 1 Tube, 2 Drive, 3 Fuzz, 4 Air, 5 Console, 6 Transformer, 7 Soft, 8 Hard
    float drive = 0.0f;     // 0..1
    float colour = 0.0f;    // tilt -1..+1
    float mix = 1.0f;       // 0..1
};

class SaturationModule
{
public:
    void prepare (double sampleRate);

    // In place on the first two channels.
    void process (juce::AudioBuffer<float>& buffer, const SaturationSettings& settings);

private:
    double sampleRate = 48000.0;
};

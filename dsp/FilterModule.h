#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Per-block settings of the SWEEP module.
struct FilterSettings
{
    int mode = 0;           // 0 Clean, 1 DJ, 2 Ladder, 3 SVF, 4 MS-20, 5 SEM, 6 Comb
    float knob = 0.0f;      // -1 low-pass .. 0 through .. +1 high-pass
    float reso = 0.0f;      // 0..1
    float drive = 0.0f;     // 0..1
};

class FilterModule
{
public:
    void prepare (double sampleRate, int maxBlockSize, int numChannels);
    void reset();

    // In place on the first min(prepared, buffer) channels.
    void process (juce::AudioBuffer<float>& buffer, const FilterSettings& settings);

private:
    double sampleRate = 48000.0;
};

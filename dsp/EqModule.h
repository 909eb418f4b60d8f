#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// One band: 0 low cut, 1 low shelf, 2..5 bells, 6 high shelf, 7 high cut.
struct EqBandSettings
{
    float frequency = 1000.0f;  // Hz
    float gain = 0.0f;          // dB
    float q = 1.0f;
    int slope = 3;              // 0..5 = 6, 12, 18, 24, 36, 48 dB per octave
    int channel = 0;            // 0 stereo, 1 mid, 2 side, 3 left, 4 right
    float dynThreshold = -30.0f; // dB
    float dynRange = 0.0f;      // dB, signed
};

struct EqSettings
{
    std::array<EqBandSettings, 8> bands {};
};

class EqModule
{
public:
    void prepare (double sampleRate);

    void process (juce::AudioBuffer<float>& buffer, const EqSettings& settings);

    // Gain movement in dB of the dynamic bells 2..5, read by the editor.
    std::atomic<float> dynamicOffsets[4] {};

private:
    double sampleRate = 48000.0;
};

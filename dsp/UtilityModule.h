#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Per-block settings of the utility section.
struct UtilitySettings
{
    float gainDb = 0.0f;
    float balance = 0.0f;       // -1 full left .. +1 full right
    float width = 1.0f;         // side factor 0..2, 1 unchanged
    float bassFreq = 120.0f;    // Hz
    int channelMode = 0;        // 0 Stereo, 1 Mono, 2 Side, 3 Left, 4 Right, 5 Swap
    bool bassMono = false;
    bool invertLeft = false;
    bool invertRight = false;
    bool dcBlock = false;
    bool mute = false;
};

// Gain, balance, width, channel mode, polarity, bass mono, DC block and mute. Gain,
// balance, width and mute ramp per sample; the switches act at the next block.
class UtilityModule
{
public:
    UtilityModule();

    void prepare (double sampleRate);

    // In place on channels 0 and 1; further channels are not touched.
    void process (juce::AudioBuffer<float>& buffer, const UtilitySettings& settings);

    void removeDc (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels);

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    bool isNeutral (const UtilitySettings& settings) const noexcept;
    void applyChannelMode (juce::AudioBuffer<float>& buffer, int channelMode, int numSamples);
    void applyStereoGains (float* left, float* right, int numSamples, bool bassMono);
    void applyMonoGain (float* samples, int numSamples);
    void clearNonFiniteState (const juce::AudioBuffer<float>& buffer, int numChannels);

    double sampleRate = 48000.0;
    float dcCoefficient = 0.999f;
    float dcX1[2] {};
    float dcY1[2] {};
    float bassMonoFreq = 120.0f;
    juce::dsp::LinkwitzRileyFilter<float> bassMonoFilter;
    Smoother gainSmoother, balanceLeftSmoother, balanceRightSmoother, widthSmoother, muteSmoother;
};

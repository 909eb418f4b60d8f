#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A plain whole-sample delay per channel, for keeping a bypassed path as late as the
// processed one.
class SampleDelay
{
public:
    void prepare (int maxDelaySamples, int numChannels);
    void reset();

    // Delays the first min(buffer, prepared) channels by `delay` samples (clamped to the maximum).
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int delay) noexcept;

    // Takes the block in as process does, without producing the delayed output.
    void push (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    // The last numSamples inputs of a channel (at most the maximum delay), oldest first.
    void copyRecent (int channel, int numSamples, float* dest) const noexcept;

private:
    juce::AudioBuffer<float> lines;
    int length = 1;
    int writeIndex = 0;
};

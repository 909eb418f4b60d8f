#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The unprocessed input, read back at the reported latency so that dry and wet stay
// sample-aligned, mixed with the wet signal at the master mix, optionally as DELTA.
class DryPath
{
public:
    static constexpr double kMaxLatencySeconds = 0.05;
    static constexpr double kRampSeconds = 0.012;

    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // First thing in every block, with the buffer as it arrived.
    void pushBlock (const juce::AudioBuffer<float>& input);

    void mixDryWet (juce::AudioBuffer<float>& wet, float targetMix, int latency);
    void mixWithDelta (juce::AudioBuffer<float>& wet, float targetMix, float targetDelta, int latency);

    // Negative until the first block after prepare sets them.
    float getCurrentMix() const noexcept   { return currentMix; }
    float getCurrentDelta() const noexcept { return currentDelta; }
    void setCurrentMix (float mix) noexcept     { currentMix = mix; }
    void setCurrentDelta (float delta) noexcept { currentDelta = delta; }

    int getMaxLatency() const noexcept { return maxLatency; }

    // True when the last pushBlock stored all of `buffer`'s samples on each of its first two
    // channels, so that its input can be read back from the ring.
    bool holdsPushedBlockOf (const juce::AudioBuffer<float>& buffer) const noexcept;

    // Channel `channel` of the block the last pushBlock stored, as up to two runs split by the
    // ring's end: first and second point to them; returns the length of the first.
    int pushedRuns (int channel, const float*& first, const float*& second) const noexcept;

private:
    int readStart (int latency) const noexcept;
    float rampStep (float target, float current) const noexcept;
    int numMixedChannels (const juce::AudioBuffer<float>& wet) const noexcept;

    juce::AudioBuffer<float> ring;
    int size = 1;
    int maxLatency = 1;
    int writePos = 0;
    int blockStart = 0;
    int pushedLength = 0;
    int rampLength = 1;
    float currentMix = -1.0f;
    float currentDelta = -1.0f;
};

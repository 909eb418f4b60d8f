#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Signal helpers shared by the tests.
namespace signals
{
    std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 1.0f, double phase = 0.0);
    std::vector<float> noise (int numSamples, float amplitude = 1.0f, int seed = 1);
    std::vector<float> impulse (int numSamples, int position = 0, float amplitude = 1.0f);

    // A buffer holding the same signal in every channel.
    juce::AudioBuffer<float> makeBuffer (const std::vector<float>& signal, int numChannels);
    juce::AudioBuffer<float> makeStereo (const std::vector<float>& left, const std::vector<float>& right);

    std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int channel);

    // Amplitude of the component at one frequency (single-bin DFT), skipping `skip` samples.
    double amplitudeAt (const std::vector<float>& signal, double frequency, double sampleRate, int skip = 0);

    double peak (const std::vector<float>& signal, int start = 0, int end = -1);
    double rms (const std::vector<float>& signal, int start = 0, int end = -1);

    // The lag (0..maxLag) at which `delayed` best matches `reference`.
    int lagByCrossCorrelation (const std::vector<float>& reference, const std::vector<float>& delayed, int maxLag);

    // Index of the first sample that differs, or -1 when both are bit-identical.
    int firstDifference (const std::vector<float>& a, const std::vector<float>& b);

    // Joins consecutive blocks of one channel.
    void append (std::vector<float>& destination, const juce::AudioBuffer<float>& block, int channel);
}

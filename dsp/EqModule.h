#pragma once

#include "dsp/EqBandDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The SCULPT module: eight bands in series, each on the stereo pair, mid, side, left or
// right; the four bells can move their gain with the level a band-pass detector measures.
class EqModule
{
public:
    EqModule();

    void prepare (double sampleRate);

    void process (juce::AudioBuffer<float>& buffer, const EqSettings& settings);

    // Applies one band to a stretch of the buffer in a channel mode.
    void processBandChannels (EqBandFilter& band, juce::AudioBuffer<float>& buffer, int channelMode,
                              int startSample, int numSamples, int numChannels);

    void processDynamicBand (juce::AudioBuffer<float>& buffer, int band, const EqBandSettings& settings,
                             int numSamples, int numChannels);

    // Gain movement in dB of the dynamic bells 2..5, read by the editor.
    std::atomic<float> dynamicOffsets[4] {};

private:
    struct Detector
    {
        EqSection bandPass;
        float lastFrequency = -1.0f, lastQ = -1.0f;   // -1: not designed
        float envelope = 0.0f;                        // linear
        float offset = 0.0f;                          // dB
        bool active = false;                          // the bell ran dynamically
    };

    void redesignBands (const EqSettings& settings);
    void processStaticBand (EqBandFilter& band, juce::AudioBuffer<float>& buffer, int channelMode, int numSamples,
                            int numChannels);
    void processStereoSlice (const EqSettings& settings, float* left, float* right, int numSamples) noexcept;
    void processRun (int lead, const BiquadCoefficients<float>* leadCoefficients, const int* runBands, int runLength,
                     const EqSettings& settings, Detector* detector, int detectorMode, float* chunkEnvelopes,
                     float* left, float* right, int numSamples) noexcept;
    void designDynamicChunks (int band, const EqBandSettings& settings, const float* chunkEnvelopes,
                              BiquadCoefficients<float>* chunkCoefficients, int numSamples);
    void designDetector (Detector& detector, const EqBandSettings& settings);
    void clearNonFiniteState() noexcept;

    double sampleRate = 48000.0;
    std::array<EqBandFilter, 8> bands {};
    std::array<Detector, 4> detectors {};
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    EqSettings lastSettings {};
    bool initialised = false;
};

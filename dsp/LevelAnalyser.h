#pragma once

#include <atomic>

// Running stereo peak (0.4 s release), RMS (0.3 s averaging) and correlation, published
// after each block for the meters.
class LevelAnalyser
{
public:
    void prepare (double sampleRate);

    // A null right channel is a mono signal; a null left channel or an empty block does nothing.
    void process (const float* left, const float* right, int numSamples) noexcept;

    float getPeak (int channel) const noexcept   { return peak[channel & 1].load (std::memory_order_relaxed); }
    float getRms (int channel) const noexcept    { return rms[channel & 1].load (std::memory_order_relaxed); }
    float getCorrelation() const noexcept        { return correlation.load (std::memory_order_relaxed); }

private:
    float meanSquareCoefficient = 0.0f;
    float peakRelease = 0.0f;

    float meanSquare[2] {};
    float peakEnvelope[2] {};
    float productMean = 0.0f;

    std::atomic<float> peak[2] {};
    std::atomic<float> rms[2] {};
    std::atomic<float> correlation { 0.0f };
};

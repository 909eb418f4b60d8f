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

    // A block given as up to two runs of frames, as a ring's end may split it: the first
    // firstLength frames from left[0] / right[0], the rest from left[1] / right[1]. A null right
    // pointer is a mono signal.
    struct Runs
    {
        const float* left[2];
        const float* right[2];
        int firstLength;
    };

    // Two analysers over blocks of the same length at once, so that their recursions overlap:
    // each publishes the readings it would alone.
    static void processTogether (LevelAnalyser& a, const Runs& blockOfA, LevelAnalyser& b, const Runs& blockOfB,
                                 int numSamples) noexcept;

    float getPeak (int channel) const noexcept   { return peak[channel & 1].load (std::memory_order_relaxed); }
    float getRms (int channel) const noexcept    { return rms[channel & 1].load (std::memory_order_relaxed); }
    float getCorrelation() const noexcept        { return correlation.load (std::memory_order_relaxed); }

private:
    // The running values in locals for a block.
    struct Running
    {
        float msL, msR, pkL, pkR, p;
    };

    Running running() const noexcept;
    void step (Running& v, float l, float r) const noexcept;
    void publish (Running v) noexcept;

    float meanSquareCoefficient = 0.0f;
    float peakRelease = 0.0f;

    float meanSquare[2] {};
    float peakEnvelope[2] {};
    float productMean = 0.0f;

    std::atomic<float> peak[2] {};
    std::atomic<float> rms[2] {};
    std::atomic<float> correlation { 0.0f };
};

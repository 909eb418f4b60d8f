#pragma once

#include <atomic>
#include <cstdint>

// What the filter panel draws: the smoothed values reached at the end of the last block.
struct FilterDisplaySnapshot
{
    float displayFrequency = 20000.0f;  // Hz, the cutoff of the knob's side or the comb frequency
    bool lowPassSide = true;
    float lowPassCutoff = 20000.0f;     // Hz
    float highPassCutoff = 20.0f;       // Hz
    float lowPassQ = 0.707f;
    float highPassQ = 0.707f;
    float gain = 1.0f;                  // linear
    float lowPassOrder = 1.0f;          // power applied to the second-order response
    float highPassOrder = 1.0f;
    bool isComb = false;
    float combFrequency = 800.0f;       // Hz
    float combQ = 1.2f;
    float combWet = 0.0f;               // 0..1
    float combFeedback = 0.0f;
    float mix = 0.0f;                   // 0..1, how far the filter is engaged
};

// The snapshot as the audio thread publishes it: each field one relaxed atomic word,
// so the panel may read fields of two consecutive blocks mixed but never a torn value.
class PublishedFilterSnapshot
{
public:
    PublishedFilterSnapshot() noexcept { store ({}); }

    void store (const FilterDisplaySnapshot& s) noexcept;
    FilterDisplaySnapshot load() const noexcept;

private:
    std::atomic<float> displayFrequency, lowPassCutoff, highPassCutoff, lowPassQ, highPassQ, gain;
    std::atomic<float> lowPassOrder, highPassOrder, combFrequency, combQ, combWet, combFeedback, mix;
    std::atomic<std::uint32_t> lowPassSide, isComb;     // 0 or 1, one word like the rest
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

// A ring of the stereo signal leaving one chain position, written by the audio thread
// and copied by the editor's analysers without a lock.
class ModuleTap
{
public:
    static constexpr int kCapacity = 32768;   // about 0.68 s at 48 kHz
    static constexpr int kCopyLength = 2048;

    ModuleTap() = default;

    // Zeroes the rings and restarts the position; allocates only the first time.
    void prepare();

    // Audio thread: appends the block (channel 1, or channel 0 again for mono).
    void write (const juce::AudioBuffer<float>& buffer);

    // Message thread: the newest kCopyLength frames, oldest first; zeros before any prepare.
    void copyLatest (float* outLeft, float* outRight) const;

    // Frames written since the last prepare, wrapping modulo 2^32.
    uint32_t getWritePosition() const { return writePosition.load (std::memory_order_acquire); }

    bool isPrepared() const { return capacity.load (std::memory_order_acquire) > 0; }

private:
    // Each cell holds two consecutive frames of one channel, the earlier in the low half: one
    // store writes two samples. Cells are relaxed atomics so that a copy overlapping a write is
    // defined behaviour, and whole words, so that neither sample tears.
    using Cell = std::atomic<uint64_t>;
    static constexpr int kCells = kCapacity / 2;

    static void writeChannel (Cell* ring, const float* source, uint32_t start, int numSamples) noexcept;
    static float sampleAt (const Cell* ring, uint32_t frame) noexcept;

    std::unique_ptr<Cell[]> left, right;
    std::atomic<int> capacity { 0 };
    static constexpr uint32_t mask = kCapacity - 1;
    std::atomic<uint32_t> writePosition { 0 };

    JUCE_DECLARE_NON_COPYABLE (ModuleTap)
};

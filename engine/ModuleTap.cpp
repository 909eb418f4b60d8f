/*
 * Keeps a module's latest stereo output in a ring that one thread writes while another copies from
 * it without locks. Samples are stored relaxed, and the write position is released after them, so
 * a reader that acquires the position also sees the samples before it.
 */
#include "engine/ModuleTap.h"

void ModuleTap::prepare()
{
    // Allocated once and then reused, so preparing again does not move the cells under a reader.
    if (left == nullptr)
    {
        left = std::make_unique<std::atomic<float>[]> ((size_t) kCapacity);
        right = std::make_unique<std::atomic<float>[]> ((size_t) kCapacity);
    }

    for (int i = 0; i < kCapacity; ++i)
    {
        left[(size_t) i].store (0.0f, std::memory_order_relaxed);
        right[(size_t) i].store (0.0f, std::memory_order_relaxed);
    }

    writePosition.store (0, std::memory_order_release);
    // Stored last, after the cells are allocated and cleared.
    capacity.store (kCapacity, std::memory_order_release);
}

void ModuleTap::write (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 1 || ! isPrepared())
        return;

    const auto* sourceLeft = buffer.getReadPointer (0);
    // A mono buffer fills both sides with its single channel.
    const auto* sourceRight = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
    const auto numSamples = buffer.getNumSamples();
    const auto start = writePosition.load (std::memory_order_relaxed);

    // At most two runs of consecutive cells, split where the ring wraps, so that the
    // per-sample loop carries no index masking.
    for (int done = 0; done < numSamples;)
    {
        const auto first = (size_t) ((start + (uint32_t) done) & mask);
        // With 100 cells left before the end, 256 samples go in as runs of 100 and 156.
        const auto run = std::min (numSamples - done, kCapacity - (int) first);
        auto* toLeft = left.get() + first;
        auto* toRight = right.get() + first;
        const auto* fromLeft = sourceLeft + done;
        const auto* fromRight = sourceRight + done;

        for (int s = 0; s < run; ++s)
        {
            toLeft[s].store (fromLeft[s], std::memory_order_relaxed);
            toRight[s].store (fromRight[s], std::memory_order_relaxed);
        }

        done += run;
    }

    writePosition.store (start + (uint32_t) numSamples, std::memory_order_release);
}

void ModuleTap::copyLatest (float* outLeft, float* outRight) const
{
    if (! isPrepared())
    {
        std::fill (outLeft, outLeft + kCopyLength, 0.0f);
        std::fill (outRight, outRight + kCopyLength, 0.0f);
        return;
    }

    const auto end = writePosition.load (std::memory_order_acquire);
    // Early on this wraps below zero, but the mask still lands in the ring, where unwritten cells
    // hold the zeros from prepare().
    const auto first = end - (uint32_t) kCopyLength;

    for (int i = 0; i < kCopyLength; ++i)
    {
        const auto cell = (size_t) ((first + (uint32_t) i) & mask);
        outLeft[i] = left[cell].load (std::memory_order_relaxed);
        outRight[i] = right[cell].load (std::memory_order_relaxed);
    }
}

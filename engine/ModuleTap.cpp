#include "engine/ModuleTap.h"

#include <cstring>

namespace
{
    // A cell's two frames as they lie in memory, the earlier first, as the block's samples do.
    uint64_t cellOf (float earlier, float later) noexcept
    {
        const float frames[2] { earlier, later };
        uint64_t cell;
        std::memcpy (&cell, frames, sizeof cell);
        return cell;
    }

    float frameOf (uint64_t cell, bool later) noexcept
    {
        float frames[2];
        std::memcpy (frames, &cell, sizeof frames);
        return frames[later ? 1 : 0];
    }
}

void ModuleTap::prepare()
{
    if (left == nullptr)
    {
        left = std::make_unique<Cell[]> ((size_t) kCells);
        right = std::make_unique<Cell[]> ((size_t) kCells);
    }

    for (int i = 0; i < kCells; ++i)
    {
        left[(size_t) i].store (0, std::memory_order_relaxed);
        right[(size_t) i].store (0, std::memory_order_relaxed);
    }

    writePosition.store (0, std::memory_order_release);
    capacity.store (kCapacity, std::memory_order_release);
}

void ModuleTap::write (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 1 || ! isPrepared())
        return;

    const auto numSamples = buffer.getNumSamples();
    const auto start = writePosition.load (std::memory_order_relaxed);

    writeChannel (left.get(), buffer.getReadPointer (0), start, numSamples);
    writeChannel (right.get(), buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0), start, numSamples);

    writePosition.store (start + (uint32_t) numSamples, std::memory_order_release);
}

// Whole cells where the block covers both of their frames; a cell the block covers only half of
// keeps its other frame, which only this thread writes, so reading it back is safe.
void ModuleTap::writeChannel (Cell* ring, const float* source, uint32_t start, int numSamples) noexcept
{
    int done = 0;

    const auto writeHalf = [ring] (uint32_t frame, float value)
    {
        auto& cell = ring[(frame & mask) >> 1];
        const auto old = cell.load (std::memory_order_relaxed);
        cell.store ((frame & 1) != 0 ? cellOf (frameOf (old, false), value) : cellOf (value, frameOf (old, true)),
                    std::memory_order_relaxed);
    };

    if ((start & 1) != 0 && numSamples > 0)
        writeHalf (start, source[done++]);

    // At most two runs of consecutive cells, split where the ring wraps, so that the loop
    // carries no index masking.
    while (numSamples - done >= 2)
    {
        const auto firstCell = (int) (((start + (uint32_t) done) & mask) >> 1);
        const auto cells = std::min ((numSamples - done) / 2, kCells - firstCell);
        auto* to = ring + firstCell;
        const auto* from = source + done;

        for (int c = 0; c < cells; ++c)
        {
            uint64_t cell;
            std::memcpy (&cell, from + 2 * c, sizeof cell);
            to[c].store (cell, std::memory_order_relaxed);
        }

        done += 2 * cells;
    }

    if (done < numSamples)
        writeHalf (start + (uint32_t) done, source[done]);
}

float ModuleTap::sampleAt (const Cell* ring, uint32_t frame) noexcept
{
    return frameOf (ring[(frame & mask) >> 1].load (std::memory_order_relaxed), (frame & 1) != 0);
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
    const auto first = end - (uint32_t) kCopyLength;

    for (int i = 0; i < kCopyLength; ++i)
    {
        outLeft[i] = sampleAt (left.get(), first + (uint32_t) i);
        outRight[i] = sampleAt (right.get(), first + (uint32_t) i);
    }
}

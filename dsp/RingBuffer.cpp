/*
 * Sizes the ring and moves blocks through it, splitting a copy where the storage ends.
 * writePosition runs on unmasked; the power-of-two length keeps masked slots consecutive even when
 * the counter overflows.
 */
#include "dsp/RingBuffer.h"

#include <algorithm>

void RingBuffer::resize (int n)
{
    int length = 8;

    while (length < n)
        length *= 2;

    storage.assign ((size_t) length, 0.0f);
    mask = length - 1;
    writePosition = 0;
}

void RingBuffer::clear()
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    writePosition = 0;
}

void RingBuffer::pushBlock (const float* x, int count) noexcept
{
    const auto size = (uint32_t) storage.size();

    while (count > 0)
    {
        const auto start = writePosition & (uint32_t) mask;
        // With 8 slots, start 6 and count 5, this run takes 2 samples and the next puts 3 from
        // slot 0.
        const auto run = (int) std::min ((uint32_t) count, size - start);
        std::copy (x, x + run, storage.begin() + (long) start);
        writePosition += (uint32_t) run;
        x += run;
        count -= run;
    }
}

void RingBuffer::copyHistory (uint32_t age, int count, float* dest) const noexcept
{
    const auto size = (uint32_t) storage.size();
    // Slot of the oldest wanted sample: after 10 pushes, age 2 and count 3 give 5.
    auto start = (writePosition - age - (uint32_t) count) & (uint32_t) mask;

    while (count > 0)
    {
        const auto run = (int) std::min ((uint32_t) count, size - start);
        std::copy (storage.begin() + (long) start, storage.begin() + (long) (start + (uint32_t) run), dest);
        dest += run;
        count -= run;
        start = 0;
    }
}

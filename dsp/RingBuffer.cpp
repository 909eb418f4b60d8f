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

float RingBuffer::readFractional (float delay) const noexcept
{
    // Written so that a NaN delay reads as 0 rather than indexing with garbage.
    const auto d = delay > 0.0f ? std::min (delay, (float) (mask - 2)) : 0.0f;
    const auto whole = (uint32_t) d;
    const auto frac = d - (float) whole;
    const auto a = storage[(size_t) ((writePosition - 1u - whole) & (uint32_t) mask)];
    const auto b = storage[(size_t) ((writePosition - 2u - whole) & (uint32_t) mask)];
    return a + (b - a) * frac;
}

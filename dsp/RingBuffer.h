#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Single-channel delay buffer of power-of-two length with a linearly interpolated read.
class RingBuffer
{
public:
    // Smallest power of two that holds n samples, at least 8; zeroes the contents.
    void resize (int n);

    void clear();

    void push (float x) noexcept
    {
        storage[(size_t) (writePosition & (uint32_t) mask)] = x;
        ++writePosition;
    }

    // Appends `count` samples, oldest first: the same as pushing them one by one.
    void pushBlock (const float* x, int count) noexcept;

    // Copies the `count` consecutive samples whose newest lies `age` writes before the newest
    // sample into dest, oldest first.
    void copyHistory (uint32_t age, int count, float* dest) const noexcept;

    // The sample `delay` samples before the newest one; 0 is the newest. Clamped to 0..size-3.
    float readFractional (float delay) const noexcept
    {
        // Written so that a NaN delay reads as 0 rather than indexing with garbage.
        const auto d = delay > 0.0f ? std::min (delay, (float) (mask - 2)) : 0.0f;
        const auto whole = (uint32_t) d;
        const auto frac = d - (float) whole;
        const auto a = storage[(size_t) ((writePosition - 1u - whole) & (uint32_t) mask)];
        const auto b = storage[(size_t) ((writePosition - 2u - whole) & (uint32_t) mask)];
        return a + (b - a) * frac;
    }

    // The sample written `age` writes before the newest one (0 is the newest), without interpolation.
    float sampleAt (uint32_t age) const noexcept
    {
        return storage[(size_t) ((writePosition - 1u - age) & (uint32_t) mask)];
    }

    int size() const noexcept { return (int) storage.size(); }

private:
    std::vector<float> storage;
    int32_t mask = 0;
    uint32_t writePosition = 0;
};

#pragma once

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

    // The sample `delay` samples before the newest one; 0 is the newest. Clamped to 0..size-3.
    float readFractional (float delay) const noexcept;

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

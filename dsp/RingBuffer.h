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

    // Where the next `count` pushes land when they do not wrap, else nullptr: a writer may put
    // them there itself and then call skipWritten (count), the same as pushBlock of them.
    float* nextWrites (int count) noexcept
    {
        const auto start = writePosition & (uint32_t) mask;
        return start + (uint32_t) count <= (uint32_t) storage.size() ? storage.data() + start : nullptr;
    }

    void skipWritten (int count) noexcept { writePosition += (uint32_t) count; }

    // Copies the `count` consecutive samples whose newest lies `age` writes before the newest
    // sample into dest, oldest first.
    void copyHistory (uint32_t age, int count, float* dest) const noexcept;

    // A read delay split into whole samples and a fraction, clamped to 0..size-3.
    struct FractionalDelay
    {
        uint32_t whole;
        float frac;
    };

    // The longest delay clampDelay lets through.
    float longestDelay() const noexcept { return (float) (mask - 2); }

    FractionalDelay clampDelay (float delay) const noexcept
    {
        // Written so that a NaN delay reads as 0 rather than indexing with garbage.
        const auto d = delay > 0.0f ? std::min (delay, longestDelay()) : 0.0f;
        const auto whole = (uint32_t) (int32_t) d;   // d < 2^31: the signed conversion vectorises
        return { whole, d - (float) whole };
    }

    // The sample `delay` samples before the newest one; 0 is the newest. Clamped to 0..size-3.
    float readFractional (float delay) const noexcept
    {
        return readFractional (clampDelay (delay), 0u);
    }

    // The same read for a writer that holds back its latest `unpushed` samples: the newest one
    // counts as pushed already. The read must reach back past them (whole >= unpushed).
    float readFractional (FractionalDelay delay, uint32_t unpushed) const noexcept
    {
        const auto newest = writePosition + unpushed - 1u - delay.whole;
        const auto a = storage[(size_t) (newest & (uint32_t) mask)];
        const auto b = storage[(size_t) ((newest - 1u) & (uint32_t) mask)];
        return a + (b - a) * delay.frac;
    }

    // The sample written `age` writes before the newest one (0 is the newest), without interpolation.
    float sampleAt (uint32_t age) const noexcept
    {
        return storage[(size_t) ((writePosition - 1u - age) & (uint32_t) mask)];
    }

    // sampleAt (age + t) for t = 0..3 into out[t]; unmasked unless the four wrap.
    void readFour (uint32_t age, float* out) const noexcept
    {
        const auto newest = (writePosition - 1u - age) & (uint32_t) mask;
        const auto* s = storage.data();

        if (newest >= 3u)
        {
            for (uint32_t t = 0; t < 4; ++t)
                out[t] = s[newest - t];
        }
        else
        {
            for (uint32_t t = 0; t < 4; ++t)
                out[t] = s[(newest - t) & (uint32_t) mask];
        }
    }

    // The `count` consecutive samples whose newest lies `age` writes before the newest sample,
    // oldest first: read in place when they do not wrap, else copied into scratch.
    const float* history (uint32_t age, int count, float* scratch) const noexcept
    {
        const auto start = (writePosition - age - (uint32_t) count) & (uint32_t) mask;

        if (start + (uint32_t) count <= (uint32_t) storage.size())
            return storage.data() + start;

        copyHistory (age, count, scratch);
        return scratch;
    }

    int size() const noexcept { return (int) storage.size(); }

    // The ring's storage and write position as plain values, for a loop that keeps them in
    // registers: the same reads and pushes as the ring's own. finish() hands the position back.
    struct Cursor
    {
        float* storage;
        uint32_t mask;
        uint32_t writePosition;

        // As the ring's readFractional (delay, unpushed).
        float readFractional (FractionalDelay delay, uint32_t unpushed = 0) const noexcept
        {
            const auto newest = writePosition + unpushed - 1u - delay.whole;
            const auto a = storage[(size_t) (newest & mask)];
            const auto b = storage[(size_t) ((newest - 1u) & mask)];
            return a + (b - a) * delay.frac;
        }

        void push (float x) noexcept
        {
            storage[(size_t) (writePosition & mask)] = x;
            ++writePosition;
        }
    };

    Cursor cursor() noexcept { return { storage.data(), (uint32_t) mask, writePosition }; }
    void finish (const Cursor& c) noexcept { writePosition = c.writePosition; }

private:
    std::vector<float> storage;
    int32_t mask = 0;
    uint32_t writePosition = 0;
};

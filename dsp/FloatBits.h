#pragma once

#include <cstdint>
#include <cstring>

// A float's bit pattern and back. Non-negative floats order like their patterns, so loops can
// compare and choose on them with integer operations, which vectorise and never branch, where
// floating-point comparisons may trap and do not.
inline int32_t bitsOf (float x) noexcept
{
    int32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatOfBits (int32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

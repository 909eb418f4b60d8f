#pragma once

#include <cstdint>
#include <cstring>

// A float's bit pattern and back, for tests that run through patterns or compare bits.
namespace floatBits
{
    inline float fromBits (uint32_t bits)
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    inline uint32_t bitsOf (float f)
    {
        uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        return bits;
    }
}

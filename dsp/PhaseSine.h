#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// A sine for oscillator phases, written so that loops over many phases vectorise.
namespace phaseSine
{
    constexpr float kPi = 3.14159265f;
    constexpr float kHalfPi = 1.5707964f;

    // 1 when the positive float a exceeds the positive float b, else 0. Positive floats order
    // like their bit patterns; the integer form keeps loops over the lines vectorisable, which
    // a floating-point comparison (it may trap) does not.
    inline float exceeds (float a, float b) noexcept
    {
        int32_t bitsA, bitsB;
        std::memcpy (&bitsA, &a, sizeof (float));
        std::memcpy (&bitsB, &b, sizeof (float));
        return (float) ((uint32_t) (bitsB - bitsA) >> 31);
    }

    // sin (x) for x in 0..2 pi to within 3e-7, without a library call. Beyond pi / 2 from pi the
    // argument folds back toward pi: both values are computed and the fold picks one by a bit
    // mask from comparing the magnitude's bits, as exceeds does, so loops over phases vectorise.
    inline float sineOfPhase (float x) noexcept
    {
        const auto y = kPi - x;
        const auto magnitude = std::abs (y);
        const auto flipped = std::copysign (kPi, y) - y;
        int32_t magnitudeBits, halfPiBits, yBits, flippedBits;
        std::memcpy (&magnitudeBits, &magnitude, sizeof (float));
        std::memcpy (&halfPiBits, &kHalfPi, sizeof (float));
        std::memcpy (&yBits, &y, sizeof (float));
        std::memcpy (&flippedBits, &flipped, sizeof (float));
        const auto fold = -(int32_t) (magnitudeBits > halfPiBits);
        const auto foldedBits = (flippedBits & fold) | (yBits & ~fold);
        float folded;
        std::memcpy (&folded, &foldedBits, sizeof (float));
        const auto y2 = folded * folded;
        return folded * (1.0f + y2 * (-1.66666667e-1f + y2 * (8.33333333e-3f + y2 * (-1.98412698e-4f
                          + y2 * (2.75573192e-6f + y2 * -2.50521084e-8f)))));
    }
}

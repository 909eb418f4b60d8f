#include "dsp/PhaseSine.h"

#include "support/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    using floatBits::bitsOf;
    using floatBits::fromBits;

    // The same series with the fold written as arithmetic: fold is 0 or 1, and the folded
    // argument copysign (pi, y) * fold + y * (1 - 2 fold).
    float arithmeticFoldSine (float x)
    {
        const auto y = phaseSine::kPi - x;
        const auto fold = phaseSine::exceeds (std::abs (y), phaseSine::kHalfPi);
        const auto folded = std::copysign (phaseSine::kPi, y) * fold + y * (1.0f - 2.0f * fold);
        const auto y2 = folded * folded;
        return folded * (1.0f + y2 * (-1.66666667e-1f + y2 * (8.33333333e-3f + y2 * (-1.98412698e-4f
                          + y2 * (2.75573192e-6f + y2 * -2.50521084e-8f)))));
    }
}

TEST (PhaseSine, TheMaskedFoldGivesTheBitsOfTheArithmeticFoldAndStaysNearTheSine)
{
    const auto twoPi = bitsOf (6.2831853f);
    int checked = 0, otherBits = 0, far = 0;
    float firstOther = -1.0f, firstFar = -1.0f;

    const auto check = [&] (uint32_t bits)
    {
        const auto x = fromBits (bits);
        const auto sine = phaseSine::sineOfPhase (x);

        if (bitsOf (sine) != bitsOf (arithmeticFoldSine (x)) && otherBits++ == 0)
            firstOther = x;

        if (std::abs ((double) sine - std::sin ((double) x)) > 3.0e-7 && far++ == 0)
            firstFar = x;

        ++checked;
    };

    // Every 53rd float from 0 to past 2 pi, and every float around the fold points pi / 2 and
    // 3 pi / 2, around pi and at both ends.
    for (uint32_t bits = 0; bits <= twoPi + 1000; bits += 53)
        check (bits);

    for (const auto centre : { 0.0f, 1.5707964f, 3.14159265f, 4.712389f, 6.2831853f })
        for (int step = -20000; step <= 20000; ++step)
            if (const auto bits = (int64_t) bitsOf (centre) + step; bits >= 0)
                check ((uint32_t) bits);

    EXPECT_EQ (otherBits, 0) << "first at " << firstOther;
    EXPECT_EQ (far, 0) << "first at " << firstFar;
    EXPECT_GT (checked, 20000000);
}

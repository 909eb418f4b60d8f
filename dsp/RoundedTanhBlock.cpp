#include "dsp/RoundedTanhBlock.h"

#include "dsp/RoundedTanh.h"
#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    constexpr int kChunk = 64;

    // Above the series limit the exponential comes from a polynomial. Its double result and
    // the C library's differ by under 1e-15 relatively, which moves (1 - e) / (1 + e) by under
    // 1e-14 relatively for arguments above the limit; a quotient nearer than kGuard to a
    // rounding boundary between two floats could round either way, so those few are redone
    // through roundedTanh itself.
    constexpr double kGuard = 1.0e-13;

    // exp (a) for a in -40..0: a = k ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two parts, so k ln 2
    // is exact), e^r by its Taylor series through r^13, then the power of two into the exponent.
    inline double expOfNonPositive (double a) noexcept
    {
        constexpr double kInvLn2 = 1.4426950408889634;
        constexpr double kLn2High = 6.93147180369123816490e-01, kLn2Low = 1.90821492927058770002e-10;
        constexpr double kRound = 0x1.8p52;

        const auto shifted = a * kInvLn2 + kRound;
        const auto k = shifted - kRound;
        const auto r = (a - k * kLn2High) - k * kLn2Low;

        const auto p = 1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0 + r * (1.0 / 720.0
                     + r * (1.0 / 5040.0 + r * (1.0 / 40320.0 + r * (1.0 / 362880.0 + r * (1.0 / 3628800.0
                     + r * (1.0 / 39916800.0 + r * (1.0 / 479001600.0 + r * (1.0 / 6227020800.0)))))))))))));

        // The low bits of `shifted` hold k as a two's-complement integer.
        int64_t bits;
        std::memcpy (&bits, &shifted, sizeof bits);
        const auto scaleBits = (uint64_t) (bits + 1023) << 52;
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);
        return p * scale;
    }

    // 1 when a > b, for b > 0: non-negative doubles order like their bit patterns, and a
    // negative a (sign bit set) reads as a negative integer. An integer test vectorises where
    // a floating-point comparison, which may trap, does not.
    inline int64_t exceedsBits (double a, double b) noexcept
    {
        int64_t bitsA, bitsB;
        std::memcpy (&bitsA, &a, sizeof bitsA);
        std::memcpy (&bitsB, &b, sizeof bitsB);
        return (int64_t) ((uint64_t) (bitsB - bitsA) >> 63);
    }

    inline float floatFromBits (int32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }
}

QUORVEL_WIDE_VECTORS void roundedTanhBlock (const float* __restrict in, float* __restrict out, int numSamples) noexcept
{
    // Branch-free, with the choices made on bit patterns, so that the loop vectorises.
    constexpr int32_t kSeriesLimitBits = 0x3D800000;    // 1/16
    constexpr int32_t kSaturatedBits = 0x41A00000;      // 20: beyond it the quotient is 1 either way
    constexpr int32_t kInfinityBits = 0x7F800000;
    int32_t redo[kChunk];

    for (int start = 0; start < numSamples; start += kChunk)
    {
        const auto n = std::min (kChunk, numSamples - start);
        const auto* x = in + start;
        auto* y = out + start;
        int32_t anyRedo = 0;

        for (int i = 0; i < n; ++i)
        {
            int32_t xBits;
            std::memcpy (&xBits, &x[i], sizeof xBits);
            const auto magnitudeBits = xBits & 0x7FFFFFFF;
            const auto signBits = xBits & (int32_t) 0x80000000u;
            const auto inSeries = (int32_t) (magnitudeBits < kSeriesLimitBits);
            const auto notANumber = (int32_t) (magnitudeBits > kInfinityBits);

            const auto u = (double) floatFromBits (magnitudeBits);
            const auto series = (float) tanhSeries (u);
            const auto saturatedMask = -(int32_t) (magnitudeBits > kSaturatedBits);
            const auto clampedBits = (magnitudeBits & ~saturatedMask) | (kSaturatedBits & saturatedMask);
            const auto e = expOfNonPositive (-2.0 * (double) floatFromBits (clampedBits));
            const auto t = (1.0 - e) / (1.0 + e);
            const auto f = (float) t;

            int32_t seriesBits, fBits;
            std::memcpy (&seriesBits, &series, sizeof seriesBits);
            std::memcpy (&fBits, &f, sizeof fBits);
            const auto halfGapUp = ((double) floatFromBits (fBits + 1) - (double) f) * 0.5;
            const auto halfGapDown = ((double) f - (double) floatFromBits (fBits - 1)) * 0.5;
            const auto offset = t - (double) f;
            const auto guard = kGuard * t;
            const auto safe = (int32_t) (exceedsBits (halfGapUp - offset, guard) & exceedsBits (halfGapDown + offset, guard));

            const auto seriesMask = -inSeries;
            y[i] = floatFromBits (((seriesBits & seriesMask) | (fBits & ~seriesMask)) | signBits);
            redo[i] = ((1 - inSeries) & (1 - safe)) | notANumber;
            anyRedo |= redo[i];
        }

        if (anyRedo != 0)
            for (int i = 0; i < n; ++i)
                if (redo[i] != 0)
                    y[i] = roundedTanh (x[i]);
    }
}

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

    // roundedTanh of a chunk into y, branch-free with the choices made on bit patterns, so that
    // the loop vectorises; returns non-zero when some redo[i] is set, where y[i] still has to
    // come from roundedTanh.
    QUORVEL_INLINE_KERNEL int32_t tanhThroughExp (const float* x, float* y, int32_t* redo, int n) noexcept
    {
        constexpr int32_t kSeriesLimitBits = 0x3D800000;    // 1/16
        constexpr int32_t kSaturatedBits = 0x41A00000;      // 20: beyond it the quotient is 1 either way
        constexpr int32_t kInfinityBits = 0x7F800000;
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

        return anyRedo;
    }

    // Below 1 in magnitude tanh needs no exponential: tanh u = u (1 + s q (s)) with s = u^2 and q
    // the polynomial of degree 11 through (tanh u / u - 1) / s at twelve Chebyshev points of
    // 0..1, within 9e-14 of tanh relatively. roundedTanh's double lies within 2e-15 of tanh,
    // so where this one lies more than kBoundaryUlps of its own ulps (at least 3.6e-12 of it)
    // from the nearest rounding boundary between two floats, both round to the same float;
    // the few nearer are redone through roundedTanh.
    constexpr int32_t kOneBits = 0x3F800000;
    constexpr int32_t kFlatBits = 0x30800000;   // 2^-30
    constexpr int64_t kBoundaryUlps = 1 << 15;
    constexpr double kQ[12] = { -0x1.5555555554ee4p-2, 0x1.1111111028c6fp-3, -0x1.ba1ba10bdf714p-5, 0x1.664f2ec3a9f0dp-6,
                                -0x1.226c3a99b757dp-7, 0x1.d6a56a6f2f6f3p-9, -0x1.7c4648492ca7bp-10, 0x1.2e76669b584c5p-11,
                                -0x1.c5bfee363a8b2p-13, 0x1.2347b46ddb8b5p-14, -0x1.0d3ce4aaa45fcp-16, 0x1.fcc078193c27dp-20 };

    // tanhThroughExp for a chunk whose magnitudes all lie below 1.
    QUORVEL_INLINE_KERNEL int32_t tanhBelowOne (const float* x, float* y, int32_t* redo, int n) noexcept
    {
        int32_t anyRedo = 0;

        for (int i = 0; i < n; ++i)
        {
            int32_t xBits;
            std::memcpy (&xBits, &x[i], sizeof xBits);
            const auto magnitudeBits = xBits & 0x7FFFFFFF;
            const auto u = (double) floatFromBits (magnitudeBits);

            // The powers of s come from u held to at least 2^-30, so that none is subnormal;
            // below 2^-30, s q is far under half an ulp of 1 either way and t is u. (A mask,
            // not std::max, which keeps the loop from vectorising.)
            const auto flat = -(int32_t) (magnitudeBits < kFlatBits);
            const auto v = (double) floatFromBits ((magnitudeBits & ~flat) | (kFlatBits & flat));
            const auto s = v * v, s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;

            // Estrin's scheme: short chains, where the loop would wait on Horner's.
            const auto q = ((kQ[0] + kQ[1] * s) + (kQ[2] + kQ[3] * s) * s2)
                         + ((kQ[4] + kQ[5] * s) + (kQ[6] + kQ[7] * s) * s2) * s4
                         + ((kQ[8] + kQ[9] * s) + (kQ[10] + kQ[11] * s) * s2) * s8;
            const auto t = u * (1.0 + s * q);
            const auto f = (float) t;

            // A double rounds to a float by its low 29 bits, the boundary at half of them. A
            // subnormal float's u comes back as itself, exact in float, with those bits 0.
            int64_t tBits;
            std::memcpy (&tBits, &t, sizeof tBits);
            const auto fromBoundary = (tBits & ((int64_t { 1 } << 29) - 1)) - (int64_t { 1 } << 28);
            const auto near = (int32_t) ((uint64_t) (fromBoundary + kBoundaryUlps) <= (uint64_t) (2 * kBoundaryUlps));

            int32_t fBits;
            std::memcpy (&fBits, &f, sizeof fBits);
            y[i] = floatFromBits (fBits | (xBits & (int32_t) 0x80000000u));
            redo[i] = near;
            anyRedo |= near;
        }

        return anyRedo;
    }
}

QUORVEL_WIDE_VECTORS void roundedTanhBlock (const float* __restrict in, float* __restrict out, int numSamples) noexcept
{
    int32_t redo[kChunk];

    for (int start = 0; start < numSamples; start += kChunk)
    {
        const auto n = std::min (kChunk, numSamples - start);
        const auto* x = in + start;
        auto* y = out + start;
        int32_t largestBits = 0;

        for (int i = 0; i < n; ++i)
        {
            int32_t xBits;
            std::memcpy (&xBits, &x[i], sizeof xBits);
            largestBits = std::max (largestBits, xBits & 0x7FFFFFFF);
        }

        // A NaN's bits lie above every number's.
        const auto anyRedo = largestBits < kOneBits ? tanhBelowOne (x, y, redo, n) : tanhThroughExp (x, y, redo, n);

        if (anyRedo != 0)
            for (int i = 0; i < n; ++i)
                if (redo[i] != 0)
                    y[i] = roundedTanh (x[i]);
    }
}

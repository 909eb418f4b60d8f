/*
 * Evaluates exp, log and the tanh curves with their antiderivatives four doubles at a time with
 * AVX2 and FMA, made to match the math library bit for bit. A curve call works in chunks: scaled
 * inputs, then their exponentials, then logarithms, then tanh and log cosh built from these. At
 * start-up libraryMatches compares the kernels with the library, and enabled() joins that verdict
 * with a switch. Callers have to ask enabled() first, because the entry points don't check it. On
 * other platforms enabled() returns false and the other functions do nothing.
 */
#include "dsp/SaturationExpLog.h"

#include "dsp/LibraryMatch.h"
#include "dsp/SaturationExpLogTables.h"
#include "dsp/SaturationKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__)
 #define QUORVEL_SATURATION_WIDE 1
 #include <immintrin.h>
 // Lets the marked functions use AVX2 and FMA while the rest of the file is built for the plain
 // target. The helpers carry it too, since the intrinsics can't be inlined into a function without
 // it.
 #define QUORVEL_FMA_KERNEL __attribute__ ((target ("avx2,fma")))
#else
 #define QUORVEL_SATURATION_WIDE 0
#endif

#if QUORVEL_SATURATION_WIDE

namespace
{
    namespace tables = saturationExpLogTables;

    double fromBits (uint64_t bits) noexcept
    {
        double d;
        std::memcpy (&d, &bits, sizeof d);
        return d;
    }

    // Each step below is one operation of the library's function, in its order and with its
    // fused multiply-adds (this file is compiled without contraction, so no others appear).

    QUORVEL_FMA_KERNEL inline __m256d broadcast (uint64_t bits) noexcept
    {
        return _mm256_set1_pd (fromBits (bits));
    }

    // The table's pairs p[i], p[i + 1] at the four lanes' offsets i, as a vector of the first of
    // each and one of the second: four loads cost less here than two gathers.
    template <typename Offsets>
    QUORVEL_FMA_KERNEL inline void loadPairs (const void* table, Offsets offsets, __m256d& first, __m256d& second) noexcept
    {
        alignas (32) long long lanes[4];

        if constexpr (sizeof (Offsets) == 32)
        {
            _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes), offsets);
        }
        else
        {
            alignas (16) int narrow[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (narrow), offsets);

            for (int i = 0; i < 4; ++i)
                lanes[i] = narrow[i];
        }

        const auto* p = static_cast<const double*> (table);
        // Lanes 0 and 2 share one vector and 1 and 3 the other because the unpacks work inside
        // each 128-bit half; that way the results come out in the order 0, 1, 2, 3.
        const auto low = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (p + lanes[0])), _mm_loadu_pd (p + lanes[2]), 1);
        const auto high = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (p + lanes[1])), _mm_loadu_pd (p + lanes[3]), 1);
        first = _mm256_unpacklo_pd (low, high);
        second = _mm256_unpackhi_pd (low, high);
    }

    QUORVEL_FMA_KERNEL inline __m256d logPoly (int i) noexcept { return broadcast (tables::kLogPoly[i]); }
    QUORVEL_FMA_KERNEL inline __m256d nearOnePoly (int i) noexcept { return broadcast (tables::kLogNearOnePoly[i]); }

    // exp (a): lanes whose magnitude is from 2^-54 up to 512 take the main road; below it the
    // library returns 1 + a, which rounds to 1; beyond it the lanes are flagged in `others`.
    QUORVEL_FMA_KERNEL inline __m256d exp4 (__m256d a, int& others) noexcept
    {
        const auto bits = _mm256_castpd_si256 (a);
        // The 11 exponent bits without the sign. 0x3c9 is 1023 - 54 and 0x407 is 1023 + 8, so the
        // comparisons test for magnitudes below 2^-54 and from 2^9 up; infinities and NaN have
        // 0x7ff and count as large.
        const auto top = _mm256_and_si256 (_mm256_srli_epi64 (bits, 52), _mm256_set1_epi64x (0x7ff));
        const auto tiny = _mm256_cmpgt_epi64 (_mm256_set1_epi64x (0x3c9), top);
        const auto large = _mm256_cmpgt_epi64 (top, _mm256_set1_epi64x (0x407));
        others = _mm256_movemask_pd (_mm256_castsi256_pd (large));

        const auto shift = _mm256_set1_pd (fromBits (tables::kExpShift));
        // Adding the shift rounds a * 128 / ln 2 to an integer, left in the low bits of the sum;
        // subtracting it again gives that integer as a double. For a = -2 the product is -369.33,
        // so k = -369.
        auto kd = _mm256_fmadd_pd (a, _mm256_set1_pd (fromBits (tables::kExpInvLn2N)), shift);
        const auto ki = _mm256_castpd_si256 (kd);
        kd = _mm256_sub_pd (kd, shift);
        // r = a - k * ln 2 / 128, with the constant in two parts so that r keeps bits a single
        // product would round away. For a = -2, r is about -0.00179.
        auto r = _mm256_fmadd_pd (kd, _mm256_set1_pd (fromBits (tables::kExpNegLn2HighN)), a);
        r = _mm256_fmadd_pd (kd, _mm256_set1_pd (fromBits (tables::kExpNegLn2LowN)), r);

        // The low seven bits of k pick the entry, doubled because entries are pairs: -369 gives
        // entry 15, as -369 = -3 * 128 + 15.
        const auto index = _mm256_slli_epi64 (_mm256_and_si256 (ki, _mm256_set1_epi64x (0x7f)), 1);
        __m256d tail, scaleEntry;
        loadPairs (tables::kExpTable, index, tail, scaleEntry);
        // Shifting by 45 lines k / 128 up with the exponent field, which starts at bit 52. The low
        // seven bits of k land in the fraction as well, which the table entries allow for. With a
        // below 512 in magnitude the exponent stays within 739 of zero, so the scale is a normal
        // number.
        const auto scaleBits = _mm256_add_epi64 (_mm256_castpd_si256 (scaleEntry), _mm256_slli_epi64 (ki, 45));

        const auto c2 = _mm256_set1_pd (fromBits (tables::kExpPoly[0]));
        const auto c3 = _mm256_set1_pd (fromBits (tables::kExpPoly[1]));
        const auto c4 = _mm256_set1_pd (fromBits (tables::kExpPoly[2]));
        const auto c5 = _mm256_set1_pd (fromBits (tables::kExpPoly[3]));

        const auto p23 = _mm256_fmadd_pd (r, c3, c2);
        const auto tailPlusR = _mm256_add_pd (r, tail);
        const auto r2 = _mm256_mul_pd (r, r);
        const auto p45 = _mm256_fmadd_pd (r, c5, c4);
        const auto low = _mm256_fmadd_pd (p23, r2, tailPlusR);
        const auto tmp = _mm256_fmadd_pd (_mm256_mul_pd (r2, r2), p45, low);
        const auto scale = _mm256_castsi256_pd (scaleBits);
        // scale * (1 + tmp) in one rounding, with tmp the small exp (r) - 1. For a = -2: 0.135577
        // * 0.998215 = 0.135335.
        const auto result = _mm256_fmadd_pd (scale, tmp, scale);

        return _mm256_blendv_pd (result, _mm256_set1_pd (1.0), _mm256_castsi256_pd (tiny));
    }

    // log (x) for x in [1, 2]: the library's road near 1 (below 1 + 0x1.09p-4) and its table
    // road above; lanes outside [1, 2] are flagged in `others`.
    QUORVEL_FMA_KERNEL inline __m256d log4 (__m256d x, int& others) noexcept
    {
        const auto ix = _mm256_castpd_si256 (x);
        // The negated comparisons are also true for NaN, so NaN is flagged along with values
        // outside the range.
        const auto outside = _mm256_or_pd (_mm256_cmp_pd (x, _mm256_set1_pd (1.0), _CMP_NGE_UQ),
                                           _mm256_cmp_pd (x, _mm256_set1_pd (2.0), _CMP_NLE_UQ));
        others = _mm256_movemask_pd (outside);

        const auto nearOne = _mm256_castsi256_pd (_mm256_cmpgt_epi64 (_mm256_set1_epi64x (0x3ff1090000000000ll), ix));
        const auto nearMask = _mm256_movemask_pd (nearOne);
        __m256d general = _mm256_setzero_pd(), near = _mm256_setzero_pd();

        if (nearMask != 0xf)
        {
            // Subtracting the bits of 0.6875 moves the point where k becomes 1 to x = 1.375, so
            // that z lies from 0.6875 up to 1.375, around 1. x = 1.5 gives k = 1, table entry 16
            // and z = 0.75, and log x = ln 2 + log 0.75.
            const auto tmp = _mm256_sub_epi64 (ix, _mm256_set1_epi64x (0x3fe6000000000000ll));
            const auto index = _mm256_slli_epi64 (_mm256_and_si256 (_mm256_srli_epi64 (tmp, 45), _mm256_set1_epi64x (0x7f)), 1);
            // For x in [1, 2] the exponent k of the reduction is 0 or 1, so the logical shift
            // gives it, and adding it to 2^52's bits converts it exactly.
            const auto k = _mm256_srli_epi64 (tmp, 52);
            const auto kd = _mm256_sub_pd (_mm256_castsi256_pd (_mm256_or_si256 (k, _mm256_set1_epi64x (0x4330000000000000ll))),
                                           _mm256_set1_pd (4503599627370496.0));
            const auto iz = _mm256_sub_epi64 (ix, _mm256_and_si256 (tmp, _mm256_set1_epi64x ((long long) 0xfff0000000000000ull)));
            __m256d invc, logc;
            loadPairs (tables::kLogTable, index, invc, logc);
            const auto z = _mm256_castsi256_pd (iz);

            const auto w = _mm256_fmadd_pd (kd, _mm256_set1_pd (fromBits (tables::kLogLn2High)), logc);
            // z * invc is close to 1; the fused step subtracts 1 before rounding, so the small r
            // keeps its low bits.
            const auto r = _mm256_fmadd_pd (z, invc, _mm256_set1_pd (-1.0));
            const auto p12 = _mm256_fmadd_pd (r, logPoly (2), logPoly (1));
            const auto hi = _mm256_add_pd (r, w);
            const auto r2 = _mm256_mul_pd (r, r);
            // Recovers what the rounding of hi dropped. In exact arithmetic (w - hi) + r would be
            // zero, so these operations must not be reassociated.
            auto lo = _mm256_add_pd (_mm256_sub_pd (w, hi), r);
            lo = _mm256_fmadd_pd (kd, _mm256_set1_pd (fromBits (tables::kLogLn2Low)), lo);
            const auto r3 = _mm256_mul_pd (r, r2);
            const auto p34 = _mm256_fmadd_pd (r, logPoly (4), logPoly (3));
            lo = _mm256_fmadd_pd (r2, logPoly (0), lo);
            const auto q = _mm256_fmadd_pd (p34, r2, p12);
            general = _mm256_add_pd (_mm256_fmadd_pd (r3, q, lo), hi);
        }

        if (nearMask != 0)
        {
            const auto r = _mm256_sub_pd (x, _mm256_set1_pd (1.0));
            auto p2 = _mm256_fmadd_pd (r, nearOnePoly (2), nearOnePoly (1));
            auto p5 = _mm256_fmadd_pd (r, nearOnePoly (5), nearOnePoly (4));
            const auto r2 = _mm256_mul_pd (r, r);
            auto p8 = _mm256_fmadd_pd (r, nearOnePoly (8), nearOnePoly (7));
            p2 = _mm256_fmadd_pd (r2, nearOnePoly (3), p2);
            p5 = _mm256_fmadd_pd (r2, nearOnePoly (6), p5);
            const auto r3 = _mm256_mul_pd (r, r2);
            p8 = _mm256_fmadd_pd (r2, nearOnePoly (9), p8);
            p8 = _mm256_fmadd_pd (r3, nearOnePoly (10), p8);
            auto p = _mm256_fmadd_pd (p8, r3, p5);
            p = _mm256_fmadd_pd (p, r3, p2);

            // r split into a high part of 26 bits and the rest.
            const auto split = _mm256_set1_pd (134217728.0);   // 2^27
            const auto rPlusW = _mm256_fmadd_pd (r, split, r);
            const auto rHigh = _mm256_fnmadd_pd (split, r, rPlusW);
            // The square of the 26-bit rHigh is exact in a double. The rest of r^2 is rLow * (r +
            // rHigh), which goes into lo, so that r plus the quadratic term is held as hi + lo
            // with little lost.
            const auto rHigh2 = _mm256_mul_pd (rHigh, rHigh);
            const auto rLow = _mm256_sub_pd (r, rHigh);
            const auto half = nearOnePoly (0);
            const auto hi = _mm256_fmadd_pd (rHigh2, half, r);
            auto lo = _mm256_fmadd_pd (rHigh2, half, _mm256_sub_pd (r, hi));
            lo = _mm256_fmadd_pd (_mm256_mul_pd (half, rLow), _mm256_add_pd (r, rHigh), lo);
            near = _mm256_add_pd (hi, _mm256_fmadd_pd (p, r3, lo));

            // The library returns +0 for exactly 1.
            const auto one = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (ix, _mm256_set1_epi64x (0x3ff0000000000000ll)));
            near = _mm256_andnot_pd (one, near);
        }

        return _mm256_blendv_pd (general, near, nearOne);
    }

    // Up to four floats, the rest 0.
    QUORVEL_FMA_KERNEL inline __m128 loadFloats (const float* p, int n) noexcept
    {
        // n is what is left of the chunk and can exceed 4; the short case copies n floats so that
        // nothing past the array is read.
        if (n >= 4)
            return _mm_loadu_ps (p);

        float lanes[4] {};
        std::memcpy (lanes, p, sizeof (float) * (size_t) n);
        return _mm_loadu_ps (lanes);
    }

    QUORVEL_FMA_KERNEL inline __m256d loadWidened (const float* p, int n) noexcept
    {
        return _mm256_cvtps_pd (loadFloats (p, n));
    }

    QUORVEL_FMA_KERNEL inline void storeValues (__m128 v, float* p, int n) noexcept
    {
        // A short group writes n elements, leaving what follows them in the caller's array
        // untouched.
        if (n >= 4)
        {
            _mm_storeu_ps (p, v);
            return;
        }

        float lanes[4];
        _mm_storeu_ps (lanes, v);
        std::memcpy (p, lanes, sizeof (float) * (size_t) n);
    }

    QUORVEL_FMA_KERNEL inline void storeIntegrals (__m256d v, double* p, int n) noexcept
    {
        if (n >= 4)
        {
            _mm256_storeu_pd (p, v);
            return;
        }

        double lanes[4];
        _mm256_storeu_pd (lanes, v);
        std::memcpy (p, lanes, sizeof (double) * (size_t) n);
    }

    // The values of a chunk go through one step at a time over the whole chunk (the exponential
    // of each, then the logarithm of each, then the rest), so that the long chain of each
    // value's steps overlaps with its neighbours'.
    constexpr int kChunk = 64;

    // e[i] = exp (-2 magnitude[i]) and l[i] = log (1 + e[i]) for i < n, n a multiple of 4;
    // lanes the kernels do not cover go through the library.
    QUORVEL_FMA_KERNEL inline void exponentialsAndLogarithms (const double* magnitude, double* e, double* l, int n) noexcept
    {
        for (int i = 0; i < n; i += 4)
        {
            const auto argument = _mm256_mul_pd (_mm256_set1_pd (-2.0), _mm256_load_pd (magnitude + i));
            int others = 0;
            _mm256_store_pd (e + i, exp4 (argument, others));

            // Magnitudes from 256 up, where the argument reaches -512, and NaN go through
            // std::exp; with no lane flagged the loop ends at once.
            for (int j = 0; j < 4 && others != 0; ++j)
                if ((others >> j) & 1)
                    e[i + j] = std::exp (-2.0 * magnitude[i + j]);
        }

        for (int i = 0; i < n; i += 4)
        {
            // e lies from 0 to 1, so the sum is within log4's range; NaN remains for the library.
            const auto onePlusE = _mm256_add_pd (_mm256_set1_pd (1.0), _mm256_load_pd (e + i));
            int others = 0;
            _mm256_store_pd (l + i, log4 (onePlusE, others));

            for (int j = 0; j < 4 && others != 0; ++j)
                if ((others >> j) & 1)
                    l[i + j] = std::log (1.0 + e[i + j]);
        }
    }

    // tanhFromExponential: the series below kTanhSeriesLimit, else (1 - e) / (1 + e) with z's sign.
    QUORVEL_FMA_KERNEL inline __m256d tanh4 (__m256d z, __m256d magnitude, __m256d e) noexcept
    {
        const auto one = _mm256_set1_pd (1.0);
        // Near zero 1 - e cancels: at z = 0.001, e is 0.998002 and the difference loses almost
        // three digits. The series in z^2 avoids that. Its multiplies and adds are kept separate,
        // as fusing them would change how the steps round.
        const auto s = _mm256_mul_pd (z, z);
        auto p = _mm256_add_pd (_mm256_set1_pd (2.0 / 15.0),
                                _mm256_mul_pd (s, _mm256_add_pd (_mm256_set1_pd (-17.0 / 315.0),
                                    _mm256_mul_pd (s, _mm256_add_pd (_mm256_set1_pd (62.0 / 2835.0),
                                        _mm256_mul_pd (s, _mm256_set1_pd (-1382.0 / 155925.0)))))));
        p = _mm256_add_pd (one, _mm256_mul_pd (s, _mm256_add_pd (_mm256_set1_pd (-1.0 / 3.0), _mm256_mul_pd (s, p))));
        const auto series = _mm256_mul_pd (z, p);

        const auto signBit = _mm256_set1_pd (-0.0);
        const auto quotient = _mm256_div_pd (_mm256_sub_pd (one, e), _mm256_add_pd (one, e));
        const auto withSign = _mm256_or_pd (_mm256_andnot_pd (signBit, quotient), _mm256_and_pd (signBit, z));
        const auto inSeries = _mm256_cmp_pd (magnitude, _mm256_set1_pd (kTanhSeriesLimit), _CMP_LT_OQ);
        return _mm256_blendv_pd (withSign, series, inSeries);
    }

    // f and F of the tanh curves (bias and offset unused) or of the biased tanh curves.
    template <bool biased>
    QUORVEL_FMA_KERNEL inline void curvePointsWide (const float* x, const float* k, const float* bias, const float* offset,
                                                    const float* gain, int n, float* value, double* integral) noexcept
    {
        const auto signBit = _mm256_set1_pd (-0.0);
        const auto ln2 = _mm256_set1_pd (saturationKernels::kLn2Double);
        // Fixed scratch space, so a long input needs no allocation. The 32-byte alignment is
        // required by the aligned loads and stores used on these arrays.
        alignas (32) double z[kChunk], magnitude[kChunk], e[kChunk], l[kChunk];

        for (int start = 0; start < n; start += kChunk)
        {
            const auto count = std::min (kChunk, n - start);
            const auto padded = (count + 3) & ~3;

            for (int i = 0; i < padded; i += 4)
            {
                const auto lanes = count - i;
                const auto kd = loadWidened (k + start + i, lanes);
                const auto xd = loadWidened (x + start + i, lanes);
                // Without bias the pointer is null; that arm isn't evaluated then.
                const auto product = biased ? _mm256_mul_pd (_mm256_add_pd (xd, loadWidened (bias + start + i, lanes)), kd)
                                            : _mm256_mul_pd (kd, xd);
                _mm256_store_pd (z + i, product);
                _mm256_store_pd (magnitude + i, _mm256_andnot_pd (signBit, product));
            }

            // Padding lanes have magnitude 0, hence e = 1 and 1 + e = 2, which the kernels cover,
            // so they cause no library calls.
            exponentialsAndLogarithms (magnitude, e, l, padded);

            for (int i = 0; i < padded; i += 4)
            {
                const auto lanes = count - i;
                const auto kd = loadWidened (k + start + i, lanes);
                const auto m = _mm256_load_pd (magnitude + i);
                const auto t = tanh4 (_mm256_load_pd (z + i), m, _mm256_load_pd (e + i));
                // log (cosh z) from the same exponential: |z| + log (1 + e) - ln 2. For z = 1, e =
                // 0.135335 and f = 1 + 0.126928 - 0.693147 = 0.433781, while t is 0.864665 /
                // 1.135335 = 0.761594.
                const auto f = _mm256_sub_pd (_mm256_add_pd (_mm256_load_pd (l + i), m), ln2);

                if constexpr (biased)
                {
                    // The value in float, as the curve itself computes it.
                    const auto xd = loadWidened (x + start + i, lanes);
                    const auto offsetF = loadFloats (offset + start + i, lanes);
                    const auto gainF = loadFloats (gain + start + i, lanes);
                    storeValues (_mm_mul_ps (_mm_sub_ps (_mm256_cvtpd_ps (t), offsetF), gainF), value + start + i, lanes);
                    // Dividing by k undoes the input scale, and the subtracted offset integrates
                    // to offset * x. The caller's k must not be 0; padding lanes do have k = 0,
                    // but their results aren't stored.
                    const auto shifted = _mm256_sub_pd (_mm256_div_pd (f, kd), _mm256_mul_pd (xd, _mm256_cvtps_pd (offsetF)));
                    storeIntegrals (_mm256_mul_pd (shifted, _mm256_cvtps_pd (gainF)), integral + start + i, lanes);
                }
                else
                {
                    const auto gd = loadWidened (gain + start + i, lanes);
                    // Here tanh and gain multiply in double and round once; the biased curve above
                    // rounds tanh to float before it subtracts the offset.
                    storeValues (_mm256_cvtpd_ps (_mm256_mul_pd (t, gd)), value + start + i, lanes);
                    storeIntegrals (_mm256_mul_pd (_mm256_div_pd (f, kd), gd), integral + start + i, lanes);
                }
            }
        }
    }

    QUORVEL_FMA_KERNEL void tanhCurvePointsWide (const float* x, const float* k, const float* gain, int n,
                                                 float* value, double* integral) noexcept
    {
        curvePointsWide<false> (x, k, nullptr, nullptr, gain, n, value, integral);
    }

    QUORVEL_FMA_KERNEL void biasedTanhCurvePointsWide (const float* x, const float* k, const float* bias, const float* offset,
                                                       const float* gain, int n, float* value, double* integral) noexcept
    {
        curvePointsWide<true> (x, k, bias, offset, gain, n, value, integral);
    }

    QUORVEL_FMA_KERNEL void expWide (const double* a, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            // One value at a time through lane 0; the other lanes hold 0, which exp4 covers, and
            // only lane 0's flag is read.
            double lanes[4] { a[i], 0.0, 0.0, 0.0 };
            int others = 0;
            const auto e = exp4 (_mm256_loadu_pd (lanes), others);
            _mm256_storeu_pd (lanes, e);
            out[i] = (others & 1) != 0 ? std::exp (a[i]) : lanes[0];
        }
    }

    QUORVEL_FMA_KERNEL void logWide (const double* x, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            double lanes[4] { x[i], 1.0, 1.0, 1.0 };
            int others = 0;
            const auto y = log4 (_mm256_loadu_pd (lanes), others);
            _mm256_storeu_pd (lanes, y);
            out[i] = (others & 1) != 0 ? std::log (x[i]) : lanes[0];
        }
    }

    // The kernels repeat one build of the library: they run only where the library would
    // pick that build, and only when they give its results on every exp table entry, on
    // every log table entry and along log's road near 1, and across the arguments the
    // curves meet.
    bool libraryMatches() noexcept
    {
        // Has to come first, since the trials below run AVX2 and FMA instructions themselves.
        if (! libraryMatch::fmaBuildsChosen())
            return false;

        constexpr int count = 4096;
        double in[count], out[count];
        uint64_t state = 0x9e3779b97f4a7c15ull;
        const auto next = [&state]
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return (double) (state >> 11) * 0x1.0p-53;
        };

        // The step is ln 2 / 128, so 128 values of i in a row run through the whole table. The
        // product of two fractions puts more of the remaining values near zero, with -40 as the
        // far limit.
        for (int i = 0; i < count; ++i)
            in[i] = i < 1024 ? -0.0054152123481245725 * (i + next())    // every table entry, 8 times over
                             : -40.0 * next() * next();

        if (! libraryMatch::sameBits (in, out, count, expWide, [] (double a) { return std::exp (a); }))
            return false;

        // 0.07 reaches beyond 0.0647, where the table road starts, so values fall on both sides of
        // the edge.
        for (int i = 0; i < count; ++i)
            in[i] = i < 1024 ? 1.0 + (i + next()) / 1024.0                  // every table entry
                  : i < 2048 ? 1.0 + 0.07 * next()                           // near 1 and its edge
                             : 1.0 + next();

        return libraryMatch::sameBits (in, out, count, logWide, [] (double x) { return std::log (x); });
    }

    // Worked out once during static initialisation. A call to enabled() from another static
    // initialiser that runs earlier reads false.
    const bool available = libraryMatches();
    std::atomic<bool> switchedOn { true };
}

bool saturationExpLog::enabled() noexcept
{
    // Relaxed order is enough, as the flag guards no other data. Switching on has no effect where
    // the start-up comparison failed.
    return available && switchedOn.load (std::memory_order_relaxed);
}

void saturationExpLog::setEnabled (bool on) noexcept
{
    switchedOn.store (on, std::memory_order_relaxed);
}

// Goes straight to the AVX2 and FMA code, so the caller must have seen enabled() return true.
void saturationExpLog::exp (const double* a, double* out, int n) noexcept
{
    expWide (a, out, n);
}

void saturationExpLog::log (const double* x, double* out, int n) noexcept
{
    logWide (x, out, n);
}

void saturationExpLog::tanhCurvePoints (const float* x, const float* k, const float* gain, int n,
                                        float* value, double* integral) noexcept
{
    tanhCurvePointsWide (x, k, gain, n, value, integral);
}

// The curve is (tanh ((x + bias) * k) - offset) * gain; the offset is taken as passed in, not
// derived from bias and k.
void saturationExpLog::biasedTanhCurvePoints (const float* x, const float* k, const float* bias, const float* offset,
                                              const float* gain, int n, float* value, double* integral) noexcept
{
    biasedTanhCurvePointsWide (x, k, bias, offset, gain, n, value, integral);
}

#else

// Returning false is what keeps callers away from the stubs below, which leave their output arrays
// unwritten.
bool saturationExpLog::enabled() noexcept { return false; }
void saturationExpLog::setEnabled (bool) noexcept {}
void saturationExpLog::exp (const double*, double*, int) noexcept {}
void saturationExpLog::log (const double*, double*, int) noexcept {}
void saturationExpLog::tanhCurvePoints (const float*, const float*, const float*, int, float*, double*) noexcept {}
void saturationExpLog::biasedTanhCurvePoints (const float*, const float*, const float*, const float*, const float*, int,
                                              float*, double*) noexcept {}

#endif

#include "dsp/WideExpLogFloat.h"

#include "dsp/LibraryMatch.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__)
 #define QUORVEL_WIDE_EXP_LOG_FLOAT 1
 #include <immintrin.h>
 #define QUORVEL_FMA_KERNEL __attribute__ ((target ("avx2,fma")))
#else
 #define QUORVEL_WIDE_EXP_LOG_FLOAT 0
#endif

namespace
{
    std::atomic<bool> switchedOn { true };

    void expLibrary (const float* x, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = std::exp (x[i]);
    }

    void logLibrary (const float* x, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = std::log (x[i]);
    }
}

#if QUORVEL_WIDE_EXP_LOG_FLOAT

namespace
{
    // The constants and tables of the C library's float exp and log (glibc 2.36, x86-64, the
    // builds for processors with FMA and AVX2), as bit patterns. The routines are Arm's
    // optimized-routines, used under the MIT licence: licences/arm-optimized-routines.txt.
    constexpr uint64_t kExpInvLn2N = 0x40471547652b82feull;    // 32 / ln 2
    constexpr uint64_t kExpShift = 0x4338000000000000ull;      // 1.5 * 2^52
    // C0..C2 of 2^(r/32) = 1 + C2 r + C1 r^2 + C0 r^3.
    constexpr uint64_t kExpPoly[] = { 0x3ebc6af84b912394ull, 0x3f2ebfce50fac4f3ull, 0x3f962e42ff0c52d6ull };
    // 2^(i/32) for i = 0..31, each less i << 47 so that adding k << 47 gives 2^(k/32).
    alignas (32) constexpr uint64_t kExpTable[32] = {
        0x3ff0000000000000ull, 0x3fefd9b0d3158574ull, 0x3fefb5586cf9890full, 0x3fef9301d0125b51ull,
        0x3fef72b83c7d517bull, 0x3fef54873168b9aaull, 0x3fef387a6e756238ull, 0x3fef1e9df51fdee1ull,
        0x3fef06fe0a31b715ull, 0x3feef1a7373aa9cbull, 0x3feedea64c123422ull, 0x3feece086061892dull,
        0x3feebfdad5362a27ull, 0x3feeb42b569d4f82ull, 0x3feeab07dd485429ull, 0x3feea47eb03a5585ull,
        0x3feea09e667f3bcdull, 0x3fee9f75e8ec5f74ull, 0x3feea11473eb0187ull, 0x3feea589994cce13ull,
        0x3feeace5422aa0dbull, 0x3feeb737b0cdc5e5ull, 0x3feec49182a3f090ull, 0x3feed503b23e255dull,
        0x3feee89f995ad3adull, 0x3feeff76f2fb5e47ull, 0x3fef199bdd85529cull, 0x3fef3720dcef9069ull,
        0x3fef5818dcfba487ull, 0x3fef7c97337b9b5full, 0x3fefa4afa2a490daull, 0x3fefd0765b6e4540ull,
    };

    constexpr uint64_t kLogLn2 = 0x3fe62e42fefa39efull;
    // A0..A2 of log1p (r) = r + A2 r^2 + A1 r^3 + A0 r^4.
    constexpr uint64_t kLogPoly[] = { 0xbfd00ea348b88334ull, 0x3fd5575b0be00b6aull, 0xbfdffffef20a4123ull };
    // 1/c and log (c) for the 16 subintervals of [0x3f330000, 2 * 0x3f330000) as float bits.
    alignas (32) constexpr uint64_t kLogTable[32] = {
        0x3ff661ec79f8f3beull, 0xbfd57bf7808caadeull, 0x3ff571ed4aaf883dull, 0xbfd2bef0a7c06ddbull,
        0x3ff49539f0f010b0ull, 0xbfd01eae7f513a67ull, 0x3ff3c995b0b80385ull, 0xbfcb31d8a68224e9ull,
        0x3ff30d190c8864a5ull, 0xbfc6574f0ac07758ull, 0x3ff25e227b0b8ea0ull, 0xbfc1aa2bc79c8100ull,
        0x3ff1bb4a4a1a343full, 0xbfba4e76ce8c0e5eull, 0x3ff12358f08ae5baull, 0xbfb1973c5a611cccull,
        0x3ff0953f419900a7ull, 0xbfa252f438e10c1eull, 0x3ff0000000000000ull, 0x0000000000000000ull,
        0x3fee608cfd9a47acull, 0x3faaa5aa5df25984ull, 0x3feca4b31f026aa0ull, 0x3fbc5e53aa362eb4ull,
        0x3feb2036576afce6ull, 0x3fc526e57720db08ull, 0x3fe9c2d163a1aa2dull, 0x3fcbc2860d224770ull,
        0x3fe886e6037841edull, 0x3fd1058bc8a07ee1ull, 0x3fe767dcf5534862ull, 0x3fd4043057b6ee09ull,
    };

    QUORVEL_FMA_KERNEL inline __m256d broadcast (uint64_t bits) noexcept
    {
        double d;
        std::memcpy (&d, &bits, sizeof d);
        return _mm256_set1_pd (d);
    }

    // Each step below is one operation of the library's function, in its order and with its
    // fused multiply-adds (this file is compiled without contraction, so no others appear).

    // exp of four floats widened to double, rounded back to float.
    QUORVEL_FMA_KERNEL inline __m128 expHalf (__m128 x) noexcept
    {
        const auto xd = _mm256_cvtps_pd (x);
        const auto invLn2N = broadcast (kExpInvLn2N), shift = broadcast (kExpShift);
        const auto shifted = _mm256_fmadd_pd (invLn2N, xd, shift);
        const auto ki = _mm256_castpd_si256 (shifted);
        const auto kd = _mm256_sub_pd (shifted, shift);
        const auto r = _mm256_fmsub_pd (invLn2N, xd, kd);

        const auto index = _mm256_and_si256 (ki, _mm256_set1_epi64x (31));
        const auto* table = reinterpret_cast<const long long*> (kExpTable);
        const auto s = _mm256_castsi256_pd (_mm256_add_epi64 (_mm256_i64gather_epi64 (table, index, 8),
                                                              _mm256_slli_epi64 (ki, 47)));
        const auto z = _mm256_fmadd_pd (r, broadcast (kExpPoly[0]), broadcast (kExpPoly[1]));
        const auto r2 = _mm256_mul_pd (r, r);
        auto y = _mm256_fmadd_pd (r, broadcast (kExpPoly[2]), _mm256_set1_pd (1.0));
        y = _mm256_fmadd_pd (z, r2, y);
        return _mm256_cvtpd_ps (_mm256_mul_pd (y, s));
    }

    // exp of eight floats; lanes with |x| >= 88 (or NaN), which the library treats apart, are
    // flagged in `others`.
    QUORVEL_FMA_KERNEL inline __m256 exp8 (__m256 x, int& others) noexcept
    {
        const auto top = _mm256_and_si256 (_mm256_srli_epi32 (_mm256_castps_si256 (x), 20), _mm256_set1_epi32 (0x7ff));
        others = _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (top, _mm256_set1_epi32 (0x42a))));
        const auto low = expHalf (_mm256_castps256_ps128 (x));
        const auto high = expHalf (_mm256_extractf128_ps (x, 1));
        return _mm256_set_m128 (high, low);
    }

    // log of four floats 2^k z (z, k and the table entries' indices already found), rounded
    // back to float. Each entry's 1/c and log (c) come in one load, faster here than gathers.
    QUORVEL_FMA_KERNEL inline __m128 logHalf (__m128 z, __m128i k, const int* index) noexcept
    {
        const auto* table = reinterpret_cast<const double*> (kLogTable);
        const auto entry = [table, index] (int lane) { return _mm_load_pd (table + 2 * index[lane]); };
        const auto firstAndThird = _mm256_insertf128_pd (_mm256_castpd128_pd256 (entry (0)), entry (2), 1);
        const auto secondAndFourth = _mm256_insertf128_pd (_mm256_castpd128_pd256 (entry (1)), entry (3), 1);
        const auto invc = _mm256_unpacklo_pd (firstAndThird, secondAndFourth);
        const auto logc = _mm256_unpackhi_pd (firstAndThird, secondAndFourth);
        const auto kd = _mm256_cvtepi32_pd (k);
        const auto zd = _mm256_cvtps_pd (z);

        const auto y0 = _mm256_fmadd_pd (kd, broadcast (kLogLn2), logc);
        const auto r = _mm256_fmadd_pd (zd, invc, _mm256_set1_pd (-1.0));
        auto y = _mm256_fmadd_pd (r, broadcast (kLogPoly[1]), broadcast (kLogPoly[2]));
        const auto r2 = _mm256_mul_pd (r, r);
        const auto rPlusY0 = _mm256_add_pd (r, y0);
        y = _mm256_fmadd_pd (r2, broadcast (kLogPoly[0]), y);
        return _mm256_cvtpd_ps (_mm256_fmadd_pd (r2, y, rPlusY0));
    }

    // log of eight floats; lanes the library treats apart (below the smallest normal, negative,
    // infinite or NaN) are flagged in `others`. The library returns +0 for exactly 1.
    QUORVEL_FMA_KERNEL inline __m256 log8 (__m256 x, int& others) noexcept
    {
        const auto ix = _mm256_castps_si256 (x);
        const auto outside = _mm256_or_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (0x00800000), ix),
                                              _mm256_cmpgt_epi32 (ix, _mm256_set1_epi32 (0x7f7fffff)));
        others = _mm256_movemask_ps (_mm256_castsi256_ps (outside));

        const auto tmp = _mm256_sub_epi32 (ix, _mm256_set1_epi32 (0x3f330000));
        const auto index = _mm256_and_si256 (_mm256_srli_epi32 (tmp, 19), _mm256_set1_epi32 (15));
        const auto k = _mm256_srai_epi32 (tmp, 23);
        const auto z = _mm256_castsi256_ps (_mm256_sub_epi32 (ix, _mm256_and_si256 (tmp, _mm256_set1_epi32 ((int) 0xff800000u))));

        alignas (32) int indices[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (indices), index);
        const auto low = logHalf (_mm256_castps256_ps128 (z), _mm256_castsi256_si128 (k), indices);
        const auto high = logHalf (_mm256_extractf128_ps (z, 1), _mm256_extracti128_si256 (k, 1), indices + 4);
        const auto one = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (ix, _mm256_set1_epi32 (0x3f800000)));
        return _mm256_andnot_ps (one, _mm256_set_m128 (high, low));
    }

    // Runs exp8 or log8 over n values eight at a time, the last few padded with a value that
    // takes the kernel's own road, and sends the lanes it flags to the library.
    template <bool isLog>
    QUORVEL_FMA_KERNEL inline __m256 kernel (__m256 v, int& others) noexcept
    {
        return isLog ? log8 (v, others) : exp8 (v, others);
    }

    // Lanes of v the kernel flagged, through the library.
    template <bool isLog>
    QUORVEL_FMA_KERNEL void libraryLanes (__m256 v, int others, float* out) noexcept
    {
        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, v);

        for (int j = 0; others != 0; ++j, others >>= 1)
            if ((others & 1) != 0)
                out[j] = isLog ? std::log (lanes[j]) : std::exp (lanes[j]);
    }

    // Runs exp8 or log8 over n values eight at a time, the last few padded with a value that
    // takes the kernel's own road, and sends the lanes it flags to the library.
    template <bool isLog>
    QUORVEL_FMA_KERNEL inline void runWide (const float* x, float* out, int n) noexcept
    {
        int i = 0;

        for (; i + 8 <= n; i += 8)
        {
            int others = 0;
            const auto v = _mm256_loadu_ps (x + i);
            _mm256_storeu_ps (out + i, kernel<isLog> (v, others));

            if (others != 0)
                libraryLanes<isLog> (v, others, out + i);
        }

        if (i < n)
        {
            const auto count = n - i;
            alignas (32) float lanes[8];

            for (int j = 0; j < 8; ++j)
                lanes[j] = j < count ? x[i + j] : (isLog ? 1.0f : 0.0f);

            int others = 0;
            const auto v = _mm256_load_ps (lanes);
            _mm256_store_ps (lanes, kernel<isLog> (v, others));
            std::memcpy (out + i, lanes, sizeof (float) * (size_t) count);

            if (others != 0)
                libraryLanes<isLog> (v, others, out + i);
        }
    }

    QUORVEL_FMA_KERNEL void expWide (const float* x, float* out, int n) noexcept
    {
        runWide<false> (x, out, n);
    }

    QUORVEL_FMA_KERNEL void logWide (const float* x, float* out, int n) noexcept
    {
        runWide<true> (x, out, n);
    }

    // The kernels repeat one build of the library: they run only where the library would pick
    // that build, and only when they give its results on every table entry of both functions
    // and across the arguments of both that the kernels take.
    bool libraryMatches() noexcept
    {
        if (! libraryMatch::fmaBuildsChosen())
            return false;

        constexpr int count = 4096;
        float in[count], out[count];
        uint32_t state = 0x9e3779b9u;
        const auto next = [&state]
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (float) (state >> 8) * 0x1.0p-24f;
        };

        for (int i = 0; i < count; ++i)
            in[i] = i < 1024 ? 0.021660849f * ((float) (i - 512) + next())      // every table entry, 32 times over
                             : -103.0f + 190.0f * next();

        if (! libraryMatch::sameBits (in, out, count, expWide, [] (float x) { return std::exp (x); }))
            return false;

        for (int i = 0; i < count; ++i)
            in[i] = i < 1024 ? 0.7f + 0.7f * ((float) i + next()) / 1024.0f   // every table entry, 64 times over
                             : std::ldexp (1.0f + next(), (int) (next() * 250.0f) - 125);

        return libraryMatch::sameBits (in, out, count, logWide, [] (float x) { return std::log (x); });
    }

    const bool available = libraryMatches();
}

bool wideExpLogFloat::enabled() noexcept
{
    return available && switchedOn.load (std::memory_order_relaxed);
}

void wideExpLogFloat::exp (const float* x, float* out, int n) noexcept
{
    if (enabled())
        expWide (x, out, n);
    else
        expLibrary (x, out, n);
}

void wideExpLogFloat::log (const float* x, float* out, int n) noexcept
{
    if (enabled())
        logWide (x, out, n);
    else
        logLibrary (x, out, n);
}

#else

bool wideExpLogFloat::enabled() noexcept { return false; }
void wideExpLogFloat::exp (const float* x, float* out, int n) noexcept { expLibrary (x, out, n); }
void wideExpLogFloat::log (const float* x, float* out, int n) noexcept { logLibrary (x, out, n); }

#endif

void wideExpLogFloat::setEnabled (bool on) noexcept
{
    switchedOn.store (on, std::memory_order_relaxed);
}

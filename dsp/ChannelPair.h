#pragma once

// Two channels' samples side by side, for code that runs the same operations on both: each
// operation is the channel's own IEEE operation (no contraction into FMA, no reassociation),
// so a pair gives the bits of the two channels run one after the other. On x86-64 the pair
// sits in the low lanes of an SSE register, elsewhere in two floats.
#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

#if defined (__SSE2__)

struct FloatPair
{
    __m128 v;

    FloatPair() noexcept : v (_mm_setzero_ps()) {}
    FloatPair (float both) noexcept : v (_mm_set1_ps (both)) {}       // NOLINT: a constant for both channels
    FloatPair (float first, float second) noexcept : v (_mm_setr_ps (first, second, 0.0f, 0.0f)) {}
    explicit FloatPair (__m128 lanes) noexcept : v (lanes) {}

    // The pair at p[0], p[1]. Through the 64-bit integer load and store, which may alias any
    // type: _mm_load_sd and _mm_store_sd read and write a double, which the compiler may move
    // past float accesses to the same memory.
    static FloatPair load (const float* p) noexcept { return FloatPair (_mm_castsi128_ps (_mm_loadu_si64 (p))); }

    void store (float* p) const noexcept { _mm_storeu_si64 (p, _mm_castps_si128 (v)); }

    float first() const noexcept { return _mm_cvtss_f32 (v); }
    float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_add_ps (a.v, b.v)); }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_sub_ps (a.v, b.v)); }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_mul_ps (a.v, b.v)); }
    friend FloatPair operator/ (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_div_ps (a.v, b.v)); }
    FloatPair& operator+= (FloatPair b) noexcept { v = _mm_add_ps (v, b.v); return *this; }
};

struct DoublePair
{
    __m128d v;

    DoublePair (double both) noexcept : v (_mm_set1_pd (both)) {}     // NOLINT: a constant for both channels
    explicit DoublePair (__m128d lanes) noexcept : v (lanes) {}
    explicit DoublePair (FloatPair f) noexcept : v (_mm_cvtps_pd (f.v)) {}

    static DoublePair load (const double* p) noexcept { return DoublePair (_mm_loadu_pd (p)); }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }

    // Each lane rounded to float.
    FloatPair rounded() const noexcept { return FloatPair (_mm_cvtpd_ps (v)); }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_add_pd (a.v, b.v)); }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_sub_pd (a.v, b.v)); }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_mul_pd (a.v, b.v)); }
};

#else

struct FloatPair
{
    float a = 0.0f, b = 0.0f;

    FloatPair() noexcept = default;
    FloatPair (float both) noexcept : a (both), b (both) {}           // NOLINT: a constant for both channels
    FloatPair (float first, float second) noexcept : a (first), b (second) {}

    static FloatPair load (const float* p) noexcept { return { p[0], p[1] }; }
    void store (float* p) const noexcept { p[0] = a; p[1] = b; }

    float first() const noexcept { return a; }
    float second() const noexcept { return b; }

    friend FloatPair operator+ (FloatPair x, FloatPair y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend FloatPair operator- (FloatPair x, FloatPair y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend FloatPair operator* (FloatPair x, FloatPair y) noexcept { return { x.a * y.a, x.b * y.b }; }
    friend FloatPair operator/ (FloatPair x, FloatPair y) noexcept { return { x.a / y.a, x.b / y.b }; }
    FloatPair& operator+= (FloatPair y) noexcept { a += y.a; b += y.b; return *this; }
};

struct DoublePair
{
    double a = 0.0, b = 0.0;

    DoublePair (double both) noexcept : a (both), b (both) {}        // NOLINT: a constant for both channels
    DoublePair (double first, double second) noexcept : a (first), b (second) {}
    explicit DoublePair (FloatPair f) noexcept : a ((double) f.a), b ((double) f.b) {}

    static DoublePair load (const double* p) noexcept { return { p[0], p[1] }; }
    void store (double* p) const noexcept { p[0] = a; p[1] = b; }

    FloatPair rounded() const noexcept { return { (float) a, (float) b }; }

    friend DoublePair operator+ (DoublePair x, DoublePair y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend DoublePair operator- (DoublePair x, DoublePair y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend DoublePair operator* (DoublePair x, DoublePair y) noexcept { return { x.a * y.a, x.b * y.b }; }
};

#endif

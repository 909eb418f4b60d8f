#include "dsp/FilterGains.h"

#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kPi = 3.141592653589793;

    // Wider than the polynomial's error and std::tan's together by four orders of magnitude.
    constexpr double kMargin = 1.0 / 68719476736.0;   // 2^-36

    // Beyond the cutoff limit of 0.49 fs the polynomial is not trusted.
    constexpr double kHighestAngle = 0.49 * kPi;

    QUORVEL_INLINE_KERNEL double polynomialTangent (double x) noexcept
    {
        // sin and cos by their Taylor series to x^19 and x^20: for |x| <= 0.49 pi the first
        // terms left out are below 1e-15 of the results.
        const auto s = x * x;
        auto sine = -1.0 / 121645100408832000.0;        // 1/19!
        sine = sine * s + 1.0 / 355687428096000.0;      // 1/17!
        sine = sine * s - 1.0 / 1307674368000.0;        // 1/15!
        sine = sine * s + 1.0 / 6227020800.0;           // 1/13!
        sine = sine * s - 1.0 / 39916800.0;             // 1/11!
        sine = sine * s + 1.0 / 362880.0;               // 1/9!
        sine = sine * s - 1.0 / 5040.0;
        sine = sine * s + 1.0 / 120.0;
        sine = sine * s - 1.0 / 6.0;
        sine = (sine * s + 1.0) * x;

        auto cosine = -1.0 / 2432902008176640000.0;     // 1/20!
        cosine = cosine * s + 1.0 / 6402373705728000.0; // 1/18!
        cosine = cosine * s - 1.0 / 20922789888000.0;   // 1/16!
        cosine = cosine * s + 1.0 / 87178291200.0;      // 1/14!
        cosine = cosine * s - 1.0 / 479001600.0;        // 1/12!
        cosine = cosine * s + 1.0 / 3628800.0;          // 1/10!
        cosine = cosine * s - 1.0 / 40320.0;
        cosine = cosine * s + 1.0 / 720.0;
        cosine = cosine * s - 1.0 / 24.0;
        cosine = cosine * s + 0.5;
        cosine = 1.0 - cosine * s;

        return sine / cosine;
    }

    QUORVEL_INLINE_KERNEL double onePoleAngle (float hz, double sampleRate) noexcept
    {
        return kPi * std::min (std::max ((double) hz, 5.0), 0.45 * sampleRate) / sampleRate;
    }

    QUORVEL_INLINE_KERNEL float onePoleGain (double t) noexcept
    {
        return (float) (t / (1.0 + t));
    }
}

double filtergains::tangent (double x) noexcept
{
    return polynomialTangent (x);
}

QUORVEL_WIDE_VECTORS void filtergains::stateVariable (const float* hz, int count, double sampleRate, float* g) noexcept
{
    auto unsure = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto x = kPi * (double) hz[i] / sampleRate;
        const auto t = polynomialTangent (x);
        const auto low = (float) (t * (1.0 - kMargin));
        const auto high = (float) (t * (1.0 + kMargin));
        g[i] = low;
        unsure |= (int) (low != high) | (int) (x > kHighestAngle);
    }

    if (unsure == 0)
        return;

    for (int i = 0; i < count; ++i)
    {
        const auto x = kPi * (double) hz[i] / sampleRate;
        const auto t = polynomialTangent (x);

        if ((float) (t * (1.0 - kMargin)) != (float) (t * (1.0 + kMargin)) || x > kHighestAngle)
            g[i] = (float) std::tan (x);
    }
}

QUORVEL_WIDE_VECTORS void filtergains::onePole (const float* hz, int count, double sampleRate, float* gain) noexcept
{
    // g / (1 + g) rises with g, by at least 1/33 of its relative change up to 0.49 fs.
    auto unsure = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto t = polynomialTangent (onePoleAngle (hz[i], sampleRate));
        const auto low = onePoleGain (t * (1.0 - 2.0 * kMargin));
        const auto high = onePoleGain (t * (1.0 + 2.0 * kMargin));
        gain[i] = low;
        unsure |= (int) (low != high);
    }

    if (unsure == 0)
        return;

    for (int i = 0; i < count; ++i)
    {
        const auto x = onePoleAngle (hz[i], sampleRate);
        const auto t = polynomialTangent (x);

        if (onePoleGain (t * (1.0 - 2.0 * kMargin)) != onePoleGain (t * (1.0 + 2.0 * kMargin)))
            gain[i] = onePoleGain (std::tan (x));
    }
}

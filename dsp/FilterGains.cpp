#include "dsp/FilterGains.h"

#include "dsp/VectorisedLoop.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kPi = 3.141592653589793;

    // Wider than the polynomial's error and std::tan's together by four orders of magnitude.
    constexpr double kMargin = 1.0 / 68719476736.0;   // 2^-36

    // Beyond the cutoff limit of 0.49 fs the polynomial is not trusted.
    constexpr double kHighestAngle = 0.49 * kPi;

    // c[0] s^(N-1) + ... + c[N-1], by Horner's rule.
    template <size_t N>
    QUORVEL_INLINE_KERNEL double horner (double s, const double (&c)[N]) noexcept
    {
        auto result = c[0];

        for (size_t i = 1; i < N; ++i)
            result = result * s + c[i];

        return result;
    }

    struct SineCosine
    {
        double sine, cosine;
    };

    QUORVEL_INLINE_KERNEL SineCosine polynomialSineCosine (double x) noexcept
    {
        // sin and cos by their Taylor series to x^19 and x^20: for |x| <= 0.49 pi the first
        // terms left out are below 1e-15 of the results.
        static constexpr double sineTerms[] = {
            -1.0 / 121645100408832000.0, 1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
            -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0
        };
        static constexpr double cosineTerms[] = {
            -1.0 / 2432902008176640000.0, 1.0 / 6402373705728000.0, -1.0 / 20922789888000.0, 1.0 / 87178291200.0,
            -1.0 / 479001600.0, 1.0 / 3628800.0, -1.0 / 40320.0, 1.0 / 720.0, -1.0 / 24.0, 0.5
        };

        const auto s = x * x;
        return { horner (s, sineTerms) * x, 1.0 - horner (s, cosineTerms) * s };
    }

    QUORVEL_INLINE_KERNEL double polynomialTangent (double x) noexcept
    {
        const auto sc = polynomialSineCosine (x);
        return sc.sine / sc.cosine;
    }

    // The one-pole gain g / (1 + g) as sin / (cos + sin), for 0 <= x <= 0.45 pi: there the
    // series to x^15 and x^16 leave out terms below 1.1e-12 and 8e-14, and the gain's
    // relative error stays below 2e-13, still far inside the margin.
    QUORVEL_INLINE_KERNEL double polynomialOnePoleGain (double x) noexcept
    {
        static constexpr double sineTerms[] = {
            -1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0
        };
        static constexpr double cosineTerms[] = {
            -1.0 / 20922789888000.0, 1.0 / 87178291200.0, -1.0 / 479001600.0, 1.0 / 3628800.0, -1.0 / 40320.0, 1.0 / 720.0, -1.0 / 24.0, 0.5
        };

        const auto s = x * x;
        const auto sine = horner (s, sineTerms) * x;
        return sine / ((1.0 - horner (s, cosineTerms) * s) + sine);
    }

    // FilterModule::onePoleCoefficient's clamp of f to 5 Hz .. 0.45 fs.
    double onePoleAngle (float hz, double sampleRate) noexcept
    {
        return kPi * juce::jlimit (5.0, 0.45 * sampleRate, (double) hz) / sampleRate;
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

double filtergains::onePoleGainAt (double x) noexcept
{
    return polynomialOnePoleGain (x);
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
    // g / (1 + g) taken as sin / (cos + sin) at an angle from a product with pi / fs: the one
    // division left per cutoff. Its relative error stays within the tangent's and a few
    // roundings, well inside the margin, which is then taken around the gain itself. A cutoff
    // the clamp moves is left to the exact path too.
    const auto highest = 0.45 * sampleRate;
    const auto toAngle = kPi / sampleRate;
    auto unsure = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto f = (double) hz[i];
        const auto g = polynomialOnePoleGain (f * toAngle);
        const auto low = (float) (g * (1.0 - kMargin));
        gain[i] = low;
        unsure |= (int) (low != (float) (g * (1.0 + kMargin))) | (int) (f < 5.0) | (int) (f > highest);
    }

    if (unsure == 0)
        return;

    for (int i = 0; i < count; ++i)
    {
        const auto f = (double) hz[i];
        const auto g = polynomialOnePoleGain (f * toAngle);

        if ((float) (g * (1.0 - kMargin)) != (float) (g * (1.0 + kMargin)) || f < 5.0 || f > highest)
            gain[i] = onePoleGain (std::tan (onePoleAngle (hz[i], sampleRate)));
    }
}

namespace
{
    struct NotchCoefficients
    {
        float a1, a2, a3;
    };

    QUORVEL_INLINE_KERNEL NotchCoefficients notchFor (double g, double damping) noexcept
    {
        const auto g1 = 1.0 / (1.0 + g * (g + damping));
        return { (float) g1, (float) (g * g1), (float) (g * g * g1) };
    }
}

// The six arrays never overlap: more than the vectoriser would check at run time.
QUORVEL_WIDE_VECTORS void filtergains::notch (const float* __restrict hz, const float* __restrict q, int count, double sampleRate,
                                              float* __restrict a1, float* __restrict a2, float* __restrict a3,
                                              float* __restrict k) noexcept
{
    // a1 falls and a3 rises with g; a2 rises up to g = 1 and falls after, so around there the
    // two ends of the margin do not bound it.
    const auto highest = 0.45 * sampleRate;
    auto unsure = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto f = (double) hz[i];
        const auto qd = (double) q[i];
        const auto damping = 1.0 / qd;
        const auto t = polynomialTangent (kPi * f / sampleRate);
        const auto gLow = t * (1.0 - 2.0 * kMargin), gHigh = t * (1.0 + 2.0 * kMargin);
        const auto g1Low = 1.0 / (1.0 + gLow * (gLow + damping));
        const auto g1High = 1.0 / (1.0 + gHigh * (gHigh + damping));
        const auto a1Low = (float) g1Low, a2Low = (float) (gLow * g1Low), a3Low = (float) (gLow * gLow * g1Low);
        a1[i] = a1Low;
        a2[i] = a2Low;
        a3[i] = a3Low;
        k[i] = (float) damping;
        unsure |= (int) (a1Low != (float) g1High) | (int) (a2Low != (float) (gHigh * g1High))
                  | (int) (a3Low != (float) (gHigh * gHigh * g1High)) | (int) (f < 20.0) | (int) (f > highest)
                  | ((int) (t > 0.99) & (int) (t < 1.01)) | (int) (qd < 0.05);
    }

    if (unsure == 0)
        return;

    for (int i = 0; i < count; ++i)
    {
        const auto f = (double) hz[i];
        const auto damping = 1.0 / std::max (0.05, (double) q[i]);
        const auto t = polynomialTangent (kPi * f / sampleRate);
        const auto low = notchFor (t * (1.0 - 2.0 * kMargin), damping);
        const auto high = notchFor (t * (1.0 + 2.0 * kMargin), damping);

        if (low.a1 != high.a1 || low.a2 != high.a2 || low.a3 != high.a3 || f < 20.0 || f > highest || (t > 0.99 && t < 1.01)
            || (double) q[i] < 0.05)
        {
            const auto fc = juce::jlimit (20.0, highest, f);
            const auto exact = notchFor (std::tan (kPi * fc / sampleRate), damping);
            a1[i] = exact.a1;
            a2[i] = exact.a2;
            a3[i] = exact.a3;
            k[i] = (float) damping;
        }
    }
}

#include "dsp/FilterGains.h"

#include "dsp/FilterCoefficientsBlock.h"

#include "dsp/VectorisedLoop.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

    // c[0] s^7 + ... + c[7] in pairs, then pairs of pairs (Estrin's scheme): three multiply-add
    // steps deep where Horner's rule is seven, so that a block's gains overlap instead of
    // waiting on each other. It rounds differently from Horner's rule, by far less than the
    // margin, so the gains it gives are the same floats.
    QUORVEL_INLINE_KERNEL double estrin (double s, const double (&c)[8]) noexcept
    {
        const auto s2 = s * s;
        const auto s4 = s2 * s2;
        const auto high = (c[0] * s + c[1]) * s2 + (c[2] * s + c[3]);
        const auto low = (c[4] * s + c[5]) * s2 + (c[6] * s + c[7]);
        return high * s4 + low;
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
        const auto sine = estrin (s, sineTerms) * x;
        return sine / ((1.0 - estrin (s, cosineTerms) * s) + sine);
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
    // the clamp moves is left to the exact path too. About one gain in 2 000 is unsure, one
    // block of 64 in 40: each is marked, so that only it takes the exact path.
    const auto highest = 0.45 * sampleRate;
    const auto toAngle = kPi / sampleRate;
    constexpr int kRun = 64;

    for (int start = 0; start < count; start += kRun)
    {
        const auto n = std::min (kRun, count - start);
        int unsureAt[kRun];
        auto unsure = 0;

        for (int j = 0; j < n; ++j)
        {
            const auto f = (double) hz[start + j];
            const auto g = polynomialOnePoleGain (f * toAngle);
            const auto low = (float) (g * (1.0 - kMargin));
            gain[start + j] = low;
            unsureAt[j] = (int) (low != (float) (g * (1.0 + kMargin))) | (int) (f < 5.0) | (int) (f > highest);
            unsure |= unsureAt[j];
        }

        if (unsure == 0)
            continue;

        for (int j = 0; j < n; ++j)
            if (unsureAt[j] != 0)
                gain[start + j] = onePoleGain (std::tan (onePoleAngle (hz[start + j], sampleRate)));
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

    // The notch from the polynomial tangent t, each coefficient rounded from both ends of a
    // margin around it. A relative error e in g moves a1 and a3 by at most 2e and a2 by at
    // most e, so a margin of 2^-35 on each holds std::tan's coefficients too: one division
    // for all three, where rounding from both ends of g took two.
    struct NotchCandidate
    {
        float a1, a2, a3;
        int unsure;
    };

    QUORVEL_INLINE_KERNEL NotchCandidate notchCandidate (double t, double damping) noexcept
    {
        constexpr auto low = 1.0 - 2.0 * kMargin, high = 1.0 + 2.0 * kMargin;
        const auto g1 = 1.0 / (1.0 + t * (t + damping));
        const auto a2 = t * g1, a3 = t * t * g1;
        const auto a1Low = (float) (g1 * low), a2Low = (float) (a2 * low), a3Low = (float) (a3 * low);
        return { a1Low, a2Low, a3Low,
                 (int) (a1Low != (float) (g1 * high)) | (int) (a2Low != (float) (a2 * high)) | (int) (a3Low != (float) (a3 * high)) };
    }

    // The six arrays never overlap: more than the vectoriser would check at run time. With
    // `oneQ` every q is q[0], and its damping is taken once. About one step in a few hundred is
    // unsure, so each is marked and only those take the exact path.
    template <bool oneQ>
    QUORVEL_INLINE_KERNEL void notchKernel (const float* __restrict hz, const float* __restrict q, int count,
                                            double sampleRate, float* __restrict a1, float* __restrict a2,
                                            float* __restrict a3, float* __restrict k) noexcept
    {
        // Near g = 1, where a2 turns, and wherever a clamp acts, the exact path is taken.
        const auto highest = 0.45 * sampleRate;
        const auto sharedQ = (double) q[0];
        const auto sharedDamping = 1.0 / sharedQ;
        const auto radiansPerHz = kPi / sampleRate;
        constexpr int kRun = 64;

        for (int start = 0; start < count; start += kRun)
        {
            const auto n = std::min (kRun, count - start);
            int unsureAt[kRun];
            auto unsure = 0;

            // The tangents in a pass of their own: a long chain for each step, which steps
            // overlap where there is little else in the loop. The angle by a product, not a
            // division: within a few rounding steps of the exact path's angle, which moves the
            // tangent by under 1e-14 up to 0.45 fs, far inside the margin.
            double tangents[kRun];

            for (int j = 0; j < n; ++j)
                tangents[j] = polynomialTangent ((double) hz[start + j] * radiansPerHz);

            for (int j = 0; j < n; ++j)
            {
                const auto i = start + j;
                const auto f = (double) hz[i];
                const auto qd = oneQ ? sharedQ : (double) q[i];
                const auto damping = oneQ ? sharedDamping : 1.0 / qd;
                const auto t = tangents[j];
                const auto c = notchCandidate (t, damping);
                a1[i] = c.a1;
                a2[i] = c.a2;
                a3[i] = c.a3;
                k[i] = (float) damping;
                unsureAt[j] = c.unsure | (int) (f < 20.0) | (int) (f > highest) | ((int) (t > 0.99) & (int) (t < 1.01))
                              | (int) (qd < 0.05);
                unsure |= unsureAt[j];
            }

            if (unsure == 0)
                continue;

            for (int j = 0; j < n; ++j)
            {
                if (unsureAt[j] == 0)
                    continue;

                const auto i = start + j;
                const auto damping = 1.0 / std::max (0.05, (double) q[i]);
                const auto fc = juce::jlimit (20.0, highest, (double) hz[i]);
                const auto exact = notchFor (std::tan (kPi * fc / sampleRate), damping);
                a1[i] = exact.a1;
                a2[i] = exact.a2;
                a3[i] = exact.a3;
                k[i] = (float) damping;
            }
        }
    }

    // A moving comb frequency mostly comes with its Q at rest.
    QUORVEL_INLINE_KERNEL void notchBlock (const float* hz, const float* q, int count, double sampleRate,
                                           float* a1, float* a2, float* a3, float* k) noexcept
    {
        if (count < 1)
            return;

        // Compared by their bits, which vectorises: equal bits give equal dampings.
        const auto bitsOf = [] (float value)
        {
            uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            return bits;
        };

        const auto first = bitsOf (q[0]);
        uint32_t differences = 0;

        for (int i = 1; i < count; ++i)
            differences |= bitsOf (q[i]) ^ first;

        if (differences == 0)
            notchKernel<true> (hz, q, count, sampleRate, a1, a2, a3, k);
        else
            notchKernel<false> (hz, q, count, sampleRate, a1, a2, a3, k);
    }

    using NotchBuild = filtergains::NotchBuild;

    void notchBaseline (const float* hz, const float* q, int count, double sampleRate,
                        float* a1, float* a2, float* a3, float* k) noexcept
    {
        notchBlock (hz, q, count, sampleRate, a1, a2, a3, k);
    }

   #if defined (__GNUC__) && defined (__x86_64__)
    // Without FMA, which the AVX2 target leaves out, the lanes give the baseline's bits.
    __attribute__ ((target ("avx2"))) void notchWide (const float* hz, const float* q, int count, double sampleRate,
                                                     float* a1, float* a2, float* a3, float* k) noexcept
    {
        notchBlock (hz, q, count, sampleRate, a1, a2, a3, k);
    }
   #endif

    // Chosen as the program loads, so that the audio thread never takes a first-use guard.
    const NotchBuild chosenNotch = filtercoefficients::wideBuildRuns() ? filtergains::wideNotch() : filtergains::baselineNotch();
}

void filtergains::notch (const float* hz, const float* q, int count, double sampleRate,
                         float* a1, float* a2, float* a3, float* k) noexcept
{
    chosenNotch (hz, q, count, sampleRate, a1, a2, a3, k);
}

filtergains::NotchBuild filtergains::baselineNotch() noexcept
{
    return notchBaseline;
}

filtergains::NotchBuild filtergains::wideNotch() noexcept
{
   #if defined (__GNUC__) && defined (__x86_64__)
    return notchWide;
   #else
    return notchBaseline;
   #endif
}

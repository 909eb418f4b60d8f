/*
 * Computes the saturation curves, their antiderivatives and the anti-aliased shaper, one input at
 * a time or over arrays. makeSaturationCurve turns a mode and a drive into four constants, and the
 * sample functions need those constants together with the same mode. The single-input functions
 * forward to saturationKernels, while the array functions work on several inputs at once and use
 * parallel arrays of curve values and integrals. No state is kept here between calls; what carries
 * over from one sample to the next sits in the caller's AntiderivativeMemo.
 */
#include "dsp/SaturationCurves.h"

#include "dsp/SaturationKernels.h"
#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using saturationKernels::kDenominatorGuard;
using saturationKernels::kLn2;

float quadraticSoftClip (float x)
{
    return saturationKernels::quadraticSoftClip (x);
}

float cubicSoftClip (float x)
{
    return saturationKernels::cubicSoftClip (x);
}

float exponentialClip (float x, float k)
{
    return saturationKernels::exponentialClip (x, k);
}

float logCosh (float x)
{
    // log (cosh x) rewritten as |x| + log (1 + exp (-2|x|)) - ln 2, so that cosh is never formed.
    // At x = 100 cosh would overflow a float, while this gives about 99.307.
    const auto a = std::abs (x);
    return std::log1p (std::exp (-2.0f * a)) + a - kLn2;
}

SaturationCurve makeSaturationCurve (int mode, float drive)
{
    const auto d = std::clamp (drive, 0.0f, 1.0f);
    const auto oneMinus = 1.0f - d;
    // Input level at which the gains that use r are normalised; half drive gives 0.5 + 0.5 *
    // 0.0625 = 0.53125.
    const auto r = 0.5f + 0.5f * oneMinus * oneMinus * oneMinus * oneMinus;   // 1 at zero drive, 0.5 at full
    SaturationCurve c;

    switch (mode)
    {
        case saturationMode::tube:
        case saturationMode::air:
        {
            const auto tube = mode == saturationMode::tube;
            // The 0.02 keeps k above zero at zero drive, where the curve is then almost a straight
            // line: k * gain is about 0.02 * 50 = 1.
            c.k = (tube ? 3.0f : 6.0f) * d + 0.02f;
            c.bias = (tube ? 0.3f : 0.22f) * d;
            c.offset = roundedTanh (c.bias * c.k);
            // The biased curve is lopsided, so the gain matches its whole swing: from -r to r the
            // output spans 2r, and the offset cancels out of that difference.
            c.gain = 2.0f * r / std::max (std::tanh ((r - c.bias) * c.k) + std::tanh ((r + c.bias) * c.k), kDenominatorGuard);
            break;
        }

        case saturationMode::drive:
            c.k = 5.0f * d + 1.0f / 3.0f;
            // Normalised at a fixed 0.5. At zero drive k is 1/3, the clipper returns 2 * 1/6 = 1/3
            // and the gain is 1.5, which makes the slope at the origin 1.
            c.gain = (0.5f / std::max (quadraticSoftClip (0.5f * c.k), kDenominatorGuard)) / (1.0f + 0.7f * d);
            break;

        case saturationMode::fuzz:
            c.k = 14.0f * d + 0.0002f;
            c.bias = 0.25f * d;
            c.offset = exponentialClip (c.bias, c.k);
            c.gain = 2.0f * r / std::max (exponentialClip (r - c.bias, c.k) + exponentialClip (r + c.bias, c.k), kDenominatorGuard);
            break;

        case saturationMode::console:
            c.k = 1.35f * d + 0.02f;
            // No guard is needed: r * k stays between 0.01 and 1.37, where the sine is positive.
            c.gain = r / std::sin (r * c.k);
            break;

        case saturationMode::transformer:
            c.k = 5.0f * d + 0.02f;
            c.gain = (r / std::tanh (r * c.k)) / (1.0f + 0.12f * d);
            break;

        case saturationMode::soft:
            c.k = 4.0f * d + 0.01f;
            c.gain = r / std::max (cubicSoftClip (r * c.k), kDenominatorGuard);
            break;

        case saturationMode::hard:
            c.k = 11.0f * d + 1.0f;
            c.gain = 0.5f / std::clamp (0.5f * c.k, -1.0f, 1.0f);
            break;

        case saturationMode::tape:
        default:
            c.k = 3.5f * d + 0.02f;
            c.gain = r / std::tanh (r * c.k);
            break;
    }

    return c;
}

float saturateSample (int mode, float x, const SaturationCurve& c)
{
    return saturationKernels::saturateSample (mode, x, c);
}

namespace
{
    // Four lanes of the same IEEE operations as the scalar curve (no target here has FMA to
    // contract into); every region is computed and the lane's own picked.
    using Floats = float __attribute__ ((vector_size (16)));
    using Doubles = double __attribute__ ((vector_size (32)));
    using FloatMask = int __attribute__ ((vector_size (16)));
    using DoubleMask = long long __attribute__ ((vector_size (32)));

    Floats loadFloats (const float* p) noexcept
    {
        Floats v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    // One group of four (the last one padded by the caller) of a polynomial clipper: f in float and
    // F in double with every piece of the curve computed and each lane's own picked.
    template <int mode>
    QUORVEL_INLINE_KERNEL void clipperPointsOfFour (const float* x, const float* k, const float* gain, float* value,
                                                    double* integral) noexcept
    {
        const auto xf = loadFloats (x);
        const auto kf = loadFloats (k);
        const auto gf = loadFloats (gain);
        const auto kx = kf * xf;
        const auto a = (Floats) ((FloatMask) kx & 0x7fffffff);
        const auto sign = kx < 0.0f ? Floats {} - 1.0f : Floats {} + 1.0f;

        const auto kd = __builtin_convertvector (kf, Doubles);
        // The product of two floats fits a double exactly, so the integral picks its region from
        // the unrounded product, while the value uses the float one.
        const auto kxd = kd * __builtin_convertvector (xf, Doubles);
        const auto u = (Doubles) ((DoubleMask) kxd & 0x7fffffffffffffffll);

        Floats v;
        Doubles f;

        if constexpr (mode == saturationMode::drive)
        {
            // quadraticSoftClip and its antiderivative.
            const auto s = 2.0f - 3.0f * a;
            const auto middle = sign * (3.0f - s * s) / 3.0f;
            v = a < 1.0f / 3.0f ? 2.0f * kx : (a >= 2.0f / 3.0f ? sign : middle);

            // The constants make the pieces meet: at u = 1/3 both sides give 1/9, at u = 2/3 both
            // give 11/27 (before the division by k). A jump there would show up in the quotient of
            // two integrals. The curve is odd, so its integral is even and needs no sign.
            const auto sd = 2.0 - 3.0 * u;
            const auto low = u * u / kd;
            const auto high = (u - 7.0 / 27.0) / kd;
            const auto cubic = (sd * sd * sd / 27.0 - sd / 3.0 + 11.0 / 27.0) / kd;
            f = u < 1.0 / 3.0 ? low : (u >= 2.0 / 3.0 ? high : cubic);
        }
        else if constexpr (mode == saturationMode::soft)
        {
            // cubicSoftClip and its antiderivative.
            v = a < 1.0f ? kx - kx * kx * kx / 3.0f : sign * 2.0f / 3.0f;
            // Both pieces give 5/12 at u = 1, again before the division by k.
            f = u < 1.0 ? (u * u / 2.0 - u * u * u * u / 12.0) / kd : (2.0 * u / 3.0 - 0.25) / kd;
        }
        else
        {
            // The hard clip and its antiderivative.
            v = kx < -1.0f ? Floats {} - 1.0f : (1.0f < kx ? Floats {} + 1.0f : kx);
            f = u < 1.0 ? kxd * kxd * 0.5 / kd : (u - 0.5) / kd;
        }

        v = v * gf;
        f = f * __builtin_convertvector (gf, Doubles);
        std::memcpy (value, &v, sizeof v);
        std::memcpy (integral, &f, sizeof f);
    }

    template <int mode>
    QUORVEL_INLINE_KERNEL void clipperPoints (const float* x, const float* k, const float* gain, int n, float* value,
                                              double* integral) noexcept
    {
        auto i = 0;

        for (; i + 4 <= n; i += 4)
            clipperPointsOfFour<mode> (x + i, k + i, gain + i, value + i, integral + i);

        if (i < n)
        {
            const auto lanes = (size_t) (n - i);
            // The spare lanes hold k = 0, so their integrals come out as 0 / 0; copying back just
            // the first lanes leaves those results behind.
            float xs[4] {}, ks[4] {}, gains[4] {}, values[4];
            double integrals[4];
            std::memcpy (xs, x + i, sizeof (float) * lanes);
            std::memcpy (ks, k + i, sizeof (float) * lanes);
            std::memcpy (gains, gain + i, sizeof (float) * lanes);
            clipperPointsOfFour<mode> (xs, ks, gains, values, integrals);
            std::memcpy (value + i, values, sizeof (float) * lanes);
            std::memcpy (integral + i, integrals, sizeof (double) * lanes);
        }
    }
}

QUORVEL_WIDE_VECTORS void clipperCurvePoints (int mode, const float* x, const float* k, const float* gain, int n, float* value,
                                             double* integral) noexcept
{
    if (mode == saturationMode::drive)
        clipperPoints<saturationMode::drive> (x, k, gain, n, value, integral);
    else if (mode == saturationMode::soft)
        clipperPoints<saturationMode::soft> (x, k, gain, n, value, integral);
    else
        clipperPoints<saturationMode::hard> (x, k, gain, n, value, integral);
}

QUORVEL_WIDE_VECTORS int blendAntialiasedPoints (const float* __restrict x, const float* __restrict previousX,
                                                const float* __restrict f, const double* __restrict F,
                                                const double* __restrict previousF, const float* __restrict amount, int n,
                                                float* __restrict out, int* __restrict taken) noexcept
{
    using saturationKernels::kAntialiasingOff;
    using saturationKernels::kSameInput;
    auto count = 0;

    for (int i = 0; i < n; ++i)
    {
        // The mean of the curve between the two inputs. With the hard clip at k = gain = 1, moving
        // from 0.25 to 0.5 gives (0.125 - 0.03125) / 0.25 = 0.375. Equal inputs divide by zero, so
        // out[i] counts just where taken[i] is 1.
        const auto a = (float) ((F[i] - previousF[i]) / ((double) x[i] - (double) previousX[i]));
        out[i] = f[i] + (a - f[i]) * amount[i];
        taken[i] = (int) (amount[i] > kAntialiasingOff) & (int) (std::abs (x[i] - previousX[i]) > kSameInput);
        count += taken[i];
    }

    return count;
}

float saturateAntiderivative (int mode, float x, const SaturationCurve& curve)
{
    return (float) saturationKernels::antiderivative (mode, (double) x, curve);
}

float saturateAntialiased (int mode, float x, float previous, const SaturationCurve& curve, float amount)
{
    // Starts invalid, so no F from an earlier call can stand in for F (previous).
    AntiderivativeMemo memo;
    return saturateAntialiased (mode, x, previous, curve, amount, memo);
}

float saturateAntialiased (int mode, float x, float previous, const SaturationCurve& curve, float amount,
                           AntiderivativeMemo& memo)
{
    // The memo doesn't record which curve its value belongs to, so a caller that changes the mode
    // or the constants has to clear valid first.
    return saturationKernels::saturateAntialiased (mode, x, previous, curve, amount, memo);
}

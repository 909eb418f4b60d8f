#pragma once

#include "dsp/RoundedTanh.h"
#include "dsp/SaturationCurves.h"

#include <algorithm>
#include <cmath>

// The curve functions' bodies, inline so that the module's per-mode loops compile them with
// the mode known; SaturationCurves.cpp gives them their public names.
namespace saturationKernels
{
    // The curves' own float constants.
    constexpr float kLn2 = 0.6931472f;
    constexpr float kHalfPi = 1.5707963f;
    constexpr float kDenominatorGuard = 1.0e-5f;

    constexpr float kAntialiasingOff = 0.0001f;
    constexpr float kSameInput = 1.0e-5f;

    template <typename T>
    inline T signOf (T x) noexcept { return x < T (0) ? T (-1) : T (1); }

    constexpr double kLn2Double = 0.6931471805599453;

    // The antiderivatives run in double: F(x) - F(previous) cancels badly in single
    // precision at low drive, where F is nearly x^2 / 2 scaled by a large make-up gain.
    // log cosh u = log (1 + e) + u - ln 2 with e = exp (-2u), for u >= 0; 1 + e is exact to
    // the double's precision, which is all the difference needs.
    inline double logCoshFromExponential (double u, double e) noexcept
    {
        return std::log (1.0 + e) + u - kLn2Double;
    }

    inline double logCoshDouble (double x) noexcept
    {
        const auto a = std::abs (x);
        return logCoshFromExponential (a, std::exp (-2.0 * a));
    }

    // The tanh curves (Tape, Transformer and modes outside 1..8) evaluate f in double from the
    // same exponential as their antiderivative, rounding once.
    inline bool isTanhCurve (int mode) noexcept
    {
        return mode == saturationMode::tape || mode == saturationMode::transformer || mode < 1 || mode > 8;
    }

    // tanh z from e = exp (-2 |z|), which is not used, and need not be computed, below kTanhSeriesLimit.
    inline double tanhFromExponential (double z, double e) noexcept
    {
        return std::abs (z) < kTanhSeriesLimit ? tanhSeries (z) : std::copysign ((1.0 - e) / (1.0 + e), z);
    }

    inline float tanhCurveSample (double kx, double e, const SaturationCurve& curve) noexcept
    {
        return (float) (tanhFromExponential (kx, e) * (double) curve.gain);
    }

    inline double tanhCurveAntiderivative (double kx, double e, const SaturationCurve& curve) noexcept
    {
        return logCoshFromExponential (std::abs (kx), e) / (double) curve.k * (double) curve.gain;
    }

    struct CurvePoint
    {
        float value;        // f (x)
        double integral;    // F (x)
    };

    // f and F of the biased curves (Tube, Air, Fuzz) from one transcendental call in double;
    // F is the same as antiderivative () gives, f is the curve rounded once from double.
    inline CurvePoint biasedCurvePoint (int mode, float x, const SaturationCurve& curve) noexcept
    {
        const auto k = (double) curve.k;
        const auto b = (double) curve.bias;
        const auto o = (double) curve.offset;
        const auto xd = (double) x;

        if (mode == saturationMode::fuzz)
        {
            const auto shifted = xd + b;
            const auto v = std::abs (shifted);
            const auto em = std::expm1 (-k * v);
            const auto clipped = (float) (shifted >= 0.0 ? -em : em);
            return { (clipped - curve.offset) * curve.gain,
                     (em / std::max (k, 1.0e-7) + v - xd * o) * (double) curve.gain };
        }

        const auto z = (xd + b) * k;
        const auto e = std::exp (-2.0 * std::abs (z));
        return { ((float) tanhFromExponential (z, e) - curve.offset) * curve.gain,
                 (logCoshFromExponential (std::abs (z), e) / k - xd * o) * (double) curve.gain };
    }

    inline bool isBiasedCurve (int mode) noexcept
    {
        return mode == saturationMode::tube || mode == saturationMode::air || mode == saturationMode::fuzz;
    }

    inline double antiderivative (int mode, double x, const SaturationCurve& curve) noexcept
    {
        const auto k = (double) curve.k;
        const auto b = (double) curve.bias;
        const auto o = (double) curve.offset;
        const auto u = std::abs (k * x);
        double value;

        switch (mode)
        {
            case saturationMode::tube:
            case saturationMode::air:
                value = logCoshDouble ((x + b) * k) / k - x * o;
                break;

            case saturationMode::drive:
                if (u < 1.0 / 3.0)
                    value = u * u / k;
                else if (u >= 2.0 / 3.0)
                    value = (u - 7.0 / 27.0) / k;
                else
                {
                    const auto s = 2.0 - 3.0 * u;
                    value = (s * s * s / 27.0 - s / 3.0 + 11.0 / 27.0) / k;
                }
                break;

            case saturationMode::fuzz:
            {
                const auto v = std::abs (x + b);
                value = std::expm1 (-k * v) / std::max (k, 1.0e-7) + v - x * o;
                break;
            }

            case saturationMode::console:
            {
                constexpr auto halfPi = 1.5707963267948966;

                if (u < halfPi)
                {
                    // 1 - cos u, without its cancellation for small u.
                    const auto s = std::sin (0.5 * u);
                    value = 2.0 * s * s / k;
                }
                else
                {
                    value = (u - halfPi + 1.0) / k;
                }
                break;
            }

            case saturationMode::soft:
                value = u < 1.0 ? (u * u / 2.0 - u * u * u * u / 12.0) / k : (2.0 * u / 3.0 - 0.25) / k;
                break;

            case saturationMode::hard:
                value = u < 1.0 ? (k * x) * (k * x) * 0.5 / k : (u - 0.5) / k;
                break;

            case saturationMode::tape:
            case saturationMode::transformer:
            default:
                return tanhCurveAntiderivative (k * x, std::exp (-2.0 * u), curve);
        }

        return value * (double) curve.gain;
    }

    inline float quadraticSoftClip (float x) noexcept
    {
        const auto a = std::abs (x);

        if (a < 1.0f / 3.0f)
            return 2.0f * x;

        if (a >= 2.0f / 3.0f)
            return signOf (x);

        const auto s = 2.0f - 3.0f * a;
        return signOf (x) * (3.0f - s * s) / 3.0f;
    }

    inline float cubicSoftClip (float x) noexcept
    {
        return std::abs (x) < 1.0f ? x - x * x * x / 3.0f : signOf (x) * 2.0f / 3.0f;
    }

    inline float exponentialClip (float x, float k) noexcept
    {
        const auto e = std::expm1 (-k * std::abs (x));
        return x >= 0.0f ? -e : e;
    }

    inline float saturateSample (int mode, float x, const SaturationCurve& c) noexcept
    {
        switch (mode)
        {
            case saturationMode::tube:
            case saturationMode::air:
                return (roundedTanh ((x + c.bias) * c.k) - c.offset) * c.gain;

            case saturationMode::drive:
                return quadraticSoftClip (c.k * x) * c.gain;

            case saturationMode::fuzz:
                return (exponentialClip (x + c.bias, c.k) - c.offset) * c.gain;

            case saturationMode::console:
            {
                const auto kx = c.k * x;
                return (std::abs (kx) < kHalfPi ? std::sin (kx) : signOf (kx)) * c.gain;
            }

            case saturationMode::soft:
                return cubicSoftClip (c.k * x) * c.gain;

            case saturationMode::hard:
                return std::clamp (c.k * x, -1.0f, 1.0f) * c.gain;

            case saturationMode::tape:
            case saturationMode::transformer:
            default:
            {
                const auto kx = (double) c.k * (double) x;
                const auto u = std::abs (kx);
                return tanhCurveSample (kx, u < kTanhSeriesLimit ? 0.0 : std::exp (-2.0 * u), c);
            }
        }
    }

    // The anti-aliased value from f (x) and F (x) of a curve point, for inputs that moved by more
    // than kSameInput; the memo stands in for F (previous) and is left holding F (x).
    inline float blendAntialiased (int mode, float x, float previous, const SaturationCurve& curve, float amount,
                                   AntiderivativeMemo& memo, CurvePoint point) noexcept
    {
        const auto atPrevious = memo.valid ? memo.value : antiderivative (mode, (double) previous, curve);
        const auto a = (float) ((point.integral - atPrevious) / ((double) x - (double) previous));
        memo = { point.integral, true };
        return point.value + (a - point.value) * amount;
    }

    inline bool takesQuotient (float x, float previous, float amount) noexcept
    {
        return amount > kAntialiasingOff && std::abs (x - previous) > kSameInput;
    }

    inline float saturateAntialiased (int mode, float x, float previous, const SaturationCurve& curve, float amount,
                                     AntiderivativeMemo& memo) noexcept
    {
        if (isTanhCurve (mode) && takesQuotient (x, previous, amount))
        {
            // One exponential gives both f (x) and F (x).
            const auto kx = (double) curve.k * (double) x;
            const auto e = std::exp (-2.0 * std::abs (kx));
            return blendAntialiased (mode, x, previous, curve, amount, memo,
                                     { tanhCurveSample (kx, e, curve), tanhCurveAntiderivative (kx, e, curve) });
        }

        if (isBiasedCurve (mode) && takesQuotient (x, previous, amount))
            return blendAntialiased (mode, x, previous, curve, amount, memo, biasedCurvePoint (mode, x, curve));

        const auto y = saturationKernels::saturateSample (mode, x, curve);

        if (amount <= kAntialiasingOff)
        {
            memo.valid = false;
            return y;
        }

        float a;

        if (std::abs (x - previous) > kSameInput)
        {
            const auto atPrevious = memo.valid ? memo.value : antiderivative (mode, (double) previous, curve);
            const auto atX = antiderivative (mode, (double) x, curve);
            a = (float) ((atX - atPrevious) / ((double) x - (double) previous));
            memo = { atX, true };
        }
        else
        {
            // Within 1e-5 the quotient would divide by a tiny difference: the midpoint value stands in.
            a = saturationKernels::saturateSample (mode, (x + previous) * 0.5f, curve);
            memo.valid = false;
        }

        return y + (a - y) * amount;
    }

    // saturateAntialiased for a curve whose point at x is given (tanh, biased tanh, clippers): the
    // same result, f (x) and F (x) having been computed beforehand.
    inline float saturateAntialiasedAt (int mode, float x, float previous, const SaturationCurve& curve, float amount,
                                        AntiderivativeMemo& memo, CurvePoint point) noexcept
    {
        if (takesQuotient (x, previous, amount))
            return blendAntialiased (mode, x, previous, curve, amount, memo, point);

        return saturationKernels::saturateAntialiased (mode, x, previous, curve, amount, memo);
    }
}

#include "dsp/SaturationCurves.h"

#include "dsp/SaturationKernels.h"

#include <algorithm>
#include <cmath>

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
    const auto a = std::abs (x);
    return std::log1p (std::exp (-2.0f * a)) + a - kLn2;
}

SaturationCurve makeSaturationCurve (int mode, float drive)
{
    const auto d = std::clamp (drive, 0.0f, 1.0f);
    const auto oneMinus = 1.0f - d;
    const auto r = 0.5f + 0.5f * oneMinus * oneMinus * oneMinus * oneMinus;   // 1 at zero drive, 0.5 at full
    SaturationCurve c;

    switch (mode)
    {
        case saturationMode::tube:
        case saturationMode::air:
        {
            const auto tube = mode == saturationMode::tube;
            c.k = (tube ? 3.0f : 6.0f) * d + 0.02f;
            c.bias = (tube ? 0.3f : 0.22f) * d;
            c.offset = roundedTanh (c.bias * c.k);
            c.gain = 2.0f * r / std::max (std::tanh ((r - c.bias) * c.k) + std::tanh ((r + c.bias) * c.k), kDenominatorGuard);
            break;
        }

        case saturationMode::drive:
            c.k = 5.0f * d + 1.0f / 3.0f;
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

float saturateAntiderivative (int mode, float x, const SaturationCurve& curve)
{
    return (float) saturationKernels::antiderivative (mode, (double) x, curve);
}

float saturateAntialiased (int mode, float x, float previous, const SaturationCurve& curve, float amount)
{
    AntiderivativeMemo memo;
    return saturateAntialiased (mode, x, previous, curve, amount, memo);
}

float saturateAntialiased (int mode, float x, float previous, const SaturationCurve& curve, float amount,
                           AntiderivativeMemo& memo)
{
    return saturationKernels::saturateAntialiased (mode, x, previous, curve, amount, memo);
}

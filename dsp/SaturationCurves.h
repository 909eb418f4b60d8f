#pragma once

// The nine HEAT characters' static transfer curves, their antiderivatives and the
// anti-aliased shaper. Pure functions: the saturation panel draws with these too.
namespace saturationMode
{
    enum : int { tape, tube, drive, fuzz, air, console, transformer, soft, hard };

    constexpr int count = 9;
}

struct SaturationCurve
{
    float k = 0.0f;       // input scale
    float bias = 0.0f;    // added to the input of the biased curves
    float offset = 0.0f;  // curve value at zero input, subtracted so that silence stays silent
    float gain = 1.0f;    // make-up gain normalising the level at the reference
};

float quadraticSoftClip (float x);
float cubicSoftClip (float x);
float exponentialClip (float x, float k);
float logCosh (float x);

// Drive is clamped to 0..1; a mode outside 1..8 gets the Tape constants.
SaturationCurve makeSaturationCurve (int mode, float drive);

float saturateSample (int mode, float x, const SaturationCurve& curve);

// An antiderivative F of saturateSample, evaluated in double and rounded.
float saturateAntiderivative (int mode, float x, const SaturationCurve& curve);

// saturateSample and the antiderivative in double of a polynomial clipper (Drive, Soft or Hard)
// for n inputs, input i with the curve (k[i], gain[i]), bit for bit, several inputs at a time
// without branches.
void clipperCurvePoints (int mode, const float* x, const float* k, const float* gain, int n, float* value,
                         double* integral) noexcept;

// For n inputs x[i] with their curve values f[i] and antiderivatives F[i], and their predecessors
// previousX[i] and previousF[i]: the anti-aliased value blended in by amount[i] as the shaper
// gives it for an input that takes the quotient and carries F (previous), several at a time.
// taken[i] is 1 where input i takes the quotient (the amount above the shaper's off threshold,
// the input moved by more than its same-input threshold), else 0; returns how many take it.
int blendAntialiasedPoints (const float* x, const float* previousX, const float* f, const double* F,
                            const double* previousF, const float* amount, int n, float* out, int* taken) noexcept;

// First-order antiderivative anti-aliasing of the curve, blended in by amount (0..1).
float saturateAntialiased (int mode, float x, float previous, const SaturationCurve& curve, float amount);

// F of the previous input, carried from one sample to the next while the curve stays the same.
struct AntiderivativeMemo
{
    double value = 0.0;
    bool valid = false;
};

// The same shaper for a caller walking a signal with one curve: a valid memo stands in for
// F(previous) and is left holding F(x), or invalid when F(x) was not needed.
float saturateAntialiased (int mode, float x, float previous, const SaturationCurve& curve, float amount,
                           AntiderivativeMemo& memo);

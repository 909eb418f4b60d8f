#pragma once

// The exponential curves' points four at a time: exp and log that give the C library's own
// doubles (and floats, for the level detector) bit for bit, so the module's output does not
// change when they run.
//
// The C library picks its exp and log as it loads; on a processor with FMA and AVX2 it takes
// builds whose operations, constants and tables these kernels repeat one for one. They run
// only there, and only when a check at load found them equal to the library on every table
// entry and both of log's paths; elsewhere the callers keep the library's scalar functions.
namespace saturationExpLog
{
    // Whether the wide kernels run here (and have not been switched off).
    bool enabled() noexcept;

    // Switches the wide kernels off or back on, so that tests can compare with the plain path;
    // they never come on where they are not available.
    void setEnabled (bool on) noexcept;

    // std::exp (a[i]) and std::log (x[i]), i < n, bit for bit; only while enabled().
    void exp (const double* a, double* out, int n) noexcept;
    void log (const double* x, double* out, int n) noexcept;

    // The same in float: std::exp (a[i]) and std::log (x[i]); only while enabled().
    void expFloats (const float* a, float* out, int n) noexcept;
    void logFloats (const float* x, float* out, int n) noexcept;

    // The tanh curves' f and F (Tape, Transformer): for each i, with z = (double) k[i] * x[i],
    // value[i] = tanhCurveSample and integral[i] = tanhCurveAntiderivative of z, exp (-2 |z|)
    // and the curve (k[i], gain[i]); only while enabled().
    void tanhCurvePoints (const float* x, const float* k, const float* gain, int n,
                          float* value, double* integral) noexcept;

    // The biased tanh curves' f and F (Tube, Air): biasedCurvePoint for each i with the
    // curve (k[i], bias[i], offset[i], gain[i]); only while enabled().
    void biasedTanhCurvePoints (const float* x, const float* k, const float* bias, const float* offset,
                                const float* gain, int n, float* value, double* integral) noexcept;
}

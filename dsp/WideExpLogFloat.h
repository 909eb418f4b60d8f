#pragma once

// Single-precision exp and log over arrays, eight at a time, that give the C library's own
// floats bit for bit, so that a loop of std::exp or std::log calls can hand its arguments over
// without changing a result.
//
// On a processor with FMA and AVX2 the C library takes float exp and log builds that evaluate
// in double with small tables; the kernels here repeat their operations, constants and tables
// one for one. They run only there, and only when a check at load found them equal to the
// library on every table entry and across both functions' ranges; lanes the library treats
// apart (zero, negative, subnormal, infinite or NaN arguments of log, |x| >= 88 or NaN for exp)
// go through the library itself. Elsewhere both functions call the library for every value.
namespace wideExpLogFloat
{
    // Whether the wide kernels run here (and have not been switched off).
    bool enabled() noexcept;

    // Switches the wide kernels off or back on, so that tests can compare with the library;
    // they never come on where they are not available.
    void setEnabled (bool on) noexcept;

    // out[i] = std::exp (x[i]) and std::log (x[i]) for i < n, bit for bit, with or without the
    // wide kernels; out may be x.
    void exp (const float* x, float* out, int n) noexcept;
    void log (const float* x, float* out, int n) noexcept;
}

#pragma once

#include <cmath>

// Below this magnitude tanhSeries is exact to the double's precision: the first term it
// leaves out is under 2e-17 of the result.
constexpr double kTanhSeriesLimit = 0.0625;

// tanh by its Taylor series through the 11th power, for |u| < kTanhSeriesLimit; no exponential,
// and free of the cancellation in 1 - exp (-2u) that small arguments suffer.
inline double tanhSeries (double u) noexcept
{
    const auto s = u * u;
    return u * (1.0 + s * (-1.0 / 3.0 + s * (2.0 / 15.0 + s * (-17.0 / 315.0 + s * (62.0 / 2835.0 + s * (-1382.0 / 155925.0))))));
}

// tanh of a float through one exponential in double, rounded once: at least as close as the
// C library's float tanh and several times faster.
inline float roundedTanh (float x) noexcept
{
    const auto u = std::abs ((double) x);

    if (u < kTanhSeriesLimit)
        return (float) tanhSeries ((double) x);

    const auto e = std::exp (-2.0 * u);
    return (float) std::copysign ((1.0 - e) / (1.0 + e), (double) x);
}

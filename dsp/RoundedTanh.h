#pragma once

#include <cmath>

// tanh of a float through one exponential in double, rounded once: at least as close as the
// C library's float tanh and several times faster.
inline float roundedTanh (float x) noexcept
{
    const auto u = std::abs ((double) x);

    // Below 1e-4 the series avoids the cancellation in 1 - e.
    if (u < 1.0e-4)
        return (float) ((double) x * (1.0 - u * u / 3.0));

    const auto e = std::exp (-2.0 * u);
    return (float) std::copysign ((1.0 - e) / (1.0 + e), (double) x);
}

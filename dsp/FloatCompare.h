#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

// Equal within the smallest normal float absolutely, or within one float epsilon of
// the larger magnitude.
inline bool nearlyEqual (float a, float b) noexcept
{
    const auto difference = std::abs (a - b);
    return difference <= FLT_MIN || difference <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
}

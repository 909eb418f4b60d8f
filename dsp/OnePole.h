#pragma once

#include <cmath>

// Coefficient c of a one-pole step y += (x - y) c with its corner at `hz`.
inline float onePoleCoefficient (double hz, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-6.283185307179586 * hz / sampleRate));
}

// The same for a time constant in seconds.
inline float onePoleCoefficientForSeconds (double seconds, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
}

// Single-precision forms, exponential included, for modules whose coefficients were always
// computed in float: their rounding differs from the forms above by about one ulp.
inline float onePoleCoefficientSingle (float hz, double sampleRate) noexcept
{
    return 1.0f - std::exp (-2.0f * 3.14159265358979323846f * hz / (float) sampleRate);
}

inline float onePoleCoefficientForSecondsSingle (double seconds, double sampleRate) noexcept
{
    return 1.0f - std::exp (-1.0f / (float) (sampleRate * seconds));
}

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

#pragma once

#include <cmath>

// A non-finite sample entering a feedback loop would ring there for ever; loops take 0 instead.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

#pragma once

#include <algorithm>
#include <cmath>

// A non-finite sample entering a feedback loop would ring there for ever; loops take 0 instead.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// std::clamp lets NaN through, and a cast of NaN to int is undefined: a non-finite setting
// takes `fallback` instead.
inline float clampFinite (float x, float low, float high, float fallback) noexcept
{
    return std::isfinite (x) ? std::clamp (x, low, high) : fallback;
}

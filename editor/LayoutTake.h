#pragma once

#include <algorithm>

// The editor's layouts share out a length in order: each element takes up to n px of what is
// left, so when room runs out the last elements shrink first, down to 0.
inline int takeFrom (int& left, int n) noexcept
{
    const auto taken = std::min (n, left);
    left -= taken;
    return taken;
}

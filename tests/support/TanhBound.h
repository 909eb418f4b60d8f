#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Holds a tanh approximation within a relative bound of tanh (absolute near zero): every 64th
// float from 1e-6 to 20 and its negative, then zero, the infinities and a huge argument.
template <typename Tanh>
void expectWithinBoundOfTanh (Tanh&& approximation, double bound)
{
    auto worst = 0.0;

    for (auto x = 1.0e-6f; x < 20.0f; x = std::nextafter (x, 100.0f) + x * 1.0e-5f)
    {
        for (const auto v : { x, -x })
        {
            const auto exact = std::tanh ((double) v);
            const auto error = std::abs ((double) approximation (v) - exact);
            ASSERT_LE (error, bound * std::max (std::abs (exact), 1.0e-3)) << v;
            worst = std::max (worst, error);
        }
    }

    EXPECT_GT (worst, 0.0);
    EXPECT_EQ (approximation (0.0f), 0.0f);
    EXPECT_NEAR (approximation (std::numeric_limits<float>::infinity()), 1.0f, (float) bound);
    EXPECT_NEAR (approximation (-std::numeric_limits<float>::infinity()), -1.0f, (float) bound);
    EXPECT_NEAR (approximation (1.0e30f), 1.0f, (float) bound);
}

#include "dsp/RoundedTanh.h"
#include "dsp/SaturationCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    // Steps between two floats of the same sign, counted on their bit patterns.
    std::int64_t ulpDistance (float a, float b)
    {
        std::int32_t ia, ib;
        std::memcpy (&ia, &a, sizeof ia);
        std::memcpy (&ib, &b, sizeof ib);
        return std::abs ((std::int64_t) ia - (std::int64_t) ib);
    }

    // Arguments on both sides of the series limit, dense near it and near 0.
    std::vector<double> arguments()
    {
        std::vector<double> out;

        for (int i = -4000; i <= 4000; ++i)
            out.push_back (i * 2.0e-5);                 // -0.08 .. 0.08

        for (double u = 1.0e-9; u < 4.0; u *= 1.01)
        {
            out.push_back (u);
            out.push_back (-u);
        }

        for (int i = -50; i <= 50; ++i)
            out.push_back (std::nextafter (kTanhSeriesLimit, (double) i) + i * 1.0e-12);

        return out;
    }
}

TEST (RoundedTanh, SeriesIsExactToTheDoubleBelowItsLimit)
{
    for (auto u : arguments())
    {
        if (std::abs (u) >= kTanhSeriesLimit)
            continue;

        const auto reference = std::tanh ((long double) u);
        ASSERT_LE (std::abs ((long double) tanhSeries (u) - reference), std::abs (reference) * 4.0e-16L) << u;
    }
}

TEST (RoundedTanh, RoundsTheTrueValueOnBothSidesOfTheSeriesLimit)
{
    for (auto u : arguments())
    {
        const auto x = (float) u;
        const auto reference = (float) std::tanh ((long double) x);
        ASSERT_LE (ulpDistance (roundedTanh (x), reference), 1) << x;
        ASSERT_EQ (std::signbit (roundedTanh (x)), std::signbit (x)) << x;
    }
}

// The tanh characters at zero drive take the series for every input a mix can hold.
TEST (RoundedTanh, TanhCurvesAtZeroDriveFollowTheTrueCurve)
{
    for (auto mode : { saturationMode::tape, saturationMode::transformer })
    {
        const auto curve = makeSaturationCurve (mode, 0.0f);

        for (auto u : arguments())
        {
            const auto x = (float) (u * 0.75);
            const auto reference = (float) (std::tanh ((long double) curve.k * x) * (long double) curve.gain);
            ASSERT_LE (ulpDistance (saturateSample (mode, x, curve), reference), 1) << mode << " " << x;
        }
    }
}

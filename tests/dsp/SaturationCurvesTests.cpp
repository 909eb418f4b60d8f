/*
 * Checks the saturation curves, their antiderivatives and the antialiased shaper built from the
 * two, along with the biquad design used for voicing. makeSaturationCurve turns a mode and a drive
 * into k, bias, offset and gain; the sampling, antiderivative and shaper calls then take that
 * curve together with the mode, so the two have to stay paired. Expected values come from
 * independent routes: closed formulas, Simpson integration, long double arithmetic and analogue
 * filter prototypes. The last two tests instead demand exact equality, between the shaper with and
 * without its memo and between the grouped and the scalar clippers.
 */
#include "dsp/SaturationCurves.h"
#include "dsp/SaturationKernels.h"
#include "dsp/SaturationVoicing.h"

#include "support/FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    constexpr int kModes = saturationMode::count;
    constexpr float kDrives[] = { 0.0f, 0.001f, 0.05f, 0.25f, 0.5f, 0.75f, 1.0f };

    // The input level at which make-up gain is judged, falling from 1 at no drive to 0.5 at full
    // drive; a drive of 0.5 gives 0.5 + 0.5 * 0.0625 = 0.53125.
    double referenceLevel (double d) { return 0.5 + 0.5 * std::pow (1.0 - d, 4.0); }

    // Composite Simpson integral of the curve from 0 to x, in double.
    double integrateCurve (int mode, float x, const SaturationCurve& curve)
    {
        // Simpson's rule needs an even number of intervals. A negative x makes h negative, so the
        // result keeps the sign of an integral taken from 0 down to x.
        constexpr int n = 4000;
        const auto h = (double) x / n;
        double sum = 0.0;

        for (int i = 0; i <= n; ++i)
        {
            // The weights run 1, 4, 2, 4, ..., 2, 4, 1: the inner even points close one parabola
            // and open the next, so they count twice.
            const auto weight = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
            sum += weight * saturateSample (mode, (float) (h * i), curve);
        }

        return sum * h / 3.0;
    }

    // The biased curves (Tube, Air, Fuzz) and their antiderivatives in long double, from the
    // curve table's formulas.
    struct LongDoubleCurve
    {
        int mode;
        SaturationCurve curve;

        long double clip (long double x) const
        {
            const auto k = (long double) curve.k;
            const auto shifted = x + (long double) curve.bias;

            // The exponential is taken on the magnitude and the sign put back afterwards, which
            // makes the curve odd about -bias rather than about 0.
            if (mode == saturationMode::fuzz)
                return std::copysign (1.0L - std::exp (-k * std::abs (shifted)), shifted);

            return std::tanh (shifted * k);
        }

        long double f (long double x) const
        {
            return (clip (x) - (long double) curve.offset) * (long double) curve.gain;
        }

        // An integral of f that holds on both sides of the bias point: clip is odd in x + bias, so
        // its integral is even and needs only the magnitude v. The subtracted offset integrates to
        // x * o. The constant of integration is arbitrary, since only differences of F are used.
        long double F (long double x) const
        {
            const auto k = (long double) curve.k;
            const auto v = std::abs (x + (long double) curve.bias);
            const auto o = (long double) curve.offset;

            if (mode == saturationMode::fuzz)
                return (std::expm1 (-k * v) / k + v - x * o) * (long double) curve.gain;

            const auto u = v * k;
            // This is log (cosh (u)) / k, written so that a large u does not overflow cosh. At u =
            // 0 it gives log (2) + 0 - log (2) = 0.
            return ((std::log1p (std::exp (-2.0L * u)) + u - std::log (2.0L)) / k - x * o) * (long double) curve.gain;
        }

        // The shaper's formula without its midpoint fallback, so x and previous must differ. An
        // amount of 1 gives the pure quotient of antiderivatives and 0 the plain curve.
        long double antialiased (float x, float previous, float amount) const
        {
            const auto y = f (x);
            const auto a = (F (x) - F (previous)) / ((long double) x - (long double) previous);
            return y + (a - y) * (long double) amount;
        }
    };
}

TEST (SaturationCurves, ClippersFollowTheirPiecesAndMeetAtTheJoins)
{
    struct Case { float value, expected; };
    // The quadratic clipper is 2x up to 1/3, (3 - (2 - 3x)^2) / 3 up to 2/3 and then 1, so 0.5
    // gives (3 - 0.25) / 3. The cubic one is x - x^3 / 3 up to 1 and then 2/3. Inputs 1e-7 away
    // from a join catch pieces that do not meet.
    const Case cases[] = {
        { quadraticSoftClip (0.2f), 0.4f },
        { quadraticSoftClip (0.5f), (3.0f - 0.25f) / 3.0f },
        { quadraticSoftClip (-0.5f), -(3.0f - 0.25f) / 3.0f },
        { quadraticSoftClip (0.7f), 1.0f },
        { quadraticSoftClip (1.0f / 3.0f - 1.0e-7f), quadraticSoftClip (1.0f / 3.0f + 1.0e-7f) },
        { quadraticSoftClip (2.0f / 3.0f - 1.0e-7f), 1.0f },
        { cubicSoftClip (0.5f), 0.5f - 0.125f / 3.0f },
        { cubicSoftClip (1.5f), 2.0f / 3.0f },
        { cubicSoftClip (-2.0f), -2.0f / 3.0f },
        { cubicSoftClip (1.0f - 1.0e-7f), 2.0f / 3.0f },
        { exponentialClip (0.5f, 2.0f), (float) (1.0 - std::exp (-1.0)) },
        { exponentialClip (-0.5f, 2.0f), (float) -(1.0 - std::exp (-1.0)) },
        { exponentialClip (3.0f, 0.0002f), (float) (1.0 - std::exp (-0.0006)) },
        { logCosh (0.7f), (float) std::log (std::cosh (0.7)) },
        { logCosh (-3.0f), (float) std::log (std::cosh (3.0)) },
        { logCosh (0.0f), 0.0f },
    };

    // The tolerance is absolute up to an expected magnitude of 1 and relative above it, which
    // matters for logCosh (-3), about 2.31.
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_NEAR (cases[i].value, cases[i].expected, 2.0e-6f * std::max (1.0f, std::abs (cases[i].expected))) << i;
}

TEST (SaturationCurves, MakeUpGainsNormaliseTheLevelAtTheReference)
{
    for (const auto d : kDrives)
    {
        const auto r = (float) referenceLevel (d);

        for (int m = 0; m < kModes; ++m)
        {
            const auto c = makeSaturationCurve (m, d);
            const auto f = [&] (float x) { return (double) saturateSample (m, x, c); };
            double measured, expected;

            // The level each mode is normalised to. The biased curves treat the two polarities
            // differently, so their full swing from -r to r is measured against 2r. Drive and hard
            // are measured at a fixed 0.5, and transformer and drive are meant to get quieter as
            // drive rises: at full drive they give 0.5 / 1.12 = 0.446 and 0.5 / 1.7 = 0.294.
            switch (m)
            {
                case saturationMode::tube:
                case saturationMode::air:
                case saturationMode::fuzz:  measured = f (r) - f (-r); expected = 2.0 * r; break;
                case saturationMode::transformer: measured = f (r); expected = r / (1.0 + 0.12 * d); break;
                case saturationMode::drive: measured = f (0.5f); expected = 0.5 / (1.0 + 0.7 * d); break;
                case saturationMode::hard:  measured = f (0.5f); expected = 0.5; break;
                default:                    measured = f (r); expected = r; break;
            }

            EXPECT_NEAR (measured, expected, 2.0e-5 * expected) << "mode " << m << " drive " << d;

            // The biased curves subtract their offset: silence stays silent.
            EXPECT_EQ (saturateSample (m, 0.0f, c), 0.0f) << "mode " << m << " drive " << d;
        }
    }
}

TEST (SaturationCurves, ZeroDriveIsNearlyTheIdentity)
{
    for (int m = 0; m < kModes; ++m)
    {
        const auto c = makeSaturationCurve (m, 0.0f);

        // The step of 1/16 is exact in binary, so the loop lands on 0 and on 1 without drift.
        for (float x = -1.0f; x <= 1.0f; x += 0.0625f)
            EXPECT_NEAR (saturateSample (m, x, c), x, 2.0e-4f) << "mode " << m << " at " << x;
    }

    const auto tape = makeSaturationCurve (saturationMode::tape, 0.0f);
    const auto drive = makeSaturationCurve (saturationMode::drive, 0.0f);
    const auto hard = makeSaturationCurve (saturationMode::hard, 0.0f);

    for (const float x : { -1.5f, -0.9f, -0.3f, 0.01f, 0.6f, 0.99f, 2.0f })
    {
        // At zero drive tape still has a k of 0.02, and its gain of 1 / tanh (0.02) brings full
        // scale back to 1. Inputs beyond full scale follow the same formula.
        EXPECT_NEAR (saturateSample (saturationMode::tape, x, tape), std::tanh (0.02 * x) / std::tanh (0.02), 1.0e-6);
        EXPECT_EQ (saturateSample (saturationMode::hard, x, hard), std::clamp (x, -1.0f, 1.0f));

        // Only inputs inside full scale are compared with the identity; -1.5 and 2 are left out
        // for this clipper.
        if (std::abs (x) < 1.0f)
        {
            EXPECT_NEAR (saturateSample (saturationMode::drive, x, drive), x, 1.0e-6f);
        }
    }
}

TEST (SaturationCurves, HardAtFullDriveClipsTwelveTimesTheInputAtHalfScale)
{
    const auto c = makeSaturationCurve (saturationMode::hard, 1.0f);
    EXPECT_FLOAT_EQ (c.k, 12.0f);
    EXPECT_FLOAT_EQ (c.gain, 0.5f);

    // The corner lies at 1/12: 0.05 becomes 0.6 and then 0.3, while 0.3 becomes 3.6, clips to 1
    // and leaves as 0.5.
    for (const float x : { -1.0f, -0.08f, 0.0f, 0.05f, 1.0f / 12.0f, 0.3f })
        EXPECT_FLOAT_EQ (saturateSample (saturationMode::hard, x, c), std::clamp (12.0f * x, -1.0f, 1.0f) * 0.5f) << x;
}

TEST (SaturationCurves, OutOfRangeModeAndDriveAreClamped)
{
    // Exact comparison is right here: a clamped argument has to go through the same arithmetic as
    // the limit itself.
    const auto same = [] (const SaturationCurve& a, const SaturationCurve& b)
    {
        return a.k == b.k && a.bias == b.bias && a.offset == b.offset && a.gain == b.gain;
    };

    EXPECT_TRUE (same (makeSaturationCurve (saturationMode::fuzz, 3.0f), makeSaturationCurve (saturationMode::fuzz, 1.0f)));
    EXPECT_TRUE (same (makeSaturationCurve (saturationMode::tube, -1.0f), makeSaturationCurve (saturationMode::tube, 0.0f)));

    // An unknown mode has to fall back to tape in all three functions alike; if only one did, a
    // tape curve would be evaluated with another mode's formula.
    for (const int mode : { -1, 9, 42 })
    {
        const auto c = makeSaturationCurve (mode, 0.6f);
        EXPECT_TRUE (same (c, makeSaturationCurve (saturationMode::tape, 0.6f))) << mode;
        EXPECT_EQ (saturateSample (mode, 0.3f, c), saturateSample (saturationMode::tape, 0.3f, c)) << mode;
        EXPECT_EQ (saturateAntiderivative (mode, 0.3f, c), saturateAntiderivative (saturationMode::tape, 0.3f, c)) << mode;
    }
}

TEST (SaturationCurves, AntiderivativesIntegrateTheCurves)
{
    for (const auto d : kDrives)
        for (int m = 0; m < kModes; ++m)
        {
            const auto c = makeSaturationCurve (m, d);
            // An antiderivative is fixed only up to a constant, so its value at 0 is subtracted
            // before comparing with an integral that starts at 0.
            const auto origin = (double) saturateAntiderivative (m, 0.0f, c);

            for (const float x : { -1.5f, -0.9f, -0.4f, -0.1f, 0.03f, 0.2f, 0.55f, 1.0f, 1.5f })
            {
                const auto expected = integrateCurve (m, x, c);
                EXPECT_NEAR (saturateAntiderivative (m, x, c) - origin, expected, 1.0e-4 * std::max (1.0, std::abs (expected)))
                    << "mode " << m << " drive " << d << " at " << x;
            }
        }
}

// The shaper's difference quotient of F is F' = f at the midpoint, for every spacing the shaper
// divides by; in single precision F(x) - F(previous) would cancel at low drive and leave spikes.
TEST (SaturationCurves, AntialiasedQuotientMatchesTheCurveAtTheMidpointAtEveryDrive)
{
    for (const auto d : kDrives)
        for (int m = 0; m < kModes; ++m)
        {
            const auto c = makeSaturationCurve (m, d);
            // An estimate of how steep the curve gets, used to scale the tolerance with the
            // spacing. Hard at full drive gives 12 * 0.5 = 6, so a step of 0.001 allows about
            // 0.006. The slack is needed at corners, where the mean over an interval is not the
            // value at its midpoint.
            const auto slopeScale = (double) c.k * std::abs (c.gain);

            for (const double step : { 2.0e-5, 1.0e-4, 1.0e-3 })
                for (float x = -1.2f; x <= 1.2f; x += 0.0173f)
                {
                    const auto previous = (float) (x - step);
                    // The midpoint comes from the rounded previous, not from step, because
                    // rounding to float shifts the spacing slightly. Adding in double avoids a
                    // second rounding before the halving.
                    const auto midpoint = saturateSample (m, (float) (((double) x + previous) * 0.5), c);
                    const auto tolerance = 2.0e-6 + step * slopeScale;
                    ASSERT_NEAR (saturateAntialiased (m, x, previous, c, 1.0f), midpoint, tolerance)
                        << "mode " << m << " drive " << d << " at " << x << " step " << step;
                }
        }
}

// The shaper evaluates each curve point once for both f and F; both must stay as close to the
// exact curve as a float allows, at every drive and spacing.
TEST (SaturationCurves, BiasedCurvesShaperMatchesALongDoubleReference)
{
    for (const int m : { (int) saturationMode::tube, (int) saturationMode::air, (int) saturationMode::fuzz })
        for (const auto d : kDrives)
        {
            const LongDoubleCurve reference { m, makeSaturationCurve (m, d) };

            // The spacings go from nearly touching inputs, where the difference of antiderivatives
            // cancels most, to jumps of 0.2 that cross the bend of the curve.
            for (const double step : { 1.0e-4, 3.0e-3, 0.2 })
                for (const float amount : { 1.0f, 0.5f })
                    for (float x = -1.3f; x <= 1.3f; x += 0.0371f)
                    {
                        const auto previous = (float) (x - step);
                        // The reference gets the same rounded previous as the shaper, so both
                        // divide by the same difference and only the shaper's own error remains.
                        const auto expected = reference.antialiased (x, previous, amount);
                        const auto tolerance = 2.0e-6L + 1.0e-6L * std::abs (expected);
                        ASSERT_NEAR ((long double) saturateAntialiased (m, x, previous, reference.curve, amount), expected, tolerance)
                            << "mode " << m << " drive " << d << " at " << x << " step " << step << " amount " << amount;
                    }
        }
}

TEST (SaturationCurves, AntialiasingBlendsByAmountAndFallsBackForTinyDifferences)
{
    const auto m = saturationMode::soft;
    const auto c = makeSaturationCurve (m, 0.8f);
    const auto f = [&] (float x) { return saturateSample (m, x, c); };

    // Off at an amount of 0.0001 and below.
    EXPECT_EQ (saturateAntialiased (m, 0.4f, 0.1f, c, 0.0001f), f (0.4f));

    // Identical or nearly identical inputs use the curve at their midpoint.
    EXPECT_EQ (saturateAntialiased (m, 0.4f, 0.4f, c, 1.0f), f (0.4f));
    const auto y = f (0.4f);
    // The inputs are only 0.000005 apart, so the curve at 0.3999975 stands in for the quotient.
    // The amount still applies on this path and moves the result halfway from y.
    EXPECT_FLOAT_EQ (saturateAntialiased (m, 0.4f, 0.399995f, c, 0.5f), y + (f ((0.4f + 0.399995f) * 0.5f) - y) * 0.5f);

    // Otherwise the quotient of the antiderivatives, blended in by amount.
    const auto quotient = ((double) saturateAntiderivative (m, 0.4f, c) - saturateAntiderivative (m, 0.1f, c)) / 0.3;
    // The inputs are 0.3 apart, and an amount of 0.25 moves the result a quarter of the way from
    // the plain curve to the quotient.
    EXPECT_NEAR (saturateAntialiased (m, 0.4f, 0.1f, c, 0.25f), y + (quotient - y) * 0.25, 1.0e-5);
}

TEST (SaturationVoicing, DesignBiquadMatchesTheCookbookPrototypes)
{
    constexpr double fs = 48000.0;
    double c[5];
    // Reads c by reference, so it measures whichever filter was designed last.
    const auto magnitudeAt = [&] (double f) { return response::biquadMagnitude (c[0], c[1], c[2], c[3], c[4], f, fs); };

    designBiquad (c, biquadType::peaking, 1200.0f, 2.0f, 0.8f, fs);
    // The bilinear transform bends the frequency axis, so the digital filter at f is compared with
    // the analogue prototype at the warped ratio; with the plain ratio f / 1200 the curves would
    // part towards fs / 2.
    for (const double f : { 100.0, 1200.0, 5000.0 })
        EXPECT_NEAR (magnitudeAt (f), response::peakingMagnitude (response::warpedRatio (f, 1200.0, fs), 2.0, 0.8), 1.0e-9) << f;

    designBiquad (c, biquadType::lowShelf, 200.0f, -6.0f, 0.7071f, fs);
    for (const double f : { 20.0, 200.0, 4000.0 })
        EXPECT_NEAR (magnitudeAt (f), response::lowShelfMagnitude (response::warpedRatio (f, 200.0, fs), -6.0), 1.0e-9) << f;

    designBiquad (c, biquadType::highShelf, 9000.0f, -4.0f, 0.7071f, fs);
    for (const double f : { 1000.0, 9000.0, 20000.0 })
        EXPECT_NEAR (magnitudeAt (f), response::highShelfMagnitude (response::warpedRatio (f, 9000.0, fs), -4.0), 1.0e-9) << f;

    // Identity for type 0 or a gain under 0.0001 dB; frequency limited to 0.45 fs and 10 Hz.
    for (const auto& [type, gain] : { std::pair { (int) biquadType::identity, 3.0f }, std::pair { (int) biquadType::peaking, 0.00005f } })
    {
        designBiquad (c, type, 1000.0f, gain, 1.0f, fs);
        EXPECT_EQ (c[0], 1.0);
        EXPECT_EQ (c[1], 0.0);
        EXPECT_EQ (c[4], 0.0);
    }

    double limited[5];
    // Compares whatever c and limited hold at the time, so both designs have to be made before
    // each call.
    const auto expectSameDesign = [&]
    {
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (c[i], limited[i], 1.0e-8) << i;   // q 0.1 as a float is 1.5e-8 off the limit
    };

    // 30000 Hz is above 0.45 * 48000 = 21600 Hz, so both calls must give the same filter.
    designBiquad (c, biquadType::highShelf, 30000.0f, 3.0f, 0.7071f, fs);
    designBiquad (limited, biquadType::highShelf, 21600.0f, 3.0f, 0.7071f, fs);
    expectSameDesign();
    // Two limits at once: 2 Hz is raised to 10 Hz and a q of 0.01 to 0.1.
    designBiquad (c, biquadType::peaking, 2.0f, 3.0f, 0.01f, fs);
    designBiquad (limited, biquadType::peaking, 10.0f, 3.0f, 0.1f, fs);
    expectSameDesign();
}

// Runs the shaper with a memo next to the one without and requires exactly equal results, so the
// memo may save work but never alter a sample.
TEST (SaturationCurves, CarryingTheAntiderivativeAlongASignalChangesNothing)
{
    const auto input = [] (int i) { return 1.3f * std::sin (0.05f * (float) i) + (i % 7 == 0 ? 0.0f : 0.01f); };

    for (int m = 0; m < kModes; ++m)
    {
        auto curve = makeSaturationCurve (m, 0.7f);
        AntiderivativeMemo memo;
        auto previous = 0.0f;

        for (int i = 0; i < 2000; ++i)
        {
            // A new curve halfway: the caller drops the memo with it.
            if (i == 1000)
            {
                curve = makeSaturationCurve (m, 0.2f);
                // The memo carries an antiderivative of the old curve. Kept across the change, it
                // would put values of two different curves into one quotient.
                memo.valid = false;
            }

            // The samples that skip the quotient test the memo's upkeep: the next ordinary sample
            // must not pick up an antiderivative that belongs to an earlier input.
            const auto x = i % 50 == 0 ? previous : input (i);   // repeated inputs take the midpoint path
            const auto amount = i % 333 == 0 ? 0.0f : 0.8f;       // and so does a pause of the shaper
            ASSERT_EQ (saturateAntialiased (m, x, previous, curve, amount, memo), saturateAntialiased (m, x, previous, curve, amount))
                << "mode " << m << " at " << i;
            // The memo belongs to the input just shaped, so that input has to be the next call's
            // previous.
            previous = x;
        }
    }
}

// The polynomial clippers' points taken four at a time without branches give the scalar curve's
// value and double antiderivative bit for bit: on both sides of each join of their pieces, over
// the whole range, at zeros, infinities and NaN, with a curve of its own for each input, and for
// counts that leave a partial group of four.
TEST (SaturationCurves, ClipperCurvePointsMatchTheScalarCurvesBitForBit)
{
    for (const auto mode : { saturationMode::drive, saturationMode::soft, saturationMode::hard })
    {
        std::vector<float> x;
        std::vector<SaturationCurve> curves;
        // Keeps inputs and curves the same length, since entry i of one is evaluated with entry i
        // of the other.
        const auto add = [&] (float value, const SaturationCurve& c) { x.push_back (value); curves.push_back (c); };

        for (const auto d : kDrives)
        {
            const auto c = makeSaturationCurve (mode, d);

            for (const auto join : { 1.0f / 3.0f, 2.0f / 3.0f, 1.0f })
            {
                for (const auto sign : { 1.0f, -1.0f })
                {
                    // The pieces join at fixed values of k * x, so dividing by k gives the input
                    // that lands there; for hard at full drive the join at 1 lies at x = 1/12. Six
                    // floats are then taken in each direction, the starting one included, because
                    // the division may round to either side.
                    auto up = sign * join / c.k, down = up;

                    for (int i = 0; i < 6; ++i)
                    {
                        add (up, c);
                        add (down, c);
                        up = std::nextafter (up, std::numeric_limits<float>::infinity());
                        down = std::nextafter (down, -std::numeric_limits<float>::infinity());
                    }
                }
            }

            for (int i = -1500; i <= 1500; ++i)
                add ((float) i * 0.0013f, c);

            for (const auto special : { 0.0f, -0.0f, 1.0e-40f, std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e30f })
                add (special, c);
        }

        // Comparing bits tells 0 from -0 and lets equal NaNs match, which == would not. b starts
        // at zero because a float fills only four of its eight bytes.
        const auto bitsOf = [] (auto v)
        {
            uint64_t b = 0;
            std::memcpy (&b, &v, sizeof v);
            return b;
        };

        // The full set holds 7 drives of 72 + 3001 + 7 inputs, 21560 in all, which divides evenly
        // by four; the short counts are what exercise a partial group.
        for (const auto count : { (int) x.size(), 1, 2, 3, 5, 7 })
        {
            std::vector<float> k, gain, value ((size_t) count);
            std::vector<double> integral ((size_t) count);

            for (int i = 0; i < count; ++i)
            {
                k.push_back (curves[(size_t) i].k);
                gain.push_back (curves[(size_t) i].gain);
            }

            // k and gain are passed as one value per input, so neighbours in a group of four may
            // come from different drives.
            clipperCurvePoints (mode, x.data(), k.data(), gain.data(), count, value.data(), integral.data());

            for (int i = 0; i < count; ++i)
            {
                const auto& c = curves[(size_t) i];
                const auto xi = x[(size_t) i];
                ASSERT_EQ (bitsOf (value[(size_t) i]), bitsOf (saturationKernels::saturateSample (mode, xi, c)))
                    << "mode " << mode << " x " << xi << " k " << c.k;
                ASSERT_EQ (bitsOf (integral[(size_t) i]), bitsOf (saturationKernels::antiderivative (mode, (double) xi, c)))
                    << "mode " << mode << " x " << xi << " k " << c.k;
            }
        }
    }
}

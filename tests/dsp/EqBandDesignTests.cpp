/*
 * Checks designEqBand and isEqBandNeutral, mostly by comparing the decibel magnitude of a designed
 * cascade with the prototype formulas in FilterResponse.h. The band index picks the shape: 0 is
 * the high-pass cut, 1 the low shelf, 6 the high shelf, 7 the low-pass cut, and other values are
 * bells. Limits are tested differently: one design gets an out-of-range setting, another a setting
 * at or inside the limit, and the coefficients must come out exactly equal. No state passes from
 * one test to the next.
 */
#include "dsp/EqBandDesign.h"

#include "support/FilterResponse.h"

#include <gtest/gtest.h>

namespace
{
    // slope is an index from 0 to 5, not a filter order; the default 3 means order 4 and so two
    // sections. The dynamic range keeps the default of EqBandSettings, and tests that need one set
    // it afterwards.
    EqBandSettings band (float frequency, float gain = 0.0f, float q = 1.0f, int slope = 3)
    {
        EqBandSettings s;
        s.frequency = frequency;
        s.gain = gain;
        s.q = q;
        s.slope = slope;
        return s;
    }

    // The cascade's magnitude from its double coefficients.
    double cascadeMagnitude (const EqBandFilter& filter, double frequency, double sampleRate)
    {
        double gain = 1.0;
        // Sections run in series, so their magnitudes multiply. Entries past count are not part of
        // the filter and stay out of the product.
        for (int i = 0; i < filter.count; ++i)
            gain *= response::biquadMagnitude (filter.sections[(size_t) i].design, frequency, sampleRate);
        return gain;
    }

    // The comparison is exact because a limited setting has to end in the same arithmetic as the
    // limit itself. Only the double design is compared, not the float coefficients or the filter
    // state.
    bool sameDesign (const EqBandFilter& a, const EqBandFilter& b)
    {
        if (a.count != b.count)
            return false;

        for (int i = 0; i < a.count; ++i)
        {
            const auto& x = a.sections[(size_t) i].design;
            const auto& y = b.sections[(size_t) i].design;
            if (x.b0 != y.b0 || x.b1 != y.b1 || x.b2 != y.b2 || x.a1 != y.a1 || x.a2 != y.a2)
                return false;
        }

        return true;
    }
}

TEST (EqBandDesign, ShelvesAndBellsMatchTheirAnalogPrototypes)
{
    struct Case { int band; EqBandSettings settings; double sampleRate; };
    const Case cases[] = {
        { 1, band (90.0f, 6.0f), 48000.0 },    { 1, band (400.0f, -12.0f), 44100.0 },
        { 6, band (12000.0f, 4.5f), 48000.0 }, { 6, band (3000.0f, -18.0f), 96000.0 },
        { 2, band (250.0f, 6.0f, 1.0f), 48000.0 }, { 3, band (1000.0f, -9.0f, 4.0f), 48000.0 },
        { 4, band (3500.0f, 12.0f, 0.3f), 44100.0 }, { 5, band (8000.0f, -3.0f, 18.0f), 192000.0 },
    };

    for (const auto& c : cases)
    {
        const auto filter = designEqBand (c.band, c.settings, c.sampleRate);
        ASSERT_EQ (filter.count, 1);
        const double f0 = c.settings.frequency;

        // The top frequency is held under Nyquist: for the 12 kHz shelf at 48 kHz, four times the
        // corner would be 48 kHz, so 21.6 kHz is used instead.
        for (const double f : { f0 / 8.0, f0 / 2.0, f0, f0 * 1.5, std::min (f0 * 4.0, 0.45 * c.sampleRate) })
        {
            const auto w = response::warpedRatio (f, f0, c.sampleRate);
            const auto expected = c.band == 1   ? response::lowShelfMagnitude (w, c.settings.gain)
                                  : c.band == 6 ? response::highShelfMagnitude (w, c.settings.gain)
                                                : response::peakingMagnitude (w, c.settings.gain, c.settings.q);
            EXPECT_NEAR (response::toDb (cascadeMagnitude (filter, f, c.sampleRate)), response::toDb (expected), 1.0e-7)
                << "band " << c.band << " at " << f;
        }

        // Shelves reach half their gain at the corner; a bell its whole gain at the centre.
        const auto atCorner = response::toDb (cascadeMagnitude (filter, f0, c.sampleRate));
        EXPECT_NEAR (atCorner, (c.band == 1 || c.band == 6) ? c.settings.gain / 2.0 : c.settings.gain, 1.0e-6);
    }
}

TEST (EqBandDesign, CutsAreButterworthCascadesOfTheirSlope)
{
    // Both tables are indexed by slope. A section covers up to two orders, so the count is half
    // the order rounded up: slope 2 is order 3 and needs two sections.
    const int orders[] = { 1, 2, 3, 4, 6, 8 };
    const int counts[] = { 1, 1, 2, 2, 3, 4 };

    for (const int cut : { 0, 7 })
        for (int slope = 0; slope < 6; ++slope)
            for (const double fs : { 44100.0, 48000.0, 96000.0 })
            {
                const double f0 = cut == 0 ? 180.0 : 5000.0;
                const auto filter = designEqBand (cut, band ((float) f0, 0.0f, 1.0f, slope), fs);
                EXPECT_EQ (filter.count, counts[slope]);

                for (const double f : { f0 / 4.0, f0 / 1.5, f0, f0 * 1.5, f0 * 4.0 })
                {
                    const auto w = response::warpedRatio (f, f0, fs);
                    const auto expected = cut == 0 ? response::butterworthHighPassMagnitude (w, orders[slope])
                                                   : response::butterworthLowPassMagnitude (w, orders[slope]);
                    EXPECT_NEAR (response::toDb (cascadeMagnitude (filter, f, fs)), response::toDb (expected), 1.0e-6)
                        << "band " << cut << " slope " << slope << " at " << f << " fs " << fs;
                }
            }

    // Out-of-range slopes are clamped.
    EXPECT_TRUE (sameDesign (designEqBand (0, band (100.0f, 0.0f, 1.0f, 9), 48000.0), designEqBand (0, band (100.0f, 0.0f, 1.0f, 5), 48000.0)));
    EXPECT_TRUE (sameDesign (designEqBand (7, band (100.0f, 0.0f, 1.0f, -2), 48000.0), designEqBand (7, band (100.0f, 0.0f, 1.0f, 0), 48000.0)));
}

TEST (EqBandDesign, FrequencyAndQAreLimitedAndFloatCoefficientsAreTheRoundedDesign)
{
    // At 22.05 kHz the limit is 0.49 fs = 10804.5 Hz.
    EXPECT_TRUE (sameDesign (designEqBand (3, band (12000.0f, 6.0f), 22050.0), designEqBand (3, band (10804.5f, 6.0f), 22050.0)));
    EXPECT_FALSE (sameDesign (designEqBand (6, band (10000.0f, 6.0f), 22050.0), designEqBand (6, band (10804.5f, 6.0f), 22050.0)));
    EXPECT_TRUE (sameDesign (designEqBand (1, band (3.0f, 6.0f), 48000.0), designEqBand (1, band (10.0f, 6.0f), 48000.0)));
    EXPECT_TRUE (sameDesign (designEqBand (2, band (500.0f, 6.0f, 40.0f), 48000.0), designEqBand (2, band (500.0f, 6.0f, 18.0f), 48000.0)));
    EXPECT_TRUE (sameDesign (designEqBand (2, band (500.0f, 6.0f, 0.01f), 48000.0), designEqBand (2, band (500.0f, 6.0f, 0.05f), 48000.0)));
    // 0.01 and 0.05 give one design and 0.2 another, so the lowest Q lies somewhere from 0.05 up
    // to just under 0.2.
    EXPECT_FALSE (sameDesign (designEqBand (2, band (500.0f, 6.0f, 0.01f), 48000.0), designEqBand (2, band (500.0f, 6.0f, 0.2f), 48000.0)));
    // A sample rate of zero is designed as if it were 48 kHz.
    EXPECT_TRUE (sameDesign (designEqBand (4, band (500.0f, 6.0f), 0.0), designEqBand (4, band (500.0f, 6.0f), 48000.0)));

    // Any other index is a bell.
    EXPECT_TRUE (sameDesign (designEqBand (11, band (700.0f, 3.0f, 2.0f), 48000.0), designEqBand (2, band (700.0f, 3.0f, 2.0f), 48000.0)));

    const auto filter = designEqBand (0, band (90.0f, 0.0f, 1.0f, 5), 48000.0);
    for (const auto& s : filter.sections)
    {
        EXPECT_EQ (s.coefficients.a1, (float) s.design.a1);
        EXPECT_EQ (s.coefficients.b0, (float) s.design.b0);
        EXPECT_EQ (s.z1[0], 0.0f);
    }
}

TEST (EqBandDesign, NeutralBandsAreCutsAtTheEdgesAndGainsUnderATwentiethOfADecibel)
{
    struct Case { int band; EqBandSettings settings; bool neutral; };
    auto dynamic = band (250.0f, 0.0f);
    dynamic.dynRange = -0.05f;
    // Only bells react to a range: the bell above has 0 dB of gain but a range of -0.05 and counts
    // as active, while this shelf stays neutral with a range of 6.
    auto shelfWithRange = band (90.0f, 0.0f);
    shelfWithRange.dynRange = 6.0f;

    // The cut edges are inclusive, so 20.5 Hz and 19999.5 Hz are neutral, while the gain limit is
    // exclusive: 0.05 dB in either direction is already active.
    const Case cases[] = {
        { 0, band (20.5f), true },        { 0, band (20.6f), false },
        { 7, band (19999.5f), true },     { 7, band (19999.4f), false },
        { 3, band (1000.0f, 0.04f), true }, { 3, band (1000.0f, 0.05f), false },
        { 6, band (12000.0f, -0.049f), true }, { 1, band (90.0f, -0.05f), false },
        { 2, dynamic, false },            { 1, shelfWithRange, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isEqBandNeutral (c.band, c.settings), c.neutral) << c.band << " " << c.settings.frequency << " " << c.settings.gain;
}

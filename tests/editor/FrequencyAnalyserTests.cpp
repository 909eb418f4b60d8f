/*
 * Checks the analyser against a slow direct transform in double, then the two functions that read
 * its level array. The tests own that array: each analysis reads the previous levels from it,
 * moves them towards the new ones and writes them back, so one call shows the smoothing step and
 * about forty calls show the settled level. The interpolation and path tests skip the analyser and
 * write chosen levels straight into a silent spectrum.
 */
#include "editor/panels/FrequencyAnalyser.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
    constexpr int kSize = FrequencyAnalyser::size;
    constexpr double kTwoPi = 6.283185307179586;

    // A tone at the centre of a bin at 48 kHz.
    std::vector<float> sine (double bin, float amplitude)
    {
        // Bin 64 of 2048 gives 1500 Hz, a whole number of cycles in the block, so what reaches the
        // neighbouring bins comes from the window alone.
        return signals::sine (bin * 48000.0 / kSize, 48000.0, kSize, amplitude);
    }

    // The level of one bin of the Hann-windowed samples by a direct transform in double.
    double directLevelDb (const std::vector<float>& samples, int bin)
    {
        std::complex<double> sum;

        for (int n = 0; n < kSize; ++n)
        {
            // Dividing by kSize - 1 makes both end samples zero. The tests compare to a thousandth
            // of a decibel, so this has to be the same form of Hann window as the analyser's.
            const auto window = 0.5 - 0.5 * std::cos (kTwoPi * n / (kSize - 1));
            sum += (double) samples[(size_t) n] * window * std::polar (1.0, -kTwoPi * bin * n / kSize);
        }

        // The window averages about one half and a real sine puts half its amplitude into the
        // positive bin, so full scale sums to about 2048 / 4 = 512, read as 0 dB. The floor also
        // catches a zero sum, whose logarithm is minus infinity.
        return std::max (20.0 * std::log10 (std::abs (sum) / 512.0), -66.0);
    }

    struct Point
    {
        float x, y;
    };

    // Collects the points of the path in drawing order and counts the closed sub-paths in closes,
    // which is reset first. Curve elements are skipped, so a path drawn with curves would fail the
    // point count.
    std::vector<Point> pathPoints (const juce::Path& path, int& closes)
    {
        std::vector<Point> points;
        closes = 0;

        for (juce::Path::Iterator i (path); i.next();)
        {
            if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
                points.push_back ({ i.x1, i.y1 });
            else if (i.elementType == juce::Path::Iterator::closePath)
                ++closes;
        }

        return points;
    }
}

TEST (FrequencyAnalyser, FullScaleSineAtABinCentreReadsZeroDecibelsAfterSmoothing)
{
    FrequencyAnalyser analyser;
    auto levels = silentSpectrum();
    const auto tone = sine (64.0, 1.0f);
    const auto expected = directLevelDb (tone, 64);

    EXPECT_NEAR (expected, 0.0, 0.05);

    analyser.analyse (tone.data(), tone.data(), 0.5f, 0.5f, levels);
    // One analysis closes 55 % of the gap to a higher level: from -66 dB towards 0 dB that is -66
    // + 66 * 0.55 = -29.7 dB.
    EXPECT_NEAR (levels[64], -66.0 + (expected + 66.0) * 0.55, 1.0e-3);

    // The remaining gap shrinks to 0.45 of itself per call, so after these forty it is far below
    // the tolerance.
    for (int i = 0; i < 40; ++i)
        analyser.analyse (tone.data(), tone.data(), 0.5f, 0.5f, levels);

    EXPECT_NEAR (levels[64], expected, 1.0e-3);

    // Neighbouring bins see the Hann main lobe, 6 dB down; far bins stay at the floor.
    EXPECT_NEAR (levels[63], directLevelDb (tone, 63), 1.0e-3);
    // Half the amplitude of the centre bin: 20 log10 (0.5) = -6.02 dB.
    EXPECT_NEAR (levels[63], -6.02, 0.05);
    EXPECT_LT (levels[300], -60.0f);

    // Silence falls by 12 % of the gap per analysis.
    const std::vector<float> silence ((size_t) kSize, 0.0f);
    const auto before = levels[64];
    analyser.analyse (silence.data(), silence.data(), 0.5f, 0.5f, levels);
    // From about 0 dB the first silent block leads to about -7.92 dB, a much slower fall than the
    // rise.
    EXPECT_NEAR (levels[64], before + (-66.0f - before) * 0.12f, 1.0e-4);
    // A bin already at the floor has no gap to close and must stay exactly there.
    EXPECT_FLOAT_EQ (levels[500], -66.0f);
}

TEST (FrequencyAnalyser, WeightsPickTheSumDifferenceOrOneSide)
{
    // Left is a tone at bin 100 at -6 dB, right its inverse.
    const auto left = sine (100.0, 0.5f);
    auto right = left;

    for (auto& s : right)
        s = -s;

    // With right = -left the sum is 0.5 L - 0.5 L = 0, the difference 0.5 L + 0.5 L = L. Right
    // alone reads like left because the level ignores the sign.
    const struct { const char* what; float leftWeight, rightWeight; double level; } cases[] = {
        { "sum cancels", 0.5f, 0.5f, -66.0 },
        { "difference", 0.5f, -0.5f, directLevelDb (left, 100) },
        { "left only", 1.0f, 0.0f, directLevelDb (left, 100) },
        { "right only", 0.0f, 1.0f, directLevelDb (left, 100) },
    };

    for (const auto& c : cases)
    {
        // A new analyser and spectrum per case, so that no smoothed level carries over from the
        // case before.
        FrequencyAnalyser analyser;
        auto levels = silentSpectrum();

        for (int i = 0; i < 40; ++i)
            analyser.analyse (left.data(), right.data(), c.leftWeight, c.rightWeight, levels);

        EXPECT_NEAR (levels[100], c.level, 1.0e-2) << c.what;
    }

    // Checks the reference itself: had it fallen to the floor, the cases above would prove little.
    EXPECT_NEAR (directLevelDb (left, 100), -6.02, 0.05);
}

// Smoothing feeds the old level into the new one, so a NaN stored once would survive all later
// analyses. A transform also spreads one bad sample over every bin, hence the check of the whole
// array after good blocks follow the broken one.
TEST (FrequencyAnalyser, NonFiniteSamplesLeaveTheSpectrumUsable)
{
    FrequencyAnalyser analyser;
    auto levels = silentSpectrum();
    auto broken = sine (64.0, 1.0f);
    broken[10] = std::numeric_limits<float>::infinity();
    broken[11] = std::numeric_limits<float>::quiet_NaN();

    analyser.analyse (broken.data(), broken.data(), 0.5f, 0.5f, levels);

    const auto tone = sine (64.0, 1.0f);

    for (int i = 0; i < 40; ++i)
        analyser.analyse (tone.data(), tone.data(), 0.5f, 0.5f, levels);

    for (const auto level : levels)
        ASSERT_TRUE (std::isfinite (level));

    EXPECT_NEAR (levels[64], directLevelDb (tone, 64), 1.0e-3);
}

TEST (SpectrumLevels, InterpolateBetweenBinsWithinTheFloorAndZeroDecibels)
{
    auto levels = silentSpectrum();
    levels[10] = -30.0f;
    levels[11] = -10.0f;
    levels[12] = 6.0f;       // above 0 dB: limited
    // The last bin, 2048 / 2, gets a level of its own so that falling back to it can be told from
    // the silent floor.
    levels[1024] = -12.0f;

    // The limit applies after interpolation: half way from -10 to 6 is -2 dB, whereas limiting bin
    // 12 to 0 first would give -5. A quarter of the way from -30 to -10 is -25 dB.
    const struct { const char* what; double hz, rate; float level; } cases[] = {
        { "bin 10", 10.0 * 48000.0 / 2048.0, 48000.0, -30.0f },
        { "a quarter of the way to bin 11", 10.25 * 48000.0 / 2048.0, 48000.0, -25.0f },
        { "towards a level above 0 dB", 11.5 * 44100.0 / 2048.0, 44100.0, -2.0f },
        { "at it", 12.0 * 48000.0 / 2048.0, 48000.0, 0.0f },
        { "beyond Nyquist: the last bin", 30000.0, 48000.0, -12.0f },
        { "no sample rate: the last bin", 100.0, 0.0, -12.0f },
        { "a negative rate: the last bin", 100.0, -1.0, -12.0f },
        { "0 Hz", 0.0, 48000.0, -66.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (spectrumLevelAt (levels, c.hz, c.rate), c.level, 1.0e-4f) << c.what;
}

TEST (SpectrumLevels, PathRunsFromBottomLeftOverTheLevelsToBottomRight)
{
    auto levels = silentSpectrum();

    // 1 kHz at 48 kHz is bin 42.67: put it at -33 dB, half way up.
    levels[42] = -33.0f;
    levels[43] = -33.0f;

    const juce::Rectangle<float> area (10.0f, 20.0f, 300.0f, 132.0f);
    int closes = 0;
    // The frequencies start at 10 Hz and span a ratio of 2000, so the last of the 128 points lies
    // at 20 kHz.
    const auto points = pathPoints (makeSpectrumPath (levels, area, 10.0, 2000.0, 128, 48000.0), closes);

    // A corner at the bottom left, 128 level points and a corner at the bottom right. Level point
    // j is therefore points[j + 1].
    ASSERT_EQ (points.size(), 1u + 128u + 1u);
    EXPECT_EQ (closes, 1);
    EXPECT_FLOAT_EQ (points.front().x, 10.0f);
    EXPECT_FLOAT_EQ (points.front().y, 152.0f);
    EXPECT_FLOAT_EQ (points.back().x, 310.0f);
    EXPECT_FLOAT_EQ (points.back().y, 152.0f);

    // Point j at x = L + W j / 127; the floor on the bottom edge.
    EXPECT_FLOAT_EQ (points[1].x, 10.0f);
    EXPECT_FLOAT_EQ (points[1].y, 152.0f);
    EXPECT_FLOAT_EQ (points[128].x, 310.0f);

    // Point j = 77 lies at 1003 Hz, between bins 42 and 43.
    const auto j = 77;
    const auto hz = 10.0 * std::pow (2000.0, j / 127.0);
    const auto bin = hz * 2048.0 / 48000.0;
    // Both neighbours hold -33 dB, so the interpolated level is -33 wherever the point falls
    // between them. These two checks guard that premise.
    ASSERT_GT (bin, 42.0);
    ASSERT_LT (bin, 43.0);
    // Half of the 66 dB range is half of the 132 px height: 152 - 66 = 86.
    EXPECT_NEAR (points[(size_t) j + 1].y, 152.0f - 132.0f * 33.0f / 66.0f, 1.0e-3f);
}

#include "look/GlassSliderMeter.h"
#include "look/Palette.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour grey (0xff808080);

    // Left and right end of the pixels on a row brighter than `threshold`.
    std::pair<int, int> brightSpan (const juce::Image& image, int row, float threshold)
    {
        int left = -1, right = -1;

        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, row).getBrightness() > threshold)
            {
                if (left < 0)
                    left = x;
                right = x;
            }

        return { left, right };
    }

    // The meter gradient worked by hand: red at 0, amber at 0.12, green from 0.3 down.
    juce::Colour meterColourAt (float t)
    {
        if (t <= 0.12f)
            return probe::mix (Palette::red, Palette::amber, t / 0.12f);
        if (t <= 0.3f)
            return probe::mix (Palette::amber, Palette::green, (t - 0.12f) / 0.18f);
        return Palette::green;
    }
}

TEST (GlassSlider, ThumbFollowsTheClampedProportionAlongTheTrack)
{
    // Bounds 214 x 30: the track runs 200 px from x = 7, 6 px high around y = 15.
    const juce::Rectangle<float> bounds (0, 0, 214, 30);

    const std::pair<float, float> cases[] = {
        { 0.0f, 7.0f }, { 0.25f, 57.0f }, { 0.5f, 107.0f }, { 1.0f, 207.0f }, { -0.5f, 7.0f }, { 1.7f, 207.0f },
        { std::numeric_limits<float>::quiet_NaN(), 7.0f },
    };

    for (const auto& [proportion, centreX] : cases)
    {
        const auto p = proportion;   // structured bindings cannot be captured in C++17
        const auto image = probe::render (214, 30, [&] (juce::Graphics& g) { drawGlassLinearSlider (g, bounds, p, false); }, grey);
        const auto [left, right] = brightSpan (image, 15, 0.8f);
        EXPECT_NEAR ((float) (left + right + 1) * 0.5f, centreX, 0.6f) << proportion;
        EXPECT_NEAR ((float) (right - left + 1), 14.0f, 1.5f) << proportion;
    }

    for (const auto& [highlighted, colour] : { std::pair { false, juce::Colour (0xffe8eaed) }, { true, juce::Colour (0xfff2f4f7) } })
    {
        const auto lit = highlighted;
        const auto image = probe::render (214, 30, [&] (juce::Graphics& g) { drawGlassLinearSlider (g, bounds, 1.0f, lit); }, grey);
        EXPECT_TRUE (probe::near (probe::at (image, 207, 15), colour, 1));

        // The shadow falls 2 px below the thumb.
        EXPECT_LT (probe::at (image, 207, 24).getBrightness(), grey.getBrightness() - 0.05f);
        EXPECT_LT (probe::at (image, 207, 24).getBrightness() - probe::at (image, 207, 6).getBrightness(), -0.02f);

        // The track is a 6 px well; the centre tick straddles x = 107, 12 px high.
        EXPECT_TRUE (probe::near (probe::at (image, 60, 11), grey));
        EXPECT_TRUE (probe::near (probe::at (image, 60, 14), Palette::well, 2));
        EXPECT_TRUE (probe::near (probe::at (image, 60, 18), grey));
        EXPECT_TRUE (probe::near (probe::at (image, 106, 10), probe::mix (grey, Palette::muted, 0.5f), 3));
        EXPECT_TRUE (probe::near (probe::at (image, 107, 15), probe::mix (Palette::well, Palette::muted, 0.5f), 3));
        EXPECT_TRUE (probe::near (probe::at (image, 106, 8), grey));
    }
}

TEST (GlassMeter, BarsRiseInTheZoneColoursWithPeakTicksAndOver)
{
    // Bounds 30 x 106: inner area (3, 3, 24, 100), bars 11 px wide at x = 3 and x = 16.
    const juce::Rectangle<float> bounds (0, 0, 30, 106);
    const auto meter = [&] (std::array<float, 2> levels, std::array<float, 2> peaks, bool over)
    {
        return probe::render (30, 106, [&] (juce::Graphics& g) { drawMeterBar (g, bounds, levels.data(), peaks.data(), over); }, grey);
    };

    const auto full = meter ({ 1.0f, 0.0f }, { 0.0f, 0.0f }, false);
    const auto fillAt = [] (int row) { return probe::over (meterColourAt (((float) row + 0.5f - 3.0f) / 100.0f).withAlpha (0.9f), Palette::well); };

    for (int row : { 9, 15, 20, 28, 60, 100 })
        EXPECT_TRUE (probe::near (probe::at (full, 8, row), fillAt (row), 3)) << row;

    EXPECT_TRUE (probe::near (probe::at (full, 21, 60), Palette::well, 1));
    EXPECT_TRUE (probe::near (probe::at (full, 15, 60), Palette::well, 1));

    const auto half = meter ({ 0.5f, 0.009f }, { 0.8f, 0.015f }, false);
    EXPECT_TRUE (probe::near (probe::at (half, 8, 60), fillAt (60), 3));
    EXPECT_TRUE (probe::near (probe::at (half, 8, 51), Palette::well, 1));
    EXPECT_TRUE (probe::near (probe::at (half, 21, 102), Palette::well, 1)); // 0.9 px: no fill

    // The peak tick's top edge is at 103 - 80; the right bar's 1.5 px tick is not drawn.
    EXPECT_TRUE (probe::near (probe::at (half, 8, 23), probe::over (juce::Colour (0xe6f2f4f7), Palette::well), 2));
    EXPECT_TRUE (probe::near (probe::at (half, 8, 22), Palette::well, 1));
    EXPECT_TRUE (probe::near (probe::at (half, 8, 25), Palette::well, 1));
    EXPECT_TRUE (probe::near (probe::at (half, 21, 101), Palette::well, 1));
    EXPECT_TRUE (probe::near (probe::at (half, 21, 102), Palette::well, 1));

    // Over lights 4 px across the whole inner width, gap included.
    const auto over = meter ({ 0.0f, 0.0f }, { 0.0f, 0.0f }, true);
    for (auto x : { 8, 15, 21 })
    {
        EXPECT_TRUE (probe::near (probe::at (over, x, 5), Palette::red, 1)) << x;
        EXPECT_TRUE (probe::near (probe::at (over, x, 8), Palette::well, 1)) << x;
    }

    EXPECT_TRUE (probe::near (probe::at (half, 15, 5), Palette::well, 2));

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto none = meter ({ nan, 0.0f }, { nan, 0.0f }, false);
    EXPECT_EQ (probe::countDifferences (none, meter ({ 0.0f, 0.0f }, { 0.0f, 0.0f }, false)), 0);
}

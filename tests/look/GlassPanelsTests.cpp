/*
 * Checks glow strokes, panels, headers and scope areas by painting them into small images and
 * comparing pixels with colours worked out separately from the expected geometry. Gradients are
 * sampled at pixel centres, hence the + 0.5 in fill, ruleAt and radial, and translucent layers are
 * composited with probe::over. Images start out black unless a test passes grey. Small tolerances
 * absorb rounding and antialiasing; where one is 0, the pixels must match the canvas.
 */
#include "look/GlassGlow.h"
#include "look/GlassPanels.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour black (0xff000000);
    const juce::Colour grey (0xff808080);

    // A clipped image counts from its own origin, so the bounds are moved back to the full image's
    // coordinates. That holds only while the area's top left lies inside the image; its right edge
    // may run past, as it does for callers with a width of 400.
    juce::Rectangle<int> inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour canvas)
    {
        return probe::inkBounds (image.getClippedImage (area), canvas).translated (area.getX(), area.getY());
    }
}

TEST (GlassGlow, PassAlphasScaleWithIntensityAndSaturate)
{
    // alpha x 255 = intensity x {0.045, 0.058, 0.078, 0.12} / 0.45 x 255, rounded.
    struct Case
    {
        float intensity;
        int alphas[4];
    };

    // At 20 even the faintest pass works out at 510 and caps at 255. Zero, negative and NaN
    // intensities must all give 0.
    const Case cases[] = {
        { 0.45f, { 11, 15, 20, 31 } },  // 11.475, 14.79, 19.89, 30.6
        { 0.55f, { 14, 18, 24, 37 } },  // 14.025, 18.08, 24.31, 37.4
        { 4.0f, { 102, 131, 177, 255 } }, // 102.0, 131.47, 176.8, 272 capped
        { 20.0f, { 255, 255, 255, 255 } },
        { 0.0f, { 0, 0, 0, 0 } },
        { -1.0f, { 0, 0, 0, 0 } },
        { std::numeric_limits<float>::quiet_NaN(), { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (glowPassAlpha (k, c.intensity), c.alphas[k]) << c.intensity << " pass " << k;
}

TEST (GlassGlow, FourPassesWidestFirstBuildUpTowardsTheLine)
{
    juce::Path line;
    line.startNewSubPath (20.0f, 40.0f);
    line.lineTo (180.0f, 40.0f);

    const juce::Colour green (0xff00ff00);
    const auto image = probe::render (200, 80, [&] (juce::Graphics& g) { strokeGlowPath (g, line, green, 2.0f, 5.0f, 0.45f); });

    // Half widths 9, 6.2, 3.8 and 1 px; a pixel row covered by the first n passes has their alphas composited.
    const int alphas[4] = { 11, 15, 20, 31 };
    const auto composite = [&] (int passes)
    {
        auto colour = black;

        // Each pass hides part of what lies beneath, so the alphas do not simply add up: four
        // passes bring green to about 69, not 77.
        for (int k = 0; k < passes; ++k)
            colour = probe::over (green.withAlpha ((juce::uint8) alphas[k]), colour);

        return colour;
    };

    // Pairs of a row and the number of passes reaching it. Row 44 spans 4 to 5 px from the line at
    // y = 40, inside half widths 9 and 6.2 but beyond 3.8, so it gets 2. No chosen row straddles a
    // pass's edge, where partial coverage would blur the count.
    const std::pair<int, int> rows[] = { { 50, 0 }, { 47, 1 }, { 32, 1 }, { 44, 2 }, { 41, 3 }, { 37, 3 }, { 40, 4 }, { 39, 4 } };

    for (auto [row, passes] : rows)
        EXPECT_TRUE (probe::near (probe::at (image, 100, row), composite (passes), 2)) << "row " << row;

    const auto nothing = probe::render (50, 50, [&] (juce::Graphics& g) { strokeGlowPath (g, juce::Path(), green, 2.0f, 5.0f, 1.0f); });
    EXPECT_TRUE (probe::inkBounds (nothing, black, 0).isEmpty());
}

TEST (GlassPanels, PanelBackgroundHasAVerticalGradientSheenAndOutline)
{
    const auto image = probe::render (220, 120, [] (juce::Graphics& g) { drawPanelBackground (g, { 10.0f, 10.0f, 200.0f, 100.0f }); });
    // The mix is the fraction of the 100 px height below the panel's top at y = 10: row 60 gives
    // 0.505.
    const auto fill = [] (int row) { return probe::mix (Palette::background, juce::Colour (0xff0d0f13), ((float) row - 10.0f + 0.5f) / 100.0f); };

    for (int row : { 14, 60, 106 })
        EXPECT_TRUE (probe::near (probe::at (image, 110, row), fill (row), 1)) << row;

    EXPECT_TRUE (probe::near (probe::at (image, 110, 11), probe::over (juce::Colour (0x14ffffff), fill (11))));
    EXPECT_TRUE (probe::near (probe::at (image, 110, 10), probe::over (juce::Colour (0x13ffffff), fill (10))));
    EXPECT_TRUE (probe::near (probe::at (image, 10, 60), probe::over (juce::Colour (0x13ffffff), fill (60))));
    EXPECT_TRUE (probe::near (probe::at (image, 10, 10), black));
}

TEST (GlassPanels, HeaderDropsASubtitleThatDoesNotFitAndRulesTheRest)
{
    const juce::String title ("Heat"), subtitle ("Drive");
    // Rounded up to whole pixels, which puts the rule's start on a pixel edge in each case that
    // has one.
    const auto tw = std::ceil (getFont (TextStyles::caption).getStringWidthFloat ("HEAT"));
    const auto sw = std::ceil (getFont (TextStyles::subCaption).getStringWidthFloat ("DRIVE"));
    const auto* ramp = ColourRamps::teal;

    struct Case
    {
        const char* name;
        float width;
        bool active, subtitleShown;
        float ruleFrom; // 0 for no rule
    };

    // The subtitle needs 8 px before it and 16 after: a 6 px gap and at least 10 px of rule. If
    // title and subtitle were both 30 wide, a width of 84 would show both with the rule from 74;
    // at 83 the subtitle goes and the rule starts at 38. With just 7 px left for it, the rule goes
    // too.
    const Case cases[] = {
        { "room for all", tw + 8 + sw + 16 + 60, true, true, tw + 8 + sw + 6 },
        { "just room for the subtitle", tw + 8 + sw + 16, true, true, tw + 8 + sw + 6 },
        { "one pixel short", tw + 8 + sw + 15, true, false, tw + 8 },
        { "inactive", tw + 8 + sw + 100, false, true, tw + 8 + sw + 6 },
        { "no room for a rule", tw + 8 + 7, true, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto image = probe::render (400, 20, [&] (juce::Graphics& g)
                                          { drawPanelHeader (g, { 0.0f, 0.0f, c.width, 20.0f }, title, subtitle, ramp, c.active); });

        // Glyph edges blend into the canvas, so the brightest pixel is the closest to the title's
        // own colour: clearly green when active, nearly neutral when not.
        const auto titleInk = probe::brightest (image, { 0, 0, (int) tw + 2, 20 });

        if (c.active)
            EXPECT_GT (titleInk.getGreen(), titleInk.getRed() + 40);
        else
            EXPECT_LT (std::abs (titleInk.getGreen() - titleInk.getRed()), 16);

        // Rows above the rule, where only the subtitle's capitals can leave ink.
        const auto subtitleInk = inkIn (image, { (int) tw + 6, 0, (int) sw + 4, 9 }, black);
        EXPECT_EQ (! subtitleInk.isEmpty(), c.subtitleShown);

        // The rule is one pixel on row 10, fading from alpha 0x73 to nothing at the right edge.
        const auto ruleColour = c.active ? ramp[1] : Palette::muted;

        if (c.ruleFrom > 0.0f)
        {
            const auto start = (int) c.ruleFrom;
            const auto ruleAt = [&] (int x)
            {
                // In the "just room" case the rule is 10 px long, so its first pixel has 0.95 of
                // the full alpha and its last 0.05.
                const auto fade = 1.0f - ((float) x + 0.5f - c.ruleFrom) / (c.width - c.ruleFrom);
                return probe::over (ruleColour.withAlpha (fade * (float) 0x73 / 255.0f), black);
            };

            for (auto x : { start, (start + (int) c.width) / 2, (int) c.width - 1 })
                EXPECT_TRUE (probe::near (probe::at (image, x, 10), ruleAt (x), 3)) << x;

            EXPECT_TRUE (probe::near (probe::at (image, start, 9), black, 0));
            EXPECT_TRUE (probe::near (probe::at (image, start, 11), black, 0));
            EXPECT_TRUE (probe::near (probe::at (image, start - 2, 10), black, 0));
        }
        else
        {
            EXPECT_TRUE (inkIn (image, { (int) tw + 2, 10, 400, 1 }, black).isEmpty());
        }

        EXPECT_TRUE (inkIn (image, { (int) std::ceil (c.width), 0, 400, 20 }, black).isEmpty());
    }
}

TEST (GlassPanels, ScopeBackgroundGlowsFromItsTopEdgeThirtyPercentIn)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 400.0f, 200.0f);
    const auto image = probe::render (400, 200, [&] (juce::Graphics& g)
                                      {
                                          drawScopeBackground (g, area, 8.0f);
                                          drawScopeBorder (g, area, 8.0f);
                                      },
                                      grey);

    const juce::Point<float> centre (120.0f, 0.0f);
    const auto radial = [&] (int x, int y)
    {
        const auto d = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre);
        // Past 195 px the mix stays at Palette::well. Pixel (120, 97) is 97.5 px from the centre,
        // an even mix; (395, 195) is about 337 px away and clamped.
        return probe::mix (juce::Colour (0xff0b0d12), Palette::well, std::min (1.0f, d / 195.0f));
    };

    for (auto [x, y] : { std::pair { 120, 4 }, { 120, 97 }, { 250, 60 }, { 399 - 4, 195 }, { 4, 150 } })
        EXPECT_TRUE (probe::near (probe::at (image, x, y), radial (x, y), 1)) << x << "," << y;

    // The border: a faint outline on the edge pixels and a sheen on row 1.
    EXPECT_TRUE (probe::near (probe::at (image, 200, 0), probe::over (juce::Colour (0x0affffff), radial (200, 0))));
    EXPECT_TRUE (probe::near (probe::at (image, 200, 1), probe::over (juce::Colour (0x0dffffff), radial (200, 1))));
    EXPECT_TRUE (probe::near (probe::at (image, 0, 100), probe::over (juce::Colour (0x0affffff), radial (0, 100))));
    // Even this pixel's inner corner is 9.9 px from the rounding centre at (8, 8), outside the 8
    // px radius, so neither fill nor border reaches it.
    EXPECT_TRUE (probe::near (probe::at (image, 0, 0), grey));
}

TEST (GlassPanels, ScopeTitleIsUpperCasedAtItsCorner)
{
    const juce::Rectangle<float> area (30.0f, 20.0f, 300.0f, 150.0f);
    const auto image = probe::render (360, 200, [&] (juce::Graphics& g) { drawScopeTitle (g, area, "Spectrum"); });
    const auto ink = probe::inkBounds (image, black);
    const auto expectedWidth = getFont (TextStyles::caption).getStringWidthFloat ("SPECTRUM");

    // Ranges, because a glyph's ink rarely starts exactly at the text position. The left edge lies
    // 8 to 10 px inside the area.
    EXPECT_GE (ink.getX(), 38);
    EXPECT_LE (ink.getX(), 40);
    EXPECT_GE (ink.getY(), 25);
    EXPECT_LE (ink.getBottom(), 39);
    EXPECT_NEAR ((float) ink.getWidth(), expectedWidth, 3.0f);
    EXPECT_TRUE (probe::near (probe::brightest (image, ink), Palette::textDim, 40));
}

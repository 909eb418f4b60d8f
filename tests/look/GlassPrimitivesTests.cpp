/*
 * Draws the sheen and outline primitives in white on black and checks which pixels they touch,
 * with fractional, narrow and tiny rectangles covering the rounding and clamping.
 */
#include "look/GlassPrimitives.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

TEST (GlassPrimitives, TopSheenSpansInsideTheCornersOnTheRoundedRowBelowTheTop)
{
    const auto white = juce::Colour (0xffffffff);
    const auto black = juce::Colour (0xff000000);

    struct Case
    {
        juce::Rectangle<float> r;
        float corner;
        int row, left, right; // expected pixel span, right exclusive; left == right for none
    };

    // The row is the top rounded, plus one: 0.6 gives 2. The span is inset by the corner at both
    // ends, so a width of 14 with corner 7 leaves nothing, as does any narrower one.
    const Case cases[] = {
        { { 10.0f, 0.0f, 40.0f, 20.0f }, 7.0f, 1, 17, 43 },
        { { 10.0f, 0.6f, 40.0f, 20.0f }, 5.0f, 2, 15, 45 },
        { { 10.0f, 1.4f, 40.0f, 20.0f }, 0.0f, 2, 10, 50 },
        { { 10.0f, 0.0f, 14.0f, 20.0f }, 7.0f, 1, 17, 17 },
        { { 10.0f, 0.0f, 10.0f, 20.0f }, 7.0f, 1, 17, 17 },
    };

    for (const auto& c : cases)
    {
        const auto image = probe::render (60, 10, [&] (juce::Graphics& g) { Glass::fillTopSheen (g, c.r, c.corner, white); });
        // Rectangle equality compares positions as well as sizes, so an empty span must be the
        // default rectangle.
        const auto expected = c.left == c.right ? juce::Rectangle<int>() : juce::Rectangle<int> (c.left, c.row, c.right - c.left, 1);
        EXPECT_EQ (probe::inkBounds (image, black, 0), expected) << c.r.toString();
    }
}

TEST (GlassPrimitives, OutlineLandsOnTheBoundaryPixels)
{
    const auto image = probe::render (30, 20, [] (juce::Graphics& g)
                                      { Glass::strokeOutline (g, { 5.0f, 4.0f, 20.0f, 12.0f }, 0.0f, juce::Colour (0xffffffff)); });

    // A 20 x 12 rectangle at (5, 4): the outline covers exactly its outermost pixels.
    EXPECT_EQ (probe::inkBounds (image, juce::Colour (0xff000000), 0), juce::Rectangle<int> (5, 4, 20, 12));

    for (auto [x, y] : { std::pair { 10, 4 }, { 5, 10 }, { 24, 10 }, { 10, 15 } })
        EXPECT_TRUE (probe::near (probe::at (image, x, y), juce::Colour (0xffffffff), 1)) << x << "," << y;

    EXPECT_TRUE (probe::near (probe::at (image, 10, 5), juce::Colour (0xff000000), 1));
    // The box is inset by half a pixel so that a 1 px stroke fills the boundary pixels. A width of
    // 0.5 would become -0.5 and is held at 0.
    EXPECT_EQ (Glass::outlineBox ({ 0.0f, 0.0f, 0.5f, 3.0f }), juce::Rectangle<float> (0.5f, 0.5f, 0.0f, 2.0f));
}

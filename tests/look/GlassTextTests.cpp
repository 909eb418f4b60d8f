/*
 * Checks the text-drawing helpers by painting them into off-screen images and inspecting the
 * pixels. Expected positions are rebuilt from the fonts' own string widths, ascent and descent, so
 * the checks follow the typeface and need no fixed pixel positions for glyphs. Exact comparisons
 * use a second drawing of the same text as reference, while the looser ones look at the bounds of
 * the ink or at the brightest pixel of a column range. The cases go from shrinking a single text,
 * through boxes without room, to the two-tone value and unit pair and its placement in a scope.
 */
#include "look/GlassText.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    // Ink is measured as whatever differs from this colour, so it has to match the background that
    // probe::render paints on.
    const juce::Colour canvas (0xff000000);

    // The brightest pixel of an image column range, all rows.
    juce::Colour brightestIn (const juce::Image& image, int fromX, int toX)
    {
        // toX is exclusive, because the rectangle takes a width: 0 to 300 covers columns 0 to 299.
        return probe::brightest (image, { fromX, 0, toX - fromX, image.getHeight() });
    }

    juce::Image fittedReference (int w, int h, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font)
    {
        return probe::render (w, h, [&] (juce::Graphics& g)
                              {
                                  g.setColour (Palette::bright);
                                  g.setFont (font);
                                  // One line at most, condensed to no less than 0.8 of its width.
                                  // In the narrowest case the text at 10 px needs about 0.83 of
                                  // the natural width and gets 0.6, a ratio near 0.72, so the
                                  // reference also covers what JUCE does below that limit.
                                  g.drawFittedText (text, box.toNearestInt(), juce::Justification::centred, 1, 0.8f);
                              });
    }
}

TEST (GlassText, ShrunkToFitKeepsFittingTextAndShrinksTheRestDownToTheMinimum)
{
    const auto font = getFont (TextStyles::textButton);
    const juce::String text ("Load preset");
    const auto natural = font.getStringWidthFloat (text);

    struct Case
    {
        const char* name;
        float boxWidth;
        float expectedHeight; // px
    };

    // Widths are fractions of the measured text, so each case keeps its meaning if the font
    // changes. A box of 0.9 asks for 12 x 0.9 = 10.8 px, still above the minimum; one of 0.6 would
    // ask for 7.2 px and is held at 10.
    const Case cases[] = {
        { "fits", natural + 10.0f, 12.0f },
        { "shrinks in proportion", natural * 0.9f, std::max (10.0f, 12.0f * 0.9f) },
        { "stops at the minimum", natural * 0.6f, 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::Rectangle<float> box (5.0f, 5.0f, c.boxWidth, 20.0f);

        const auto image = probe::render (200, 30, [&] (juce::Graphics& g)
                                          { drawTextShrunkToFit (g, text, box, font, Palette::bright, 10.0f, juce::Justification::centred); });

        // Two blank images would also compare as equal, so this has to hold for the next check to
        // mean anything.
        EXPECT_FALSE (probe::inkBounds (image, canvas).isEmpty());
        EXPECT_EQ (probe::countDifferences (image, fittedReference (200, 30, text, box, font.withHeight (c.expectedHeight))), 0);

        // Whatever it needs, the text stays inside its box.
        const auto ink = probe::inkBounds (image, canvas, 0);
        EXPECT_GE (ink.getX(), 5);
        // The right edge is rounded up because a box ending inside a pixel may still tint that
        // pixel.
        EXPECT_LE (ink.getRight(), 5 + (int) std::ceil (c.boxWidth));
    }
}

TEST (GlassText, TextInABoxWithNoRoomDrawsNothing)
{
    const auto font = getFont (TextStyles::textButton);

    // 0.4 is positive but rounds to zero whole pixels, and a negative width stands for a box
    // trimmed by more than it had.
    for (auto width : { 0.0f, 0.4f, -20.0f })
    {
        const auto image = probe::render (100, 30, [&] (juce::Graphics& g)
                                          { drawTextShrunkToFit (g, "MAP", { 50.0f, 5.0f, width, 20.0f }, font, Palette::bright, 10.0f,
                                                                 juce::Justification::centred); });
        EXPECT_TRUE (probe::inkBounds (image, canvas, 0).isEmpty()) << width;
    }

    // The readouts: a negative squeeze factor would mirror the pair about the box centre.
    for (auto width : { 2.0f, 1.0f, 0.0f, -30.0f })
    {
        // The pair gets 2 px less than the box width, so a 2 px box leaves exactly nothing and the
        // narrower ones a negative room. Both helpers paint into the same image, so a stray pixel
        // from either one fails the case.
        const auto image = probe::render (100, 30, [&] (juce::Graphics& g)
                                          {
                                              drawValueUnitText (g, { 50.0f, 5.0f, width, 20.0f }, { "12.5", "dB" },
                                                                 { getFont (TextStyles::value), getFont (TextStyles::unit) });
                                              drawValueReadout (g, { 50.0f, 5.0f, width, 20.0f }, { "12.5", "dB" }, Palette::accent);
                                          });
        EXPECT_TRUE (probe::inkBounds (image, canvas, 0).isEmpty()) << width;
    }

    // An empty value suppresses its unit too, although the box has plenty of room for it.
    const auto empty = probe::render (100, 30, [] (juce::Graphics& g)
                                      {
                                          drawValueUnitText (g, { 0.0f, 0.0f, 100.0f, 30.0f }, { "", "dB" },
                                                             { getFont (TextStyles::value), getFont (TextStyles::unit) });
                                          drawScopeReadout (g, { 0.0f, 0.0f, 100.0f, 30.0f }, { "", "Hz" });
                                      });
    EXPECT_TRUE (probe::inkBounds (empty, canvas, 0).isEmpty());
}

TEST (GlassText, ValueAndUnitAreCentredTwoTonesOnTheValueBaseline)
{
    const ReadoutFonts fonts { getFont (TextStyles::value, 30.0f), getFont (TextStyles::unit, 30.0f) };
    const ValueAndUnit text { "40", "ms" };
    const juce::Rectangle<float> box (20.0f, 10.0f, 260.0f, 60.0f);

    const auto image = probe::render (300, 80, [&] (juce::Graphics& g) { drawValueUnitText (g, box, text, fonts); });

    const auto v = fonts.value.getStringWidthFloat (text.value);
    // The 2 px are the gap between value and unit. They count as part of the unit's width, so the
    // gap is included when the pair is centred.
    const auto u = fonts.unit.getStringWidthFloat (text.unit) + 2.0f;
    const auto left = box.getCentreX() - (v + u) * 0.5f;
    const auto ink = probe::inkBounds (image, canvas);

    // The string width includes the blank margins at the sides of the glyphs, hence the 4 px of
    // tolerance.
    EXPECT_NEAR ((float) ink.getX(), left, 4.0f);
    EXPECT_NEAR ((float) ink.getRight(), left + v + u, 4.0f);

    // Digits and lower-case letters stand on the baseline.
    const auto baseline = box.getCentreY() + (fonts.value.getAscent() - fonts.value.getDescent()) * 0.5f;
    // Centring ascent plus descent puts the top at centre - (ascent + descent) / 2; adding the
    // ascent gives the baseline formula used here.
    EXPECT_NEAR ((float) ink.getBottom(), baseline, 1.5f);

    EXPECT_TRUE (probe::near (brightestIn (image, 0, juce::roundToInt (left + v)), Palette::bright, 3));
    // Starts behind the gap. One column of the brighter value in this range would hide the unit's
    // colour.
    EXPECT_TRUE (probe::near (brightestIn (image, juce::roundToInt (left + v + 2.0f), 300), Palette::textDim, 3));

    // drawValueReadout is the same layout in the readout fonts, with the value in the given colour.
    const auto readout = probe::render (300, 80, [&] (juce::Graphics& g) { drawValueReadout (g, box, text, Palette::accent); });
    const auto small = probe::render (300, 80, [&] (juce::Graphics& g)
                                      { drawValueUnitText (g, box, text, { getFont (TextStyles::value), getFont (TextStyles::unit) }); });
    // Only the bounds are compared, since the two drawings give the value different colours.
    EXPECT_EQ (probe::inkBounds (readout, canvas, 0), probe::inkBounds (small, canvas, 0));

    const auto vSmall = getFont (TextStyles::value).getStringWidthFloat (text.value);
    const auto valueEnd = juce::roundToInt (box.getCentreX() - (vSmall + getFont (TextStyles::unit).getStringWidthFloat (text.unit) + 2.0f) * 0.5f + vSmall);
    const auto valueInk = brightestIn (readout, 0, valueEnd);
    EXPECT_GT (valueInk.getGreen(), valueInk.getRed() + 60);
}

TEST (GlassText, ATooWideReadoutDropsTo11PxThenSqueezesWithoutCutting)
{
    const ReadoutFonts fonts { getFont (TextStyles::value), getFont (TextStyles::unit) };
    const ValueAndUnit text { "12345.67", "kHz" };
    const auto unitWidth = fonts.unit.getStringWidthFloat (text.unit) + 2.0f;
    const auto crampedValue = fonts.value.withHeight (11.0f).getStringWidthFloat (text.value);

    // Room for the pair at 11 px but not at 12 px: it is drawn at 11 px without a squeeze.
    {
        const auto available = std::ceil (crampedValue + unitWidth + 1.0f);
        // Guards the premise: if the pair fitted at its normal size, nothing would shrink and the
        // case would prove nothing.
        ASSERT_LT (available, fonts.value.getStringWidthFloat (text.value) + unitWidth);

        const juce::Rectangle<float> box (10.0f, 0.0f, available + 2.0f, 30.0f);
        const auto image = probe::render (200, 30, [&] (juce::Graphics& g) { drawValueUnitText (g, box, text, fonts); });
        // The reference gets the 11 px value font directly and a 400 px box with the same centre,
        // so no shrinking takes place in it. The unit font is unchanged because only the value
        // drops in size.
        const auto reference = probe::render (200, 30, [&] (juce::Graphics& g)
                                              { drawValueUnitText (g, box.withSizeKeepingCentre (400.0f, 30.0f), text,
                                                                   { fonts.value.withHeight (11.0f), fonts.unit }); });
        EXPECT_EQ (probe::countDifferences (image, reference), 0);
    }

    // Half that room: squeezed to half its width, unit and all, still centred in the box.
    {
        const auto total = crampedValue + unitWidth;
        // Without its 2 px of margin the box offers half of total, which makes the squeeze factor
        // 0.5.
        const juce::Rectangle<float> box (60.0f, 0.0f, total * 0.5f + 2.0f, 30.0f);
        const auto image = probe::render (200, 30, [&] (juce::Graphics& g) { drawValueUnitText (g, box, text, fonts); });
        const auto ink = probe::inkBounds (image, canvas);

        EXPECT_GE (ink.getX(), (int) box.getX());
        EXPECT_LE (ink.getRight(), (int) std::ceil (box.getRight()));
        // A pair that was cut off instead of squeezed could pass the two edge checks, but would be
        // too narrow here.
        EXPECT_GT ((float) ink.getWidth(), total * 0.5f - 4.0f);

        // The squeezed pair starts total / 4 left of the centre, and the gap shrinks along with
        // the value. With a value of 40 and a unit of 20 including its gap, the start is -15 and
        // the unit begins at -15 + 21 = 6 px right of the centre.
        const auto unitStart = juce::roundToInt (box.getCentreX() - total * 0.25f + (crampedValue + 2.0f) * 0.5f);
        EXPECT_TRUE (probe::near (brightestIn (image, unitStart + 1, 200), Palette::textDim, 40));
    }
}

TEST (GlassText, ScopeReadoutSitsInTheTopRightCorner)
{
    const juce::Rectangle<float> scope (10.0f, 20.0f, 300.0f, 120.0f);
    const ValueAndUnit text { "1.50", "kHz" };
    const auto image = probe::render (340, 160, [&] (juce::Graphics& g) { drawScopeReadout (g, scope, text); });

    const auto fonts = ReadoutFonts { getFont (TextStyles::value), getFont (TextStyles::unit) };
    // The first 2 px are the gap before the unit, the second the margin that keeps the pair from
    // being squeezed.
    const auto width = fonts.value.getStringWidthFloat (text.value) + fonts.unit.getStringWidthFloat (text.unit) + 2.0f + 2.0f;
    // For this scope the box ends at x = 310 - 8 = 302 and spans y from 24 to 39.
    const juce::Rectangle<float> box (scope.getRight() - 8.0f - width, scope.getY() + 4.0f, width, 15.0f);

    const auto ink = probe::inkBounds (image, canvas);
    EXPECT_TRUE (box.expanded (1.0f).contains (ink.toFloat())) << ink.toString() << " in " << box.toString();
    EXPECT_NEAR ((float) ink.getRight(), box.getRight() - 1.0f, 2.0f);

    const auto direct = probe::render (340, 160, [&] (juce::Graphics& g) { drawValueUnitText (g, box, text, fonts); });
    EXPECT_EQ (probe::countDifferences (image, direct), 0);
}

/*
 * Checks the glass drawing functions pixel by pixel: the bare chip, the button background, the lit
 * caption button and the power dot. Each test renders into a small image and compares chosen
 * pixels with colours worked out by hand: the gradient at that row, with the translucent layers
 * blended over it in the order they are painted. Where antialiasing makes the exact colour hard to
 * predict, a test asks which of two colours is nearer, or where the ink ends. The tests share
 * helpers but no state.
 */
#include "look/GlassChips.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    // The colour expected wherever nothing was drawn.
    const juce::Colour canvas (0xff000000);

    // The fill of a vertical gradient from top at row 0 to bottom at row h, at a pixel row's centre.
    juce::Colour rowFill (juce::Colour top, juce::Colour bottom, int row, int h)
    {
        // The half steps to the pixel's centre: row 20 of 40 is 20.5 / 40, or 0.5125 of the way
        // from top to bottom.
        return probe::mix (top, bottom, ((float) row + 0.5f) / (float) h);
    }

    // Each channel times 1/1.1, truncated.
    juce::Colour pressedByHand (juce::uint32 argb)
    {
        const juce::Colour c (argb);
        // Integer division by 11 after multiplying by 10 does the truncation: 0x27 is 39, and 390
        // / 11 gives 35.
        return juce::Colour ((juce::uint8) (c.getRed() * 10 / 11), (juce::uint8) (c.getGreen() * 10 / 11),
                             (juce::uint8) (c.getBlue() * 10 / 11));
    }

    // For pixels that an edge covers in part, where the drawn colour is a blend. Compares the
    // summed channel differences; a tie counts as not closer.
    bool closerTo (juce::Colour actual, juce::Colour expected, juce::Colour other)
    {
        const auto distance = [actual] (juce::Colour c)
        {
            return std::abs (actual.getRed() - c.getRed()) + std::abs (actual.getGreen() - c.getGreen())
                   + std::abs (actual.getBlue() - c.getBlue());
        };

        return distance (expected) < distance (other);
    }
}

TEST (GlassChip, GradientSheenAndOutlineFollowThePaintState)
{
    struct Case
    {
        const char* name;
        // The three flags are, in order, mouse over, pressed and enabled.
        ButtonPaintState state;
        juce::Colour top, bottom;
    };

    // Pressing darkens whatever is beneath it: the rest colours normally, the hover colours when
    // the mouse is over the chip. The disabled case sets the other two flags as well, to show that
    // being disabled overrides both.
    const Case cases[] = {
        { "rest", { false, false, true }, Palette::chipTop, Palette::chipBottom },
        { "hover", { true, false, true }, juce::Colour (0xff272a30), juce::Colour (0xff222428) },
        { "pressed", { false, true, true }, pressedByHand (0xff1b1e24), pressedByHand (0xff15171c) },
        { "pressed under the mouse", { true, true, true }, pressedByHand (0xff272a30), pressedByHand (0xff222428) },
        { "disabled", { true, true, false }, Palette::chipTop, Palette::chipBottom },
    };

    constexpr int w = 100, h = 40;
    // Half transparent, so the edge pixels also show that the outline is blended over the fill and
    // does not replace it.
    const juce::Colour outline (0x80ff0000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto image = probe::render (w, h, [&] (juce::Graphics& g)
                                          { drawGlassChip (g, { 0.0f, 0.0f, (float) w, (float) h }, c.state, 7.0f, outline); });

        // Three rows down the middle column, clear of the edge rows and the rounded corners, pin
        // the gradient near its top, middle and bottom.
        EXPECT_TRUE (probe::near (probe::at (image, 50, 4), rowFill (c.top, c.bottom, 4, h), 1));
        EXPECT_TRUE (probe::near (probe::at (image, 50, 20), rowFill (c.top, c.bottom, 20, h), 1));
        EXPECT_TRUE (probe::near (probe::at (image, 50, 36), rowFill (c.top, c.bottom, 36, h), 1));

        // Row 1 carries the sheen; row 0 and column 0 the outline.
        const auto sheen = juce::Colour (0x0dffffff);
        EXPECT_TRUE (probe::near (probe::at (image, 50, 1), probe::over (sheen, rowFill (c.top, c.bottom, 1, h))));
        EXPECT_TRUE (probe::near (probe::at (image, 50, 0), probe::over (outline, rowFill (c.top, c.bottom, 0, h))));
        EXPECT_TRUE (probe::near (probe::at (image, 0, 20), probe::over (outline, rowFill (c.top, c.bottom, 20, h))));
        // The corner radius of 7 leaves the corner pixel outside the chip.
        EXPECT_TRUE (probe::near (probe::at (image, 0, 0), canvas));
    }
}

TEST (GlassChip, ButtonBackgroundIsOutlinedInItsColourOnlyWhenOn)
{
    constexpr int w = 80, h = 30;
    const auto colour = Palette::accent;
    // Both buttons are expected to have the same resting gradient; being on changes the outline
    // and the ring, not the fill.
    const auto fill = [] (int row) { return rowFill (Palette::chipTop, Palette::chipBottom, row, h); };
    const auto sheen = juce::Colour (0x0dffffff);

    const auto on = probe::render (w, h, [&] (juce::Graphics& g)
                                   { drawGlassButtonBackground (g, { 0.0f, 0.0f, (float) w, (float) h }, true, colour, {}); });
    const auto off = probe::render (w, h, [&] (juce::Graphics& g)
                                    { drawGlassButtonBackground (g, { 0.0f, 0.0f, (float) w, (float) h }, false, colour, {}); });

    // An alpha of 0xb2 is about 70 %, so the fill still shows through the coloured outline. The
    // one for off is a faint white, whatever colour was passed.
    EXPECT_TRUE (probe::near (probe::at (on, 40, 0), probe::over (colour.withAlpha ((juce::uint8) 0xb2), fill (0))));
    EXPECT_TRUE (probe::near (probe::at (off, 40, 0), probe::over (juce::Colour (0x14ffffff), fill (0))));

    // The inner ring: 1.5 px in, so it covers row 1 and column 1.
    const auto ring = colour.withAlpha ((juce::uint8) 0x40);
    // Layers in paint order: the fill, then the sheen, then the ring. Column 1 has no sheen, so
    // there the ring lies straight on the fill.
    EXPECT_TRUE (probe::near (probe::at (on, 40, 1), probe::over (ring, probe::over (sheen, fill (1))), 4));
    EXPECT_TRUE (probe::near (probe::at (on, 1, 15), probe::over (ring, fill (15))));
    EXPECT_TRUE (probe::near (probe::at (off, 40, 1), probe::over (sheen, fill (1))));
    EXPECT_TRUE (probe::near (probe::at (off, 1, 15), fill (15), 1));
    // The middle of a button that is on keeps the plain fill: the colour stays at the edge.
    EXPECT_TRUE (probe::near (probe::at (on, 40, 15), fill (15), 1));
}

TEST (GlassChip, LitCaptionButtonLightsItsLedAndCaptionOnlyWhenOnAndEnabled)
{
    constexpr int w = 160, h = 40;
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) w, (float) h);
    const auto led = Palette::accent;
    // Large enough for some pixels to lie wholly inside a stroke. The brightness checks below need
    // them, as thin strokes would blend with the chip and never reach the full text colour.
    const auto font = getFont (TextStyles::body, 30.0f);
    const juce::String caption ("HIJ");

    const auto paint = [&] (bool on, ButtonPaintState state)
    {
        return probe::render (w, h, [&] (juce::Graphics& g) { drawLitCaptionButton (g, bounds, caption, font, on, led, state); });
    };

    // A default state counts as enabled with no mouse; were it disabled, this image would come out
    // unlit.
    const auto lit = paint (true, {});
    const auto unlit = paint (false, {});
    const auto onButDisabled = paint (true, { false, false, false });
    const auto hovered = paint (false, { true, false, true });

    // The LED box is 6 x 6 at (10, h/2 - 3): its centre pixel is (13, 20).
    EXPECT_TRUE (probe::near (probe::at (lit, 13, 20), led));
    EXPECT_TRUE (probe::near (probe::at (unlit, 13, 20), rowFill (Palette::chipTop, Palette::chipBottom, 20, h), 1));
    // Compared with a tolerance of 0: a disabled button must not hint in any pixel that it is on.
    EXPECT_EQ (probe::countDifferences (unlit, onButDisabled, 0), 0);

    // A lit LED glows beyond its box; an unlit one is a dim ring inside it.
    EXPECT_GT (probe::at (lit, 13, 25).getGreen(), probe::at (unlit, 13, 25).getGreen() + 8);
    // Column 10 is the left edge of the LED box, where the ring is mixed with the chip behind it,
    // so the nearer colour decides.
    EXPECT_TRUE (closerTo (probe::at (unlit, 10, 20), Palette::textDim, rowFill (Palette::chipTop, Palette::chipBottom, 20, h)));

    // The caption starts 22 px in, in the bright colour when lit or hovered.
    const auto captionArea = [&] (const juce::Image& image) { return image.getClippedImage ({ 20, 3, w - 23, h - 6 }); };
    // The crop leaves out the LED box, the outline and the sheen, which would count as ink. One
    // fill colour stands for the background, and the tolerance of 24 takes up the gradient's
    // change from row to row.
    const auto ink = probe::inkBounds (captionArea (lit), rowFill (Palette::chipTop, Palette::chipBottom, 20, h), 24);
    ASSERT_FALSE (ink.isEmpty());
    // Ink positions are relative to the crop, which starts at column 20; adding 20 turns them back
    // into image columns.
    EXPECT_GE (ink.getX() + 20, 22);
    EXPECT_LE (ink.getRight() + 20, 22 + (int) std::ceil (font.getStringWidthFloat (caption)) + 1);

    // Starts at column 22, past the LED, so that a lit LED cannot be taken for the caption's
    // brightest pixel.
    const auto brightest = [&] (const juce::Image& image) { return probe::brightest (image, { 22, 0, w - 22, h }); };

    EXPECT_TRUE (probe::near (brightest (lit), Palette::bright, 3));
    EXPECT_TRUE (probe::near (brightest (hovered), Palette::bright, 3));
    EXPECT_TRUE (probe::near (brightest (unlit), Palette::text, 3));
    EXPECT_TRUE (probe::near (brightest (onButDisabled), Palette::text, 3));
}

TEST (GlassChip, LitCaptionIsCutAtItsBoxRatherThanSqueezed)
{
    // The caption box runs from 22 to 63, just 41 px, far too narrow for six wide letters at this
    // size.
    constexpr int w = 70, h = 40;
    const auto font = getFont (TextStyles::body, 30.0f);
    const auto image = probe::render (w, h, [&] (juce::Graphics& g)
                                      { drawLitCaptionButton (g, { 0.0f, 0.0f, (float) w, (float) h }, "WWWWWW", font, false, Palette::accent, {}); });

    // The caption box ends 7 px inside the chip; its outline is the only ink beyond.
    const auto inside = image.getClippedImage ({ 20, 3, w - 22, h - 6 });
    const auto ink = probe::inkBounds (inside, rowFill (Palette::chipTop, Palette::chipBottom, 20, h), 24);
    // Without this, a caption that was not drawn at all would pass the check below.
    EXPECT_FALSE (ink.isEmpty());
    EXPECT_LE (ink.getRight() + 20, w - 7);
}

TEST (GlassChip, PowerDotShowsAGlowingLedWhenOnAndARingWhenOff)
{
    constexpr int size = 30;
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) size, (float) size);
    // Two clearly different colours, so that a pixel tells how far along the gradient it lies.
    const juce::Colour led (0xff0e9e92), centre (0xffd8fff8);

    const auto paint = [&] (bool on, ButtonPaintState state)
    {
        return probe::render (size, size, [&] (juce::Graphics& g) { drawPowerDot (g, bounds, on, led, centre, state); });
    };

    // The 14 px dot sits at (8, 8); its gradient is centred at (15, 13.6) and reaches the LED colour 7.7 px out.
    const auto on = paint (true, {});
    // The mix follows the distance from the gradient's centre. The pixel centre (15.5, 19.5) is
    // about 5.9 px away, so it is some 77 % of the way to the LED colour.
    const auto gradientAt = [&] (float x, float y)
    { return probe::mix (centre, led, juce::Point<float> (x, y).getDistanceFrom ({ 15.0f, 13.6f }) / 7.7f); };

    EXPECT_TRUE (probe::near (probe::at (on, 15, 13), gradientAt (15.5f, 13.5f), 3));
    EXPECT_TRUE (probe::near (probe::at (on, 15, 19), gradientAt (15.5f, 19.5f), 3));
    // The dot ends at row 22, so any light in row 24 comes from the glow.
    EXPECT_GT (probe::at (on, 15, 24).getGreen(), 8);

    // Hovering turns the ring from the muted colour to the dim text colour. Each case names the
    // other state's colour as the wrong answer.
    for (const auto& [state, ring, other] : { std::tuple { ButtonPaintState {}, Palette::muted, Palette::textDim },
                                              std::tuple { ButtonPaintState { true, false, true }, Palette::textDim, Palette::muted } })
    {
        const auto off = paint (false, state);
        // An off dot has the well colour inside, a ring at its left edge and no glow below it.
        EXPECT_TRUE (probe::near (probe::at (off, 15, 15), Palette::well));
        EXPECT_TRUE (closerTo (probe::at (off, 8, 15), ring, other));
        EXPECT_TRUE (probe::near (probe::at (off, 15, 24), canvas));
    }

    // On but disabled is drawn as off.
    EXPECT_EQ (probe::countDifferences (paint (true, { false, false, false }), paint (false, {})), 0);

    // The dot is at most the smaller side across.
    const auto narrow = probe::render (10, 30, [&] (juce::Graphics& g) { drawPowerDot (g, { 0.0f, 0.0f, 10.0f, 30.0f }, false, led, centre, {}); });
    // In 10 x 30 bounds the dot shrinks to 10 px and is centred, leaving 10 rows free above and
    // below. A tolerance of 0 makes even a faint pixel outside that square count.
    EXPECT_EQ (probe::inkBounds (narrow, canvas, 0), juce::Rectangle<int> (0, 10, 10, 10));

    // Bounds of no size must leave the canvas untouched, even when on, where there would otherwise
    // be a gradient and a glow to draw.
    const auto empty = probe::render (10, 10, [&] (juce::Graphics& g) { drawPowerDot (g, { 5.0f, 5.0f, 0.0f, 0.0f }, true, led, centre, {}); });
    EXPECT_TRUE (probe::inkBounds (empty, canvas, 0).isEmpty());
}

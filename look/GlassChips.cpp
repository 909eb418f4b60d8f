/*
 * Paints button faces: a rounded gradient chip with a sheen and an outline, topped by a coloured
 * inner ring or by an LED and caption, and a separate round power dot that has no chip. Both
 * button painters call drawGlassChip first, because it fills the whole face and would cover
 * anything painted earlier. Nothing is kept between calls, so the look depends only on the
 * arguments and the palette.
 */
#include "look/GlassChips.h"

#include "look/GlassPrimitives.h"
#include "look/Palette.h"

#include <algorithm>

namespace
{
    // A pressed chip is the resting one darkened by 1.1, byte by byte.
    juce::Colour pressed (juce::Colour c) noexcept
    {
        // The factor is below 1, so the result stays in byte range, and the cast drops the
        // fraction: 39 becomes 35.45 and then 35.
        const auto scale = [] (juce::uint8 byte) { return (juce::uint8) ((float) byte * (1.0f / 1.1f)); };
        return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
    }

    constexpr float kChipCorner = 7.0f;
}

void drawGlassChip (juce::Graphics& g, juce::Rectangle<float> bounds, ButtonPaintState state, float cornerRadius,
                    juce::Colour outline)
{
    auto top = Palette::chipTop;
    auto bottom = Palette::chipBottom;

    // Hover picks the colours before the press darkens them, so a chip that is both hovered and
    // pressed gets the darkened hover pair: its top 27 2a 30 turns into 35, 38, 43 in decimal. A
    // disabled chip keeps the resting pair.
    if (state.highlighted && state.enabled)
    {
        top = juce::Colour (0xff272a30);
        bottom = juce::Colour (0xff222428);
    }

    if (state.down && state.enabled)
    {
        top = pressed (top);
        bottom = pressed (bottom);
    }

    juce::Path shape;
    shape.addRoundedRectangle (bounds, cornerRadius);
    Glass::fillVerticalGradient (g, shape, bounds, top, bottom);

    Glass::fillTopSheen (g, bounds, cornerRadius, juce::Colour (0x0dffffff));
    Glass::strokeOutline (g, bounds, cornerRadius, outline);
}

void drawGlassButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, juce::Colour colour,
                                ButtonPaintState state)
{
    // The outline follows `on` alone, so a disabled button that is on keeps its colour, unlike
    // drawLitCaptionButton.
    drawGlassChip (g, bounds, state, kChipCorner,
                   on ? colour.withAlpha ((juce::uint8) 0xb2) : juce::Colour (0x14ffffff));

    if (! on)
        return;

    // The outline covers the first pixel inside the edge. An inset of 1.5 centres this 1 px ring
    // on the second, so the two touch without overlapping. The clamps stop bounds under 3 px from
    // giving a negative size.
    const juce::Rectangle<float> inner (bounds.getX() + 1.5f, bounds.getY() + 1.5f,
                                        std::max (0.0f, bounds.getWidth() - 3.0f),
                                        std::max (0.0f, bounds.getHeight() - 3.0f));
    juce::Path ring;
    ring.addRoundedRectangle (inner, 6.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x40));
    g.strokePath (ring, Glass::roundStroke (1.0f));
}

void drawLitCaptionButton (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& caption,
                           const juce::Font& font, bool on, juce::Colour led, ButtonPaintState state)
{
    const auto lit = on && state.enabled;

    drawGlassChip (g, bounds, state, kChipCorner, lit ? led.withAlpha ((juce::uint8) 0xbf) : juce::Colour (0x14ffffff));

    // The 6 px LED is centred vertically: in a chip 24 px high its top lies 12 - 3 = 9 px down.
    const juce::Rectangle<float> ledBox (bounds.getX() + 10.0f, bounds.getY() + bounds.getHeight() * 0.5f - 3.0f, 6.0f, 6.0f);

    if (lit)
    {
        juce::Path dot;
        dot.addEllipse (ledBox);
        // The glow goes down before the dot, which then covers its middle.
        Glass::drawShadowForPath (g, dot, led, 6);
        g.setColour (led);
        g.fillPath (dot);
    }
    else
    {
        g.setColour (Palette::textDim);
        // Insetting by half the stroke makes the 5 px ellipse fill the same 6 px box as the lit
        // dot.
        g.drawEllipse (ledBox.getX() + 0.5f, ledBox.getY() + 0.5f, 5.0f, 5.0f, 1.0f);
    }

    g.setColour (lit || (state.highlighted && state.enabled) ? Palette::bright : Palette::text);
    g.setFont (font);
    // The caption starts 6 px after the LED (10 + 6 + 6 = 22) and stops 7 px before the right
    // edge. A minimum scale of 1 rules out squeezing, so a long caption is shortened instead.
    g.drawFittedText (caption,
                      juce::Rectangle<int> (juce::roundToInt (bounds.getX() + 22.0f), juce::roundToInt (bounds.getY()),
                                            juce::roundToInt (std::max (0.0f, bounds.getWidth() - 22.0f - 7.0f)),
                                            juce::roundToInt (bounds.getHeight())),
                      juce::Justification::centredLeft, 1, 1.0f);
}

void drawPowerDot (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, juce::Colour led,
                   juce::Colour ledCentre, ButtonPaintState state)
{
    const auto d = std::min ({ 14.0f, bounds.getWidth(), bounds.getHeight() });

    if (d <= 0.0f)
        return;

    const auto box = juce::Rectangle<float> (d, d).withCentre (bounds.getCentre());

    juce::Path dot;
    dot.addEllipse (box);

    if (on && state.enabled)
    {
        Glass::drawShadowForPath (g, dot, led.withAlpha ((juce::uint8) 0xb2), 8);

        // The light centre sits a little above the middle. With d = 14 the radius is 7.7 px while
        // the bottom edge is 8.4 px away, so the rim there is plain led colour.
        const juce::Point<float> centre (box.getX() + 0.5f * d, box.getY() + 0.4f * d);
        g.setGradientFill (juce::ColourGradient (ledCentre, centre, led, centre.translated (0.55f * d, 0.0f), true));
        g.fillPath (dot);
        return;
    }

    g.setColour (Palette::well);
    g.fillPath (dot);

    juce::Path ring;
    ring.addEllipse (Glass::outlineBox (box));
    g.setColour (state.highlighted ? Palette::textDim : Palette::muted);
    g.strokePath (ring, Glass::roundStroke (1.0f));
}

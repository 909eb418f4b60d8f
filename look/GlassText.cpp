/*
 * Fits short texts into fixed boxes. Plain text first gets a smaller font and is then squeezed by
 * JUCE, while a value with its unit is laid out as glyphs from x = 0 and placed by one transform.
 * The public value functions all end in drawValueAndUnit and differ only in fonts, colour and box.
 */
#include "look/GlassText.h"

#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>

namespace
{
    constexpr float kValueUnitGap = 2.0f;
    constexpr float kCrampedValueHeight = 11.0f;

    float unitAllowance (const juce::String& unit, const juce::Font& font)
    {
        // The gap counts only when there is a unit, so a bare value is centred on its own width.
        return unit.isEmpty() ? 0.0f : font.getStringWidthFloat (unit) + kValueUnitGap;
    }

    void drawValueAndUnit (juce::Graphics& g, juce::Rectangle<float> box, const ValueAndUnit& text,
                           ReadoutFonts fonts, juce::Colour valueColour)
    {
        if (text.value.isEmpty())
            return;

        const auto available = box.getWidth() - 2.0f;

        // A negative scale would mirror the text; a box this narrow shows nothing.
        if (available <= 0.0f)
            return;

        const auto unitWidth = unitAllowance (text.unit, fonts.unit);
        auto valueWidth = fonts.value.getStringWidthFloat (text.value);

        // Only the value takes the smaller height; the unit keeps its font, and any excess left is
        // squeezed away below.
        if (valueWidth + unitWidth > available)
        {
            fonts.value = fonts.value.withHeight (kCrampedValueHeight);
            valueWidth = fonts.value.getStringWidthFloat (text.value);
        }

        const auto total = valueWidth + unitWidth;
        // With 40 px available and a total of 50 the scale is 0.8; a pair that fits is not
        // stretched.
        const auto scale = total <= available ? 1.0f : available / total;
        // This centres the span from ascent to descent: centre 10, ascent 9 and descent 3 put the
        // baseline at 13.
        const auto baseline = box.getCentreY() + (fonts.value.getAscent() - fonts.value.getDescent()) * 0.5f;
        // Scaling comes before the move, so the offset is in real pixels. Total 50 at scale 0.8
        // centred on 30 starts at 10.
        const auto transform = juce::AffineTransform::scale (scale, 1.0f)
                                   .translated (box.getCentreX() - scale * total * 0.5f, 0.0f);

        juce::GlyphArrangement valueGlyphs;
        valueGlyphs.addLineOfText (fonts.value, text.value, 0.0f, baseline);
        g.setColour (valueColour);
        valueGlyphs.draw (g, transform);

        if (text.unit.isEmpty())
            return;

        juce::GlyphArrangement unitGlyphs;
        // The unit starts after the unscaled value width and shares its baseline and transform, so
        // the gap shrinks with the text.
        unitGlyphs.addLineOfText (fonts.unit, text.unit, valueWidth + kValueUnitGap, baseline);
        g.setColour (Palette::textDim);
        unitGlyphs.draw (g, transform);
    }

    ReadoutFonts readoutFonts()
    {
        return { getFont (TextStyles::value), getFont (TextStyles::unit) };
    }
}

void drawTextShrunkToFit (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                          const juce::Font& font, juce::Colour colour, float minHeight,
                          juce::Justification justification)
{
    const auto area = box.toNearestInt();

    // drawFittedText would be handed a box of no width; nothing can be shown in it.
    if (text.isEmpty() || area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    auto fitted = font;
    const auto textWidth = font.getStringWidthFloat (text);

    // The height shrinks in proportion to the excess: 120 px of text in an 80 px box takes a 15 px
    // font to 10. If minHeight is larger it wins, and drawFittedText has to deal with the rest.
    if (textWidth > box.getWidth() && textWidth > 0.0f)
        fitted = font.withHeight (std::max (minHeight, font.getHeight() * box.getWidth() / textWidth));

    g.setColour (colour);
    g.setFont (fitted);
    g.drawFittedText (text, area, justification, 1, 0.8f);
}

void drawValueUnitText (juce::Graphics& g, juce::Rectangle<float> box, ValueAndUnit text, ReadoutFonts fonts)
{
    drawValueAndUnit (g, box, text, std::move (fonts), Palette::bright);
}

void drawValueReadout (juce::Graphics& g, juce::Rectangle<float> box, const ValueAndUnit& text,
                       juce::Colour valueColour)
{
    drawValueAndUnit (g, box, text, readoutFonts(), valueColour);
}

void drawScopeReadout (juce::Graphics& g, juce::Rectangle<float> scope, const ValueAndUnit& text)
{
    if (text.value.isEmpty())
        return;

    const auto fonts = readoutFonts();
    // The extra 2 px make up for those drawValueAndUnit takes off the box, so the box is sized to
    // the text and its right edge stays 8 px from the scope's.
    const auto width = fonts.value.getStringWidthFloat (text.value) + unitAllowance (text.unit, fonts.unit) + 2.0f;
    const juce::Rectangle<float> box (scope.getRight() - 8.0f - width, scope.getY() + 4.0f, width, 15.0f);

    drawValueUnitText (g, box, text, fonts);
}

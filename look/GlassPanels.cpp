/*
 * Paints the backdrop and header of a panel and the background, border and title of a scope. The
 * functions share no state and paint in call order, so backgrounds must come before whatever lies
 * on them. The header is laid out from left to right with a running cursor, and its rule takes the
 * room the texts leave.
 */
#include "look/GlassPanels.h"

#include "look/GlassPrimitives.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <cmath>

namespace
{
    constexpr float kPanelCorner = 10.0f;
    constexpr float kScopeGlowRadius = 195.0f; // px, whatever the scope's size
}

void drawPanelBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, kPanelCorner);
    Glass::fillVerticalGradient (g, shape, area, Palette::background, juce::Colour (0xff0d0f13));

    Glass::fillTopSheen (g, area, kPanelCorner, juce::Colour (0x14ffffff));
    Glass::strokeOutline (g, area, kPanelCorner, juce::Colour (0x13ffffff));
}

// Only ramp[1] is read, and only when active, so an active header needs an array of at least two
// colours.
void drawPanelHeader (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                      const juce::String& subtitle, const juce::Colour ramp[3], bool active)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto right = area.getRight();
    const auto h = area.getHeight();

    const auto titleText = title.toUpperCase();
    const auto titleFont = getFont (TextStyles::caption);
    // Rounding the width up, plus 2 px of slack in the text box, keeps the last letter from being
    // cut.
    const auto tw = std::ceil (titleFont.getStringWidthFloat (titleText));

    g.setFont (titleFont);
    g.setColour (active ? ramp[1] : Palette::textDim);
    g.drawText (titleText, juce::Rectangle<float> (x, y, tw + 2.0f, h), juce::Justification::centredLeft, false);

    auto cursor = x + tw + 8.0f;

    if (subtitle.isNotEmpty())
    {
        const auto subtitleText = subtitle.toUpperCase();
        const auto subtitleFont = getFont (TextStyles::subCaption);
        const auto sw = std::ceil (subtitleFont.getStringWidthFloat (subtitleText));

        // The 16 px cover the 6 px gap after the subtitle and at least 10 px of rule, so a drawn
        // subtitle always leaves enough for the 8 px check below. If it does not fit, the cursor
        // stays put and the rule takes its place.
        if (cursor + sw + 16.0f <= right)
        {
            g.setFont (subtitleFont);
            g.setColour (Palette::textDim);
            g.drawText (subtitleText, juce::Rectangle<float> (cursor - 2.0f, y, sw + 2.0f, h),
                        juce::Justification::centredLeft, false);
            cursor += sw + 6.0f;
        }
    }

    if (right - cursor < 8.0f)
        return;

    const auto rule = active ? ramp[1] : Palette::muted;
    g.setGradientFill (juce::ColourGradient (rule.withAlpha ((juce::uint8) 0x73), cursor, 0.0f,
                                             rule.withAlpha ((juce::uint8) 0x00), right, 0.0f, false));
    // Rounding y puts the 1 px rule on a single pixel row instead of blurring it over two.
    g.fillRect (juce::Rectangle<float> (cursor, std::round (y + h * 0.5f), right - cursor, 1.0f));
}

void drawScopeBackground (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    // The light comes from the top edge, 30 % across: in a scope 200 px wide starting at x = 0 the
    // centre is at 60. Beyond the fixed radius the fill is plain well colour.
    const juce::Point<float> centre (area.getX() + 0.3f * area.getWidth(), area.getY());

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0b0d12), centre, Palette::well,
                                             centre.translated (kScopeGlowRadius, 0.0f), true));
    g.fillRoundedRectangle (area, cornerRadius);
}

void drawScopeBorder (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    // The border is separate from the background, so content painted between the two calls ends up
    // beneath it.
    Glass::strokeOutline (g, area, cornerRadius, juce::Colour (0x0affffff));
    Glass::fillTopSheen (g, area, cornerRadius, juce::Colour (0x0dffffff));
}

void drawScopeTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    g.setFont (getFont (TextStyles::caption));
    g.setColour (Palette::textDim);
    g.drawText (title.toUpperCase(), juce::Rectangle<float> (area.getX() + 8.0f, area.getY() + 5.0f, 0.6f * area.getWidth(), 14.0f),
                juce::Justification::centredLeft, false);
}

/*
 * Implements a toggle button that paints itself from its toggle state, its style and a colour ramp
 * chosen by the silver flag. Measuring and painting both use the capitalised caption in the same
 * font, so a change to one must be made in the other.
 */
#include "look/LitButton.h"

#include "look/GlassChips.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kMaxChipHeight = 26.0f;

    // Room beside the caption for the LED, the margins and the chip's edges, px.
    constexpr float kCaptionChrome = 18.0f + 6.0f + 6.0f + 2.0f;
}

LitButton::LitButton (const juce::String& captionText, int styleChoice)
    : juce::Button (captionText.isEmpty() ? juce::String ("enable") : captionText)
    , caption (captionText)
    , style (styleChoice)
{
    setClickingTogglesState (true);
}

LitButton::~LitButton() = default;

void LitButton::setSilver (bool shouldBeSilver)
{
    if (shouldBeSilver != silver)
    {
        silver = shouldBeSilver;
        repaint();
    }
}

// Rounded up so that the text is not cut short: a caption 61.3 px wide asks for 62 + 32 = 94.
float LitButton::getCaptionWidth() const
{
    return std::ceil (getFont (TextStyles::buttonCaption).getStringWidthFloat (caption.toUpperCase())) + kCaptionChrome;
}

void LitButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto on = getToggleState();
    const ButtonPaintState state { highlighted, down, isEnabled() };
    const auto* ramp = silver ? ColourRamps::silver : ColourRamps::teal;
    const auto bounds = getLocalBounds().toFloat();

    if (style == powerDotStyle)
    {
        drawPowerDot (g, bounds, on, ramp[1], ramp[2], state);
        return;
    }

    // The chip stops growing at 26 px and is centred: a button 40 px high has it at y = 7, one 20
    // px high is filled.
    const auto chipHeight = std::min (bounds.getHeight(), kMaxChipHeight);
    const juce::Rectangle<float> chip (0.0f, (bounds.getHeight() - chipHeight) * 0.5f, bounds.getWidth(), chipHeight);
    drawLitCaptionButton (g, chip, caption.toUpperCase(), getFont (TextStyles::buttonCaption), on, ramp[1], state);
}

/*
 * Paints the preset chevrons and the preset field as glass chips. A shared helper draws the chip
 * from the button's state, and then the button adds its content on top: an arrow, or the preset
 * name with an optional tag. The field reads displayName and displayTag while painting, so code
 * that changes them must also ask for a repaint.
 */
#include "editor/GlassHeader.h"

#include "look/GlassChips.h"
#include "look/GlassPrimitives.h"
#include "look/GlassText.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>

namespace
{
    constexpr float kChipRadius = 7.0f;
    const juce::Colour kChipOutline (0x14ffffff);

    // Half sizes about the centre: the arrow's path spans 4 by 8 px before its stroke is added.
    constexpr float kChevronHalfWidth = 2.0f;
    constexpr float kChevronHalfHeight = 4.0f;
    constexpr float kChevronStroke = 1.6f;

    constexpr float kFieldInset = 12.0f;
    constexpr float kTagPadding = 2.0f;
    constexpr float kTagMaxShare = 0.45f; // of the inner width
    constexpr float kNameGap = 8.0f;      // between the name and the tag or the right edge
    constexpr float kNameMinHeight = 10.0f;

    void drawHeaderChip (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
    {
        drawGlassChip (g, button.getLocalBounds().toFloat(), { highlighted, down, button.isEnabled() }, kChipRadius,
                       kChipOutline);
    }
}

namespace GlassHeader
{
    ChevronButton::ChevronButton (int directionToUse)
        : juce::Button (directionToUse < 0 ? "Previous preset" : "Next preset"), direction (directionToUse)
    {
    }

    ChevronButton::~ChevronButton() = default;

    void ChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        drawHeaderChip (g, *this, highlighted, down);

        const auto cx = (float) getWidth() / 2.0f;
        const auto cy = (float) getHeight() / 2.0f;
        const auto d = (float) direction;

        juce::Path chevron;
        // The direction mirrors the arrow: +1 runs from cx - 2 to a tip at cx + 2 and back, -1 the
        // other way round. It also scales the width, so values other than -1 and +1 would distort
        // the shape.
        chevron.startNewSubPath (cx - kChevronHalfWidth * d, cy - kChevronHalfHeight);
        chevron.lineTo (cx + kChevronHalfWidth * d, cy);
        chevron.lineTo (cx - kChevronHalfWidth * d, cy + kChevronHalfHeight);

        g.setColour (Palette::text);
        g.strokePath (chevron, Glass::roundStroke (kChevronStroke));
    }

    PresetField::PresetField (const juce::String& name) : juce::Button (name)
    {
    }

    PresetField::~PresetField() = default;

    void PresetField::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        drawHeaderChip (g, *this, highlighted, down);

        const auto h = (float) getHeight();
        // A field narrower than its two insets gets an inner width of 0 and not a negative one.
        const auto innerWidth = std::max ((float) getWidth() - 2.0f * kFieldInset, 0.0f);
        auto nameWidth = innerWidth;

        if (displayTag.isNotEmpty())
        {
            const auto tagFont = getFont (TextStyles::caption);
            const auto tag = displayTag.toUpperCase();
            // Measured on the upper-case text, since that is what gets drawn and it is usually
            // wider.
            const auto tagWidth = tagFont.getStringWidthFloat (tag) + kTagPadding;

            // The name has priority, so a tag that would take 45% or more of the inner width is
            // left out. A 224 px field has 200 inside and a limit of 90: a 60 px tag is drawn, a
            // 95 px one is not.
            if (tagWidth > 0.0f && kTagMaxShare * innerWidth > tagWidth)
            {
                g.setFont (tagFont);
                g.setColour (Palette::textDim);
                g.drawText (tag, juce::Rectangle<float> (kFieldInset + innerWidth - tagWidth, 0.0f, tagWidth, h),
                            juce::Justification::centredRight, false);
                nameWidth = innerWidth - tagWidth;
            }
        }

        // The gap comes off with or without a tag: 200 px inside and a 60 px tag leave the name
        // 132, and no tag leaves it 192. The min stops the width at 0.
        const juce::Rectangle<float> nameBox (kFieldInset, 0.0f, nameWidth - std::min (nameWidth, kNameGap), h);
        drawTextShrunkToFit (g, displayName, nameBox, getFont (TextStyles::presetName), Palette::bright, kNameMinHeight,
                             juce::Justification::centredLeft);
    }
}

/*
 * Draws one chip, and the arrow between two chips, from values passed in, without asking any
 * module for its state. A chip is painted back to front: the raised background if wanted, then
 * grip, power dot, name, solo box and heat dot. The positions come from routeChipParts, so a
 * change of layout belongs there and not here.
 */
#include "editor/RouteChipPainter.h"

#include "look/GlassPrimitives.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

namespace
{
    constexpr float kChipCorner = 7.0f;
    constexpr float kSoloCorner = 5.0f;
    constexpr float kSoloLetterPoints = 11.0f;
    constexpr int kPowerGlowRadius = 6;

    const juce::Colour raisedOutline (0x12ffffff);
    const juce::Colour soloOutline (0x0fffffff);

    void drawRaisedBackground (juce::Graphics& g, juce::Rectangle<float> chip)
    {
        juce::Path shape;
        shape.addRoundedRectangle (chip, kChipCorner);
        Glass::fillVerticalGradient (g, shape, chip, Palette::chipTop, Palette::chipBottom);
        Glass::strokeOutline (g, chip, kChipCorner, raisedOutline);

        // Clipping to the rounded shape keeps the 2 px accent line from sticking out at the bottom
        // corners. The saved state ends the clip with this function, so the parts drawn next are
        // not cut.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (shape);
        g.setColour (Palette::accent);
        g.fillRect (chip.withTop (chip.getBottom() - 2.0f));
    }

    void drawPower (juce::Graphics& g, juce::Rectangle<float> dot, bool on)
    {
        if (on)
        {
            juce::Path path;
            path.addEllipse (dot);
            // The glow goes first so that the solid dot covers its middle.
            Glass::drawShadowForPath (g, path, Palette::accent, kPowerGlowRadius);
            g.setColour (Palette::accent);
            g.fillPath (path);
            return;
        }

        g.setColour (Palette::textDim);
        g.drawEllipse (Glass::outlineBox (dot), 1.0f);
    }

    void drawSoloBox (juce::Graphics& g, juce::Rectangle<float> box, bool soloed)
    {
        g.setColour (soloed ? Palette::accent : Palette::well);
        g.fillRoundedRectangle (box, kSoloCorner);
        Glass::strokeOutline (g, box, kSoloCorner, soloOutline);

        // The letter swaps colours with the box, so it stays readable on the accent fill.
        g.setColour (soloed ? Palette::well : Palette::textDim);
        g.setFont (getFont (TextStyles::value).withPointHeight (kSoloLetterPoints));
        g.drawText ("S", box, juce::Justification::centred, false);
    }
}

void drawRouteChip (juce::Graphics& g, juce::Rectangle<float> chip, const juce::String& name,
                    const RouteChipLook& look)
{
    const auto parts = routeChipParts (chip);

    if (look.raised)
        drawRaisedBackground (g, chip);

    g.setColour (Palette::muted);

    for (const auto& dot : parts.gripDots)
        g.fillRect (dot);

    drawPower (g, parts.powerDot, look.on);

    g.setColour (look.nameColour);
    g.setFont (getFont (TextStyles::chip));
    g.drawText (name, parts.name, juce::Justification::centredLeft, false);

    drawSoloBox (g, parts.soloBox, look.soloed);

    if (look.heat > 0)
    {
        // Heat 3 gives alpha 51 and heat 15 gives 255. The cap at 15 matters for the 8-bit cast:
        // 16 would come to 272 and wrap to a nearly clear 16.
        const auto alpha = (juce::uint8) juce::roundToInt (255.0f * (float) juce::jmin (look.heat, 15) / 15.0f);
        g.setColour (Palette::red.withAlpha (alpha));
        g.fillEllipse (parts.heatDot);
    }
}

void drawRouteArrow (juce::Graphics& g, float midX, float centreY)
{
    // The stroke's path is 4 px wide and 8 px high, with its tip on the right at centreY.
    juce::Path chevron;
    chevron.startNewSubPath (midX - 2.0f, centreY - 4.0f);
    chevron.lineTo (midX + 2.0f, centreY);
    chevron.lineTo (midX - 2.0f, centreY + 4.0f);

    g.setColour (Palette::muted);
    g.strokePath (chevron, Glass::roundStroke (1.4f));
}

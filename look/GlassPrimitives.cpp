/*
 * Supplies the shared fills, strokes, wells, arcs and shadows that the other painters combine.
 * Apart from fillWell, which restores the context, the painting helpers leave their colour or
 * gradient set on it, so callers must set their own before drawing further.
 */
#include "look/GlassPrimitives.h"

#include "look/Palette.h"

#include <algorithm>
#include <cmath>

namespace Glass
{
    juce::Rectangle<float> outlineBox (juce::Rectangle<float> r) noexcept
    {
        // A 10 by 10 box at the origin becomes 9 by 9 at (0.5, 0.5), and a 1 px stroke on it stays
        // inside the original. The clamps cover boxes under 1 px.
        return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                 std::max (0.0f, r.getHeight() - 1.0f) };
    }

    void strokeOutline (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour colour,
                        float thickness)
    {
        juce::Path path;
        path.addRoundedRectangle (outlineBox (r), cornerRadius);
        g.setColour (colour);
        g.strokePath (path, roundStroke (thickness));
    }

    void fillTopSheen (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour colour)
    {
        // Only the straight part of the edge is lit: width 100 with corner 7 leaves 86 px. Nothing
        // is drawn when the corners meet.
        const auto width = r.getWidth() - 2.0f * cornerRadius;

        if (width <= 0.0f)
            return;

        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (r.getX() + cornerRadius, std::round (r.getY() + 1.0f), width, 1.0f));
    }

    void fillVerticalGradient (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> span,
                               juce::Colour top, juce::Colour bottom)
    {
        // The colours run over span, not over the shape's own bounds, so a shape smaller than span
        // shows only part of the gradient.
        g.setGradientFill (juce::ColourGradient (top, span.getX(), span.getY(), bottom, span.getX(), span.getBottom(), false));
        g.fillPath (shape);
    }

    void fillWell (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, uint8_t shadowAlpha,
                   float shadowHeight)
    {
        juce::Path well;
        well.addRoundedRectangle (area, cornerRadius);
        g.setColour (Palette::well);
        g.fillPath (well);

        // The clip keeps the square shadow band inside the rounded corners, and the saved state
        // lifts it again on return; otherwise the caller's later drawing would be clipped too.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (well);
        g.setGradientFill (juce::ColourGradient (Palette::black.withAlpha ((juce::uint8) shadowAlpha), area.getX(), area.getY(),
                                                 Palette::black.withAlpha ((juce::uint8) 0), area.getX(),
                                                 area.getY() + shadowHeight, false));
        g.fillRect (area.withHeight (shadowHeight));
    }

    juce::PathStrokeType roundStroke (float width) noexcept
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
    {
        juce::Path path;
        // The last argument starts a new sub-path, so no line is drawn to the arc from the path's
        // origin.
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
        return path;
    }

    void drawShadowForPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                            juce::Point<int> offset)
    {
        juce::DropShadow (colour, radius, offset).drawForPath (g, path);
    }
}

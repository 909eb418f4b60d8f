#pragma once

#include <juce_graphics/juce_graphics.h>

// The small shapes every glass element is built from.
namespace Glass
{
    // The rectangle moved by (0.5, 0.5) and shrunk by 1, so a 1 px stroke lands on whole pixels.
    juce::Rectangle<float> outlineBox (juce::Rectangle<float> r) noexcept;

    void strokeOutline (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour colour,
                        float thickness = 1.0f);

    // A 1 px highlight along the top edge, inside the rounded corners.
    void fillTopSheen (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour colour);

    void fillVerticalGradient (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> span,
                               juce::Colour top, juce::Colour bottom);

    juce::PathStrokeType roundStroke (float width) noexcept;

    // An arc of `radius` around centre between two knob angles (radians, 0 up, clockwise).
    juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle);

    void drawShadowForPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                            juce::Point<int> offset = {});
}

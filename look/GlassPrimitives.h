#pragma once

#include <juce_graphics/juce_graphics.h>

// The small shapes every glass element is built from.
namespace Glass
{
    // Clamped to 0..1; written so that NaN reads as 0.
    inline float clampUnit (float x) noexcept
    {
        return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
    }

    // The rectangle moved by (0.5, 0.5) and shrunk by 1, so a 1 px stroke lands on whole pixels.
    juce::Rectangle<float> outlineBox (juce::Rectangle<float> r) noexcept;

    void strokeOutline (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour colour,
                        float thickness = 1.0f);

    // A 1 px highlight along the top edge, inside the rounded corners.
    void fillTopSheen (juce::Graphics& g, juce::Rectangle<float> r, float cornerRadius, juce::Colour colour);

    void fillVerticalGradient (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> span,
                               juce::Colour top, juce::Colour bottom);

    // A dark rounded well whose top band of shadowHeight px fades from black at shadowAlpha.
    void fillWell (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, uint8_t shadowAlpha,
                   float shadowHeight);

    juce::PathStrokeType roundStroke (float width) noexcept;

    // An arc of `radius` around centre between two knob angles (radians, 0 up, clockwise).
    juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle);

    void drawShadowForPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                            juce::Point<int> offset = {});
}

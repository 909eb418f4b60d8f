#pragma once

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Headless painting into images and pixel checks for the drawing tests.
namespace probe
{
    // Paints into a w x h ARGB image first filled with `canvas`.
    juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw,
                        juce::Colour canvas = juce::Colour (0xff000000));

    juce::Colour at (const juce::Image& image, int x, int y);
    juce::Colour at (const juce::Image& image, juce::Point<float> p);

    // Source over destination, both unpremultiplied; the result as 8-bit channels.
    juce::Colour over (juce::Colour source, juce::Colour destination);

    // The colour a fraction t of the way from a to b, channel by channel.
    juce::Colour mix (juce::Colour a, juce::Colour b, float t);

    ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 2);

    // The smallest rectangle holding every pixel farther than `tolerance` from `canvas`; empty when none.
    juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour canvas, int tolerance = 8);

    // The brightest pixel inside area.
    juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area);

    // Pixels that differ between two images of the same size by more than `tolerance` in any channel.
    int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance = 0);

    // The point at distance r and knob angle a (radians, 0 up, clockwise) from c.
    juce::Point<float> onCircle (juce::Point<float> c, float r, float a);
}

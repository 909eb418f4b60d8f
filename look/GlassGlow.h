#pragma once

#include <juce_graphics/juce_graphics.h>

// Four strokes, widest and faintest first, ending with the plain stroke at baseWidth;
// intensity 0.45 is the resting strength.
void strokeGlowPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float baseWidth,
                     float glowWidth, float intensity);

// The alpha byte of glow pass k (0..3) at an intensity.
juce::uint8 glowPassAlpha (int pass, float intensity) noexcept;

/*
 * Fakes a soft glow by stroking one path four times, each pass narrower and more opaque than the
 * last.
 */
#include "look/GlassGlow.h"

#include "look/GlassPrimitives.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Added width per side in units of glowWidth: base 2 and glow 5 give a first stroke of 2 + 2 *
    // 5 * 1.6 = 18 px.
    constexpr float kWidthFactors[4] = { 1.6f, 1.04f, 0.56f, 0.0f };
    constexpr float kAlphaFactors[4] = { 0.045f, 0.058f, 0.078f, 0.12f };
    constexpr float kRestingIntensity = 0.45f;
}

juce::uint8 glowPassAlpha (int pass, float intensity) noexcept
{
    const auto k = (size_t) juce::jlimit (0, 3, pass);
    // The clamp keeps the byte cast in range; at 0.45 the last pass gives 30.6, so 31.
    const auto alpha = Glass::clampUnit (intensity * kAlphaFactors[k] / kRestingIntensity);

    // nearbyint rounds half to even in the default rounding mode.
    return (juce::uint8) std::nearbyint (alpha * 255.0f);
}

void strokeGlowPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float baseWidth,
                     float glowWidth, float intensity)
{
    if (path.isEmpty())
        return;

    for (int k = 0; k < 4; ++k)
    {
        g.setColour (colour.withAlpha (glowPassAlpha (k, intensity)));
        g.strokePath (path, Glass::roundStroke (baseWidth + 2.0f * glowWidth * kWidthFactors[(size_t) k]));
    }
}

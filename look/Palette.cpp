#include "look/Palette.h"

#include <algorithm>

juce::Colour blendRgb (juce::Colour from, juce::Colour to, float t) noexcept
{
    return juce::Colour (ColourMixing::blendArgb (from.getARGB(), to.getARGB(), t));
}

juce::Colour rampColour (const juce::Colour ramp[3], float t) noexcept
{
    // Written so that NaN reads as 0. The ramp starts 30 % in, so its darkest end is still lit.
    const auto clamped = t > 0.0f ? std::min (t, 1.0f) : 0.0f;
    const auto v = 0.3f + 0.7f * clamped;

    if (v < 0.5f)
        return blendRgb (ramp[0], ramp[1], 2.0f * v);

    return blendRgb (ramp[1], ramp[2], 2.0f * (v - 0.5f));
}

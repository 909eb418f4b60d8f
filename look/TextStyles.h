#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

enum class FontRole : int32_t
{
    displayBold = 0,
    displayMedium = 1,
    sansRegular = 2,
    sansMedium = 3,
    sansSemiBold = 4,
    monoSemiBold = 5
};

struct TextStyle
{
    FontRole role;
    float size;       // font height, px
    float lineHeight; // line box height, px; descriptive only
    float tracking;   // extra letter spacing as a fraction of the height
    uint32_t colour;  // ARGB
    uint32_t capitals; // 1 when the text is shown upper-cased
};

namespace TextStyles
{
    inline constexpr TextStyle buttonCaption { FontRole::sansSemiBold, 10.5f, 14.0f, 0.1f, 0xffc3c9d2, 1 };
    inline constexpr TextStyle segmentLabel { FontRole::sansSemiBold, 10.5f, 14.0f, 0.08f, 0xff949dab, 1 };
    inline constexpr TextStyle caption { FontRole::sansSemiBold, 10.5f, 14.0f, 0.12f, 0xff949dab, 1 };
    inline constexpr TextStyle unit { FontRole::sansMedium, 10.0f, 12.0f, 0.04f, 0xff949dab, 0 };
    inline constexpr TextStyle body { FontRole::sansRegular, 11.5f, 14.0f, 0.0f, 0xffc3c9d2, 0 };
    inline constexpr TextStyle chip { FontRole::sansSemiBold, 11.0f, 14.0f, 0.1f, 0xffc3c9d2, 1 };
    inline constexpr TextStyle textButton { FontRole::sansMedium, 12.0f, 14.0f, 0.0f, 0xffc3c9d2, 0 };
    inline constexpr TextStyle axisLabel { FontRole::monoSemiBold, 10.5f, 12.0f, 0.0f, 0xff949dab, 0 };
    inline constexpr TextStyle value { FontRole::monoSemiBold, 12.0f, 14.0f, 0.0f, 0xfff2f4f7, 0 };
    inline constexpr TextStyle hint { FontRole::sansRegular, 11.0f, 14.0f, 0.0f, 0xff949dab, 0 };
    inline constexpr TextStyle presetName { FontRole::sansMedium, 14.0f, 18.0f, 0.0f, 0xfff2f4f7, 0 };
    inline constexpr TextStyle bigValue { FontRole::monoSemiBold, 15.0f, 18.0f, 0.0f, 0xfff2f4f7, 0 };
    inline constexpr TextStyle title { FontRole::displayBold, 22.0f, 26.0f, -0.01f, 0xfff2f4f7, 0 };
    inline constexpr TextStyle subCaption { FontRole::sansMedium, 10.0f, 12.0f, 0.12f, 0xff949dab, 1 };
    inline constexpr TextStyle knobUnit { FontRole::sansMedium, 10.0f, 12.0f, 0.06f, 0xff949dab, 1 };
    inline constexpr TextStyle chipButton { FontRole::sansSemiBold, 10.0f, 12.0f, 0.04f, 0xffc3c9d2, 1 };
}

// A font on the style's embedded typeface, heightOverride px high when above 0, else the
// style's size, with the style's tracking as kerning factor.
juce::Font getFont (const TextStyle& style, float heightOverride = 0.0f);

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Channel mixing on raw ARGB words, so that derived theme colours are compile-time constants.
namespace ColourMixing
{
    // Kept within a byte so that a t outside 0..1 cannot spill into the neighbouring channel.
    constexpr uint32_t mixChannel (uint32_t from, uint32_t to, float t) noexcept
    {
        const auto a = (float) from;
        const auto b = (float) to;
        const auto mixed = (int) (a + (b - a) * t + 0.5f);
        return (uint32_t) (mixed < 0 ? 0 : (mixed > 255 ? 255 : mixed));
    }

    // Red, green and blue mixed separately; the result is always opaque.
    constexpr uint32_t blendArgb (uint32_t from, uint32_t to, float t) noexcept
    {
        const auto channel = [from, to, t] (int shift)
        { return mixChannel ((from >> shift) & 0xffu, (to >> shift) & 0xffu, t) << shift; };

        return 0xff000000u | channel (16) | channel (8) | channel (0);
    }
}

juce::Colour blendRgb (juce::Colour from, juce::Colour to, float t) noexcept;

// Three stops; the middle one is the LED colour of the controls that use the ramp.
juce::Colour rampColour (const juce::Colour ramp[3], float t) noexcept;

namespace PaletteArgb
{
    constexpr uint32_t background = 0xff121419;
    constexpr uint32_t text = 0xffc3c9d2;
    constexpr uint32_t deep = 0xff07080b;
    constexpr uint32_t textDim = 0xff949dab;
    constexpr uint32_t amber = 0xffe4c65b;
    constexpr uint32_t green = 0xff4ad07a;
    constexpr uint32_t accent = 0xff2ad6c6;
    constexpr uint32_t red = 0xffe4595b;
    constexpr uint32_t bright = 0xfff2f4f7;
    constexpr uint32_t well = 0xff040507;
    constexpr uint32_t chipTop = 0xff1b1e24;
    constexpr uint32_t chipBottom = 0xff15171c;
    constexpr uint32_t muted = 0xff5f6670;
    constexpr uint32_t knobTrack = 0xff20232a;
    constexpr uint32_t arcOff = 0xff2e323b;
    constexpr uint32_t white = 0xffffffff;
    constexpr uint32_t black = 0xff000000;

    constexpr uint32_t outline = ColourMixing::blendArgb (background, white, 0.075f);
    constexpr uint32_t plotFill = ColourMixing::blendArgb (well, white, 0.045f);
    constexpr uint32_t divider = ColourMixing::blendArgb (well, white, 0.09f);
}

// The framework's Colour has no constant constructor, so the colours below are set at start-up.
// Their priority runs them before every ordinary static initialiser of the program, also those
// of files that reach a colour through a function without including this header.
#define QUORV_PALETTE_INIT [[gnu::init_priority (101)]]

namespace Palette
{
    inline const juce::Colour background QUORV_PALETTE_INIT { PaletteArgb::background };
    inline const juce::Colour text QUORV_PALETTE_INIT { PaletteArgb::text };
    inline const juce::Colour deep QUORV_PALETTE_INIT { PaletteArgb::deep };
    inline const juce::Colour textDim QUORV_PALETTE_INIT { PaletteArgb::textDim };
    inline const juce::Colour amber QUORV_PALETTE_INIT { PaletteArgb::amber };
    inline const juce::Colour green QUORV_PALETTE_INIT { PaletteArgb::green };
    inline const juce::Colour accent QUORV_PALETTE_INIT { PaletteArgb::accent };
    inline const juce::Colour red QUORV_PALETTE_INIT { PaletteArgb::red };
    inline const juce::Colour bright QUORV_PALETTE_INIT { PaletteArgb::bright };
    inline const juce::Colour well QUORV_PALETTE_INIT { PaletteArgb::well };
    inline const juce::Colour chipTop QUORV_PALETTE_INIT { PaletteArgb::chipTop };
    inline const juce::Colour chipBottom QUORV_PALETTE_INIT { PaletteArgb::chipBottom };
    inline const juce::Colour muted QUORV_PALETTE_INIT { PaletteArgb::muted };
    inline const juce::Colour knobTrack QUORV_PALETTE_INIT { PaletteArgb::knobTrack };
    inline const juce::Colour arcOff QUORV_PALETTE_INIT { PaletteArgb::arcOff };
    inline const juce::Colour white QUORV_PALETTE_INIT { PaletteArgb::white };
    inline const juce::Colour black QUORV_PALETTE_INIT { PaletteArgb::black };

    inline const juce::Colour outline QUORV_PALETTE_INIT { PaletteArgb::outline };
    inline const juce::Colour plotFill QUORV_PALETTE_INIT { PaletteArgb::plotFill };
    inline const juce::Colour divider QUORV_PALETTE_INIT { PaletteArgb::divider };
}

namespace ColourRamps
{
    inline const juce::Colour teal QUORV_PALETTE_INIT [3] { juce::Colour (0xff0e9e92), juce::Colour (0xff2ad6c6), juce::Colour (0xff9af3e8) };
    inline const juce::Colour silver QUORV_PALETTE_INIT [3] { juce::Colour (0xff8e96a3), juce::Colour (0xffd8dde5), juce::Colour (0xffffffff) };
}

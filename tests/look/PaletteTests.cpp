/*
 * Pins the palette to exact ARGB words and checks the two functions that mix its colours. The
 * derived colours are read in three ways that must agree: as copies taken during static
 * initialisation here, through derivedPaletteWords called from another file's static initialiser,
 * and as compile-time constants. The ramp tests take many of their expected values from blendRgb,
 * so an error in the blending itself shows up in the blend test, not there.
 */
#include "look/Palette.h"

#include "PaletteAtStartup.h"

#include <gtest/gtest.h>

namespace
{
    // Read during this file's static initialisation: the derived colours must already be set.
    const juce::Colour outlineSeenAtStart = Palette::outline;
    const juce::Colour plotFillSeenAtStart = Palette::plotFill;
    const juce::Colour dividerSeenAtStart = Palette::divider;

    // The blend rule worked by hand for one channel: the integer part of a + (b - a) t + 0.5.
    int blendByHand (int a, int b, double t)
    {
        // The cast drops the fraction, so adding 0.5 first rounds to nearest; this holds because
        // the sum is not negative for t from 0 to 1. For the outline's red, 18 + (255 - 18) x
        // 0.075 = 35.775, and 36.275 is cut to 36, which is 0x24.
        return (int) (a + (b - a) * t + 0.5);
    }
}

// This can run before this file's own initialisers, so it reads the palette itself and not the
// copies above, which might still be zero. The order outline, plot fill, divider must match the
// array compared in the startup test.
std::array<juce::uint32, 3> derivedPaletteWords()
{
    return { Palette::outline.getARGB(), Palette::plotFill.getARGB(), Palette::divider.getARGB() };
}

TEST (Palette, NamedColoursAreTheTabledValues)
{
    const std::pair<juce::Colour, juce::uint32> colours[] = {
        { Palette::background, 0xff121419 }, { Palette::text, 0xffc3c9d2 },      { Palette::deep, 0xff07080b },
        { Palette::textDim, 0xff949dab },    { Palette::amber, 0xffe4c65b },     { Palette::green, 0xff4ad07a },
        { Palette::accent, 0xff2ad6c6 },     { Palette::red, 0xffe4595b },       { Palette::bright, 0xfff2f4f7 },
        { Palette::well, 0xff040507 },       { Palette::chipTop, 0xff1b1e24 },   { Palette::chipBottom, 0xff15171c },
        { Palette::muted, 0xff5f6670 },      { Palette::knobTrack, 0xff20232a }, { Palette::arcOff, 0xff2e323b },
        { Palette::white, 0xffffffff },      { Palette::black, 0xff000000 },     { Palette::outline, 0xff24262a },
        { Palette::plotFill, 0xff0f1012 },   { Palette::divider, 0xff1b1c1d },
    };

    for (const auto& [colour, argb] : colours)
        EXPECT_EQ (colour.getARGB(), argb) << std::hex << argb;

    const std::pair<const juce::Colour*, std::array<juce::uint32, 3>> ramps[] = {
        { ColourRamps::teal, { 0xff0e9e92, 0xff2ad6c6, 0xff9af3e8 } },
        { ColourRamps::silver, { 0xff8e96a3, 0xffd8dde5, 0xffffffff } },
    };

    for (const auto& [ramp, stops] : ramps)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (ramp[i].getARGB(), stops[i]) << std::hex << stops[i];
}

TEST (Palette, DerivedColoursAreSetBeforeOtherFilesStaticInitialisers)
{
    EXPECT_EQ (outlineSeenAtStart.getARGB(), 0xff24262au);
    EXPECT_EQ (plotFillSeenAtStart.getARGB(), 0xff0f1012u);
    EXPECT_EQ (dividerSeenAtStart.getARGB(), 0xff1b1c1du);

    const std::array<juce::uint32, 3> derived { PaletteArgb::outline, PaletteArgb::plotFill, PaletteArgb::divider };
    EXPECT_EQ (derivedPaletteWordsSeenAtStartup(), derived);

    static_assert (PaletteArgb::outline == 0xff24262a);
    static_assert (PaletteArgb::plotFill == 0xff0f1012);
    static_assert (PaletteArgb::divider == 0xff1b1c1d);
}

TEST (Palette, BlendRgbMixesEachChannelAndIsAlwaysOpaque)
{
    struct Case
    {
        juce::uint32 from, to;
        float t;
    };

    const Case cases[] = {
        { 0xff121419, 0xffffffff, 0.075f }, { 0x80121419, 0x00ffffff, 0.0f }, { 0x00000000, 0x00ffffff, 1.0f },
        { 0xff000000, 0xffffffff, 0.5f },   { 0xffff8000, 0xff0080ff, 0.25f }, { 0x40e4595b, 0xff4ad07a, 0.9f },
    };

    for (const auto& c : cases)
    {
        const auto result = blendRgb (juce::Colour (c.from), juce::Colour (c.to), c.t);
        const juce::Colour from (c.from), to (c.to);

        // Some inputs have alpha 0x80, 0x40 or 0x00. The result must be opaque all the same, and
        // the colour channels are mixed without being scaled by alpha.
        EXPECT_EQ (result.getAlpha(), 0xff);
        EXPECT_EQ (result.getRed(), blendByHand (from.getRed(), to.getRed(), c.t)) << std::hex << c.from;
        EXPECT_EQ (result.getGreen(), blendByHand (from.getGreen(), to.getGreen(), c.t)) << std::hex << c.from;
        EXPECT_EQ (result.getBlue(), blendByHand (from.getBlue(), to.getBlue(), c.t)) << std::hex << c.from;
    }

    EXPECT_EQ (blendRgb (Palette::background, Palette::white, 0.075f).getARGB(), 0xff24262au);
    EXPECT_EQ (blendRgb (juce::Colour (0x10123456), Palette::white, 0.0f).getARGB(), 0xff123456u);
    EXPECT_EQ (blendRgb (Palette::black, Palette::white, 0.5f).getARGB(), 0xff808080u);
}

TEST (Palette, RampColourClampsAndStartsThirtyPercentIn)
{
    const auto* teal = ColourRamps::teal;

    // t = 0 lies 60 % of the way from stop 0 to stop 1.
    const auto start = blendRgb (teal[0], teal[1], 0.6f);

    EXPECT_EQ (rampColour (teal, 0.0f), start);
    EXPECT_EQ (rampColour (teal, -1.0f), start);
    // NaN fails ordinary comparisons, so a plain clamp could let it through; it has to land on the
    // start colour.
    EXPECT_EQ (rampColour (teal, std::numeric_limits<float>::quiet_NaN()), start);
    // The position along the ramp is v = 0.3 + 0.7 t, so t = 2 / 7 gives 0.5, exactly stop 1. In
    // the same way 1 / 7 gives 0.4, which is 80 % of the way from stop 0 to stop 1.
    EXPECT_EQ (rampColour (teal, 2.0f / 7.0f).getARGB(), 0xff2ad6c6u);
    EXPECT_EQ (rampColour (teal, 1.0f), teal[2]);
    EXPECT_EQ (rampColour (teal, 5.0f), teal[2]);

    // t = 0.5 gives v = 0.65, 30 % of the way from stop 1 to stop 2.
    EXPECT_EQ (rampColour (ColourRamps::silver, 0.5f), blendRgb (ColourRamps::silver[1], ColourRamps::silver[2], 0.3f));
    EXPECT_EQ (rampColour (teal, 1.0f / 7.0f), blendRgb (teal[0], teal[1], 0.8f));
}

/*
 * Checks the text styles against a table of expected values, the fonts made from them, the
 * typefaces behind those fonts and the splitting of display text into value and unit. A style
 * names a role, getTypefaces maps the role to a shared typeface, and getFont combines that
 * typeface with the style's size and tracking. The two tables are written out by hand, so a
 * deliberate change to a style or typeface has to be made here as well.
 */
#include "look/TextStyles.h"
#include "look/Typefaces.h"
#include "look/ValueAndUnit.h"

#include <gtest/gtest.h>

namespace
{
    // The real minus sign, U+2212, built from its code point so that it does not depend on the
    // encoding of the source. splitValueAndUnit puts it in place of a leading hyphen.
    const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

    // One expected style. Tracking is a fraction of the font size: 0.1 at 10.5 px adds 1.05 px per
    // character, and a negative value tightens the text. The colour is ARGB.
    struct StyleRow
    {
        const char* name;
        // A reference, so the test reads the style itself and not a copy made while the table was
        // initialised.
        const TextStyle& style;
        FontRole role;
        float size, lineHeight, tracking;
        juce::uint32 colour;
        bool capitals;
    };

    const StyleRow styleTable[] = {
        { "buttonCaption", TextStyles::buttonCaption, FontRole::sansSemiBold, 10.5f, 14.0f, 0.1f, 0xffc3c9d2, true },
        { "segmentLabel", TextStyles::segmentLabel, FontRole::sansSemiBold, 10.5f, 14.0f, 0.08f, 0xff949dab, true },
        { "caption", TextStyles::caption, FontRole::sansSemiBold, 10.5f, 14.0f, 0.12f, 0xff949dab, true },
        { "unit", TextStyles::unit, FontRole::sansMedium, 10.0f, 12.0f, 0.04f, 0xff949dab, false },
        { "body", TextStyles::body, FontRole::sansRegular, 11.5f, 14.0f, 0.0f, 0xffc3c9d2, false },
        { "chip", TextStyles::chip, FontRole::sansSemiBold, 11.0f, 14.0f, 0.1f, 0xffc3c9d2, true },
        { "textButton", TextStyles::textButton, FontRole::sansMedium, 12.0f, 14.0f, 0.0f, 0xffc3c9d2, false },
        { "axisLabel", TextStyles::axisLabel, FontRole::monoSemiBold, 10.5f, 12.0f, 0.0f, 0xff949dab, false },
        { "value", TextStyles::value, FontRole::monoSemiBold, 12.0f, 14.0f, 0.0f, 0xfff2f4f7, false },
        { "hint", TextStyles::hint, FontRole::sansRegular, 11.0f, 14.0f, 0.0f, 0xff949dab, false },
        { "presetName", TextStyles::presetName, FontRole::sansMedium, 14.0f, 18.0f, 0.0f, 0xfff2f4f7, false },
        { "bigValue", TextStyles::bigValue, FontRole::monoSemiBold, 15.0f, 18.0f, 0.0f, 0xfff2f4f7, false },
        { "title", TextStyles::title, FontRole::displayBold, 22.0f, 26.0f, -0.01f, 0xfff2f4f7, false },
        { "subCaption", TextStyles::subCaption, FontRole::sansMedium, 10.0f, 12.0f, 0.12f, 0xff949dab, true },
        { "knobUnit", TextStyles::knobUnit, FontRole::sansMedium, 10.0f, 12.0f, 0.06f, 0xff949dab, true },
        { "chipButton", TextStyles::chipButton, FontRole::sansSemiBold, 10.0f, 12.0f, 0.04f, 0xffc3c9d2, true },
    };

    struct FaceRow
    {
        FontRole role;
        // A pointer to the data member, which lets the loop read the field directly and compare it
        // with what forRole returns for the same role.
        juce::Typeface::Ptr TypefaceSet::*member;
        const char* family;
        const char* style;
    };

    // No row of styleTable uses displayMedium, so its typeface is covered by this table alone.
    const FaceRow faceTable[] = {
        { FontRole::sansRegular, &TypefaceSet::sansRegular, "IBM Plex Sans", "Regular" },
        { FontRole::sansMedium, &TypefaceSet::sansMedium, "IBM Plex Sans", "Medium" },
        { FontRole::sansSemiBold, &TypefaceSet::sansSemiBold, "IBM Plex Sans", "SemiBold" },
        { FontRole::monoSemiBold, &TypefaceSet::monoSemiBold, "JetBrains Mono", "SemiBold" },
        { FontRole::displayBold, &TypefaceSet::displayBold, "Space Grotesk", "Bold" },
        { FontRole::displayMedium, &TypefaceSet::displayMedium, "Space Grotesk", "Medium" },
    };
}

TEST (TextStyles, EveryStyleResolvesToItsEmbeddedTypefaceSizeAndTracking)
{
    const auto& faces = getTypefaces();

    for (const auto& row : styleTable)
    {
        SCOPED_TRACE (row.name);

        EXPECT_EQ (row.style.role, row.role);
        EXPECT_FLOAT_EQ (row.style.size, row.size);
        EXPECT_FLOAT_EQ (row.style.lineHeight, row.lineHeight);
        EXPECT_FLOAT_EQ (row.style.tracking, row.tracking);
        EXPECT_EQ (row.style.colour, row.colour);
        // Compared as an unsigned 0 or 1, hence the conversion of the expected bool.
        EXPECT_EQ (row.style.capitals, row.capitals ? 1u : 0u);

        const auto font = getFont (row.style);
        // Compares pointers, not names: the font must hold the shared typeface itself, since a
        // system font of the same name would be a different object.
        EXPECT_EQ (font.getTypefacePtr().get(), faces.forRole (row.role).get());
        EXPECT_FLOAT_EQ (font.getHeight(), row.size);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), row.tracking);
    }
}

TEST (TextStyles, TypefacesComeFromTheEmbeddedFilesNotTheSystem)
{
    const auto& faces = getTypefaces();
    // Both calls must return the same set, otherwise the pointer comparisons in these tests would
    // mean nothing.
    EXPECT_EQ (&faces, &getTypefaces());

    for (const auto& row : faceTable)
    {
        const auto& face = faces.*(row.member);
        // Stops the test on a null typeface, because the following lines dereference it.
        ASSERT_NE (face, nullptr) << row.family;
        EXPECT_EQ (face.get(), faces.forRole (row.role).get());
        EXPECT_EQ (face->getName(), row.family);
        EXPECT_EQ (face->getStyle(), row.style) << row.family;

        // Glyphs decoded from the file: a real outline, not the fallback font's.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face->getGlyphPositions ("Q", glyphs, offsets);
        // An index outside a juce::Array reads as 0, so without this stop an empty result would go
        // on to test glyph 0 instead of the Q.
        ASSERT_EQ (glyphs.size(), 1);

        juce::Path glyph;
        EXPECT_TRUE (face->getOutlineForGlyph (glyphs[0], glyph));
        EXPECT_FALSE (glyph.isEmpty()) << row.family;
    }
}

// Tracking stays a factor and so grows with the override: 0.12 is 1.26 px at 10.5 px and 1.68 px
// at 14 px. A height of zero or less counts as no override and leaves the style's own size.
TEST (TextStyles, GetFontHeightOverrideReplacesTheSizeOnly)
{
    const auto large = getFont (TextStyles::caption, 14.0f);
    EXPECT_FLOAT_EQ (large.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (large.getExtraKerningFactor(), 0.12f);
    EXPECT_EQ (large.getTypefacePtr().get(), getTypefaces().sansSemiBold.get());

    for (auto ignored : { 0.0f, -3.0f })
        EXPECT_FLOAT_EQ (getFont (TextStyles::caption, ignored).getHeight(), 10.5f);

    // Tracking widens the text by its fraction of the height per character.
    const auto plain = getFont (TextStyles::body);
    const auto tracked = plain.withExtraKerningFactor (0.1f);
    // Four characters at 0.1 of 11.5 px make 4.6 px. The body style has no tracking of its own, so
    // the difference comes from the added factor alone.
    EXPECT_NEAR (tracked.getStringWidthFloat ("ABCD") - plain.getStringWidthFloat ("ABCD"), 4 * 0.1f * 11.5f, 0.01f);
}

// Outer spaces are trimmed, then the last word is cut off if it is a known unit, with case taken
// into account: "1 / 4 ms" splits before "ms", while "5 HZ" and "Half Time" stay whole. The minus
// sign is replaced with or without a unit, and a plus sign is kept.
TEST (TextStyles, SplitValueAndUnitCutsOffKnownUnitsOnly)
{
    struct Case
    {
        juce::String text, value, unit;
    };

    const Case cases[] = {
        { "-12.0 dB", minus + "12.0", "dB" },
        { "1.50 kHz", "1.50", "kHz" },
        { "4 bars", "4", "bars" },
        { "1 bar", "1", "bar" },
        { "25 %", "25", "%" },
        { "440 Hz", "440", "Hz" },
        { "12.5 ms", "12.5", "ms" },
        { "2.4 s", "2.4", "s" },
        { "-7 st", minus + "7", "st" },
        { "+15 ct", "+15", "ct" },
        { "1.5 oct", "1.5", "oct" },
        { "90 deg", "90", "deg" },
        { "+3.0 dB", "+3.0", "dB" },
        { "  20 Hz  ", "20", "Hz" },
        { "Half Time", "Half Time", "" },
        { "5 HZ", "5 HZ", "" },
        { "Off", "Off", "" },
        { "-inf", minus + "inf", "" },
        { "-inf dB", minus + "inf", "dB" },
        { "1 / 4 ms", "1 / 4", "ms" },
        { "", "", "" },
        { "   ", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto split = splitValueAndUnit (c.text);
        EXPECT_EQ (split.value, c.value) << c.text;
        EXPECT_EQ (split.unit, c.unit) << c.text;
    }
}

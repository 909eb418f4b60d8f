/*
 * Paints the header's buttons into images without a window and judges them by their pixels. What a
 * button adds is found by subtracting a second image, either the bare glass chip or a twin field
 * without the name, and measuring the bounds or the row centres of what is left. Both images need
 * the same size and the same black canvas, and a button must have its size before it is painted,
 * since the image takes its dimensions from it.
 */
#include "editor/GlassHeader.h"

#include "look/GlassChips.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    const juce::Colour canvas (0xff000000);

    juce::Image paint (juce::Button& button)
    {
        return probe::render (button.getWidth(), button.getHeight(),
                              [&] (juce::Graphics& g) { button.paintEntireComponent (g, false); }, canvas);
    }

    // The header's glass chip alone, as both buttons draw it under their content.
    juce::Image bareChip (int w, int h)
    {
        // These arguments have to equal those the buttons use. Otherwise the chip itself would
        // count as ink in the comparisons below.
        return probe::render (w, h, [&] (juce::Graphics& g)
                              { drawGlassChip (g, juce::Rectangle<float> ((float) w, (float) h), {}, 7.0f, juce::Colour (0x14ffffff)); },
                              canvas);
    }

    // The smallest rectangle holding every pixel that differs between the two images.
    juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b, int tolerance = 24)
    {
        // Stays empty when no pixel differs, which the tests read as nothing drawn. The right and
        // bottom edges are exclusive: a single pixel at x = 5 gives a right edge of 6.
        juce::Rectangle<int> bounds;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                // The largest of the three channel differences decides, so a change of hue at
                // equal brightness counts too. The default tolerance drops the faintest
                // anti-aliased edges.
                const auto d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                           std::abs (p.getBlue() - q.getBlue()) });

                if (d > tolerance)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                              : bounds.getUnion ({ x, y, 1, 1 });
            }

        return bounds;
    }

    // The mean x of the pixels of row y that differ from the bare chip.
    float inkCentreInRow (const juce::Image& image, const juce::Image& chip, int y)
    {
        // Pixels over the threshold count equally, however faint. The mean is of pixel indices,
        // which lie half a pixel left of the pixel centres, so callers need some tolerance.
        auto sum = 0.0f, count = 0.0f;

        for (int x = 0; x < image.getWidth(); ++x)
            if (std::abs (image.getPixelAt (x, y).getBrightness() - chip.getPixelAt (x, y).getBrightness()) > 0.1f)
            {
                sum += (float) x;
                count += 1.0f;
            }

        // Minus one marks a row without ink. Callers check for it before they compare positions.
        return count > 0.0f ? sum / count : -1.0f;
    }

    // Measures the capitals, as the field draws them, and adds 2 px. The tests below use this as
    // the width the tag takes up, so it must agree with the field's own sum.
    float tagWidth (const juce::String& tag)
    {
        return getFont (TextStyles::caption).getStringWidthFloat (tag.toUpperCase()) + 2.0f;
    }
}

TEST (ChevronButton, IsNamedForItsDirectionAndPointsThatWay)
{
    const struct { int direction; const char* name; bool pointsLeft; } cases[] = {
        { -1, "Previous preset", true }, { +1, "Next preset", false },
    };

    const auto chip = bareChip (28, 28);

    for (const auto& c : cases)
    {
        GlassHeader::ChevronButton button (c.direction);
        button.setSize (28, 28);
        EXPECT_EQ (button.getName(), c.name);
        EXPECT_EQ (button.direction, c.direction);

        // The tip sits at (14 + 2d, 14), the two ends at (14 - 2d, 10) and (14 - 2d, 18).
        const auto image = paint (button);
        const auto tip = inkCentreInRow (image, chip, 14);
        const auto top = inkCentreInRow (image, chip, 10);
        const auto bottom = inkCentreInRow (image, chip, 18);
        ASSERT_GE (tip, 0.0f);
        ASSERT_GE (top, 0.0f);
        // For direction -1 the tip is expected at x = 12 and the ends at x = 16; for +1 the two
        // swap.
        EXPECT_NEAR (tip, 14.0f + 2.0f * (float) c.direction, 1.0f) << c.name;
        EXPECT_NEAR (top, 14.0f - 2.0f * (float) c.direction, 1.0f) << c.name;
        EXPECT_NEAR (bottom, top, 0.5f) << c.name;
        EXPECT_EQ (tip < top, c.pointsLeft) << c.name;

        const auto ink = differenceBounds (image, chip);
        // The bare lines span x 12 to 16 and y 10 to 18. The larger box leaves room for the
        // stroke's thickness and its soft edges.
        EXPECT_TRUE (juce::Rectangle<int> (10, 8, 9, 13).contains (ink)) << c.name << " " << ink.toString();
    }
}

TEST (PresetField, ShowsTheTagInCapitalsOnlyWhileItTakesLessThan45PercentOfTheInnerWidth)
{
    for (const juce::String tag : { "User", "Factory" })
    {
        const auto tw = tagWidth (tag);
        const auto threshold = tw / 0.45f; // inner width at which the tag just fits

        // The inner width is the field's less 12 px on either side. A tag of 36 px has its
        // threshold at 36 / 0.45 = 80, so 105 px (81 inside) shows it and 103 px (79 inside) does
        // not.
        const struct { int width; bool shown; } cases[] = {
            { (int) std::ceil (threshold) + 24 + 1, true },
            { (int) std::floor (threshold) + 24 - 1, false },
            { 280, true },
        };

        for (const auto& c : cases)
        {
            GlassHeader::PresetField field ("Preset");
            field.setSize (c.width, 28);
            field.displayTag = tag;
            // No display name is set, so the tag is the only content that can differ from the bare
            // chip. The name given to the constructor must not appear either.
            const auto ink = differenceBounds (paint (field), bareChip (c.width, 28));

            if (! c.shown)
            {
                EXPECT_TRUE (ink.isEmpty()) << tag << " at " << c.width;
                continue;
            }

            // Right-aligned at the end of the inner area, 12 px in from the right edge.
            const auto innerRight = (float) c.width - 12.0f;
            ASSERT_FALSE (ink.isEmpty()) << tag << " at " << c.width;
            // The last glyph may end slightly before its advance width, hence the 2 px of slack.
            EXPECT_NEAR ((float) ink.getRight(), innerRight, 2.0f) << tag;
            EXPECT_GE ((float) ink.getX(), innerRight - tw - 1.0f) << tag;
            EXPECT_NEAR ((float) ink.getWidth(), tw - 2.0f, 3.0f) << tag;
        }
    }
}

TEST (PresetField, KeepsTheNameEightPixelsClearOfTheTagAndOfTheRightEdge)
{
    const juce::String longName ("An Extremely Long Preset Name For A Late Night Vocal Bus");
    // The inner area runs from 12 to 268. The name's box ends 8 px before the tag, or with no tag
    // 8 px before the end of that area, at 260.
    const struct { const char* tag; float nameEnd; } cases[] = {
        { "Factory", 12.0f + (256.0f - tagWidth ("Factory")) - 8.0f },
        { "", 12.0f + 256.0f - 8.0f },
    };

    for (const auto& c : cases)
    {
        // Two fields alike but for the name: chip and tag cancel out in the difference and only
        // the name's ink remains.
        GlassHeader::PresetField withName ("Preset"), tagOnly ("Preset");

        for (auto* field : { &withName, &tagOnly })
        {
            field->setSize (280, 28);
            field->displayTag = c.tag;
        }

        withName.displayName = longName;
        const auto nameInk = differenceBounds (paint (withName), paint (tagOnly));

        ASSERT_FALSE (nameInk.isEmpty()) << c.tag;
        EXPECT_GE (nameInk.getX(), 12) << c.tag;
        EXPECT_LE ((float) nameInk.getRight(), c.nameEnd + 0.5f) << c.tag;
        // Shortened text seldom ends exactly at the edge of its box, so up to 12 px may stay free.
        // The lower bound catches a name cut much too early.
        EXPECT_GT ((float) nameInk.getRight(), c.nameEnd - 12.0f) << c.tag << ": the name fills its box";
    }
}

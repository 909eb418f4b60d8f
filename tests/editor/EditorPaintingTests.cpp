/*
 * Checks the editor's painted surface pixel by pixel, and the text of its readouts. The first
 * tests render the backdrop and the header plate into images and compare them with colours
 * computed here from the gradient's geometry. The fixture tests render the real editor twice, once
 * with its own paint and once as bare plates, so that what differs is the lettering, divider and
 * master section on top. Their areas come from the editor's layout, so a resize has to come before
 * both renders.
 */
#include "EditorFixture.h"

#include "editor/EditorPainting.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    const juce::Colour backdrop (0xff030406);
    const juce::Colour glowCentre (0xff0e1015);
    const juce::Colour glowMiddle (0xff07080b);

    // The glow's colour at normalised radius t: centre, the middle stop at 0.55, then backdrop.
    juce::Colour glowAt (double t)
    {
        // Both branches give glowMiddle at 0.55, so the ramp has no jump there. At t = 0.775,
        // halfway along the outer part, the second branch mixes by 0.225 / 0.45 = 0.5. From 1
        // outwards the result is the plain backdrop, as at the two bottom corners tested below.
        if (t <= 0.55)
            return probe::mix (glowCentre, glowMiddle, (float) (t / 0.55));

        return t < 1.0 ? probe::mix (glowMiddle, backdrop, (float) ((t - 0.55) / 0.45)) : backdrop;
    }

    // Pixels where two images differ, bounded.
    juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Stays empty when no pixel differs beyond the tolerance of 12, which the tests read as
        // "nothing painted here". A pixel beyond the image's edge reads as transparent in both
        // images, so an area that overhangs the edge adds no difference.
        juce::Rectangle<int> bounds;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! probe::near (a.getPixelAt (x, y), b.getPixelAt (x, y), 12))
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    }

    // GoogleTest constructs this struct anew for each test, and the EditorFixture base with it.
    // surface() and plates() both read the editor's current size, so a pair to be compared must be
    // rendered without a resize in between.
    struct EditorPaintingTest : ::testing::Test, EditorFixture
    {
        // The window's own surface, without its children.
        juce::Image surface()
        {
            return probe::render (editor->getWidth(), editor->getHeight(), [this] (juce::Graphics& g) { editor->paint (g); });
        }

        // The backdrop and the two plates alone: what the surface is painted on.
        juce::Image plates()
        {
            return probe::render (editor->getWidth(), editor->getHeight(), [this] (juce::Graphics& g)
                                  {
                                      drawEditorBackdrop (g, editor->getLocalBounds().toFloat());
                                      drawHeaderBar (g, editor->headerArea.toFloat(), 10.0f);
                                      drawHeaderBar (g, editor->chainArea.toFloat(), 10.0f);
                                  });
        }
    };
}

TEST (EditorBackdrop, GlowIsAnEllipseCentredAboveTheTopEdge)
{
    const juce::Rectangle<float> r (0.0f, 0.0f, 1440.0f, 940.0f);
    const auto image = probe::render (1440, 940, [&] (juce::Graphics& g) { drawEditorBackdrop (g, r); });

    // Radii 1296 (0.9 of the width) and 639.2 (0.68 of the height), centre (720, -112.8).
    const auto expected = [] (double x, double y)
    {
        // The 0.5 moves from the pixel's corner to its centre. The glow's centre lies 0.12 of the
        // height above the top edge, 0.12 * 940 = 112.8, hence the plus sign. Pixel (720, 0) is
        // then 113.3 px below it, and 113.3 / 639.2 gives a t of about 0.18.
        const auto dx = (x + 0.5 - 720.0) / 1296.0, dy = (y + 0.5 + 112.8) / 639.2;
        return glowAt (std::sqrt (dx * dx + dy * dy));
    };

    const juce::Point<int> points[] = { { 720, 0 }, { 720, 100 }, { 720, 240 }, { 720, 400 }, { 720, 600 },
                                        { 200, 0 }, { 1300, 150 }, { 0, 0 },    { 0, 939 },   { 1439, 939 } };

    for (const auto& p : points)
        EXPECT_TRUE (probe::near (probe::at (image, p.x, p.y), expected (p.x, p.y), 1)) << p.toString();

    EXPECT_GT (probe::at (image, 720, 0).getRed(), backdrop.getRed() + 6);
}

TEST (EditorBackdrop, LimitsTheGlowToItsAreaAndItsSizeToFixedMaxima)
{
    const juce::Colour canvas (0xff808080);
    const auto image = probe::render (1000, 700, [] (juce::Graphics& g)
                                      { drawEditorBackdrop (g, { 100.0f, 100.0f, 800.0f, 500.0f }); }, canvas);

    EXPECT_EQ (probe::inkBounds (image, canvas, 0), juce::Rectangle<int> (100, 100, 800, 500));
    // The centre lies 60 px above the area's top and the vertical radius is 340 px, so t is about
    // 0.18. The half pixel is left out here; its effect is far below the tolerance of 1.
    EXPECT_TRUE (probe::near (probe::at (image, 500, 100), glowAt (0.12 * 500.0 / (0.68 * 500.0)), 1));

    // A 3000 px wide window keeps radii of 1300 and 640.
    const auto wide = probe::render (3000, 2000, [] (juce::Graphics& g) { drawEditorBackdrop (g, { 0.0f, 0.0f, 3000.0f, 2000.0f }); });
    // 0.9 * 3000 and 0.68 * 2000 would give 2700 and 1360, so both limits apply. The centre's
    // offset is not limited: it stays at 0.12 * 2000 = 240 px above the edge. At (2900, 10) the
    // horizontal part alone exceeds 1, so plain backdrop is expected.
    const auto t = [] (double x, double y) { return std::hypot ((x + 0.5 - 1500.0) / 1300.0, (y + 0.5 + 240.0) / 640.0); };

    for (const auto& p : { juce::Point<int> (1500, 0), { 1500, 300 }, { 700, 50 }, { 2900, 10 } })
        EXPECT_TRUE (probe::near (probe::at (wide, p.x, p.y), glowAt (t (p.x, p.y)), 1)) << p.toString();

    // Nothing to draw in an empty area, and nothing breaks.
    const auto empty = probe::render (10, 10, [] (juce::Graphics& g) { drawEditorBackdrop (g, {}); }, canvas);
    EXPECT_EQ (probe::inkBounds (empty, canvas, 0), juce::Rectangle<int>());
}

TEST (EditorBackdrop, HeaderBarIsAGradientPlateWithSheenAndOutline)
{
    const juce::Colour canvas (0xff000000);
    const juce::Colour top (0xd614161b), bottom (0xeb0a0b0e);
    const auto image = probe::render (420, 64, [] (juce::Graphics& g) { drawHeaderBar (g, { 10.0f, 10.0f, 400.0f, 44.0f }, 10.0f); }, canvas);

    // The plate is 44 px high from y = 10, so row 32 mixes at 22.5 / 44, about 0.51. Both plate
    // colours are translucent, so the mix is laid over the canvas before it is compared.
    const auto plateAt = [&] (int y) { return probe::over (probe::mix (top, bottom, ((float) y + 0.5f - 10.0f) / 44.0f), canvas); };

    for (const auto y : { 20, 32, 45 })
        EXPECT_TRUE (probe::near (probe::at (image, 210, y), plateAt (y), 3)) << y;

    EXPECT_TRUE (probe::near (probe::at (image, 210, 11), probe::over (juce::Colour (0x17ffffff), plateAt (11)), 3));
    EXPECT_TRUE (probe::near (probe::at (image, 210, 10), probe::over (juce::Colour (0x12ffffff), plateAt (10)), 3));
    EXPECT_TRUE (probe::near (probe::at (image, 10, 10), canvas, 3)); // outside the rounded corner
    EXPECT_TRUE (probe::near (probe::at (image, 210, 60), canvas, 0));
}

TEST (EditorPainting, SampleRateReadsInWholeKilohertz)
{
    const struct { double rate; const char* text; } cases[] = {
        { 48000.0, "48 kHz" }, { 44100.0, "44 kHz" }, { 88200.0, "88 kHz" }, { 96000.0, "96 kHz" },
        { 22050.0, "22 kHz" }, { 192000.0, "192 kHz" }, { 0.0, "48 kHz" }, { -44100.0, "48 kHz" },
        { std::numeric_limits<double>::quiet_NaN(), "48 kHz" }, { std::numeric_limits<double>::infinity(), "48 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sampleRateText (c.rate), c.text) << c.rate;
}

TEST_F (EditorPaintingTest, TrimReadoutsCarryTheirSignAndMixNone)
{
    const struct { const char* id; juce::Slider* slider; float value; bool trim; } cases[] = {
        { "main.inGain", &editor->inputTrimSlider, 0.0f, true },
        { "main.inGain", &editor->inputTrimSlider, 3.5f, true },
        { "main.outGain", &editor->outputTrimSlider, -6.2f, true },
        { "main.mix", &editor->mixSlider, 0.5f, false },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.value);
        const auto own = parameter (c.id).getCurrentValueAsText();
        // Built from the parameter's own text, so a change of units or decimals there does not
        // break the test. Zero counts as positive and gets a plus; a negative value already has
        // its minus, and the mix gets no sign.
        const auto expected = c.trim && c.value >= 0.0f ? "+" + own : own;
        EXPECT_EQ (masterReadoutText (*c.slider, c.trim), expected) << c.id << " " << c.value;
    }

    EXPECT_TRUE (masterReadoutText (editor->outputTrimSlider, true).startsWith ("-"));
    EXPECT_FALSE (masterReadoutText (editor->outputTrimSlider, true).startsWith ("+-"));
}

TEST_F (EditorPaintingTest, SurfaceCarriesTitleMakerDividerSampleRateAndMaster)
{
    const auto painted = surface();
    const auto bare = plates();

    const auto tw = getFont (TextStyles::title).getStringWidthFloat ("Quorvel");
    const auto title = differenceBounds (painted, bare, editor->titleArea.withWidth ((int) std::ceil (tw) + 2));
    ASSERT_FALSE (title.isEmpty());
    EXPECT_LE (title.getX(), 24);

    const auto makerX = editor->titleArea.getX() + (int) std::ceil (tw + 9.0f);
    const auto maker = differenceBounds (painted, bare, editor->titleArea.withLeft (makerX));
    ASSERT_FALSE (maker.isEmpty());
    EXPECT_LE (maker.getX(), makerX + 2);

    // The search area is 3 px larger on each side, so equality shows both that the divider fills
    // its area and that it does not spill over.
    const auto divider = differenceBounds (painted, bare, editor->dividerArea.expanded (3, 3));
    EXPECT_EQ (divider, editor->dividerArea);

    // Right-aligned in its box.
    const auto rate = differenceBounds (painted, bare, editor->sampleRateArea);
    ASSERT_FALSE (rate.isEmpty());
    EXPECT_GE (rate.getRight(), editor->sampleRateArea.getRight() - 2);

    // The master section's plate, header and readouts, and nothing of the surface outside
    // the header, the master section and the chain bar.
    EXPECT_EQ (differenceBounds (painted, bare, editor->masterArea.expanded (2)).getIntersection (editor->masterArea.expanded (1)),
               differenceBounds (painted, bare, editor->masterArea.expanded (2)));
    EXPECT_TRUE (differenceBounds (painted, bare, editor->utilityBar.getBounds()).isEmpty());
    EXPECT_TRUE (differenceBounds (painted, bare, editor->getPanelArea (0)).isEmpty());
}

TEST_F (EditorPaintingTest, MakerWordIsLeftOutWhenTheTitleAreaHasNoRoomForIt)
{
    const auto tw = getFont (TextStyles::title).getStringWidthFloat ("Quorvel");
    const auto makerWidth = getFont (TextStyles::subCaption).getStringWidthFloat ("KELVO");
    // 22 px is the title area's left edge and 9 px the gap after the title. The gap is a whole
    // number, so makerX - 9 below is the title's own right end, rounded up.
    const auto makerX = 22 + (int) std::ceil (tw + 9.0f);

    // Below the limits the title gets what the header has: here 10 px beside the title.
    const struct { int titleWidth; bool maker; } cases[] = {
        { (int) std::ceil (tw + 9.0f) + 10, false },
        { (int) std::ceil (tw + 9.0f + makerWidth) + 1, true },
    };

    for (const auto& c : cases)
    {
        editor->setSize (44 + c.titleWidth, 300);
        ASSERT_EQ (editor->titleArea.getWidth(), c.titleWidth);

        const auto painted = surface();
        const auto bare = plates();
        EXPECT_EQ (differenceBounds (painted, bare, editor->titleArea.withLeft (makerX)).isEmpty(), ! c.maker) << c.titleWidth;
        EXPECT_FALSE (differenceBounds (painted, bare, editor->titleArea.withRight (makerX - 9)).isEmpty());
    }
}

TEST_F (EditorPaintingTest, SampleRateBoxShowsThePreparedRate)
{
    // This image is taken before the test prepares anything, so the final check also needs the
    // fixture's initial readout to be that of 48000 Hz.
    const auto at48 = surface();
    processor.prepareToPlay (44100.0, 512);
    const auto at44 = surface();
    processor.prepareToPlay (48000.0, 512);

    EXPECT_FALSE (differenceBounds (at48, at44, editor->sampleRateArea).isEmpty());
    EXPECT_TRUE (differenceBounds (at48, surface(), editor->getLocalBounds()).isEmpty());
}

/*
 * Checks the scope by painting it into an image and reading the pixels back. A test writes the
 * public histories, the write index or the readout values directly, renders, and then either finds
 * how far a trace reaches in one pixel column or counts the differences from a picture of the bare
 * frame. The fixture starts with the level at -90 dB, which paints as a flat line on the centre.
 * The pixel positions belong to a scope of 120 x 124, so the test that tries several widths works
 * out its own right edge.
 */
#include "editor/panels/PressScope.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"

#include "support/PaintProbe.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    // A 120 x 124 scope: plot (1, 23, 118, 100), centre line y 73, band amplitude 49 px,
    // 118 entries shown with the newest at x 119.
    constexpr int kWidth = 120, kHeight = 124;
    // The centre is 23 + 100 / 2 = 73, and the amplitude is half the plot height less 1 px.
    constexpr float kPlotTop = 23.0f, kPlotHeight = 100.0f, kCentre = 73.0f, kAmplitude = 49.0f;
    constexpr int kPlotRight = 119;

    // The three colour tests compare channels instead of exact values, so that translucent and
    // antialiased pixels still count. A grey has equal channels and matches none of them.
    bool isTeal (juce::Colour c) { return (int) c.getGreen() - (int) c.getRed() > 25; }
    bool isAmber (juce::Colour c) { return (int) c.getRed() - (int) c.getBlue() > 12 && c.getGreen() > c.getBlue(); }
    bool isRed (juce::Colour c) { return (int) c.getRed() - (int) c.getGreen() > 60; }

    struct Extent
    {
        int top, bottom;
    };

    // Gives the first and last matching rows of one column, or nothing if no row matches. Gaps are
    // not noticed: matches at y 20, 21 and 40 give 20 to 40.
    std::optional<Extent> columnExtent (const juce::Image& image, int x, bool (*matches) (juce::Colour))
    {
        std::optional<Extent> extent;

        // The rows are visited downwards, so the first match sets both ends and later ones move
        // just the bottom.
        for (int y = 0; y < image.getHeight(); ++y)
            if (matches (image.getPixelAt (x, y)))
                extent = extent ? Extent { extent->top, y } : Extent { y, y };

        return extent;
    }

    struct PressScopeTest : ::testing::Test
    {
        PressScopeTest()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            scope.setSize (kWidth, kHeight);
            scope.accentColour = Palette::accent;
            scope.levelHistory.fill (-90.0f);
        }

        // The destructor body runs before the members are destroyed, so the global default is
        // cleared while lookAndFeel still exists.
        ~PressScopeTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        juce::Image render() { return probe::render (scope.getWidth(), scope.getHeight(), [this] (juce::Graphics& g) { scope.paint (g); }); }

        // The scope's frame alone: background, title, readout and border.
        juce::Image frame (const juce::String& title, const juce::String& readout)
        {
            return probe::render (scope.getWidth(), scope.getHeight(), [&] (juce::Graphics& g)
            {
                // The tests that use this picture allow no differing pixel, so these calls, their
                // order and their arguments have to agree with what the scope paints.
                const auto r = scope.getLocalBounds().toFloat();
                drawScopeBackground (g, r, 8.0f);
                drawScopeTitle (g, r, title);
                drawScopeReadout (g, r, splitValueAndUnit (readout));
                drawScopeBorder (g, r, 8.0f);
            });
        }

        // Slot of the j-th newest entry (j = 0 the newest).
        size_t newest (int j) const { return (size_t) ((scope.writeIndex - j + 2 * PressScope::historySize) % PressScope::historySize); }

        QuorvLookAndFeel lookAndFeel;
        PressScope scope;
    };
}

TEST (PressScopeReadout, ShowsOneDecimalWithAPlusOnlyAboveZero)
{
    // The minus sign takes several UTF-8 bytes. The literals are split after \x92 because a hex
    // escape takes in all hex digits that follow it, and would otherwise swallow the first digit
    // of the number.
    const struct { float value; const char* shown; } cases[] = {
        { 0.0f, "0.0" }, { 0.05f, "0.0" }, { -0.05f, "0.0" }, { 0.03f, "0.0" }, { -0.04f, "0.0" },
        { 0.06f, "+0.1" }, { 3.24f, "+3.2" }, { 12.0f, "+12.0" },
        { -0.06f, juce::CharPointer_UTF8 ("\xe2\x88\x92" "0.1") }, { -7.26f, juce::CharPointer_UTF8 ("\xe2\x88\x92" "7.3") },
    };

    for (const auto& c : cases)
    {
        const auto text = pressScopeReadout (c.value);
        EXPECT_EQ (text.value, juce::String (juce::CharPointer_UTF8 (c.shown))) << c.value;
        EXPECT_EQ (text.unit, "dB") << c.value;
    }
}

TEST_F (PressScopeTest, LetsClicksThroughToThePanel)
{
    // Both flags start as true, so a false can only have come from the scope.
    bool childClicks = true, selfClicks = true;
    scope.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
}

TEST_F (PressScopeTest, LevelIsABandAboutTheCentreAsWideAsTheLevel)
{
    // p = clamp((dB + 60) / 60, 0, 1); the band reaches p x 49 px either side of y 73. The
    // 1 px stroke adds half a pixel each way.
    const struct { float dB; float reach; } cases[] = {
        { -60.0f, 0.0f }, { -90.0f, 0.0f }, { -30.0f, 24.5f }, { -15.0f, 36.75f }, { 0.0f, kAmplitude }, { 6.0f, kAmplitude },
    };

    for (const auto& c : cases)
    {
        // The whole history is filled, so column 60 stands for the rest. At -15 dB, p = 45 / 60 =
        // 0.75 and the reach is 0.75 x 49 = 36.75 px, from about y 36 to y 110.
        scope.levelHistory.fill (c.dB);
        const auto extent = columnExtent (render(), 60, isTeal);
        // Even a reach of 0 leaves the stroke on the centre line, so there must be teal at the
        // lowest levels too.
        ASSERT_TRUE (extent.has_value()) << c.dB;
        EXPECT_NEAR ((float) extent->top, kCentre - c.reach, 1.5f) << c.dB;
        EXPECT_NEAR ((float) extent->bottom, kCentre + c.reach, 1.5f) << c.dB;
    }
}

TEST_F (PressScopeTest, ShowsTheNewestEntriesWithTheNewestAtTheRightEdge)
{
    // The twenty newest entries at 0 dB, all older ones at -30 dB; writeIndex 5 makes the
    // newest entries wrap around the start of the history.
    const struct { int width; } cases[] = { { 60 }, { kWidth }, { 400 } };

    for (const auto& c : cases)
    {
        scope.setSize (c.width, kHeight);
        scope.writeIndex = 5;
        scope.levelHistory.fill (-30.0f);

        // With writeIndex 5 and 220 slots, entries 0 to 5 lie in slots 5 down to 0, and entry 6 is
        // (5 - 6 + 440) % 220 = slot 219.
        for (int j = 0; j < 20; ++j)
            scope.levelHistory[newest (j)] = 0.0f;

        const auto image = render();
        const auto right = c.width - 1; // the plot's right edge: the newest entry
        // Entries 5 and 30 keep well clear of the step between entries 19 and 20, where the slope
        // of the trace would blur the reach.
        const auto fullReach = columnExtent (image, right - 5, isTeal);
        const auto halfReach = columnExtent (image, right - 30, isTeal);
        ASSERT_TRUE (fullReach && halfReach) << c.width;
        EXPECT_NEAR ((float) fullReach->top, kCentre - kAmplitude, 1.5f) << c.width;
        EXPECT_NEAR ((float) halfReach->top, kCentre - 24.5f, 1.5f) << c.width;

        // 220 entries at most: a wider plot is empty left of the oldest one.
        const auto plotWidth = c.width - 2;
        const auto shown = std::min (plotWidth, PressScope::historySize);
        // At width 400 the right edge is x 399 and 220 entries are shown, so there is a trace at x
        // 184 and none at x 174.
        EXPECT_TRUE (columnExtent (image, right - shown + 5, isTeal).has_value()) << c.width;

        if (shown < plotWidth)
        {
            EXPECT_FALSE (columnExtent (image, right - shown - 5, isTeal).has_value()) << c.width;
        }
    }
}

TEST_F (PressScopeTest, ReductionHangsFromTheTopEdgeAboveAVisibleAmount)
{
    // q = clamp(gr / 24, 0, 1) of the plot's 100 px below y 23; nothing at all unless some
    // q exceeds 0.002 (0.048 dB).
    const auto without = render();

    const struct { float dB; float lineY; } drawn[] = {
        { 6.0f, kPlotTop + 25.0f }, { 12.0f, kPlotTop + 50.0f }, { 24.0f, kPlotTop + kPlotHeight }, { 40.0f, kPlotTop + kPlotHeight },
        { 0.06f, kPlotTop + 0.25f },
    };

    for (const auto& c : drawn)
    {
        scope.reductionHistory.fill (c.dB);
        const auto image = render();
        const auto extent = columnExtent (image, 60, isAmber);
        ASSERT_TRUE (extent.has_value()) << c.dB;
        EXPECT_NEAR ((float) extent->top, kPlotTop, 1.0f) << c.dB;
        // At 24 dB and above the line falls on y 123, just past the plot's last row, so the
        // expected bottom is held at 122.
        EXPECT_NEAR ((float) extent->bottom, std::min (c.lineY, kPlotTop + kPlotHeight - 1.0f), 1.5f) << c.dB;
    }

    // 0.048 / 24 is 0.002, the limit itself, which does not exceed it. The picture must then equal
    // the one taken before any reduction was written.
    for (const float dB : { 0.048f, 0.02f, 0.0f })
    {
        scope.reductionHistory.fill (dB);
        EXPECT_EQ (probe::countDifferences (render(), without), 0) << dB;
    }

    // One entry above the amount is enough to draw the whole trace.
    scope.reductionHistory.fill (0.0f);
    scope.reductionHistory[newest (40)] = 12.0f;
    const auto spike = columnExtent (render(), kPlotRight - 40, isAmber);
    ASSERT_TRUE (spike.has_value());
    EXPECT_NEAR ((float) spike->bottom, kPlotTop + 50.0f, 1.5f);
}

TEST_F (PressScopeTest, StageMarksSitOnTheTopEdgeAtTheirEntries)
{
    scope.writeIndex = 100;
    scope.stageHistory[newest (10)] = true;
    scope.stageHistory[newest (50)] = true;
    const auto image = render();

    for (const int j : { 10, 50 })
    {
        const auto extent = columnExtent (image, kPlotRight - j, isRed);
        ASSERT_TRUE (extent.has_value()) << j;
        // Exact rows, with no tolerance: a mark covers y 23 to 26.
        EXPECT_EQ (extent->top, (int) kPlotTop) << j;
        EXPECT_EQ (extent->bottom, (int) kPlotTop + 3) << j;
    }

    // Entries 9 and 11 are the direct neighbours of a mark, so one wider than its own column fails
    // here.
    for (const int j : { 9, 11, 30 })
        EXPECT_FALSE (columnExtent (image, kPlotRight - j, isRed).has_value()) << j;
}

TEST_F (PressScopeTest, TitleAndReadoutFollowTheModeAndValue)
{
    const struct { bool multiband; float value; const char* title; const char* readout; } cases[] = {
        { false, -3.24f, "GR", "-3.2 dB" }, { true, 2.0f, "Mov", "+2.0 dB" }, { false, 0.04f, "GR", "0.0 dB" }, { true, -0.05f, "Mov", "0.0 dB" },
    };

    const juce::Rectangle<int> strip (0, 0, kWidth, 22); // above the plot

    for (const auto& c : cases)
    {
        scope.multiband = c.multiband;
        scope.currentValue = c.value;
        // The traces are missing from the frame picture, so the comparison is cut down to the rows
        // above the plot.
        const auto shown = render().getClippedImage (strip).createCopy();
        const auto expected = frame (c.title, c.readout).getClippedImage (strip).createCopy();
        EXPECT_EQ (probe::countDifferences (shown, expected), 0) << c.title << " " << c.readout;
    }
}

TEST_F (PressScopeTest, APlotOneEntryWideDrawsNoTrace)
{
    // All three histories would show plainly, so an empty plot can only come from its width.
    scope.levelHistory.fill (0.0f);
    scope.reductionHistory.fill (12.0f);
    scope.stageHistory.fill (true);

    scope.setSize (3, kHeight); // plot 1 px wide
    EXPECT_EQ (probe::countDifferences (render(), frame ("GR", "0.0 dB")), 0);

    // Two entries are the fewest that can be joined by a line.
    scope.setSize (4, kHeight);
    EXPECT_GT (probe::countDifferences (render(), frame ("GR", "0.0 dB")), 0);

    // No size at all paints nothing.
    scope.setSize (0, kHeight);
    // The image starts fully transparent, so a single painted pixel would give non-empty ink
    // bounds.
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    scope.paint (g);
    EXPECT_TRUE (probe::inkBounds (image, juce::Colour (0x00000000), 0).isEmpty());
}

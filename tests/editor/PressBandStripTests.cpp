#include "editor/panels/PressBandStrip.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"

#include "support/PaintProbe.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // 130 x 36: label column 30 px, bars from x 30 over 100 px about x 80; rows 12 px high,
    // cells 10 px from y 1, 13 and 25.
    struct PressBandStripTest : ::testing::Test
    {
        PressBandStripTest()
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            strip.setSize (130, 36);
            strip.onBandSelected = [this] (int band) { reported.push_back (band); };
        }

        ~PressBandStripTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        void clickAt (float y) { strip.mouseDown (syntheticMouseEvent (strip, { 60.0f, y })); }

        QuorvLookAndFeel lookAndFeel;
        PressBandStrip strip;
        std::vector<int> reported;
    };
}

TEST_F (PressBandStripTest, AClickPicksItsRowsBandAndReportsOnlyChanges)
{
    EXPECT_EQ (strip.selectedBand, 1);

    // band = clamp(3 y / height, 0, 2) with y in the framework's whole pixels (rounded).
    const struct { float y; int band; std::vector<int> reported; } clicks[] = {
        { 30.0f, 2, { 2 } },
        { 35.0f, 2, { 2 } },       // the selected band again: nothing
        { 0.0f, 0, { 2, 0 } },
        { 11.4f, 0, { 2, 0 } },
        { 11.6f, 1, { 2, 0, 1 } },
        { 23.4f, 1, { 2, 0, 1 } },
        { 24.0f, 2, { 2, 0, 1, 2 } },
        { -6.0f, 0, { 2, 0, 1, 2, 0 } },  // above the strip, as a drag might report
        { 80.0f, 2, { 2, 0, 1, 2, 0, 2 } },
    };

    for (const auto& c : clicks)
    {
        clickAt (c.y);
        EXPECT_EQ (strip.selectedBand, c.band) << c.y;
        EXPECT_EQ (reported, c.reported) << c.y;
    }

    // Without a callback the selection still changes.
    strip.onBandSelected = nullptr;
    clickAt (0.0f);
    EXPECT_EQ (strip.selectedBand, 0);
}

TEST_F (PressBandStripTest, RowsShowCellsGainBarsCentreLinesAndTheSelection)
{
    strip.accentColour = Palette::accent;
    strip.bandGainDb = { 9.0f, -18.0f, 36.0f }; // half right, full left, clamped full right
    const auto canvas = juce::Colour (0xff000000);
    const auto image = probe::render (130, 36, [this] (juce::Graphics& g) { strip.paint (g); }, canvas);

    // 0xff040507 brightened by 0.03, and by 0.06 for the selected band.
    const juce::Colour cell (0xff0b0c0e), selectedCell (0xff121315);
    const auto bar = [] (juce::Colour c, juce::Colour under) { return probe::over (c.withAlpha ((juce::uint8) 0xd9), under); };

    const struct { const char* what; int x, y; juce::Colour expected; } pixels[] = {
        { "LO bar reaches 9/18 of the half width", 104, 5, bar (Palette::green, cell) },
        { "LO cell beyond the bar", 106, 5, cell },
        { "LO cell left of the centre", 50, 5, cell },
        { "LO centre line over the bar", 80, 5, Palette::divider },
        { "MID bar reaches the left end", 31, 17, bar (Palette::amber, selectedCell) },
        { "MID cell right of the centre", 110, 17, selectedCell },
        { "MID outline, top edge", 110, 13, probe::over (Palette::accent.withAlpha ((juce::uint8) 0xe6), selectedCell) },
        { "MID outline, bottom edge", 110, 22, probe::over (Palette::accent.withAlpha ((juce::uint8) 0xe6), selectedCell) },
        { "MID outline, left of the cells", 29, 17, probe::over (Palette::accent.withAlpha ((juce::uint8) 0xe6), canvas) },
        { "HI bar clamped to the right end", 128, 29, bar (Palette::green, cell) },
        { "HI cell left of the centre", 50, 29, cell },
        { "HI centre line", 80, 29, Palette::divider },
        { "gap between rows", 110, 12, canvas },
    };

    for (const auto& p : pixels)
        EXPECT_TRUE (probe::near (probe::at (image, p.x, p.y), p.expected, 3)) << p.what;

    // The labels: the selected band's in the accent, the others in the dim grey.
    const auto lo = probe::brightest (image, { 0, 1, 28, 10 });
    const auto mid = probe::brightest (image, { 0, 13, 28, 10 });
    EXPECT_GT ((int) mid.getGreen() - (int) mid.getRed(), 80);
    EXPECT_LT (std::abs ((int) lo.getBlue() - (int) lo.getRed()), 40);
    EXPECT_GT (lo.getBrightness(), 0.35f);
}

/*
 * Shows a four-cell segment control in a headless window, clicks it at chosen positions and
 * compares its painting with drawSegments called directly. The fixture turns each onChange call
 * into an entry in a list, so a test can tell no report from a report of cell 0. The control only
 * reports clicks; its selection is a plain field set from outside.
 */
#include "look/SegmentControl.h"

#include "look/GlassSegments.h"

#include "support/HeadlessWindow.h"
#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    // The window is declared before the control, so it is destroyed after it.
    struct SegmentControlTest : ::testing::Test
    {
        void SetUp() override
        {
            segments.labels = { "Stereo", "Mid", "Side", "Left" };
            segments.onChange = [this] (int index) { clicked.push_back (index); };
            window.show (segments, { 0, 0, 124, 30 });
        }

        HeadlessWindow window { 124, 30 };
        SegmentControl segments;
        std::vector<int> clicked;
    };
}

TEST_F (SegmentControlTest, AClickReportsTheCellUnderItAndSelectsNothing)
{
    // Four cells of 28.5 px in one row, 2 px apart inside a 2 px margin: 2, 32.5, 63, 93.5.
    struct Case
    {
        float x;
        int cell;
    };

    const Case cases[] = {
        { 10.0f, 0 },  { 31.0f, 0 },  // the gap's left half belongs to the cell on the left
        { 32.0f, 1 },  { 63.0f, 2 },  // its right half to the cell on the right
        { 122.5f, 3 }, { 0.5f, -1 }, { 123.5f, -1 }, // the outermost pixel is no cell
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        clicked.clear();
        window.click ({ c.x, 15.0f });

        if (c.cell < 0)
            EXPECT_TRUE (clicked.empty());
        else
            EXPECT_EQ (clicked, std::vector<int> { c.cell });
    }

    // Still the initial value although cells 1 to 3 were clicked: whoever handles onChange has to
    // set the selection.
    EXPECT_EQ (segments.selected, 0);
}

TEST_F (SegmentControlTest, ColumnsLimitTheRowLength)
{
    segments.maxColumns = 2;
    EXPECT_EQ (segments.getColumns(), 2);

    // Two rows of two: the lower right cell.
    window.click ({ 100.0f, 25.0f });
    // Row 1, column 1 with two columns gives 1 * 2 + 1 = 3.
    EXPECT_EQ (clicked, std::vector<int> { 3 });

    // Zero lifts the limit, so all four labels share one row again.
    segments.maxColumns = 0;
    EXPECT_EQ (segments.getColumns(), 4);
}

TEST_F (SegmentControlTest, WithoutLabelsItDrawsAndReportsNothing)
{
    segments.labels.clear();
    window.click ({ 10.0f, 15.0f });

    EXPECT_TRUE (clicked.empty());
    const juce::Colour canvas (0xff808080);
    const auto painted = probe::render (124, 30, [this] (juce::Graphics& g) { segments.paint (g); }, canvas);
    EXPECT_TRUE (probe::inkBounds (painted, canvas, 0).isEmpty());
}

TEST_F (SegmentControlTest, PaintsTheWellWithItsSelectionAndMark)
{
    struct Case
    {
        int selected, marked, maxColumns;
        bool enabled;
    };

    const Case cases[] = { { 0, -1, 0, true }, { 2, 1, 0, true }, { 3, 0, 2, true }, { 1, 3, 0, false } };

    for (const auto& c : cases)
    {
        segments.selected = c.selected;
        segments.marked = c.marked;
        segments.maxColumns = c.maxColumns;
        segments.setEnabled (c.enabled);

        const auto painted = probe::render (124, 30, [this] (juce::Graphics& g) { segments.paint (g); });
        const auto expected = probe::render (124, 30, [&] (juce::Graphics& g)
        {
            // drawSegments is given the real column count, so the control's 0 for no limit becomes
            // 4 here.
            drawSegments (g, { 0, 0, 124, 30 }, segments.labels, c.selected, c.maxColumns < 1 ? 4 : c.maxColumns,
                          c.marked, c.enabled);
        });

        EXPECT_EQ (probe::countDifferences (painted, expected), 0) << c.selected << " " << c.marked;
    }
}

// Fractions are cut off, so 2.9 gives 2. Values outside the range go to the nearest end, and a
// count of 0 still gives index 0, not -1.
TEST (SegmentIndexForChoice, TruncatesAndKeepsWithinTheCells)
{
    const struct
    {
        float value;
        int count, index;
    } cases[] = { { 0.0f, 4, 0 }, { 2.9f, 4, 2 }, { 3.0f, 4, 3 }, { 7.0f, 4, 3 }, { -2.0f, 4, 0 }, { 5.0f, 0, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (segmentIndexForChoice (c.value, c.count), c.index) << c.value << " of " << c.count;
}

/*
 * Checks the layout arithmetic behind the panels: placing items in a grid, choosing a knob set,
 * counting columns, adding up grid height and sharing out a height. Expected results are written
 * out in pixels, with edge values on both sides of a threshold where a choice changes. The grid
 * tests use plain components with no parent or window, because the bounds given to them are all
 * that is read back.
 */
#include "editor/panels/PanelLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    // Owns the components and lends out raw pointers, which stay valid as long as the Items object
    // does.
    struct Items
    {
        explicit Items (int count)
        {
            for (int i = 0; i < count; ++i)
                owned.push_back (std::make_unique<juce::Component>());
        }

        std::vector<juce::Component*> pointers() const
        {
            std::vector<juce::Component*> list;

            for (const auto& c : owned)
                list.push_back (c.get());

            return list;
        }

        juce::Component& operator[] (size_t i) const { return *owned[i]; }

        std::vector<std::unique_ptr<juce::Component>> owned;
    };
}

// In the case of five in three, a column is 66.67 px wide, so a 52 px item starts 7.33 px in, at
// 7. The last row has one free cell and moves right by 33.33 px, giving 40.67 and 107.33, rounded
// to 41 and 107. In the narrow case, 1, 34 and 67 agree with rounding the column centres 16.67, 50
// and 83.33 and stepping back 16, the whole part of half the 33 px width.
TEST (LayoutGrid, PlacesItemsRowByRowAndCentresAnIncompleteLastRow)
{
    // Columns are area width / columns wide; an item is at most cellWidth wide, centred on
    // its column (x rounded), and a short last row moves right by half a column per free cell.
    const struct
    {
        const char* what;
        juce::Rectangle<int> area;
        int count, columns, cellWidth, rowHeight, gap;
        std::vector<juce::Rectangle<int>> expected;
        // Height of all rows with gaps between them but none after the last.
        int height;
    } cases[] = {
        { "two in a 160 px row", { 10, 20, 160, 78 }, 2, 2, 60, 78, 10, { { 20, 20, 60, 78 }, { 100, 20, 60, 78 } }, 78 },
        { "nine in three columns",
          { 0, 0, 200, 300 },
          9,
          3,
          60,
          78,
          10,
          { { 3, 0, 60, 78 }, { 70, 0, 60, 78 }, { 137, 0, 60, 78 },
            { 3, 88, 60, 78 }, { 70, 88, 60, 78 }, { 137, 88, 60, 78 },
            { 3, 176, 60, 78 }, { 70, 176, 60, 78 }, { 137, 176, 60, 78 } },
          3 * 78 + 2 * 10 },
        { "five in three: the last two centred",
          { 0, 0, 200, 300 },
          5,
          3,
          52,
          72,
          4,
          { { 7, 0, 52, 72 }, { 74, 0, 52, 72 }, { 141, 0, 52, 72 }, { 41, 76, 52, 72 }, { 107, 76, 52, 72 } },
          2 * 72 + 4 },
        { "columns narrower than a cell", { 0, 0, 100, 80 }, 3, 3, 60, 78, 10,
          { { 1, 0, 33, 78 }, { 34, 0, 33, 78 }, { 67, 0, 33, 78 } }, 78 },
        { "one in one column", { 5, 5, 40, 78 }, 1, 1, 60, 78, 10, { { 5, 5, 40, 78 } }, 78 },
    };

    for (const auto& c : cases)
    {
        Items items (c.count);
        const auto height = layoutGrid (c.area, items.pointers(), c.columns, c.cellWidth, c.rowHeight, c.gap);
        EXPECT_EQ (height, c.height) << c.what;

        // Runs over the expected rectangles, so a case needs one for each of its items to be
        // checked in full.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (items[i].getBounds(), c.expected[i]) << c.what << ", item " << i;
    }
}

TEST (LayoutGrid, SkipsNullItemsAndPlacesNothingWithoutItemsOrColumns)
{
    Items items (2);
    juce::Component untouched;
    untouched.setBounds (1, 2, 3, 4);

    // The null takes up no cell: the third pointer lands in the second column, and the height
    // stays at one row.
    EXPECT_EQ (layoutGrid ({ 10, 20, 160, 78 }, { &items[0], nullptr, &items[1] }, 2, 60, 78, 10), 78);
    EXPECT_EQ (items[0].getBounds(), juce::Rectangle<int> (20, 20, 60, 78));
    EXPECT_EQ (items[1].getBounds(), juce::Rectangle<int> (100, 20, 60, 78));

    EXPECT_EQ (layoutGrid ({ 0, 0, 100, 100 }, { nullptr, nullptr }, 2, 60, 78, 10), 0);
    EXPECT_EQ (layoutGrid ({ 0, 0, 100, 100 }, {}, 2, 60, 78, 10), 0);
    // With no columns there is no column width to compute, so the item keeps its bounds and the
    // height is 0.
    EXPECT_EQ (layoutGrid ({ 0, 0, 100, 100 }, { &untouched }, 0, 60, 78, 10), 0);
    EXPECT_EQ (untouched.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
}

TEST (KnobSizes, RegularFromNinetySixPixelsToSpare)
{
    // Compares addresses, because the function returns a reference to one of the two shared sets,
    // not a copy.
    EXPECT_EQ (&knobSizesForSpareHeight (96), &KnobSizes::regular);
    EXPECT_EQ (&knobSizesForSpareHeight (500), &KnobSizes::regular);
    EXPECT_EQ (&knobSizesForSpareHeight (95), &KnobSizes::compact);
    EXPECT_EQ (&knobSizesForSpareHeight (-40), &KnobSizes::compact);
}

TEST (KnobColumns, EstimatedAtFiftySixPixelsAndFromTheSetsCells)
{
    // (width, estimated, regular: 56 px cells, compact: 48 px cells)
    const int cases[][4] = {
        { 0, 1, 1, 1 }, { 55, 1, 1, 1 }, { 111, 1, 1, 2 }, { 112, 2, 2, 2 }, { 143, 2, 2, 2 },
        { 144, 2, 2, 3 }, { 168, 3, 3, 3 }, { 1000, 3, 3, 3 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (estimatedKnobColumns (c[0]), c[1]) << c[0];
        EXPECT_EQ (knobColumnsFor (c[0], KnobSizes::regular), c[2]) << c[0];
        EXPECT_EQ (knobColumnsFor (c[0], KnobSizes::compact), c[3]) << c[0];
    }
}

TEST (KnobGridHeight, RowsOfTheSetsRowHeightAndGap)
{
    EXPECT_EQ (knobGridHeight (9, 3, KnobSizes::regular), 3 * 88 - 10);
    // Nine items in two columns need five rows, the last half empty: 5 * 72 + 4 * 4 = 376.
    EXPECT_EQ (knobGridHeight (9, 2, KnobSizes::compact), 5 * 72 + 4 * 4);
    EXPECT_EQ (knobGridHeight (1, 3, KnobSizes::regular), 78);
    EXPECT_EQ (knobGridHeight (0, 3, KnobSizes::regular), 0);
    EXPECT_EQ (knobGridHeight (4, 0, KnobSizes::regular), 0);
}

TEST (HeightBudget, TakesWhatIsLeftAndNeverLessThanNothing)
{
    HeightBudget budget (100);
    EXPECT_EQ (budget.take (30), 30);
    // A negative request yields 0 and gives nothing back, so the next call still finds 70 of the
    // 100 left.
    EXPECT_EQ (budget.take (-5), 0);
    EXPECT_EQ (budget.take (90), 70);
    EXPECT_EQ (budget.take (10), 0);
    EXPECT_EQ (budget.remaining(), 0);

    HeightBudget overdrawn (-20);
    EXPECT_EQ (overdrawn.take (10), 0);
    // An overdrawn budget keeps its negative value, although what it hands out stops at 0.
    EXPECT_EQ (overdrawn.remaining(), -20);
}

/*
 * Exercises a grid of mode cells bound to a parameter in both directions. A parameter change moves
 * the selection and repaints, while a click on another cell writes that cell's index back as one
 * gesture. Clicks go through a headless window, at positions worked out from the grid's current
 * size and columns, and painting is compared with the shared segment drawing. Grids are locals of
 * the tests, so they go before the fixture's processor and window.
 */
#include "editor/panels/HeatModeGrid.h"
#include "look/GlassSegments.h"

#include "editor/PanelTestSupport.h"
#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
    // The position of a label is the parameter value it stands for.
    const juce::StringArray nineModes { "TAPE", "TUBE", "DRIVE", "FUZZ", "AIR", "CONSOLE", "XFMR", "SOFT", "HARD" };

    struct HeatModeGridTest : paneltest::PanelTest
    {
        // Dereferences the lookup, so the parameter must exist. The test for a missing one passes
        // its unknown ID to the grid instead.
        juce::RangedAudioParameter& mode() { return *processor.parameters.getParameter ("sat.mode"); }

        // The grid in a window, 3 columns of 70 x 24 px cells.
        void show (HeatModeGrid& grid) { window.show (grid, { 0, 0, 210, 74 }); }

        // Uses the same layout function as the kit and reads the column count afresh, so it stays
        // right after setColumns. The grid needs its size first.
        juce::Point<float> cellCentre (const HeatModeGrid& grid, int index) const
        {
            return segmentCellBounds (grid.getLocalBounds().toFloat(), grid.getLabels().size(), grid.getColumns(), index)
                .getCentre();
        }

        HeadlessWindow window { 210, 74 };
    };
}

TEST_F (HeatModeGridTest, SelectionFollowsTheParameterFromTheStart)
{
    // Set before the grid exists, so the selection can only come from the value read at
    // construction.
    set ("sat.mode", 4.0f);
    HeatModeGrid grid (processor.parameters, "sat.mode", nineModes, "Nine voices");
    EXPECT_EQ (grid.getSelected(), 4);
    EXPECT_EQ (grid.getTooltip(), "Nine voices");
    EXPECT_EQ (grid.getColumns(), 3);

    // Attached after construction, so the recorder sees only repaints caused by the changes that
    // follow.
    auto& recorder = paneltest::recordRepaints (grid);
    set ("sat.mode", 7.0f);
    EXPECT_EQ (grid.getSelected(), 7);
    EXPECT_FALSE (recorder.areas.empty());

    recorder.areas.clear();
    // Setting the count it already has must not repaint; a real change must.
    grid.setColumns (3);
    EXPECT_TRUE (recorder.areas.empty());
    grid.setColumns (2);
    EXPECT_EQ (grid.getColumns(), 2);
    EXPECT_FALSE (recorder.areas.empty());

    // A value beyond the labels selects the last cell.
    HeatModeGrid three (processor.parameters, "sat.mode", { "A", "B", "C" }, {});
    // The parameter still stands at 7, and three labels end at index 2.
    EXPECT_EQ (three.getSelected(), 2);
    EXPECT_EQ (three.getTooltip(), "");
}

TEST_F (HeatModeGridTest, ClickAsksTheParameterForTheCellInOneGesture)
{
    HeatModeGrid grid (processor.parameters, "sat.mode", nineModes, {});
    show (grid);

    // No index repeats the one before it, so the clicks from the second on are real changes. The
    // last one leaves cell 3 selected, which the next loop relies on.
    for (const auto index : { 5, 0, 8, 3 })
    {
        // A new counter per click, so that one gesture means one for this click and not a running
        // total.
        GestureCounter gestures (mode());
        window.click (cellCentre (grid, index));
        EXPECT_EQ (get ("sat.mode"), (float) index);
        EXPECT_EQ (grid.getSelected(), index);
        EXPECT_TRUE (gestures.sawOneGesture()) << index;
    }

    // The selected cell asks for nothing, and neither does the outermost pixel.
    for (const auto p : { cellCentre (grid, 3), juce::Point<float> (0.5f, 0.5f) })
    {
        GestureCounter gestures (mode());
        window.click (p);
        EXPECT_TRUE (gestures.sawNothing());
        EXPECT_EQ (get ("sat.mode"), 3.0f);
    }

    // In two columns the ninth cell sits alone in the fifth row, centred.
    grid.setColumns (2);
    const auto lone = cellCentre (grid, 8);
    // Nine modes in two columns need five rows. Centring the last cell puts it at half of 210 px,
    // not in the left column.
    EXPECT_FLOAT_EQ (lone.x, 105.0f);
    window.click (lone);
    EXPECT_EQ (get ("sat.mode"), 8.0f);
}

TEST_F (HeatModeGridTest, WithoutItsParameterOrSizeItIgnoresClicks)
{
    set ("sat.mode", 2.0f);
    // Watches the real mode parameter throughout, to show that neither grid below touches it.
    GestureCounter gestures (mode());

    HeatModeGrid unbound (processor.parameters, "sat.nothing", nineModes, {});
    show (unbound);
    // Cell 6 is not the selected one, so the click is ignored for want of a parameter and not
    // because the cell was already chosen.
    window.click (cellCentre (unbound, 6));
    EXPECT_EQ (unbound.getSelected(), 0);

    HeatModeGrid empty (processor.parameters, "sat.mode", nineModes, {});
    // Called directly, because a grid without a size has no area on which the window could land a
    // click.
    empty.mouseDown (syntheticMouseEvent (empty, { 0.0f, 0.0f }));

    EXPECT_TRUE (gestures.sawNothing());
    EXPECT_EQ (get ("sat.mode"), 2.0f);
}

TEST_F (HeatModeGridTest, PaintsTheSelectedModeLitWhileEnabledAndDimmedWhileNot)
{
    HeatModeGrid grid (processor.parameters, "sat.mode", nineModes, {});
    grid.setSize (210, 74);
    // Holds the grid by reference, so each call paints its state at that moment and the same
    // lambda serves before and after a change.
    const auto paint = [&grid] { return probe::render (210, 74, [&grid] (juce::Graphics& g) { grid.paint (g); }); };
    const auto cell = [] (const juce::Image& image, int index)
    {
        // A clipped image still shares the pixels of the whole one; the copy makes the cell an
        // image of its own.
        return image.getClippedImage (segmentCellBounds ({ 0.0f, 0.0f, 210.0f, 74.0f }, 9, 3, index).toNearestInt()).createCopy();
    };

    set ("sat.mode", 0.0f);
    const auto tapeSelected = paint();
    set ("sat.mode", 5.0f);
    const auto consoleSelected = paint();

    // The selected CONSOLE cell is not drawn like an unselected one, nor like the lifted TAPE cell.
    EXPECT_GT (probe::countDifferences (cell (consoleSelected, 5), cell (tapeSelected, 5), 8), 20);
    EXPECT_GT (probe::countDifferences (cell (consoleSelected, 0), cell (tapeSelected, 0), 8), 20);

    // The kit draws it exactly so: selection 5, three columns, nothing marked, active.
    const auto kit = [] (bool active)
    {
        return probe::render (210, 74, [active] (juce::Graphics& g)
                              { drawSegments (g, { 0.0f, 0.0f, 210.0f, 74.0f }, nineModes, 5, 3, -1, active); });
    };
    // Both images come from the same renderer at the same size, so an exact match can be asked
    // for.
    EXPECT_EQ (probe::countDifferences (consoleSelected, kit (true)), 0);

    // The selection stays at 5, so the difference found next is due to the disabled state alone.
    grid.setEnabled (false);
    const auto disabled = paint();
    EXPECT_GT (probe::countDifferences (disabled, consoleSelected, 8), 20);
    EXPECT_EQ (probe::countDifferences (disabled, kit (false)), 0);
}

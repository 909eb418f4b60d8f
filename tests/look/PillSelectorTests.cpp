/*
 * Checks a segmented selector in both directions: a parameter change must move the selected cell,
 * and a click must reach the parameter as one gesture. A second, marked cell shows where the
 * macros would take the choice, with -1 for none; tests of it set up the macro first, then call
 * refresh, then read the mark. The fixture tests run on MacroTestProcessor, and the last test
 * repeats the main path on QuorvAudioProcessor.
 */
#include "look/PillSelector.h"

#include "engine/QuorvAudioProcessor.h"
#include "look/GlassSegments.h"

#include "support/ControlFixtures.h"
#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"
#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    const juce::StringArray sixLabels { "One", "Two", "Three", "Four", "Five", "Six" };

    // Six cells in one row of a 184 x 30 selector: 28.33 px wide, the first at x 2.
    juce::Point<float> cellCentre (int index)
    {
        // This fits only a selector with six labels at the fixture's size; with another count the
        // point could fall in a different cell.
        return segmentCellBounds ({ 0, 0, 184, 30 }, 6, 6, index).getCentre();
    }

    struct PillSelectorTest : ::testing::Test
    {
        MacroTestProcessor processor;
        HeadlessWindow window { 184, 30 };
    };
}

TEST_F (PillSelectorTest, TheSelectedCellFollowsTheParameter)
{
    processor.set ("fx.mode", 2.0f);
    PillSelector pills (processor.state, "fx.mode", sixLabels, "Mode of the effect");
    window.show (pills, { 0, 0, 184, 30 });

    EXPECT_EQ (pills.getSegments().selected, 2);
    EXPECT_EQ (pills.getSegments().getBounds(), juce::Rectangle<int> (0, 0, 184, 30));
    EXPECT_EQ (pills.getSegments().getTooltip(), "Mode of the effect");

    window.resetRepaints();
    processor.set ("fx.mode", 4.0f);
    EXPECT_EQ (pills.getSegments().selected, 4);
    EXPECT_GT (window.repaints(), 0);
}

TEST_F (PillSelectorTest, AClickSetsTheChoiceInOneGestureAndTheChosenCellSetsNothing)
{
    PillSelector pills (processor.state, "fx.mode", sixLabels, {});
    window.show (pills, { 0, 0, 184, 30 });

    {
        // The inner scope ends this counter before the second click, which gets a counter of its
        // own and must leave it empty because cell 3 is already chosen.
        GestureCounter gestures (processor.parameter ("fx.mode"));
        window.click (cellCentre (3));

        EXPECT_EQ (processor.get ("fx.mode"), 3.0f);
        EXPECT_EQ (pills.getSegments().selected, 3);
        EXPECT_TRUE (gestures.sawOneGesture());
    }

    GestureCounter gestures (processor.parameter ("fx.mode"));
    window.click (cellCentre (3));
    EXPECT_TRUE (gestures.sawNothing());
}

TEST_F (PillSelectorTest, AValueBeyondTheLabelsShowsTheLastCell)
{
    processor.set ("fx.mode", 5.0f);
    const PillSelector pills (processor.state, "fx.mode", { "One", "Two", "Three", "Four" }, {});
    EXPECT_EQ (pills.getSegments().selected, 3);
}

TEST_F (PillSelectorTest, WithoutItsParameterShowsTheFirstCellAndIgnoresClicks)
{
    // A value other than 0 is set on the real parameter, so the checks below can tell the fallback
    // to cell 0 from reading fx.mode, and can show that the click left it alone.
    processor.set ("fx.mode", 2.0f);
    PillSelector pills (processor.state, "fx.missing", sixLabels, {});
    window.show (pills, { 0, 0, 184, 30 });
    window.click (cellCentre (4));
    pills.refresh();

    EXPECT_EQ (pills.getSegments().selected, 0);
    EXPECT_EQ (pills.getSegments().marked, -1);
    EXPECT_EQ (processor.get ("fx.mode"), 2.0f);
}

TEST_F (PillSelectorTest, RefreshOutlinesTheChoiceTheMacrosMoveTo)
{
    PillSelector pills (processor.state, "fx.mode", { "One", "Two", "Three", "Four" }, {});
    window.show (pills, { 0, 0, 184, 30 });

    struct Step
    {
        const char* name;
        float amount, macro;
        int marked;
        bool repaints;
    };

    // The mark is the selected index 0 plus amount x macro, rounded and held to the last label: 5
    // x 0.35 = 1.75 gives 2, and 5 x 1 = 5 gives 3. The steps share one selector, so their order
    // matters: whether a step repaints depends on the mark left by the one before.
    const Step steps[] = {
        { "no assignment", 0.0f, 0.0f, -1, false },
        { "assigned, macro at rest", 5.0f, 0.0f, 0, true },
        { "0.2 x 5 = 1", 5.0f, 0.2f, 1, true },
        { "1.6 rounds up to 2", 5.0f, 0.32f, 2, true },
        { "the same cell again", 5.0f, 0.35f, 2, false },
        { "beyond the labels: the last", 5.0f, 1.0f, 3, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        processor.clearAssignments();

        if (step.amount != 0.0f)
            processor.assign ("fx.mode", 2, step.amount);

        processor.setMacro (2, step.macro);
        // Reset after the macro is set, so the count covers refresh alone.
        window.resetRepaints();
        pills.refresh();

        EXPECT_EQ (pills.getSegments().marked, step.marked);
        EXPECT_EQ (pills.getSegments().selected, 0);
        EXPECT_EQ (window.repaints() > 0, step.repaints);
    }
}

TEST (PillSelectorOnTheProcessor, AMacroMovingTheDynamicsModeOutlinesTheThirdChoice)
{
    QuorvAudioProcessor processor;
    HeadlessWindow window (200, 30);
    const juce::StringArray labels { "Drum", "Glue", "Vocal", "Multi" };

    processor.parameters.getParameter ("dyn.mode")->setValueNotifyingHost (0.0f);
    PillSelector pills (processor.parameters, "dyn.mode", labels, {});
    window.show (pills, { 0, 0, 200, 30 });

    // From the first of four choices the default amount is +3; at 0.6 the mode lands on 0 + 1.8, the third.
    processor.addMacroMapping (1, "dyn.mode");
    // The mapping's index 1 belongs to the parameter macro.2: the index counts from 0, the
    // parameter name from 1.
    processor.parameters.getParameter ("macro.2")->setValueNotifyingHost (0.6f);
    pills.refresh();

    EXPECT_EQ (pills.getSegments().selected, 0);
    EXPECT_EQ (pills.getSegments().marked, 2);

    const auto painted = probe::render (200, 30, [&] (juce::Graphics& g) { pills.paintEntireComponent (g, false); });
    // The 0 and the first 2 after the labels are the selected and marked cells checked above, so
    // the outline must be painted without moving the selection.
    const auto expected = probe::render (200, 30, [&] (juce::Graphics& g) { drawSegments (g, { 0, 0, 200, 30 }, labels, 0, 4, 2, true); });
    EXPECT_EQ (probe::countDifferences (painted, expected), 0);

    // A click asks the processor for the choice; its own cell follows.
    window.click (segmentCellBounds ({ 0, 0, 200, 30 }, 4, 4, 3).getCentre());
    EXPECT_EQ (processor.getParameterValue ("dyn.mode"), 3.0f);
    EXPECT_EQ (pills.getSegments().selected, 3);
}

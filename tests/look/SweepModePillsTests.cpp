/*
 * Tests a pill selector bound to a processor parameter, with clicks going in through a headless
 * window and the result read back from the parameter. A click on another cell has to change the
 * parameter within one host gesture, and a parameter change has to reach the selection and cause a
 * repaint. Each test creates its own pills, which are destroyed before the fixture's window and
 * processor.
 */
#include "look/SweepModePills.h"

#include "engine/QuorvAudioProcessor.h"
#include "look/GlassSegments.h"

#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"
#include "support/PaintProbe.h"

#include <gtest/gtest.h>

namespace
{
    const juce::StringArray modes { "Clean", "DJ", "Ladder", "SVF", "MS-20", "SEM", "Comb" };

    // 7 modes in 4 columns on 204 x 60: cells 48.5 x 27; the second row of three is centred,
    // shifted by half a cell and 1 px: x 27.25, 77.75, 128.25 at y 31.
    struct SweepModePillsTest : ::testing::Test
    {
        float mode() const { return processor.getParameterValue ("flt.mode"); }
        juce::RangedAudioParameter& parameter() { return *processor.parameters.getParameter ("flt.mode"); }

        QuorvAudioProcessor processor;
        HeadlessWindow window { 204, 60 };
    };
}

// The gap between the first two cells of the lower row runs from 75.75 to 77.75, so its middle,
// 76.75, divides the clicks of mode 4 from those of mode 5.
TEST_F (SweepModePillsTest, ClicksChooseTheCellUnderThemInOneGesture)
{
    SweepModePills pills (processor.parameters, "flt.mode", modes, "Filter mode");
    window.show (pills, { 0, 0, 204, 60 });
    // The click positions below hold for four columns only, so another count ends the test here.
    ASSERT_EQ (pills.maxColumns, 4);

    struct Case
    {
        juce::Point<float> at;
        int mode;
    };

    const Case cases[] = {
        { { 30.0f, 15.0f }, 0 },  { { 180.0f, 15.0f }, 3 },
        { { 100.0f, 45.0f }, 5 },
        { { 77.25f, 45.0f }, 5 }, // the gap's right half, left of the SEM cell
        { { 76.25f, 45.0f }, 4 }, // its left half
        { { 26.75f, 45.0f }, 4 }, // 1 px short of MS-20, the first of the centred row
        { { 150.0f, 45.0f }, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.at.x) + ", " + juce::String (c.at.y));
        // Starts from a mode other than the expected one, because a click on the chosen cell sets
        // nothing. This comes before the counter exists, so that the set-up is not counted as part
        // of the click.
        parameter().setValueNotifyingHost (parameter().convertTo0to1 (c.mode == 1 ? 2.0f : 1.0f));
        GestureCounter gestures (parameter());

        window.click (c.at);

        EXPECT_EQ (mode(), (float) c.mode);
        EXPECT_EQ (pills.getSelected(), c.mode);
        EXPECT_TRUE (gestures.sawOneGesture());
    }
}

TEST_F (SweepModePillsTest, ClicksOnTheChosenCellOrOutsideTheCellsSetNothing)
{
    SweepModePills pills (processor.parameters, "flt.mode", modes, {});
    window.show (pills, { 0, 0, 204, 60 });
    parameter().setValueNotifyingHost (parameter().convertTo0to1 (5.0f));

    // In order: the cell of mode 5, which is already chosen; the empty space left of the centred
    // row; the outermost pixel at the right edge.
    for (const auto& at : { juce::Point<float> (100.0f, 45.0f), juce::Point<float> (10.0f, 45.0f), juce::Point<float> (203.5f, 15.0f) })
    {
        GestureCounter gestures (parameter());
        window.click (at);
        EXPECT_TRUE (gestures.sawNothing());
        EXPECT_EQ (mode(), 5.0f);
    }
}

TEST_F (SweepModePillsTest, FollowsTheParameterAndPaintsItsCells)
{
    // Set before the pills exist, so they must read the current value when constructed and not
    // just wait for changes.
    parameter().setValueNotifyingHost (parameter().convertTo0to1 (3.0f));
    SweepModePills pills (processor.parameters, "flt.mode", modes, "Filter mode");
    window.show (pills, { 0, 0, 204, 60 });

    EXPECT_EQ (pills.getSelected(), 3);
    EXPECT_EQ (pills.getTooltip(), "Filter mode");

    // Drops the repaints caused by showing the pills, leaving those of the parameter change.
    window.resetRepaints();
    parameter().setValueNotifyingHost (parameter().convertTo0to1 (6.0f));
    EXPECT_EQ (pills.getSelected(), 6);
    EXPECT_GT (window.repaints(), 0);

    for (const auto enabled : { true, false })
    {
        pills.setEnabled (enabled);
        const auto painted = probe::render (204, 60, [&] (juce::Graphics& g) { pills.paint (g); });
        const auto expected = probe::render (204, 60, [&] (juce::Graphics& g) { drawSegments (g, { 0, 0, 204, 60 }, modes, 6, 4, -1, enabled); });
        EXPECT_EQ (probe::countDifferences (painted, expected), 0);
    }
}

// Mode 5 has no label among three, so the selection stops at the last index, 2.
TEST_F (SweepModePillsTest, FewerLabelsThanChoicesShowTheLastForTheRest)
{
    parameter().setValueNotifyingHost (parameter().convertTo0to1 (5.0f));
    const SweepModePills pills (processor.parameters, "flt.mode", { "Clean", "DJ", "Ladder" }, {});
    EXPECT_EQ (pills.getSelected(), 2);
}

// An unknown parameter ID leaves the selection at 0. The click lands on the cell of mode 5, and
// flt.mode must keep its value of 0.
TEST_F (SweepModePillsTest, WithoutItsParameterIgnoresClicks)
{
    SweepModePills pills (processor.parameters, "flt.missing", modes, {});
    window.show (pills, { 0, 0, 204, 60 });
    window.click ({ 100.0f, 45.0f });

    EXPECT_EQ (pills.getSelected(), 0);
    EXPECT_EQ (mode(), 0.0f);
}

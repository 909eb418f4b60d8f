#include "look/FineDragSlider.h"

#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    const juce::ModifierKeys none;
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

    struct FineDragSliderTest : ::testing::Test
    {
        void SetUp() override
        {
            slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setRange (0.0, 1.0);
            window.show (slider, { 0, 0, 60, 300 });
        }

        // Presses at y 250 with pressKeys, drags up by `up` px holding dragKeys, releases.
        double dragUp (float up, juce::ModifierKeys pressKeys, juce::ModifierKeys dragKeys)
        {
            slider.setValue (0.0, juce::dontSendNotification);
            window.press ({ 30, 250 }, pressKeys);
            window.dragTo ({ 30, 250 - up * 0.5f }, pressKeys);
            window.dragTo ({ 30, 250 - up }, dragKeys);
            window.release ({ 30, 250 - up });
            return slider.getValue();
        }

        HeadlessWindow window { 60, 300 };
        FineDragSlider slider;
    };
}

TEST_F (FineDragSliderTest, ShiftAtThePressChoosesTheFineDistanceForTheWholeDrag)
{
    struct Case
    {
        juce::ModifierKeys atPress, duringDrag;
        double expected; // of the range, for a 50 px drag
    };

    const Case cases[] = {
        { none, none, 50.0 / 250.0 },
        { shift, shift, 50.0 / 2000.0 },
        { none, shift, 50.0 / 250.0 },   // Shift pressed later waits for the next press
        { shift, none, 50.0 / 2000.0 },  // and released later keeps the fine drag going
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("shift at press ") + (c.atPress.isShiftDown() ? "yes" : "no"));
        EXPECT_NEAR (dragUp (50.0f, c.atPress, c.duringDrag), c.expected, 1.0e-9);
    }

    // The next press chooses afresh.
    EXPECT_NEAR (dragUp (50.0f, none, none), 0.2, 1.0e-9);
}

TEST_F (FineDragSliderTest, OwnersSetBothDistances)
{
    slider.normalDragPixels = 100;
    slider.fineDragPixels = 400;

    EXPECT_NEAR (dragUp (50.0f, none, none), 0.5, 1.0e-9);
    EXPECT_NEAR (dragUp (50.0f, shift, shift), 0.125, 1.0e-9);
}

TEST_F (FineDragSliderTest, ADistanceOfNoPixelsStillGivesAFiniteValue)
{
    // A zero distance would divide by zero on the press itself, where the pointer has not moved.
    slider.fineDragPixels = 0;
    slider.setValue (0.4, juce::dontSendNotification);

    window.press ({ 30, 250 }, shift);
    window.release ({ 30, 250 });

    EXPECT_TRUE (std::isfinite (slider.getValue()));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.4);
}

/*
 * Checks two toggle controls by driving them headlessly and comparing their pixels with direct
 * calls to the drawing functions. The paint tests mostly render a button and a reference over one
 * canvas colour and require zero differing pixels, so a failure points at the geometry, colour or
 * state the button passes on. Other tests click inside a HeadlessWindow, and the LitSwitch ones
 * also read a processor parameter to see that control and value move together.
 */
#include "look/LitButton.h"
#include "look/LitSwitch.h"

#include "engine/QuorvAudioProcessor.h"

#include "look/GlassChips.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"
#include "support/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Both helpers below render over this opaque grey, so two images can differ only by what was
    // drawn on top.
    const juce::Colour canvas (0xff404040);

    juce::Image paint (juce::Button& button)
    {
        return probe::render (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) { button.paintEntireComponent (g, false); }, canvas);
    }

    juce::Image expected (int w, int h, const std::function<void (juce::Graphics&)>& draw)
    {
        return probe::render (w, h, draw, canvas);
    }
}

TEST (LitButton, IsNamedAfterItsCaptionAndTogglesWhenClicked)
{
    LitButton named ("Bypass", LitButton::captionStyle);
    LitButton unnamed ("", LitButton::powerDotStyle);

    EXPECT_EQ (named.getName(), "Bypass");
    EXPECT_EQ (unnamed.getName(), "enable");
    EXPECT_EQ (unnamed.getCaption(), "");
    EXPECT_FALSE (named.isSilver());

    HeadlessWindow window (100, 30);
    window.show (named, { 0, 0, 100, 30 });

    window.click ({ 50, 15 });
    EXPECT_TRUE (named.getToggleState());
    window.click ({ 50, 15 });
    EXPECT_FALSE (named.getToggleState());
}

TEST (LitButton, CaptionWidthIsTheCapitalisedCaptionPlusRoomForTheLed)
{
    for (const auto* caption : { "Delta", "auto gain", "x", "" })
    {
        const LitButton button (caption, LitButton::captionStyle);
        const auto font = getFont (TextStyles::buttonCaption);
        // The text is measured in capitals, as it is drawn, and rounded up to a whole pixel before
        // 32 is added. The empty caption measures 0, so it still needs a width of 32.
        const auto textWidth = std::ceil (font.getStringWidthFloat (juce::String (caption).toUpperCase()));

        EXPECT_FLOAT_EQ (button.getCaptionWidth(), textWidth + 32.0f) << caption;
    }

    // Capitals are wider than the caption as given.
    EXPECT_GT (LitButton ("delta", 0).getCaptionWidth(), std::ceil (getFont (TextStyles::buttonCaption).getStringWidthFloat ("delta")) + 32.0f);
}

TEST (LitButton, ACaptionChipIsAtMost26PxHighAndCentred)
{
    struct Case
    {
        const char* name;
        int height;
        bool on, silver, enabled;
        juce::Button::ButtonState state;
        // The chip is as high as the button up to 26 px, and its top is half of what is left: at
        // 40 px (40 - 26) / 2 = 7, at 30 px 2, and at 20 px it fills the button from 0.
        juce::Rectangle<float> chip;
        // The flags are hovered, pressed and enabled, in that order. A pressed button also counts
        // as hovered, so its row starts with two trues.
        ButtonPaintState paintState;
        juce::Colour led;
    };

    const auto teal = ColourRamps::teal[1], silver = ColourRamps::silver[1];
    const Case cases[] = {
        { "40 px, off", 40, false, false, true, juce::Button::buttonNormal, { 0, 7, 120, 26 }, { false, false, true }, teal },
        { "20 px, on", 20, true, false, true, juce::Button::buttonNormal, { 0, 0, 120, 20 }, { false, false, true }, teal },
        { "on, silver", 30, true, true, true, juce::Button::buttonNormal, { 0, 2, 120, 26 }, { false, false, true }, silver },
        { "hovered", 30, false, false, true, juce::Button::buttonOver, { 0, 2, 120, 26 }, { true, false, true }, teal },
        { "pressed", 30, true, false, true, juce::Button::buttonDown, { 0, 2, 120, 26 }, { true, true, true }, teal },
        { "on, disabled", 30, true, false, false, juce::Button::buttonNormal, { 0, 2, 120, 26 }, { false, false, false }, teal },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LitButton button ("Delta", LitButton::captionStyle);
        button.setSize (120, c.height);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setSilver (c.silver);
        button.setEnabled (c.enabled);
        button.setState (c.state);

        const auto reference = expected (120, c.height, [&] (juce::Graphics& g)
                                         { drawLitCaptionButton (g, c.chip, "DELTA", getFont (TextStyles::buttonCaption), c.on, c.led, c.paintState); });

        EXPECT_EQ (probe::countDifferences (paint (button), reference), 0);
    }
}

TEST (LitButton, TheLedTakesTheMiddleStopOfItsRamp)
{
    // The 6 px LED sits 10 px in, vertically centred.
    for (const auto silver : { false, true })
    {
        LitButton button ("Delta", LitButton::captionStyle);
        button.setSize (120, 26);
        button.setToggleState (true, juce::dontSendNotification);
        button.setSilver (silver);

        // An LED from x 10 to 16 has its centre at x 13, and half of the 26 px height is also 13,
        // so this samples its middle, away from the smoothed edge.
        EXPECT_TRUE (probe::near (probe::at (paint (button), 13, 13), silver ? juce::Colour (0xffd8dde5) : juce::Colour (0xff2ad6c6), 3));

        // Disabled, the LED is not lit.
        button.setEnabled (false);
        // The wide tolerance of 60 works the other way here: the pixel must be clearly away from
        // the lit colour, not just slightly dimmer.
        EXPECT_FALSE (probe::near (probe::at (paint (button), 13, 13), silver ? juce::Colour (0xffd8dde5) : juce::Colour (0xff2ad6c6), 60));
    }
}

TEST (LitButton, APowerDotIs14PxAcrossAndCentred)
{
    struct Case
    {
        bool on, silver;
        juce::Button::ButtonState state;
        ButtonPaintState paintState;
    };

    const Case cases[] = {
        { false, false, juce::Button::buttonNormal, { false, false, true } },
        { false, false, juce::Button::buttonOver, { true, false, true } },
        { true, false, juce::Button::buttonNormal, { false, false, true } },
        { true, true, juce::Button::buttonNormal, { false, false, true } },
    };

    for (const auto& c : cases)
    {
        LitButton button ("", LitButton::powerDotStyle);
        button.setSize (30, 20);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setSilver (c.silver);
        button.setState (c.state);

        const auto* ramp = c.silver ? ColourRamps::silver : ColourRamps::teal;
        const auto reference = expected (30, 20, [&] (juce::Graphics& g)
                                         { drawPowerDot (g, { 0, 0, 30, 20 }, c.on, ramp[1], ramp[2], c.paintState); });

        EXPECT_EQ (probe::countDifferences (paint (button), reference), 0);
    }

    // At rest only the dot itself has ink: 14 x 14 in the middle of 30 x 20.
    LitButton off ("", LitButton::powerDotStyle);
    off.setSize (30, 20);
    // The corner follows from centring: (30 - 14) / 2 = 8 and (20 - 14) / 2 = 3.
    EXPECT_EQ (probe::inkBounds (paint (off), canvas, 8), juce::Rectangle<int> (8, 3, 14, 14));
}

TEST (LitButton, TurningSilverRepaintsOnlyOnAChange)
{
    HeadlessWindow window (100, 30);
    LitButton button ("Delta", LitButton::captionStyle);
    window.show (button, { 0, 0, 100, 30 });

    // Showing the button can itself cause repaints, so the count restarts here. A new button is
    // already not silver, which makes the first call a change to nothing.
    window.resetRepaints();
    button.setSilver (false);
    EXPECT_EQ (window.repaints(), 0);

    button.setSilver (true);
    EXPECT_GT (window.repaints(), 0);
    EXPECT_TRUE (button.isSilver());
}

namespace
{
    struct LitSwitchTest : ::testing::Test
    {
        float autoGain() const { return processor.getParameterValue ("dyn.autoGain"); }

        // The fixture's members outlive the test body, so a switch made there is destroyed while
        // the parameters it was built on are still alive.
        QuorvAudioProcessor processor;
        HeadlessWindow window { 120, 30 };
    };
}

TEST_F (LitSwitchTest, FollowsItsParameterAndAClickIsOneGesture)
{
    auto& parameter = *processor.parameters.getParameter ("dyn.autoGain");
    LitSwitch toggle (processor.parameters, "dyn.autoGain", "Auto gain", "Match the output level");
    window.show (toggle, { 0, 0, 120, 30 });

    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (toggle.getStyle(), LitButton::captionStyle);
    EXPECT_EQ (toggle.getTooltip(), "Match the output level");

    parameter.setValueNotifyingHost (1.0f);
    EXPECT_TRUE (toggle.getToggleState());

    // The switch is on at this point, so the first click must give 0 and the second 1. A fresh
    // GestureCounter in each pass keeps one click out of the next one's count.
    for (const auto expected : { 0.0f, 1.0f })
    {
        GestureCounter gestures (parameter);
        window.click ({ 60, 15 });

        EXPECT_EQ (toggle.getToggleState(), expected > 0.5f);
        EXPECT_EQ (autoGain(), expected);
        EXPECT_TRUE (gestures.sawOneGesture());
    }
}

TEST_F (LitSwitchTest, WithoutATooltipShowsItsCaption)
{
    LitSwitch toggle (processor.parameters, "dyn.autoGain", "Auto gain", "");
    EXPECT_EQ (toggle.getTooltip(), "Auto gain");
}

TEST_F (LitSwitchTest, WithoutItsParameterIsAPlainToggle)
{
    LitSwitch toggle (processor.parameters, "dyn.missing", "Ghost", "");
    window.show (toggle, { 0, 0, 120, 30 });
    window.click ({ 60, 15 });

    // The click still flips the switch's own state. Reading dyn.autoGain shows that the unknown ID
    // did not end up driving the parameter the other tests use.
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (autoGain(), 0.0f);
}

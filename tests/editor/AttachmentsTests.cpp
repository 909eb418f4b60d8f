/*
 * Checks which switch id belongs to a module index, and that the attachment makers tie a control
 * to a parameter. The slider is tested from control to parameter, the button from parameter to
 * control; an unknown id gives null and leaves the control as it was.
 */
#include "editor/Attachments.h"

#include "engine/QuorvAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ModuleOnParamId, NamesEachModulesSwitchAndTakesTheNearestEnd)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "sat.on" }, { 1, "eq.on" }, { 2, "flt.on" }, { 3, "dyn.on" }, { 4, "dly.on" }, { 5, "rev.on" },
        { -1, "sat.on" }, { 6, "rev.on" }, { 1000, "rev.on" },
    };

    for (const auto& [module, id] : cases)
        EXPECT_EQ (moduleOnParamId (module), id) << module;
}

TEST (Attachments, BindAControlToAnExistingParameterOnly)
{
    QuorvAudioProcessor processor;
    auto& state = processor.parameters;
    auto* mix = state.getParameter ("main.mix");
    auto* mute = state.getParameter ("util.mute");

    juce::Slider slider;
    // Declared after the slider, so it is destroyed first and can still detach from it.
    auto sliderAttachment = makeSliderAttachment (state, "main.mix", slider);
    ASSERT_NE (sliderAttachment, nullptr);
    // The synchronous notification reaches the attachment before setValue returns, so the
    // parameter can be read straight away.
    slider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (mix->convertFrom0to1 (mix->getValue()), 0.25f, 1.0e-6f);

    juce::ToggleButton button;
    auto buttonAttachment = makeButtonAttachment (state, "util.mute", button);
    ASSERT_NE (buttonAttachment, nullptr);
    mute->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (button.getToggleState());

    juce::Slider loose;
    loose.setValue (3.0);
    juce::ToggleButton looseButton;
    EXPECT_EQ (makeSliderAttachment (state, "no.such", loose), nullptr);
    EXPECT_EQ (makeButtonAttachment (state, "no.such", looseButton), nullptr);
    EXPECT_DOUBLE_EQ (loose.getValue(), 3.0);
}

/*
 * Creates slider and button attachments only for parameter IDs the state tree knows, and maps a
 * module index to its switch ID. The caller owns each attachment and must destroy it before the
 * control and the tree it refers to.
 */
#include "editor/Attachments.h"

#include "engine/ModuleIndex.h"

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::Slider& slider)
{
    if (state.getParameter (paramId) == nullptr)
        return {};

    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    makeButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::Button& button)
{
    // The framework's attachment asserts on an unknown ID.
    if (state.getParameter (paramId) == nullptr)
        return {};

    return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, paramId, button);
}

juce::String moduleOnParamId (int module)
{
    // Listed in module index order, so 2 gives "flt.on".
    static const char* const ids[kNumModules] { "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" };
    return ids[juce::jlimit (0, kNumModules - 1, module)];
}

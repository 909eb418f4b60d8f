#pragma once

#include "look/LitButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A caption chip bound to a switch parameter: the toggle state and the parameter follow each
// other both ways, a click being one change gesture.
class LitSwitch : public LitButton
{
public:
    // The tooltip is the caption when none is given.
    LitSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::String& caption,
               const juce::String& tooltip);
    ~LitSwitch() override;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LitSwitch)
};

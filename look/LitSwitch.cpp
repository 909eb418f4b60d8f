/*
 * Ties a caption button to a parameter through an attachment the switch owns.
 */
#include "look/LitSwitch.h"

LitSwitch::LitSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                      const juce::String& captionText, const juce::String& tooltip)
    : LitButton (captionText, captionStyle)
{
    setTooltip (tooltip.isEmpty() ? captionText : tooltip);

    // An unknown paramId leaves the attachment null; the button still toggles but drives no
    // parameter.
    if (state.getParameter (paramId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, paramId, *this);
}

LitSwitch::~LitSwitch()
{
    // Before the button it listens to.
    attachment.reset();
}

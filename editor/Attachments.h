#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Binds the slider to the tree's parameter paramId; null, and the slider left unbound, when
// the tree has no such parameter.
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::Slider& slider);

// Binds the button's toggle state to the tree's parameter paramId; null when there is no
// such parameter.
std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    makeButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::Button& button);

// "sat.on" to "rev.on" by module index; an index below 0 gives the first, above 5 the last.
juce::String moduleOnParamId (int module);

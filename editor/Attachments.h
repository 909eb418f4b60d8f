#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Binds the slider to the tree's parameter of that ID; null, leaving the slider unbound, when
// the tree holds no such parameter.
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::Slider& slider);

// Binds the button to the tree's parameter of that ID; null, as for sliders, for an unknown ID.
std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    makeButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::Button& button);

// "sat.on" .. "rev.on" by module index; an index outside 0..5 takes the nearest end.
juce::String moduleOnParamId (int module);

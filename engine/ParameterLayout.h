#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// The 138 parameters in their declaration order, which fixes the host's parameter indices.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// A 0..1 amount in steps of 0.01, shown as a percentage.
void addUnitParameter (ParameterList& list, const juce::String& id, const juce::String& name, float defaultValue);

void addBoolParameter (ParameterList& list, const juce::String& id, const juce::String& name, bool defaultValue);

// The 18 note values of the delay division, shortest first.
const juce::StringArray& noteDivisionNames();

constexpr int kNumParameters = 138;

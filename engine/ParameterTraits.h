#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Choice and bool parameters take whole values; macro sums on them are rounded.
inline bool isDiscreteParameter (const juce::AudioProcessorParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

// Everything but the macros themselves, the bypass and the EQ band switches may be
// moved by a macro.
inline bool isMappableParameter (const juce::String& id)
{
    return ! id.startsWith ("macro.") && id != "main.bypass" && ! (id.startsWith ("eq.band") && id.endsWith (".active"));
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How the panels read parameters on the editor's tick; a missing parameter reads as the fallback.

// The normalised value limited to 0..1, mapped into the parameter's units and snapped to a legal value.
float parameterValue (const juce::RangedAudioParameter* parameter, float fallback = 0.0f);

// A switch is on above half its normalised range.
bool parameterSwitchOn (const juce::RangedAudioParameter* parameter) noexcept;

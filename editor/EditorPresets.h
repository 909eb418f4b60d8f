#pragma once

#include <juce_core/juce_core.h>

// The question the delete dialog asks about a user preset.
juce::String deletePresetMessage (const juce::String& name);

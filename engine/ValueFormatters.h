#pragma once

#include <juce_core/juce_core.h>

// Value-to-text rules installed on the parameters. Each takes (value, maximum length)
// as the framework's string-from-value functions do, and ignores the length.
juce::String formatDecibels (float value, int maximumLength);
juce::String formatPercent (float value, int maximumLength);
juce::String formatUnitPercent (float value, int maximumLength);
juce::String formatRatio (float value, int maximumLength);
juce::String formatFrequency (float value, int maximumLength);
juce::String formatTime (float value, int maximumLength);
juce::String formatPlusMs (float value, int maximumLength);
juce::String formatOffsetMs (float value, int maximumLength);
juce::String formatBalance (float value, int maximumLength);
juce::String formatTilt (float value, int maximumLength);
juce::String formatFilterKnob (float value, int maximumLength);

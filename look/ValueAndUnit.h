#pragma once

#include <juce_core/juce_core.h>

// A parameter's display text cut for the two-tone readouts.
struct ValueAndUnit
{
    juce::String value;
    juce::String unit;
};

// Splits off a trailing known unit ("-12.0 dB" gives "−12.0" and "dB"); a leading hyphen
// becomes the minus sign U+2212. Text without a known unit is all value.
ValueAndUnit splitValueAndUnit (const juce::String& text);

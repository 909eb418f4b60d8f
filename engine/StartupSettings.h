#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Text helpers of the start-up variables "QV_PRESET", "QV_PARAMS" and "QV_MONITOR".
namespace startup
{
    // "key=value;key=value": keys and values trimmed; a token without "=" is a key with
    // an empty value; empty tokens count too.
    std::vector<std::pair<juce::String, juce::String>> splitPairs (const juce::String& text);

    // Leading blanks, an optional sign and digits, as atoi reads them, but a run of digits
    // too long for an int saturates instead of overflowing. Anything else reads 0.
    int parseInteger (const juce::String& text);

    // A number as the framework reads it; a value that is not finite reads 0, like any
    // other text that is not a number.
    float parseFiniteFloat (const juce::String& text);
}

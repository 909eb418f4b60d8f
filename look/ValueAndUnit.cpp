/*
 * Cuts the text at its last space, but only when the word after it is in a fixed list of units,
 * and then replaces the sign.
 */
#include "look/ValueAndUnit.h"

namespace
{
    bool isKnownUnit (const juce::String& word)
    {
        // Matching is exact, case included: "hz" is not a unit, and a unit not listed here stays
        // in the value.
        static const char* const units[] = { "Hz", "kHz", "ms", "s", "dB", "st", "ct", "oct", "%", "deg", "bar", "bars" };

        for (const auto* unit : units)
            if (word == unit)
                return true;

        return false;
    }
}

ValueAndUnit splitValueAndUnit (const juce::String& text)
{
    const auto trimmed = text.trim();
    ValueAndUnit result;

    const auto lastSpace = trimmed.lastIndexOfChar (' ');

    if (lastSpace >= 0)
    {
        const auto tail = trimmed.substring (lastSpace + 1);

        if (isKnownUnit (tail))
        {
            result.value = trimmed.substring (0, lastSpace);
            result.unit = tail;
        }
    }

    // No cut was made: "50%" has no space and "1/4 dotted" no known unit, so both stay whole.
    if (result.value.isEmpty() && result.unit.isEmpty())
        result.value = trimmed;

    if (result.value.startsWithChar ('-'))
        result.value = juce::String::charToString ((juce::juce_wchar) 0x2212) + result.value.substring (1);

    return result;
}

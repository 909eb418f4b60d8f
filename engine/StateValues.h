#pragma once

#include <juce_core/juce_core.h>

#include <cfloat>
#include <cmath>
#include <optional>

// A stored number as a float, or nothing when the value is not a finite number that a
// float can hold ("abc", "nan", "inf", "1e999" and empty text all give nothing).
inline std::optional<float> finiteFloatFrom (const juce::var& value)
{
    double number = 0.0;

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        number = (double) value;
    }
    else if (value.isString())
    {
        // JUCE's parser reads in the C locale whatever locale the host has set.
        const auto text = value.toString().trim();
        auto end = text.getCharPointer();
        number = juce::CharacterFunctions::readDoubleValue (end);

        if (! text.containsAnyOf ("0123456789") || ! end.isEmpty())
            return std::nullopt;
    }
    else
    {
        return std::nullopt;
    }

    if (! std::isfinite (number) || std::abs (number) > (double) FLT_MAX)
        return std::nullopt;

    return (float) number;
}

// A stored whole number, truncated toward zero and limited to +-2e9; `fallback` when the
// property is missing, 0 when it holds no number.
inline int intFrom (const juce::var& value, int fallback)
{
    if (value.isVoid())
        return fallback;

    return (int) juce::jlimit (-2.0e9f, 2.0e9f, finiteFloatFrom (value).value_or (0.0f));
}

/*
 * Turns a parameter's normalised value into its own units or an on/off state, with null accepted
 * in place of a parameter.
 */
#include "editor/panels/ParameterReading.h"

float parameterValue (const juce::RangedAudioParameter* parameter, float fallback)
{
    if (parameter == nullptr)
        return fallback;

    const auto& range = parameter->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
}

bool parameterSwitchOn (const juce::RangedAudioParameter* parameter) noexcept
{
    // Exactly 0.5 reads as off.
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

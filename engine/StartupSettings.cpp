/*
 * Applies settings from environment variables while the processor is being constructed. The preset
 * goes first and the single parameters after it, so they override what the preset set; the
 * monitoring switches come last. The text helpers turn malformed input into empty strings or 0
 * instead of failing, and the caller then limits numbers to the range they are used in.
 */
#include "engine/StartupSettings.h"

#include "engine/FactoryPresets.h"
#include "engine/QuorvAudioProcessor.h"

#include "platform/Platform.h"

#include <climits>
#include <cmath>

namespace startup
{
    std::vector<std::pair<juce::String, juce::String>> splitPairs (const juce::String& text)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, ";", "");

        std::vector<std::pair<juce::String, juce::String>> pairs;

        for (const auto& token : tokens)
        {
            // Splits at the first "=", so "a=b=c" gives the key "a" and the value "b=c".
            if (token.containsChar ('='))
                pairs.emplace_back (token.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    token.fromFirstOccurrenceOf ("=", false, false).trim());
            else
                pairs.emplace_back (token.trim(), juce::String());
        }

        return pairs;
    }

    int parseInteger (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const auto negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        long long magnitude = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
            magnitude = std::min (magnitude * 10 + (*p - '0'), (long long) INT_MAX + 1);

        const auto value = negative ? -magnitude : magnitude;
        return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
    }

    float parseFiniteFloat (const juce::String& text)
    {
        const auto value = text.getDoubleValue();
        // Checked before the cast, since a double such as 1e39 does not fit a float; it reads 0.
        return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max() ? (float) value : 0.0f;
    }
}

void QuorvAudioProcessor::applyStartupSettings()
{
    if (const auto preset = platform::getEnvironmentVariable ("QV_PRESET"); preset.isNotEmpty())
    {
        // Digits alone count as a position from zero, so "3" means the fourth preset. Other text
        // gives -1, which matches no position and leaves the name comparison.
        const auto index = preset.containsOnly ("0123456789") ? startup::parseInteger (preset) : -1;
        const auto& presets = getFactoryPresets();

        for (int i = 0; i < (int) presets.size(); ++i)
        {
            if (i == index || presets[(size_t) i].name.equalsIgnoreCase (preset))
            {
                applyFactoryPreset (*this, presets[(size_t) i]);
                break;
            }
        }
    }

    for (const auto& [id, value] : startup::splitPairs (platform::getEnvironmentVariable ("QV_PARAMS")))
    {
        auto* parameter = parameters.getParameter (id);

        // An empty value is skipped; parsed, it would set the parameter to 0 or the nearest end of
        // its range.
        if (parameter == nullptr || value.isEmpty())
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto number = juce::jlimit (range.start, range.end, startup::parseFiniteFloat (value));
        parameter->setValueNotifyingHost (range.convertTo0to1 (number));
    }

    for (const auto& [key, value] : startup::splitPairs (platform::getEnvironmentVariable ("QV_MONITOR")))
    {
        // -1 means no solo, and a number beyond the last module selects the last one.
        if (key == "solo")
            soloModule.store (juce::jlimit (-1, kNumModules - 1, startup::parseInteger (value)));
        else if (key == "delta")
            deltaMonitoring.store (startup::parseInteger (value) != 0);
    }
}

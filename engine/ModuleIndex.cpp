/*
 * Converts the chain order between an array, a packed word and a digit string. Decoding falls back
 * to the default chain on a bad word, while parsing a string reports failure.
 */
#include "engine/ModuleIndex.h"

namespace
{
    const char* const shortNames[] = { "HEAT", "SCULPT", "SWEEP", "PRESS", "RELAY", "SPACE" };
    const char* const longNames[] = { "SATURATION", "EQ", "FILTER", "DYNAMICS", "DELAY", "REVERB" };

    int clampModule (int index) { return juce::jlimit (0, kNumModules - 1, index); }

    bool isPermutation (const ModuleOrder& order)
    {
        // Six entries in range without a repeat must name all six modules.
        std::array<bool, kNumModules> seen {};

        for (auto module : order)
        {
            if (module < 0 || module >= kNumModules || seen[(size_t) module])
                return false;

            seen[(size_t) module] = true;
        }

        return true;
    }

}

ModuleOrder decodeRouteFields (RouteWord word)
{
    ModuleOrder order {};

    // 99429 is 302145 in octal; read from the lowest digit it gives 5, 4, 1, 2, 0, 3. Fields of 6
    // and 7 wrap to 0 and 1.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) ((word >> (3 * i)) & 7u) % kNumModules;

    return order;
}

juce::String moduleShortName (int index) { return shortNames[clampModule (index)]; }
juce::String moduleLongName (int index)  { return longNames[clampModule (index)]; }

ModuleOrder decodeRouteWord (RouteWord word)
{
    const auto order = decodeRouteFields (word);
    return isPermutation (order) ? order : decodeRouteFields (kDefaultRouteWord);
}

RouteWord encodeRouteWord (const ModuleOrder& order)
{
    RouteWord word = 0;

    // The mask keeps an entry from spilling into its neighbours' bits.
    for (size_t i = 0; i < order.size(); ++i)
        word |= (RouteWord) (order[i] & 7) << (3 * i);

    return word;
}

juce::String routeWordToString (RouteWord word)
{
    juce::String text;

    for (auto module : decodeRouteWord (word))
        text << module;

    return text;
}

std::optional<RouteWord> routeWordFromString (const juce::String& text)
{
    if (text.length() != kNumModules)
        return std::nullopt;

    ModuleOrder order {};

    for (int i = 0; i < kNumModules; ++i)
    {
        const auto c = text[i];

        if (c < '0' || c > '5')
            return std::nullopt;

        order[(size_t) i] = (int) (c - '0');
    }

    // "541203" passes and encodes to 99429; "541200" fails because 0 appears twice.
    if (! isPermutation (order))
        return std::nullopt;

    return encodeRouteWord (order);
}

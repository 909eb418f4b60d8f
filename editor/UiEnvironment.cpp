/*
 * Turns the text of environment variables into start-up values for the window. The read function
 * supplies the text, and the two parsers, which keep no state, turn it into a scale or a size,
 * sizeFromText with leadingInteger's help.
 */
#include "editor/UiEnvironment.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
    constexpr float kMinScale = 1.0f;
    constexpr float kMaxScale = 4.0f;

    bool isCSpace (juce::juce_wchar c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
}

namespace UiEnvironment
{
    std::optional<float> scaleFromText (const juce::String& text)
    {
        if (text.isEmpty())
            return std::nullopt;

        // The framework's parser also reads "nan" and "inf", which name no scale.
        auto v = text.getDoubleValue();

        // A 0 falls below kMinScale, so "nan" and "inf" both end as 1, and "inf" does not become
        // the upper limit of 4.
        if (! std::isfinite (v))
            v = 0.0;

        return v < kMinScale ? kMinScale : std::min ((float) v, kMaxScale);
    }

    std::optional<juce::Point<int>> sizeFromText (const juce::String& text)
    {
        const auto x = text.indexOfChar ('x');

        // Also covers a text without any 'x', for which indexOfChar gives -1.
        if (x < 1)
            return std::nullopt;

        return juce::Point<int> (leadingInteger (text.substring (0, x)), leadingInteger (text.substring (x + 1)));
    }

    int leadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer();

        while (isCSpace (*p))
            ++p;

        const auto negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        // One more than the largest int, so that -2147483648 can still be reached. Capping at each
        // digit keeps int64_t from overflowing: twelve nines stop at 2147483648, which the last
        // line clamps to 2147483647.
        constexpr auto limit = (int64_t) std::numeric_limits<int>::max() + 1;
        int64_t magnitude = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
            magnitude = std::min (limit, magnitude * 10 + (int64_t) (*p - '0'));

        const auto value = negative ? -magnitude : magnitude;
        return (int) std::clamp (value, (int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max());
    }

    juce::String read (const char* name)
    {
        return platform::getEnvironmentVariable (name);
    }
}

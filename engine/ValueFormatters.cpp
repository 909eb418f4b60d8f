/*
 * Turns parameter values into display text with their units. The public functions choose
 * precision, unit and wording by the size or sign of the value, and share a few helpers for the
 * number itself. They keep no state, so they can be called in any order.
 */
#include "engine/ValueFormatters.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
    // Streams use the classic locale so that a host's locale never changes the decimal point.
    juce::String withDecimals (double value, int decimals)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << std::fixed << std::setprecision (decimals) << value;
        return stream.str();
    }

    // Shortest form with up to six significant digits, as a default-formatted stream prints it.
    juce::String generalForm (double value)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << value;
        return stream.str();
    }

    juce::String rounded (float value) { return juce::String (juce::roundToInt (value)); }

    // Shows a fraction as a whole percentage with the sign turned into a prefix: with the balance
    // wording, -0.25 gives "L 25".
    juce::String signedAmount (float value, const char* zeroText, const char* negativePrefix, const char* positivePrefix)
    {
        const auto n = juce::roundToInt (std::abs (value) * 100.0f);

        // Tested after rounding, so 0.004 reads as the zero text and not as a prefix followed by
        // 0.
        if (n == 0)
            return zeroText;

        return juce::String (value < 0.0f ? negativePrefix : positivePrefix) + juce::String (n);
    }
}

juce::String formatDecibels (float value, int)    { return withDecimals (value, 1) + " dB"; }
juce::String formatPercent (float value, int)     { return rounded (value) + " %"; }
// Takes a fraction, where formatPercent takes a value already in percent: 0.5 gives "50 %".
juce::String formatUnitPercent (float value, int) { return rounded (value * 100.0f) + " %"; }
juce::String formatRatio (float value, int)       { return withDecimals (value, 1) + ":1"; }

// Precision drops as the value grows: 440 gives "440 Hz", 1250 gives "1.25 kHz" and 12500 gives
// "12.5 kHz".
juce::String formatFrequency (float value, int)
{
    if (value >= 10000.0f)
        return withDecimals (value / 1000.0f, 1) + " kHz";

    if (value >= 1000.0f)
        return withDecimals (value / 1000.0f, 2) + " kHz";

    return rounded (value) + " Hz";
}

juce::String formatTime (float value, int)
{
    if (value >= 1000.0f)
        return withDecimals (value / 1000.0f, 2) + " s";

    if (value < 10.0f)
        return withDecimals (value, 1) + " ms";

    return generalForm (value) + " ms";
}

// Stays in milliseconds at every size, unlike formatTime: 1500 gives "+ 1500 ms".
juce::String formatPlusMs (float value, int)
{
    return "+ " + (value < 10.0f ? withDecimals (value, 1) : generalForm (value)) + " ms";
}

juce::String formatOffsetMs (float value, int)
{
    // Values this small would print as 0.0 or -0.0 at one decimal.
    if (std::abs (value) < 0.05f)
        return "CTR";

    // Only the plus is added here; a negative number brings its own minus.
    return (value > 0.0f ? "+" : "") + withDecimals (value, 1) + " ms";
}

juce::String formatBalance (float value, int) { return signedAmount (value, "C", "L ", "R "); }
juce::String formatTilt (float value, int)    { return signedAmount (value, "FLAT", "LOW ", "HIGH "); }

juce::String formatFilterKnob (float value, int)
{
    const auto magnitude = std::abs (value);

    // The neutral zone around the centre is tested on the unrounded value; outside it the sign
    // picks the filter, so -0.4 gives "LP 40".
    if (magnitude < 0.02f)
        return "THRU";

    return juce::String (value < 0.0f ? "LP " : "HP ") + rounded (magnitude * 100.0f);
}

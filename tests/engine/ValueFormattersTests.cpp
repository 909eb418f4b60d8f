/*
 * Checks the text that the formatting rules give for parameter values, mainly around the points
 * where the unit, the number of decimals or the wording changes. One table of function, name,
 * value and expected text drives the first test, and the second shows that the length argument has
 * no effect.
 */
#include "engine/ValueFormatters.h"

#include <gtest/gtest.h>

namespace
{
    struct TextCase
    {
        // The rules share this signature, a value and a maximum length, so one loop can call them
        // all.
        juce::String (*rule) (float, int);
        const char* ruleName;
        float value;
        const char* expected;
    };

// Fills the first two fields of a TextCase with the function and its name as text, so that a
// failure names the rule.
#define RULE(f) f, #f

    // The unit follows from the value before rounding: 999.6 is below 1000 and gives "1000 Hz",
    // while 1000 gives "1.00 kHz". Likewise 9999 still gets two decimals and becomes "10.00 kHz",
    // but 10000 gets one. Values close to the middle turn into a word, such as -0.04 into "CTR",
    // and the filter knob leaves "THRU" at exactly 0.02.
    const TextCase textCases[] = {
        { RULE (formatDecibels), -0.3f, "-0.3 dB" },
        { RULE (formatDecibels), 0.0f, "0.0 dB" },
        { RULE (formatDecibels), 12.0f, "12.0 dB" },
        { RULE (formatPercent), 100.0f, "100 %" },
        { RULE (formatPercent), 2.5f, "2 %" },          // half to even
        { RULE (formatUnitPercent), 0.35f, "35 %" },
        { RULE (formatUnitPercent), 1.0f, "100 %" },
        { RULE (formatRatio), 4.0f, "4.0:1" },
        { RULE (formatRatio), 20.0f, "20.0:1" },
        { RULE (formatFrequency), 12000.0f, "12.0 kHz" },
        { RULE (formatFrequency), 2500.0f, "2.50 kHz" },
        { RULE (formatFrequency), 120.0f, "120 Hz" },
        { RULE (formatFrequency), 999.6f, "1000 Hz" },
        { RULE (formatFrequency), 1000.0f, "1.00 kHz" },
        { RULE (formatFrequency), 9999.0f, "10.00 kHz" },
        { RULE (formatFrequency), 10000.0f, "10.0 kHz" },
        { RULE (formatTime), 1500.0f, "1.50 s" },
        { RULE (formatTime), 5.0f, "5.0 ms" },
        { RULE (formatTime), 375.0f, "375 ms" },
        { RULE (formatTime), 37.5f, "37.5 ms" },
        { RULE (formatTime), 9.9f, "9.9 ms" },
        { RULE (formatTime), 10.0f, "10 ms" },
        { RULE (formatTime), 999.0f, "999 ms" },
        { RULE (formatTime), 1000.0f, "1.00 s" },
        { RULE (formatTime), 4000.0f, "4.00 s" },
        { RULE (formatTime), 12.3f, "12.3 ms" },
        { RULE (formatPlusMs), 0.0f, "+ 0.0 ms" },
        { RULE (formatPlusMs), 25.0f, "+ 25 ms" },
        { RULE (formatPlusMs), 9.5f, "+ 9.5 ms" },
        { RULE (formatOffsetMs), 12.5f, "+12.5 ms" },
        { RULE (formatOffsetMs), -3.0f, "-3.0 ms" },
        { RULE (formatOffsetMs), -0.04f, "CTR" },
        { RULE (formatOffsetMs), 0.5f, "+0.5 ms" },
        { RULE (formatBalance), -0.25f, "L 25" },
        { RULE (formatBalance), 0.0f, "C" },
        { RULE (formatBalance), -1.0f, "L 100" },
        { RULE (formatBalance), 0.6f, "R 60" },
        { RULE (formatTilt), 0.35f, "HIGH 35" },
        { RULE (formatTilt), -0.004f, "FLAT" },
        { RULE (formatTilt), -0.35f, "LOW 35" },
        { RULE (formatTilt), 1.0f, "HIGH 100" },
        { RULE (formatFilterKnob), -0.4f, "LP 40" },
        { RULE (formatFilterKnob), 0.019f, "THRU" },
        { RULE (formatFilterKnob), 0.02f, "HP 2" },
        { RULE (formatFilterKnob), -1.0f, "LP 100" },
    };

#undef RULE
}

TEST (ValueFormatters, EveryRuleGivesItsTextAtAndAroundItsThresholds)
{
    for (const auto& c : textCases)
        EXPECT_EQ (c.rule (c.value, 0), juce::String (c.expected)) << c.ruleName << " (" << c.value << ")";
}

TEST (ValueFormatters, IgnoreTheMaximumLength)
{
    // The lengths 2 and 1 are shorter than the texts, which must still come back whole.
    EXPECT_EQ (formatFrequency (2500.0f, 2), "2.50 kHz");
    EXPECT_EQ (formatTilt (0.35f, 1), "HIGH 35");
}

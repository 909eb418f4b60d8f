/*
 * Checks how three environment variables shape a processor while it is being constructed: one
 * picks a preset, one sets parameters and one sets the solo and delta monitors. Tests go through
 * createWith, which makes the variables visible for one construction only, and then read the
 * outcome from the new processor. The last test calls the integer parser directly. In the cases
 * here, text that cannot be used leaves a default or reads as zero, and construction still
 * completes.
 */
#include "engine/QuorvAudioProcessor.h"
#include "engine/StartupSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
    // Sets the start-up variables for one processor construction, then clears them.
    std::unique_ptr<QuorvAudioProcessor> createWith (const char* preset, const char* params, const char* monitor)
    {
        const auto set = [] (const char* name, const char* value)
        {
            // Null removes the variable, while an empty string leaves it set but empty; the preset
            // cases rely on that difference.
            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        };

        set ("QV_PRESET", preset);
        set ("QV_PARAMS", params);
        set ("QV_MONITOR", monitor);
        auto processor = std::make_unique<QuorvAudioProcessor>();
        // The environment belongs to the whole process, so a value left behind would reach
        // processors built by later tests.
        set ("QV_PRESET", nullptr);
        set ("QV_PARAMS", nullptr);
        set ("QV_MONITOR", nullptr);
        return processor;
    }

    // "Drum Punch" (index 2) is the only preset that switches the dynamics stage to the clipper.
    bool drumPunchApplied (QuorvAudioProcessor& p) { return p.getParameterValue ("dyn.stage") == 1.0f; }
}

TEST (StartupSettings, PresetByIndexOrNameIgnoringCase)
{
    struct Case { const char* text; bool applied; };
    // Text made only of digits is an index, so "002" means 2. Anything else is compared as a name
    // without trimming, which is why a leading space or a plus sign finds nothing. The very long
    // number must not wrap round to a valid index.
    const Case cases[] = {
        { "2", true }, { "002", true }, { "drum punch", true }, { "DRUM PUNCH", true },
        { " Drum Punch", false }, { "+2", false }, { "11", false }, { "99999999999999999999999", false },
        { "-1", false }, { "", false },
    };

    for (const auto& c : cases)
    {
        const auto p = createWith (c.text, nullptr, nullptr);
        EXPECT_EQ (drumPunchApplied (*p), c.applied) << c.text;
        // The name stays "Init" even when the preset was applied.
        EXPECT_EQ (p->parameters.state.getProperty ("presetName", "Init").toString(), "Init");
    }

    const auto vocalChain = createWith ("9", nullptr, nullptr);
    // A preset brings its module order as well as its parameter values; the text has one digit per
    // slot.
    EXPECT_EQ (routeWordToString (vocalChain->moduleRoute.load()), "035412");
}

TEST (StartupSettings, APresetWithAMacroReplacesTheDefaultEnergyMacro)
{
    const auto sweep = createWith ("sweep", nullptr, nullptr);
    EXPECT_EQ (sweep->getMacroName (0), "SWEEP");
    // Replaced, not merged: adding to the default macro's 6 mappings would give 15.
    EXPECT_EQ (sweep->getNumMacroMappings (0), 9);

    const auto other = createWith ("Bus Glue", nullptr, nullptr);
    EXPECT_EQ (other->getMacroName (0), "ENERGY");
    EXPECT_EQ (other->getNumMacroMappings (0), 6);
}

TEST (StartupSettings, ParametersInTheirOwnUnits)
{
    // Pairs are split at semicolons and spaces around keys and values are dropped. The unknown id,
    // the empty pair, the missing value and the key without "=" are passed over, while 40 is
    // clamped to the gain's maximum of 12.
    const auto p = createWith (nullptr, "sat.drive=0.7; dyn.threshold = -24 ;no.such=3;dly.time=;main.outGain=40;sat.mode=2;;rev.mix", nullptr);

    EXPECT_FLOAT_EQ (p->getParameterValue ("sat.drive"), 0.7f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("dyn.threshold"), -24.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("dly.time"), 375.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("main.outGain"), 12.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("sat.mode"), 2.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("rev.mix"), 0.0f);
}

TEST (StartupSettings, NonNumbersAndNonFiniteValuesReadAsZero)
{
    // 1e999 is too large for a floating-point number and turns into infinity, so it is treated
    // like the written "inf".
    const auto p = createWith (nullptr, "sat.mix=abc;rev.size=nan;util.width=inf;dyn.makeup=-inf;dly.mix=1e999;sat.drive=0.5;sat.drive=0.25", nullptr);

    EXPECT_FLOAT_EQ (p->getParameterValue ("sat.mix"), 0.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("rev.size"), 0.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("util.width"), 0.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("dyn.makeup"), 0.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("dly.mix"), 0.0f);
    EXPECT_FLOAT_EQ (p->getParameterValue ("sat.drive"), 0.25f);   // the later pair wins

    // Goes through every parameter, not just those named in the text, to show that no NaN or
    // infinity got in anywhere.
    for (auto* parameter : p->getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
}

TEST (StartupSettings, MonitorSetsSoloAndDelta)
{
    struct Case { const char* text; int solo; bool delta; };
    // Solo is clamped to -1 to 5, where -1 means no solo, so 9 gives 5 and -7 gives -1. A bare
    // "solo" reads as 0, and keys are case-sensitive. Any non-zero number turns delta on:
    // 4294967296 is 2 to the power 32, which would become 0 if cut to 32 bits, so it must saturate
    // instead.
    const Case cases[] = {
        { "solo=3;delta=1", 3, true }, { "solo=9", 5, false }, { "solo=-7", -1, false }, { "solo", 0, false },
        { "Solo=3", -1, false }, { "delta=0", -1, false }, { "delta=x", -1, false }, { " solo = 2 ", 2, false },
        { "solo=99999999999999999999", 5, false }, { "solo=-99999999999999999999", -1, false },
        { "delta=4294967296", -1, true },
    };

    for (const auto& c : cases)
    {
        const auto p = createWith (nullptr, nullptr, c.text);
        EXPECT_EQ (p->soloModule.load(), c.solo) << c.text;
        EXPECT_EQ (p->deltaMonitoring.load(), c.delta) << c.text;
    }
}

TEST (StartupSettings, IntegerTextSaturatesInsteadOfOverflowing)
{
    // Leading spaces and one sign are accepted, then digits are read up to the first other
    // character; with no digits the result is 0.
    EXPECT_EQ (startup::parseInteger ("  42xyz"), 42);
    EXPECT_EQ (startup::parseInteger ("-7"), -7);
    EXPECT_EQ (startup::parseInteger ("+5"), 5);
    EXPECT_EQ (startup::parseInteger (""), 0);
    EXPECT_EQ (startup::parseInteger ("x1"), 0);
    EXPECT_EQ (startup::parseInteger ("2147483647"), 2147483647);
    EXPECT_EQ (startup::parseInteger ("2147483648"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating it directly
    // would not be an int expression.
    EXPECT_EQ (startup::parseInteger ("-2147483648"), -2147483647 - 1);
    EXPECT_EQ (startup::parseInteger ("-99999999999999999999999999"), -2147483647 - 1);
}

/*
 * Applies factory presets to a real processor and reads back its parameters, module route and
 * macros, checking them against figures kept here as a second copy of the preset data. A preset is
 * expected to define a full parameter state: what it lists takes the listed value and what it
 * leaves out returns to the default, whatever was set before. Macros are different, since a preset
 * without a macro must leave the existing ones alone. Changing a preset therefore means changing
 * the counts, the sheet and any matching spot value with it.
 */
#include "engine/FactoryPresets.h"
#include "engine/QuorvAudioProcessor.h"

#include "support/ProcessorHarness.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>

namespace
{
    // The stored default is a normalised 0 to 1 position; converting it gives the parameter's own
    // units, which is what the sheet and getParameterValue use. The lookup yields null for an
    // unknown ID, so callers must pass IDs the processor really has.
    float defaultOf (QuorvAudioProcessor& p, const juce::String& id)
    {
        auto* parameter = p.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    // Returns a reference into the preset list rather than a copy, which relies on
    // getFactoryPresets handing out the same object at each call, as the first test checks. Names
    // are matched exactly, case included, and the first match wins.
    const FactoryPreset& presetNamed (const juce::String& name)
    {
        for (const auto& preset : getFactoryPresets())
            if (preset.name == name)
                return preset;

        // A misspelt name ends the calling test with an exception, so it can't pass by checking
        // some other preset.
        throw std::runtime_error ("no preset");
    }
}

TEST (FactoryPresets, ElevenPresetsInMenuOrder)
{
    const char* const names[] = { "Init", "Bus Glue", "Drum Punch", "Vocal Air", "Tight Low End", "Space Bus",
                                  "Plate Vocal", "Multi Crush", "Tape Bus", "Vocal Chain", "Sweep" };
    // Number of values each preset lists, so an entry added or dropped is caught even when it
    // equals the default and changes no parameter. Sweep's 36, for instance, is the number of
    // filled cells in the last column of the sheet below. Init lists none, which makes it a plain
    // reset.
    const size_t counts[] = { 0, 41, 51, 46, 45, 46, 44, 47, 42, 75, 36 };
    const auto& presets = getFactoryPresets();

    // Must stop the test on a mismatch: the loop indexes both fixed arrays by preset, and a
    // twelfth preset would read past their ends.
    ASSERT_EQ (presets.size(), 11u);

    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].name, names[i]);
        EXPECT_EQ (presets[i].values.size(), counts[i]) << names[i];
        EXPECT_EQ (presets[i].macroName.has_value(), i == 10) << names[i];
    }

    // Callers keep references into the list, so a second call must return the very same object and
    // not a rebuilt one.
    EXPECT_EQ (&getFactoryPresets(), &presets);
}

TEST (FactoryPresets, EveryListedValueLandsAndEveryOtherParameterIsAtItsDefault)
{
    // Zero can't mark an empty cell because it is a real listed value, as in util.gain for Vocal
    // Chain. NaN is no usable parameter value, but it compares unequal even to itself, so cells
    // are tested with std::isnan and not with ==.
    constexpr auto none = std::numeric_limits<float>::quiet_NaN();

    // The preset sheet, typed apart from the preset table: one row per listed parameter, one
    // column per preset from "Bus Glue" to "Sweep"; "none" leaves the parameter at its default.
    const std::vector<std::pair<const char*, std::array<float, 10>>> sheet = {
        { "util.on",           { none, none, none, none, none, none, none, none, 1.0f, none } },
        { "flt.on",            { none, none, none, none, none, none, none, none, 1.0f, none } },
        { "dly.on",            { none, none, none, none, none, none, none, none, 1.0f, none } },
        { "util.gain",         { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "util.balance",      { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "util.width",        { 105.0f, 108.0f, 112.0f, 96.0f, 125.0f, 110.0f, 118.0f, 106.0f, 119.0f, none } },
        { "util.bassMono",     { 1.0f, 1.0f, none, 1.0f, 1.0f, none, 1.0f, 1.0f, 1.0f, none } },
        { "util.bassFreq",     { 110.0f, 100.0f, none, 140.0f, 150.0f, none, 120.0f, 110.0f, 305.0f, none } },
        { "util.channel",      { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "util.invertL",      { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "util.invertR",      { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "util.dcBlock",      { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "util.mute",         { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "util.prePost",      { none, none, none, none, none, none, none, none, 1.0f, none } },
        { "macro.1",           { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "macro.2",           { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "macro.3",           { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "macro.4",           { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "sat.mode",          { 0.0f, 1.0f, 4.0f, 6.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 4.0f } },
        { "sat.drive",         { 0.2f, 0.28f, 0.3f, 0.35f, 0.15f, 0.22f, 0.3f, 0.42f, 0.72f, 0.0f } },
        { "sat.color",         { -0.18f, -0.25f, 0.45f, -0.4f, none, 0.28f, 0.15f, -0.35f, 0.35f, 0.3f } },
        { "sat.mix",           { 0.75f, 0.8f, 0.55f, 0.85f, 0.6f, 0.5f, 0.7f, 0.75f, 0.6f, 1.0f } },
        { "eq.band0.freq",     { none, none, none, 28.0f, none, none, none, none, 180.0f, none } },
        { "eq.band0.slope",    { none, none, none, 4.0f, none, none, none, none, 3.0f, none } },
        { "eq.band1.freq",     { none, none, none, none, none, none, none, 80.0f, none, none } },
        { "eq.band1.gain",     { none, none, none, none, none, none, none, 1.5f, none, none } },
        { "eq.band2.freq",     { none, 90.0f, none, 110.0f, none, none, none, none, 277.0f, none } },
        { "eq.band2.gain",     { none, 2.0f, none, 1.8f, none, none, none, none, 0.0f, none } },
        { "eq.band2.q",        { none, 1.0f, none, 1.4f, none, none, none, none, 0.54f, none } },
        { "eq.band2.chan",     { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "eq.band2.dynThr",   { none, none, none, none, none, none, none, none, -18.4f, none } },
        { "eq.band2.dynRange", { none, none, none, none, none, none, none, none, -5.8f, none } },
        { "eq.band3.freq",     { 380.0f, none, 300.0f, none, 450.0f, 260.0f, none, none, none, none } },
        { "eq.band3.gain",     { -1.6f, none, -2.0f, none, -2.5f, -2.2f, none, none, none, none } },
        { "eq.band3.q",        { 1.1f, none, 1.2f, none, 1.0f, 1.1f, none, none, none, none } },
        { "eq.band4.freq",     { none, 430.0f, none, 700.0f, none, none, 3000.0f, 3200.0f, 2800.0f, none } },
        { "eq.band4.gain",     { none, -2.4f, none, -2.0f, none, none, -2.0f, -1.5f, 1.8f, none } },
        { "eq.band4.q",        { none, 1.3f, none, 1.2f, none, none, 1.5f, 1.2f, 1.1f, none } },
        { "eq.band5.freq",     { none, none, 6500.0f, 2200.0f, none, 7200.0f, none, none, none, none } },
        { "eq.band5.gain",     { none, none, 0.0f, 2.2f, none, 0.0f, none, none, none, none } },
        { "eq.band5.q",        { none, none, 3.2f, 1.0f, none, 3.5f, none, none, none, none } },
        { "eq.band5.dynThr",   { none, none, -22.0f, none, none, -20.0f, none, none, none, none } },
        { "eq.band5.dynRange", { none, none, -6.5f, none, none, -5.0f, none, none, none, none } },
        { "eq.band6.freq",     { 12000.0f, 10000.0f, 11000.0f, none, 13000.0f, 12000.0f, 12000.0f, 14000.0f, 11000.0f, none } },
        { "eq.band6.gain",     { 1.2f, 2.5f, 3.0f, none, 1.5f, 2.2f, 1.5f, 1.0f, 2.4f, none } },
        { "eq.band6.chan",     { none, none, 1.0f, none, none, 1.0f, none, none, 1.0f, none } },
        { "eq.band7.freq",     { none, 17000.0f, none, none, 16000.0f, none, none, none, 17000.0f, none } },
        { "eq.band7.slope",    { none, 1.0f, none, none, 1.0f, none, none, none, 1.0f, none } },
        { "flt.mode",          { 5.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } },
        { "flt.knob",          { -0.062f, 0.169f, 0.279f, -0.121f, 0.365f, 0.299f, 0.144f, 0.114f, 0.344f, 0.0f } },
        { "flt.reso",          { 0.12f, 0.0f, none, 0.15f, none, none, none, none, 0.05f, 0.05f } },
        { "flt.drive",         { none, none, none, none, none, none, none, none, none, 0.04f } },
        { "dyn.mode",          { 1.0f, 0.0f, 2.0f, 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 1.0f } },
        { "dyn.threshold",     { -18.0f, -20.0f, -16.0f, -14.0f, -22.0f, -14.0f, none, -16.0f, -26.6f, 0.0f } },
        { "dyn.ratio",         { none, 4.5f, none, none, none, none, none, none, none, none } },
        { "dyn.glueRatio",     { 0.0f, none, none, 0.0f, 1.0f, none, none, 0.0f, none, none } },
        { "dyn.depth",         { none, none, none, none, none, none, 0.55f, none, none, none } },
        { "dyn.mbLowHz",       { none, none, none, none, none, none, 120.0f, none, none, none } },
        { "dyn.mbHighHz",      { none, none, none, none, none, none, 2500.0f, none, none, none } },
        { "dyn.mbUpLow",       { none, none, none, none, none, none, 60.0f, none, none, none } },
        { "dyn.mbUpHigh",      { none, none, none, none, none, none, 120.0f, none, none, none } },
        { "dyn.mbDnLow",       { none, none, none, none, none, none, 70.0f, none, none, none } },
        { "dyn.mbDnHigh",      { none, none, none, none, none, none, 130.0f, none, none, none } },
        { "dyn.attack",        { 30.0f, 12.0f, none, 30.0f, 20.0f, none, 6.0f, 30.0f, none, none } },
        { "dyn.release",       { none, 140.0f, none, none, none, none, 140.0f, none, none, none } },
        { "dyn.knee",          { none, 2.0f, none, none, none, none, none, none, none, none } },
        { "dyn.makeup",        { 2.0f, 3.0f, 4.5f, 2.5f, 3.0f, 3.5f, none, 2.2f, 2.9f, 0.0f } },
        { "dyn.mix",           { 0.85f, 0.9f, 0.9f, none, 0.7f, none, 0.85f, 0.9f, 0.85f, none } },
        { "dyn.stage",         { none, 1.0f, 0.0f, none, none, 0.0f, 0.0f, none, 0.0f, 0.0f } },
        { "dyn.stageInput",    { 1.0f, 2.5f, 1.5f, 2.0f, 1.0f, 1.0f, 2.0f, 1.5f, 6.1f, 0.0f } },
        { "dyn.ceiling",       { -0.3f, -0.3f, -0.3f, -0.3f, -0.3f, -0.3f, -0.5f, -0.3f, -0.3f, -0.3f } },
        { "dyn.clipSoft",      { none, 0.3f, none, none, none, none, none, none, none, none } },
        { "dyn.limRelease",    { none, none, 120.0f, none, none, 90.0f, none, none, 100.0f, 80.0f } },
        { "dyn.autoGain",      { none, none, 0.0f, none, none, 0.0f, none, none, 0.0f, none } },
        { "dyn.autoRelease",   { 1.0f, 0.0f, none, 1.0f, 1.0f, none, none, 1.0f, none, none } },
        { "dly.division",      { 13.0f, 10.0f, 12.0f, 4.0f, 13.0f, 9.0f, 8.0f, 13.0f, 10.0f, 10.0f } },
        { "dly.feedback",      { 0.22f, 0.18f, 0.28f, 0.1f, 0.42f, 0.15f, 0.3f, 0.26f, 0.17f, 0.3f } },
        { "dly.mix",           { 0.06f, 0.1f, 0.14f, 0.06f, 0.24f, 0.09f, 0.12f, 0.07f, 0.11f, 0.0f } },
        { "dly.highCut",       { 4500.0f, 3800.0f, 3200.0f, 1400.0f, 3400.0f, 2600.0f, 5000.0f, 3000.0f, 3690.0f, 5200.0f } },
        { "dly.lowCut",        { 300.0f, 350.0f, 500.0f, 200.0f, 420.0f, 600.0f, 300.0f, 260.0f, 406.0f, 260.0f } },
        { "dly.duck",          { none, 0.35f, none, none, 0.3f, none, none, none, 0.0f, none } },
        { "dly.width",         { 120.0f, 130.0f, 140.0f, 0.0f, 150.0f, 125.0f, 145.0f, 115.0f, 156.0f, 150.0f } },
        { "dly.offset",        { none, none, 6.0f, none, 10.0f, 4.0f, 5.0f, none, 8.0f, 12.0f } },
        { "dly.diffusion",     { 0.25f, 0.15f, 0.2f, none, 0.45f, 0.1f, 0.3f, 0.35f, 0.0f, 0.2f } },
        { "dly.sync",          { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { "dly.pingPong",      { none, none, 1.0f, none, 1.0f, none, 1.0f, none, 0.0f, 1.0f } },
        { "rev.type",          { 1.0f, 1.0f, 0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 1.0f, 2.0f, 2.0f } },
        { "rev.size",          { 0.35f, 0.3f, 0.45f, 0.25f, 0.7f, 0.4f, 0.45f, 0.42f, 0.5f, 0.18f } },
        { "rev.decay",         { 0.28f, 0.22f, 0.4f, 0.2f, 0.62f, 0.36f, 0.35f, 0.3f, 0.35f, 0.2f } },
        { "rev.damping",       { 0.55f, 0.6f, 0.35f, 0.7f, 0.45f, 0.3f, 0.5f, 0.58f, 0.73f, 0.4f } },
        { "rev.width",         { none, none, none, 0.6f, none, none, none, none, 1.0f, none } },
        { "rev.mix",           { 0.07f, 0.12f, 0.16f, 0.05f, 0.32f, 0.2f, 0.1f, 0.08f, 0.12f, 0.0f } },
        { "rev.preDelay",      { 12.0f, 8.0f, 22.0f, 6.0f, 32.0f, 14.0f, 15.0f, 18.0f, 15.0f, 25.0f } },
        { "rev.lowCut",        { 260.0f, 300.0f, 320.0f, 420.0f, 200.0f, 300.0f, 280.0f, 240.0f, 547.0f, 240.0f } },
        { "rev.highCut",       { 8000.0f, 7500.0f, 10000.0f, 3500.0f, 8500.0f, 12000.0f, 8000.0f, 7000.0f, 3260.0f, 9000.0f } },
        { "rev.freeze",        { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "rev.pdSync",        { none, none, none, none, none, none, none, none, 0.0f, none } },
        { "rev.mod",           { none, none, none, none, 130.0f, none, none, none, 0.0f, 140.0f } },
        { "rev.density",       { 120.0f, 130.0f, 110.0f, none, 150.0f, 115.0f, 140.0f, 120.0f, 154.0f, 150.0f } },
        { "rev.shimmer",       { none, none, none, none, 0.08f, none, none, none, 0.11f, 0.12f } },
    };

    // Preset names with the module order each must leave behind; only Vocal Chain differs from the
    // rest. Init comes first and has no column in the sheet, so entry n reads column n - 1: Vocal
    // Chain is entry 9 and takes values[8], which gives 305 for util.bassFreq.
    const std::pair<const char*, const char*> presets[] = {
        { "Init", "541203" },        { "Bus Glue", "541203" },    { "Drum Punch", "541203" },
        { "Vocal Air", "541203" },   { "Tight Low End", "541203" }, { "Space Bus", "541203" },
        { "Plate Vocal", "541203" }, { "Multi Crush", "541203" }, { "Tape Bus", "541203" },
        { "Vocal Chain", "035412" }, { "Sweep", "541203" },
    };

    // Expected macro assignments of Sweep, in the order getMacroMapping returns them, since they
    // are compared index by index. Reordering the preset's assignments means reordering these.
    const std::pair<const char*, float> sweepAssignments[] = {
        { "rev.size", 0.77f },     { "rev.decay", 0.72f },   { "rev.mix", 1.0f },
        { "dly.mix", 0.45f },      { "dly.feedback", 0.45f }, { "dly.diffusion", 0.6f },
        { "flt.knob", 0.85f },     { "sat.drive", 0.65f },   { "dyn.stageInput", 3.0f },
    };

    ProcessorHarness h;
    auto& p = h.processor;

    // Each round first writes 0.77 to the parameters as a normalised position, not in their own
    // units, so a value the preset omits has to be actively reset. The processor is shared by all
    // rounds, which means that each preset also follows the one before it.
    for (size_t column = 0; column < std::size (presets); ++column)
    {
        const auto [name, route] = presets[column];

        // Start from somewhere else each time, so that nothing is left over by accident.
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (0.77f);

        // The order 0 to 5 matches no expected route, so a preset that failed to set one would be
        // caught.
        p.moduleRoute = encodeRouteWord ({ 0, 1, 2, 3, 4, 5 });
        // Gives the first macro a name and one mapping. Only Sweep may replace them; the other
        // presets have to leave both as they are.
        p.applyPresetMacro ("OTHER", { { "eq.trim", 2.0f } });

        applyFactoryPreset (p, presetNamed (name));

        // Collects the filled cells of this preset's column, keyed by ID. For Init it stays empty,
        // so all parameters are expected at their defaults.
        std::map<juce::String, float> listed;

        if (column > 0)
            for (const auto& [id, values] : sheet)
                if (! std::isnan (values[column - 1]))
                    listed[id] = values[column - 1];

        // Runs over the processor's parameters, not the sheet's rows, which brings in those that
        // have no row at all, such as eq.trim.
        for (auto* parameter : p.getParameters())
        {
            // The list holds base class pointers, which offer no ID, hence the cast. The result is
            // dereferenced straight away, so all the processor's parameters must be ranged ones.
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            const auto it = listed.find (id);
            const auto expected = it != listed.end() ? it->second : defaultOf (p, id);
            // The tolerance grows with the value because a float's rounding error does. At 12000
            // Hz it is 1.2 Hz; for a mix of 0.2 it stays at 0.0001.
            EXPECT_NEAR (p.getParameterValue (id), expected, 1.0e-4f * std::max (1.0f, std::abs (expected)))
                << name << " " << id;
        }

        EXPECT_EQ (routeWordToString (p.moduleRoute.load()), route) << name;

        // Wrapped in a juce::String to compare the text; two char pointers would compare
        // addresses.
        const auto isSweep = juce::String (name) == "Sweep";
        EXPECT_EQ (p.getMacroName (0), isSweep ? "SWEEP" : "OTHER") << name;
        // Stops the test on a wrong count, since the loop below uses the processor's count to
        // index the nine expected assignments.
        ASSERT_EQ (p.getNumMacroMappings (0), isSweep ? (int) std::size (sweepAssignments) : 1) << name;

        if (isSweep)
        {
            for (int k = 0; k < p.getNumMacroMappings (0); ++k)
            {
                const auto [id, amount] = p.getMacroMapping (0, k);
                EXPECT_EQ (id, sweepAssignments[k].first) << k;
                EXPECT_NEAR (amount, sweepAssignments[k].second, 1.0e-5f) << k;
            }
        }
    }
}

// Unlike the sheet test, nothing is disturbed or reset between rows, so presets are applied
// straight over one another, and several rows apply a preset that was used before.
TEST (FactoryPresets, ChosenValuesMatchThePresetSheet)
{
    // A few values from each kind of row, typed independently of the table.
    struct Spot { const char* preset; const char* id; float value; };
    const Spot spots[] = {
        { "Vocal Chain", "util.bassFreq", 305.0f }, { "Vocal Chain", "eq.band2.dynThr", -18.4f },
        { "Vocal Chain", "dyn.threshold", -26.6f }, { "Vocal Chain", "util.prePost", 1.0f },
        { "Multi Crush", "dyn.depth", 0.55f },      { "Multi Crush", "dyn.ceiling", -0.5f },
        { "Tight Low End", "eq.band0.slope", 4.0f }, { "Tight Low End", "dly.width", 0.0f },
        { "Space Bus", "rev.shimmer", 0.08f },      { "Space Bus", "rev.type", 2.0f },
        { "Bus Glue", "flt.knob", -0.062f },        { "Drum Punch", "dyn.stage", 1.0f },
        { "Vocal Air", "eq.band6.chan", 1.0f },     { "Tape Bus", "eq.band1.gain", 1.5f },
        { "Sweep", "flt.drive", 0.04f },            { "Plate Vocal", "dyn.limRelease", 90.0f },
    };

    ProcessorHarness h;

    for (const auto& spot : spots)
    {
        applyFactoryPreset (h.processor, presetNamed (spot.preset));
        // This tolerance is fixed, which is tight for the larger figures: near 305 neighbouring
        // floats are about 0.00003 apart, leaving room for roughly three steps.
        EXPECT_NEAR (h.processor.getParameterValue (spot.id), spot.value, 1.0e-4f) << spot.preset << " " << spot.id;
    }

    // The loop ended on Plate Vocal, so Vocal Chain has to be applied again before its route and
    // switches are read.
    applyFactoryPreset (h.processor, presetNamed ("Vocal Chain"));
    EXPECT_EQ (routeWordToString (h.processor.moduleRoute.load()), "035412");
    EXPECT_EQ (h.processor.getParameterValue ("util.on"), 1.0f);
    EXPECT_EQ (h.processor.getParameterValue ("flt.on"), 1.0f);
    EXPECT_EQ (h.processor.getParameterValue ("dly.on"), 1.0f);
}

// Sets up a mapping on macro 2 and a preset name, then checks that both survive, whether or not
// the applied preset has a macro.
TEST (FactoryPresets, OnlySweepTouchesTheMacrosAndNeverThePresetName)
{
    ProcessorHarness h;
    auto& p = h.processor;
    // Gives the presets something to lose: with no mapping in place, one that cleared the mappings
    // would go unnoticed.
    p.addMacroMapping (2, "rev.size");
    p.parameters.state.setProperty ("presetName", "Mine", nullptr);
    // Taken after the mapping is added, and kept as text because a copied ValueTree shares its
    // data and would follow later changes.
    const auto macrosBefore = p.getMacrosTree (false).toXmlString();

    applyFactoryPreset (p, presetNamed ("Init"));
    applyFactoryPreset (p, presetNamed ("Multi Crush"));
    EXPECT_EQ (p.getMacrosTree (false).toXmlString(), macrosBefore);

    applyFactoryPreset (p, presetNamed ("Sweep"));
    EXPECT_EQ (p.getMacroName (0), "SWEEP");
    EXPECT_EQ (p.getNumMacroMappings (0), 9);
    // Sweep also assigns rev.size to macro 0, yet the mapping that macro 2 already has on it must
    // survive.
    EXPECT_EQ (p.getNumMacroMappings (2), 1);
    EXPECT_EQ (p.parameters.state["presetName"].toString(), "Mine");
}

// Compares the whole saved state, not single values, so a leftover anywhere in it counts. Sweep is
// the telling case because it brings macro assignments: appending them instead of replacing would
// leave 18 after the second pass, not 9.
TEST (FactoryPresets, ApplyingTwiceEqualsApplyingOnce)
{
    ProcessorHarness h;
    applyFactoryPreset (h.processor, presetNamed ("Sweep"));
    const auto once = statedata::save (h.processor);
    applyFactoryPreset (h.processor, presetNamed ("Sweep"));
    EXPECT_EQ (statedata::save (h.processor), once);
}

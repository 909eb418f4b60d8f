#include "engine/FactoryPresets.h"
#include "engine/QuorvAudioProcessor.h"

#include "support/ProcessorHarness.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    float defaultOf (QuorvAudioProcessor& p, const juce::String& id)
    {
        auto* parameter = p.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    const FactoryPreset& presetNamed (const juce::String& name)
    {
        for (const auto& preset : getFactoryPresets())
            if (preset.name == name)
                return preset;

        throw std::runtime_error ("no preset");
    }
}

TEST (FactoryPresets, ElevenPresetsInMenuOrder)
{
    const char* const names[] = { "Init", "Bus Glue", "Drum Punch", "Vocal Air", "Tight Low End", "Space Bus",
                                  "Plate Vocal", "Multi Crush", "Tape Bus", "Vocal Chain", "Sweep" };
    const size_t counts[] = { 0, 41, 51, 46, 45, 46, 44, 47, 42, 75, 36 };
    const auto& presets = getFactoryPresets();

    ASSERT_EQ (presets.size(), 11u);

    for (size_t i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i].name, names[i]);
        EXPECT_EQ (presets[i].values.size(), counts[i]) << names[i];
        EXPECT_EQ (presets[i].macroName.has_value(), i == 10) << names[i];
    }

    EXPECT_EQ (&getFactoryPresets(), &presets);
}

TEST (FactoryPresets, EveryListedValueLandsAndEveryOtherParameterIsAtItsDefault)
{
    ProcessorHarness h;
    auto& p = h.processor;

    for (const auto& preset : getFactoryPresets())
    {
        // Start from somewhere else each time, so that nothing is left over by accident.
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (0.77f);

        applyFactoryPreset (p, preset);

        std::map<juce::String, float> listed (preset.values.begin(), preset.values.end());

        for (auto* parameter : p.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            const auto it = listed.find (id);
            const auto expected = it != listed.end() ? it->second : defaultOf (p, id);
            EXPECT_NEAR (p.getParameterValue (id), expected, 1.0e-4f * std::max (1.0f, std::abs (expected)))
                << preset.name << " " << id;
        }

        ModuleOrder order {};
        std::copy (preset.route.begin(), preset.route.end(), order.begin());
        EXPECT_EQ (p.getModuleOrder(), order) << preset.name;
    }
}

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
        EXPECT_NEAR (h.processor.getParameterValue (spot.id), spot.value, 1.0e-4f) << spot.preset << " " << spot.id;
    }

    applyFactoryPreset (h.processor, presetNamed ("Vocal Chain"));
    EXPECT_EQ (routeWordToString (h.processor.moduleRoute.load()), "035412");
    EXPECT_EQ (h.processor.getParameterValue ("util.on"), 1.0f);
    EXPECT_EQ (h.processor.getParameterValue ("flt.on"), 1.0f);
    EXPECT_EQ (h.processor.getParameterValue ("dly.on"), 1.0f);
}

TEST (FactoryPresets, OnlySweepTouchesTheMacrosAndNeverThePresetName)
{
    ProcessorHarness h;
    auto& p = h.processor;
    p.addMacroMapping (2, "rev.size");
    p.parameters.state.setProperty ("presetName", "Mine", nullptr);
    const auto macrosBefore = p.getMacrosTree (false).toXmlString();

    applyFactoryPreset (p, presetNamed ("Init"));
    applyFactoryPreset (p, presetNamed ("Multi Crush"));
    EXPECT_EQ (p.getMacrosTree (false).toXmlString(), macrosBefore);

    applyFactoryPreset (p, presetNamed ("Sweep"));
    EXPECT_EQ (p.getMacroName (0), "SWEEP");
    EXPECT_EQ (p.getNumMacroMappings (0), 9);
    EXPECT_EQ (p.getNumMacroMappings (2), 1);
    EXPECT_EQ (p.parameters.state["presetName"].toString(), "Mine");
}

TEST (FactoryPresets, ApplyingTwiceEqualsApplyingOnce)
{
    ProcessorHarness h;
    applyFactoryPreset (h.processor, presetNamed ("Sweep"));
    const auto once = statedata::save (h.processor);
    applyFactoryPreset (h.processor, presetNamed ("Sweep"));
    EXPECT_EQ (statedata::save (h.processor), once);
}

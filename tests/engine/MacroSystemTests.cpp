/*
 * Checks how macro controls shift other parameters. Mappings live in a tree of MAP children, and
 * rebuildMacroSlots turns them into the fixed-size slot table whose entries point at raw parameter
 * values. Most tests change mappings through the processor, then compare the tree's list with the
 * table and with the modulated values. Tests that edit the tree directly call rebuildMacroSlots
 * themselves to bring the table up to date. The last test rebuilds on one thread while another
 * runs processBlock.
 */
#include "engine/FactoryPresets.h"
#include "engine/QuorvAudioProcessor.h"
#include "engine/ParameterLayout.h"
#include "engine/SettingsReaders.h"

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    struct Mapping
    {
        juce::String id;
        float amount;
    };

    std::vector<Mapping> mappingsOf (const QuorvAudioProcessor& p, int macro)
    {
        std::vector<Mapping> out;

        for (int k = 0; k < p.getNumMacroMappings (macro); ++k)
        {
            const auto [id, amount] = p.getMacroMapping (macro, k);
            out.push_back ({ id, amount });
        }

        return out;
    }

    // Walks all kMaxMacroSlots entries instead of stopping at the first null target, so a gap in
    // the table cannot hide entries after it.
    int countTableEntries (const MacroSlot* table)
    {
        int n = 0;
        for (int i = 0; i < kMaxMacroSlots; ++i)
            n += table[i].target != nullptr ? 1 : 0;
        return n;
    }

    float modulated (QuorvAudioProcessor& p, const juce::String& id)
    {
        // Position in this array is the macro index, which is one below the number in the id:
        // "macro.1" supplies values[0].
        const float values[] = { p.getMacroValue (0), p.getMacroValue (1), p.getMacroValue (2), p.getMacroValue (3) };
        return macroModulatedValue (p.getMacroSlots(), p.getRawParameterPointer (id), values);
    }
}

TEST (MacroSystem, AFreshInstanceHasTheEnergyMacro)
{
    QuorvAudioProcessor p;

    EXPECT_EQ (p.getMacroName (0), "ENERGY");
    EXPECT_EQ (p.getMacroName (1), "MACRO 2");
    EXPECT_EQ (p.getMacroName (3), "MACRO 4");

    const auto energy = mappingsOf (p, 0);
    const std::vector<std::pair<const char*, float>> expected {
        { "dyn.threshold", -18.0f }, { "dyn.makeup", 6.0f }, { "dyn.stageInput", 6.0f },
        { "sat.drive", 0.45f }, { "sat.color", 0.35f }, { "main.outGain", -1.2f },
    };

    ASSERT_EQ (energy.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (energy[i].id, expected[i].first);
        EXPECT_FLOAT_EQ (energy[i].amount, expected[i].second);
        // Slot i can be compared with mapping i because ENERGY is the only macro with mappings
        // here; the table keeps their order.
        EXPECT_EQ (p.getMacroSlots()[i].target, p.getRawParameterPointer (expected[i].first));
    }

    EXPECT_EQ (countTableEntries (p.getMacroSlots()), 6);
}

TEST (MacroSystem, TheEnergyMacroMovesItsTargetsWithinTheirRanges)
{
    ProcessorHarness h;
    auto& p = h.processor;

    h.set ("macro.1", 1.0f);
    EXPECT_NEAR (modulated (p, "dyn.threshold"), -18.0f, 1.0e-5f);
    EXPECT_NEAR (modulated (p, "dyn.makeup"), 6.0f, 1.0e-5f);
    EXPECT_NEAR (modulated (p, "main.outGain"), -1.2f, 1.0e-5f);

    h.set ("macro.1", 0.5f);
    // The offset scales with the macro: 0 dB default plus 0.5 times -18 gives -9.
    EXPECT_NEAR (modulated (p, "dyn.threshold"), -9.0f, 1.0e-5f);

    h.set ("macro.1", 1.0f);
    h.set ("dyn.threshold", -50.0f);
    // -50 plus the full -18 would be -68, so the result stops at the parameter's minimum of -60.
    EXPECT_NEAR (modulated (p, "dyn.threshold"), -60.0f, 1.0e-5f);
}

TEST (MacroSystem, NamesDefaultAndAreStoredAsGiven)
{
    QuorvAudioProcessor p;
    p.setMacroName (2, "");
    // An empty name falls back to the default, numbered one above the index.
    EXPECT_EQ (p.getMacroName (2), "MACRO 3");

    p.setMacroName (1, "  Wide ");
    EXPECT_EQ (p.getMacroName (1), "  Wide ");
}

TEST (MacroSystem, DefaultAmountsReachTheFartherEndOrAQuarterOfTheRange)
{
    ProcessorHarness h;
    auto& p = h.processor;

    // Choices get the signed distance to the farther end of 0 to 8. From 6 the low end is 6 away
    // and the high end 2, hence -6; the tie at 4 goes upwards.
    const std::pair<float, float> modeCases[] = { { 0.0f, 8.0f }, { 8.0f, -8.0f }, { 4.0f, 4.0f }, { 6.0f, -6.0f } };

    for (auto [index, amount] : modeCases)
    {
        h.set ("sat.mode", index);
        EXPECT_FLOAT_EQ (p.getDefaultMappingAmount ("sat.mode"), amount) << index;
    }

    // Continuous parameters get a quarter of their range whatever their current value: 60 dB of
    // threshold range gives 15. A switch gets its full step of 1, and an unknown id gets 0.
    EXPECT_FLOAT_EQ (p.getDefaultMappingAmount ("sat.drive"), 0.25f);
    EXPECT_FLOAT_EQ (p.getDefaultMappingAmount ("dyn.threshold"), 15.0f);
    EXPECT_FLOAT_EQ (p.getDefaultMappingAmount ("rev.freeze"), 1.0f);
    EXPECT_FLOAT_EQ (p.getDefaultMappingAmount ("nope"), 0.0f);
}

TEST (MacroSystem, TwentyFourAssignmentsAtMostAcrossAllMacros)
{
    QuorvAudioProcessor p;   // six ENERGY assignments already

    // Index 4 names no macro, so 24 of the 30 calls are valid. They compete for the 18 places
    // ENERGY leaves free, and the calls with index 4 must not use any up.
    for (int i = 0; i < 30; ++i)
        p.addMacroMapping (i % 5, "sat.drive");

    EXPECT_EQ (p.getNumMacroMappings (0) + p.getNumMacroMappings (1) + p.getNumMacroMappings (2) + p.getNumMacroMappings (3),
               kMaxMacroSlots);
    EXPECT_EQ (countTableEntries (p.getMacroSlots()), kMaxMacroSlots);

    // Removing one mapping frees one place, so the next add succeeds and lands last in its macro.
    p.removeMacroMapping (1, 0);
    p.addMacroMapping (3, "rev.mix");
    EXPECT_EQ (mappingsOf (p, 3).back().id, "rev.mix");
    EXPECT_EQ (countTableEntries (p.getMacroSlots()), kMaxMacroSlots);

    // Out-of-range indices change nothing.
    p.removeMacroMapping (7, 0);
    p.removeMacroMapping (1, 99);
    p.setMacroMappingAmount (2, 99, 5.0f);
    EXPECT_EQ (countTableEntries (p.getMacroSlots()), kMaxMacroSlots);
    EXPECT_EQ (p.getMacroMapping (2, 99).first, juce::String());
}

TEST (MacroSystem, TwoAssignmentsOfOneParameterAddUp)
{
    ProcessorHarness h;
    auto& p = h.processor;
    p.addMacroMapping (1, "rev.mix");
    p.addMacroMapping (1, "rev.mix");
    // Amounts are addressed by macro and by position within that macro, which tells two mappings
    // of the same parameter apart.
    p.setMacroMappingAmount (1, 0, 0.2f);
    p.setMacroMappingAmount (1, 1, 0.3f);

    h.set ("macro.2", 0.5f);
    // From a default of 0, the sum is 0.5 * 0.2 + 0.5 * 0.3 = 0.25.
    EXPECT_NEAR (modulated (p, "rev.mix"), 0.25f, 1.0e-6f);
}

TEST (MacroSystem, MacrosBypassAndBandSwitchesCannotBeMapped)
{
    QuorvAudioProcessor p;
    const auto ids = p.getMappableParameterIds();

    // Left out are the four macros, the bypass and the eight "eq.bandN.active" switches.
    EXPECT_EQ (ids.size(), kNumParameters - 4 - 1 - 8);
    EXPECT_FALSE (ids.contains ("macro.1"));
    EXPECT_FALSE (ids.contains ("main.bypass"));
    EXPECT_FALSE (ids.contains ("eq.band3.active"));
    EXPECT_TRUE (ids.contains ("eq.band3.gain"));
    EXPECT_TRUE (ids.contains ("eq.on"));
    EXPECT_EQ (ids[0], "util.on");

    // A mapping the tree holds but the table may not use stays in the tree only.
    p.addMacroMapping (2, "main.bypass");
    p.addMacroMapping (2, "no.such");
    // The tree counts both, one naming a parameter that is not mappable and one naming none, while
    // the table keeps just ENERGY's six.
    EXPECT_EQ (p.getNumMacroMappings (2), 2);
    EXPECT_EQ (countTableEntries (p.getMacroSlots()), 6);
}

TEST (MacroSystem, ThePresetMacroReplacesOnlyTheFirstMacro)
{
    QuorvAudioProcessor p;
    p.addMacroMapping (2, "rev.size");

    const auto& sweep = getFactoryPresets()[10];
    // The preset is picked by position, so a reordered list must stop the test here before another
    // preset's macro is applied.
    ASSERT_EQ (sweep.name, "Sweep");
    p.applyPresetMacro (*sweep.macroName, sweep.macroAssignments);

    EXPECT_EQ (p.getMacroName (0), "SWEEP");
    const auto first = mappingsOf (p, 0);
    ASSERT_EQ (first.size(), 9u);
    EXPECT_EQ (first[0].id, "rev.size");
    EXPECT_FLOAT_EQ (first[0].amount, 0.77f);
    EXPECT_EQ (first[8].id, "dyn.stageInput");
    EXPECT_FLOAT_EQ (first[8].amount, 3.0f);
    EXPECT_EQ (mappingsOf (p, 2).size(), 1u);
    EXPECT_EQ (p.getMacroName (2), "MACRO 3");

    // Never beyond 24 in total.
    for (int i = 0; i < 20; ++i)
        p.addMacroMapping (3, "sat.mix");
    p.applyPresetMacro ("SWEEP", sweep.macroAssignments);
    // The 20 adds stop after 14, since 9 + 1 + 14 = 24. Applying the preset again fits only
    // because its nine old mappings give up their places first.
    EXPECT_EQ (p.getNumMacroMappings (0) + p.getNumMacroMappings (2) + p.getNumMacroMappings (3), kMaxMacroSlots);
}

TEST (MacroSystem, NonFiniteAmountsNeverReachTheTable)
{
    QuorvAudioProcessor p;
    auto macros = p.getMacrosTree (false);

    // The macro and parameter are valid, so the amount alone must keep each entry out. "1e999" is
    // beyond the range of a double, and "abc" holds no number.
    for (const auto* text : { "nan", "inf", "-inf", "1e999", "abc" })
    {
        juce::ValueTree map ("MAP");
        map.setProperty ("macro", 1, nullptr);
        map.setProperty ("param", "sat.mix", nullptr);
        map.setProperty ("amount", text, nullptr);
        macros.appendChild (map, nullptr);
    }

    p.rebuildMacroSlots();
    EXPECT_EQ (countTableEntries (p.getMacroSlots()), 6);
}

TEST (MacroSystem, BlocksSeeOnlyWholeTablesWhileMappingsChange)
{
    // Every rebuild maps all of its entries to one amount; a block that saw a half-built
    // table would read a mix of two amounts for the two targets.
    ProcessorHarness h;
    auto& p = h.processor;
    h.switchEverythingOff();
    h.set ("eq.on", 1.0f);
    h.set ("flt.on", 1.0f);   // both pass the signal untouched at their defaults
    h.set ("macro.1", 1.0f);

    auto macros = p.getMacrosTree (false);
    // ENERGY's own mappings go first, so that the two trims are the only targets.
    macros.removeAllChildren (nullptr);

    std::atomic<bool> done { false };
    std::atomic<int> mismatches { 0 }, blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        while (! done.load())
        {
            buffer.clear();
            // A constant 1.0 makes the newest tap sample equal the linear gain applied so far,
            // with no need for a reference signal.
            for (int i = 0; i < 64; ++i)
                buffer.setSample (0, i, 1.0f);

            p.processBlock (buffer, midi);

            std::vector<float> filterTap (ModuleTap::kCopyLength), eqTap (ModuleTap::kCopyLength), right (ModuleTap::kCopyLength);
            p.moduleTaps[filterModule].copyLatest (filterTap.data(), right.data());
            p.moduleTaps[eqModule].copyLatest (eqTap.data(), right.data());

            // EQ runs before the filter in the default order; each trims by the same amount.
            const auto eqGain = eqTap.back();
            const auto filterGain = filterTap.back() / eqGain;
            // Amounts lie on a 0.5 dB grid, so a mix of two different amounts would exceed this
            // tolerance by far.
            if (std::abs (juce::Decibels::gainToDecibels (eqGain) - juce::Decibels::gainToDecibels (filterGain)) > 1.0e-3f)
                ++mismatches;

            ++blocks;
        }
    });

    // Runs on until both limits are met, so a slow audio thread still gets its 200 blocks.
    for (int round = 0; round < 2000 || blocks.load() < 200; ++round)
    {
        // Cycles through 23 amounts from -5 to +6 dB, all inside the trims' range of 12 dB either
        // way. Consecutive rounds always differ.
        const auto amount = (double) (round % 23) * 0.5 - 5.0;
        macros.removeAllChildren (nullptr);

        for (const auto* id : { "eq.trim", "flt.trim" })
        {
            juce::ValueTree map ("MAP");
            map.setProperty ("macro", 0, nullptr);
            map.setProperty ("param", id, nullptr);
            map.setProperty ("amount", amount, nullptr);
            macros.appendChild (map, nullptr);
        }

        p.rebuildMacroSlots();
    }

    // Must come before the join, as the audio thread loops until it sees the flag.
    done = true;
    audio.join();

    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_GE (blocks.load(), 200);
}

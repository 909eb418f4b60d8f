/*
 * Checks how states written under older schemas are brought up to date on load, both through
 * setStateInformation and by calling migrateState on a bare ValueTree. restoredValue frames a
 * small XML document, restores it into a new processor and returns one live parameter, so its
 * results include the parameter's own snapping. stateValue reads the tree instead and shows what
 * the migration itself wrote.
 */
#include "engine/QuorvAudioProcessor.h"
#include "engine/StateMigration.h"

#include "support/StateHelpers.h"

#include <gtest/gtest.h>

namespace
{
    juce::String param (const juce::String& id, const juce::String& value)
    {
        return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    // Restores a state through the host path and reads one parameter back.
    float restoredValue (const juce::String& rootAttributes, const juce::String& children, const juce::String& id)
    {
        // The processor is new for each call, so a value left by an earlier case can't pass for a
        // restored one.
        QuorvAudioProcessor p;
        const auto data = statedata::frame ("<QUORV " + rootAttributes + ">" + children + "</QUORV>");
        p.setStateInformation (data.getData(), (int) data.getSize());
        return p.getParameterValue (id);
    }

    float stateValue (const juce::ValueTree& state, const juce::String& id)
    {
        // A missing child gives an invalid tree whose property casts to 0, so reading 0 does not
        // prove that the child exists.
        return (float) state.getChildWithProperty ("id", id)["value"];
    }
}

TEST (StateMigration, OldDelayDivisionsMoveToTheirNoteValues)
{
    // The stored index may be fractional or out of range: 2.6 gives the same 9 as index 3, and -1
    // gives the same 10 as index 9.
    const std::pair<const char*, float> cases[] = {
        { "0", 1.0f }, { "3", 9.0f }, { "8", 16.0f }, { "9", 10.0f }, { "-1", 10.0f }, { "2.6", 9.0f },
    };

    for (const auto& [old, expected] : cases)
        EXPECT_FLOAT_EQ (restoredValue ("stateSchema=\"2\"", param ("dly.division", old), "dly.division"), expected) << old;

    // With the current list version the index stays as stored.
    EXPECT_FLOAT_EQ (restoredValue ("stateSchema=\"2\" dlyDivV=\"2\"", param ("dly.division", "3"), "dly.division"), 3.0f);
}

TEST (StateMigration, SchemaOneEqBandsComeBackNeutralAndSwitchedOn)
{
    QuorvAudioProcessor p;
    // Band 3 is stored as off with a gain of 5, band 2 as on with a gain of 4: only the band that
    // was off loses its gain.
    const auto children = param ("eq.band3.active", "0") + param ("eq.band3.gain", "5") + param ("eq.band3.dynRange", "-7")
                        + param ("eq.band0.active", "1") + param ("eq.band0.freq", "20.3")
                        + param ("eq.band7.active", "1") + param ("eq.band7.freq", "20000")
                        + param ("eq.band2.active", "1") + param ("eq.band2.gain", "4");
    // There is no stateSchema attribute, so the document is taken as schema 1.
    const auto data = statedata::frame ("<QUORV>" + children + "</QUORV>");
    p.setStateInformation (data.getData(), (int) data.getSize());

    EXPECT_FLOAT_EQ (p.getParameterValue ("eq.band3.gain"), 0.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("eq.band3.dynRange"), 0.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("eq.band3.active"), 1.0f);
    // 20.3 alone would snap to 20, so 21 shows that the migration moved this switched-on cut off
    // its range end. At the top, 20000 becomes 19999 in the same way.
    EXPECT_FLOAT_EQ (p.getParameterValue ("eq.band0.freq"), 21.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("eq.band7.freq"), 19999.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue ("eq.band2.gain"), 4.0f);   // on: left alone

    // Bands with no switch stored were off: all come back on, the cuts at their range ends.
    for (const int band : { 1, 4, 5, 6 })
        EXPECT_FLOAT_EQ (p.getParameterValue (eqBandOnParamId (band)), 1.0f) << band;

    EXPECT_EQ ((int) p.parameters.state["stateSchema"], 2);
}

TEST (StateMigration, CutsOnJustInsideTheRangeEndStay)
{
    EXPECT_FLOAT_EQ (restoredValue ("", param ("eq.band0.active", "1") + param ("eq.band0.freq", "20.6"), "eq.band0.freq"), 21.0f);
    // 20.6 snaps to the 1 Hz step of the parameter; the migration itself left it alone:
    juce::ValueTree state ("QUORV");
    setStateParamValue (state, "eq.band0.active", 1.0f);
    setStateParamValue (state, "eq.band0.freq", 20.6f);
    migrateState (state);
    EXPECT_FLOAT_EQ (stateValue (state, "eq.band0.freq"), 20.6f);

    // A tree without children still gets its band 0 entries. The 20 can't come from a missing
    // child, which would read as 0.
    juce::ValueTree missing ("QUORV");
    migrateState (missing);
    EXPECT_FLOAT_EQ (stateValue (missing, "eq.band0.freq"), 20.0f);
    EXPECT_FLOAT_EQ (stateValue (missing, "eq.band0.active"), 1.0f);
}

TEST (StateMigration, CurrentSchemaStatesAreNotMigrated)
{
    EXPECT_FLOAT_EQ (restoredValue ("stateSchema=\"2\"", param ("eq.band3.gain", "5"), "eq.band3.gain"), 5.0f);
    // The switch is absent from this schema 2 state and reads 0, so the band was not turned on as
    // it would be for schema 1.
    EXPECT_FLOAT_EQ (restoredValue ("stateSchema=\"2\"", param ("eq.band3.gain", "5"), "eq.band3.active"), 0.0f);
}

TEST (StateMigration, SetStateParamValueCreatesOrUpdatesOneChild)
{
    juce::ValueTree state ("QUORV");
    setStateParamValue (state, "sat.drive", 0.25f);
    setStateParamValue (state, "sat.drive", 0.5f);
    // A second child with the same id would leave lookups returning the first, older value.
    EXPECT_EQ (state.getNumChildren(), 1);
    EXPECT_FLOAT_EQ (stateValue (state, "sat.drive"), 0.5f);

    // Both calls accept an invalid tree and leave it invalid.
    juce::ValueTree invalid;
    setStateParamValue (invalid, "sat.drive", 1.0f);
    migrateState (invalid);
    EXPECT_FALSE (invalid.isValid());
}

#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Brings a saved state to the current schema. Each works in place on a tree that is not
// yet live; nothing happens on an invalid tree.
void migrateState (juce::ValueTree& state);
void migrateDelayDivision (juce::ValueTree& state);
void migrateLegacyEqBands (juce::ValueTree& state);
void stampStateSchema (juce::ValueTree& state);

// Maps the old index of a division parameter through the table of the nine old note values.
void remapLegacyDivision (juce::ValueTree& state, const juce::String& parameterId, int tableSize);

// Sets the "value" of the parameter's "PARAM" child, creating the child when missing.
void setStateParamValue (juce::ValueTree& state, const juce::String& parameterId, float value);

// A new "PARAM" child holding the parameter's ID and value, not yet in any tree.
juce::ValueTree makeStateParam (const juce::String& parameterId, float value);

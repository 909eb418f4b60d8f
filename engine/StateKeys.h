/*
 * Holds the names and version numbers shared by the code that saves, restores and migrates state,
 * so that each is spelled in one place.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Names in the saved state. Changing any breaks every stored state and preset file.
namespace StateKeys
{
    // Type of the root. Restoring accepts it in any letter case, then stores the tree under this
    // exact spelling.
    inline const juce::Identifier stateType { "QUORV" };
    inline const juce::Identifier stateSchema { "stateSchema" };
    inline const juce::Identifier paramType { "PARAM" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier value { "value" };

    inline const juce::Identifier uiWidth { "uiW" };
    inline const juce::Identifier uiHeight { "uiH" };
    inline const juce::Identifier moduleRoute { "moduleRoute" };
    inline const juce::Identifier delayDivisionVersion { "dlyDivV" };
    inline const juce::Identifier presetName { "presetName" };

    inline const juce::Identifier macros { "MACROS" };
    inline const juce::Identifier map { "MAP" };
    inline const juce::Identifier mapMacro { "macro" };
    inline const juce::Identifier mapParam { "param" };
    inline const juce::Identifier mapAmount { "amount" };

    constexpr int kCurrentSchema = 2;
    // createStateTree stamps this number on each tree it returns.
    constexpr int kCurrentDelayDivisionVersion = 2;
}

/*
 * Upgrades a saved parameter tree in place. migrateState first remaps the delay division, which
 * has its own version property, then runs the schema steps in order and stamps the result. All
 * edits go through findParam, whose returned tree shares its data with the state, so setting a
 * property on it changes the state itself.
 */
#include "engine/StateMigration.h"

#include "engine/ParameterIds.h"
#include "engine/StateKeys.h"
#include "engine/StateValues.h"

#include <functional>
#include <utility>
#include <vector>

namespace
{
    // The nine note values of the first delay division list, as indices into today's list.
    constexpr int legacyDivisionTable[] = { 1, 4, 7, 9, 10, 12, 13, 15, 16 };
    // An index into today's list, like the table entries, not into the old one.
    constexpr int kFallbackDivision = 10; // "1/8"

    // Searches direct children only; with duplicate IDs the first one wins. An invalid tree means
    // not found.
    juce::ValueTree findParam (const juce::ValueTree& state, const juce::String& parameterId)
    {
        for (const auto& child : state)
            if (child.hasType (StateKeys::paramType) && child.getProperty (StateKeys::id).toString() == parameterId)
                return child;

        return {};
    }

    float paramValueOr (const juce::ValueTree& state, const juce::String& parameterId, float fallback)
    {
        const auto param = findParam (state, parameterId);
        return param.isValid() ? finiteFloatFrom (param[StateKeys::value]).value_or (fallback) : fallback;
    }

    using MigrationStep = std::pair<int, std::function<void (juce::ValueTree&)>>;

    // Each number is the schema its step upgrades from. Keep them ascending, because migrateState
    // goes through the list once.
    const std::vector<MigrationStep>& migrationSteps()
    {
        static const std::vector<MigrationStep> steps { { 1, migrateLegacyEqBands } };
        return steps;
    }
}

void setStateParamValue (juce::ValueTree& state, const juce::String& parameterId, float value)
{
    if (! state.isValid())
        return;

    auto param = findParam (state, parameterId);

    if (param.isValid())
        param.setProperty (StateKeys::value, (double) value, nullptr);
    else
        state.appendChild (makeStateParam (parameterId, value), nullptr);
}

juce::ValueTree makeStateParam (const juce::String& parameterId, float value)
{
    juce::ValueTree param (StateKeys::paramType);
    param.setProperty (StateKeys::id, parameterId, nullptr);
    param.setProperty (StateKeys::value, (double) value, nullptr);
    return param;
}

void remapLegacyDivision (juce::ValueTree& state, const juce::String& parameterId, int tableSize)
{
    auto param = findParam (state, parameterId);

    if (! param.isValid())
        return;

    const auto old = juce::roundToInt (finiteFloatFrom (param[StateKeys::value]).value_or ((float) kFallbackDivision));
    // The unsigned cast turns negative indices into huge ones, so one comparison covers both ends.
    // With nine entries, old 4 becomes 10, while 9 or -1 takes the fallback. tableSize must not
    // exceed the table's length.
    const auto mapped = (unsigned int) old < (unsigned int) tableSize ? legacyDivisionTable[old] : kFallbackDivision;
    param.setProperty (StateKeys::value, (double) mapped, nullptr);
}

void migrateDelayDivision (juce::ValueTree& state)
{
    // A state without the version property counts as version 1.
    if (intFrom (state[StateKeys::delayDivisionVersion], 1) < StateKeys::kCurrentDelayDivisionVersion)
        remapLegacyDivision (state, "dly.division", (int) std::size (legacyDivisionTable));
}

void migrateLegacyEqBands (juce::ValueTree& state)
{
    // Schema 1: an inactive band comes back neutral and switched on; a cut switched on at
    // the very end of its range moves one hertz inside it.
    for (int band = 0; band < kNumEqBands; ++band)
    {
        // A missing switch parameter reads as off, so that band is reset too.
        const auto active = paramValueOr (state, eqBandOnParamId (band), 0.0f);

        if (active < 0.5f)
        {
            if (eqBandHasGain (band))
                setStateParamValue (state, eqBandGainParamId (band), 0.0f);

            if (eqBandHasQ (band))
                setStateParamValue (state, eqBandDynRangeParamId (band), 0.0f);

            if (band == 0)
                setStateParamValue (state, eqBandFreqParamId (band), 20.0f);
            else if (band == 7)
                setStateParamValue (state, eqBandFreqParamId (band), 20000.0f);

            // This creates the switch parameter if the state had none.
            setStateParamValue (state, eqBandOnParamId (band), 1.0f);
        }
        else if ((band == 0 || band == 7) && findParam (state, eqBandFreqParamId (band)).isValid())
        {
            // The validity check above keeps a missing frequency missing; otherwise the fallback
            // would equal the target and a moved value would be added. For band 0, 20.3 becomes 21
            // and 20.6 stays.
            const auto target = band == 0 ? 20.0f : 20000.0f;

            if (std::abs (paramValueOr (state, eqBandFreqParamId (band), target) - target) < 0.5f)
                setStateParamValue (state, eqBandFreqParamId (band), band == 0 ? 21.0f : 19999.0f);
        }
    }
}

void stampStateSchema (juce::ValueTree& state)
{
    state.setProperty (StateKeys::stateSchema, StateKeys::kCurrentSchema, nullptr);
}

void migrateState (juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    migrateDelayDivision (state);

    auto schema = intFrom (state[StateKeys::stateSchema], 1);

    for (const auto& [version, step] : migrationSteps())
    {
        // A state without a schema starts at 1, runs step 1 and goes on as 2; one already at 2
        // skips it.
        if (schema <= version)
        {
            step (state);
            schema = version + 1;
        }
    }

    stampStateSchema (state);
}

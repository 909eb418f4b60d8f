#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QuorvAudioProcessor;

using ParameterValues = std::vector<std::pair<juce::String, float>>;

// One built-in preset: every parameter back to its default, then `values` (parameter
// units, a choice's index, 0 or 1 for a switch), the chain order, and optionally a new
// name and assignments for the first macro.
struct FactoryPreset
{
    juce::String name;
    ParameterValues values;
    std::array<int, 6> route;
    std::optional<juce::String> macroName;
    ParameterValues macroAssignments;
};

// The eleven presets in menu order; built once on first use.
const std::vector<FactoryPreset>& getFactoryPresets();

// Applies a preset to every parameter, the chain order and, when it names one, the first
// macro. The preset name in the state is the caller's to set.
void applyFactoryPreset (QuorvAudioProcessor& processor, const FactoryPreset& preset);

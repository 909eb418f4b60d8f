/*
 * Applies a built-in preset, with defaults going in first so that a parameter the preset leaves
 * out cannot keep its earlier value.
 */
#include "engine/FactoryPresets.h"

#include "engine/QuorvAudioProcessor.h"

void applyFactoryPreset (QuorvAudioProcessor& processor, const FactoryPreset& preset)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& [id, value] : preset.values)
    {
        // An id without a parameter is skipped and the rest still applies.
        if (auto* parameter = processor.parameters.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        }
    }

    // Without a macro name, the existing macro names and assignments remain.
    if (preset.macroName.has_value())
        processor.applyPresetMacro (*preset.macroName, preset.macroAssignments);

    ModuleOrder order {};
    std::copy (preset.route.begin(), preset.route.end(), order.begin());
    processor.moduleRoute.store (encodeRouteWord (order));
}

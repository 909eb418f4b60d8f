/*
 * Keeps two complete plugin states and switches between them. Leaving a slot captures the live
 * state into it first, so edits stay with the slot they were made in. A slot without a valid tree
 * is filled when it is first entered.
 */
#include "engine/QuorvAudioProcessor.h"

void QuorvAudioProcessor::selectSlot (int slot)
{
    slot = juce::jlimit (0, 1, slot);

    if (slot == currentSlot)
        return;

    abSlots[currentSlot] = createStateTree();
    currentSlot = slot;

    if (abSlots[slot].isValid())
    {
        applyStateTree (abSlots[slot]);
        return;
    }

    // The first visit to B starts from an unprocessed chain.
    if (slot == 1)
        resetToUnprocessed();

    abSlots[slot] = createStateTree();
}

void QuorvAudioProcessor::copyStateToOtherSlot()
{
    abSlots[1 - currentSlot] = createStateTree();
}

void QuorvAudioProcessor::resetToUnprocessed()
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    // Comes after the defaults, which could otherwise switch a module back on.
    for (const auto* id : { "util.on", "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" })
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (0.0f);

    moduleRoute.store (kDefaultRouteWord);
}

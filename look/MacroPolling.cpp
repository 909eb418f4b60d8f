/*
 * Looks up macro slots by the target's address, not its value.
 */
#include "look/MacroPolling.h"

const MacroSlot* findFirstMacroSlot (const MacroHost& host, const std::atomic<float>* target) noexcept
{
    const auto* slots = host.getMacroSlots();

    for (int i = 0; i < kMaxMacroSlots; ++i)
        if (slots[i].target == target)
            return slots + i;

    return nullptr;
}

float currentModulatedValue (const MacroHost& host, const std::atomic<float>* target) noexcept
{
    // Values are gathered by macro index first, so the whole calculation uses one reading of each
    // macro.
    float macroValues[kNumMacros];

    for (int i = 0; i < kNumMacros; ++i)
        macroValues[i] = host.getMacroValue (i);

    return macroModulatedValue (host.getMacroSlots(), target, macroValues);
}

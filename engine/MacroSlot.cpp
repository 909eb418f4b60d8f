/*
 * Applies assignments to a raw parameter value and passes whole tables between two threads by
 * trading indices. Each of the three tables belongs to the writer, the audio thread or the
 * published cell, and every exchange swaps one index for another, so no table has two owners.
 */
#include "engine/MacroSlot.h"

#include <cmath>

float macroModulatedValue (const MacroSlot* table, const std::atomic<float>* target, const float macroValues[kNumMacros])
{
    auto x = target->load (std::memory_order_relaxed);
    bool matched = false, discrete = false;
    float lo = 0.0f, hi = 0.0f;

    for (int i = 0; i < kMaxMacroSlots; ++i)
    {
        const auto& slot = table[i];

        // Tables are filled from the front, so the first empty slot ends the assignments.
        if (slot.target == nullptr)
            break;

        if (slot.target != target)
            continue;

        x += slot.amount * macroValues[slot.macroIndex];
        matched = true;
        discrete = discrete || slot.discrete;
        lo = slot.rangeMin;
        hi = slot.rangeMax;
    }

    if (! matched)
        return x;

    // Clamped after the sum, so opposing amounts can cancel first. A NaN sum fails both
    // comparisons and yields hi.
    x = lo > x ? lo : std::min (hi, x);
    return discrete ? std::floor (x + 0.5f) : x;
}

MacroSlotTable::MacroSlotTable() = default;

MacroSlotArray& MacroSlotTable::beginRebuild()
{
    auto& spare = tables[(size_t) spareIndex];
    spare.fill (MacroSlot {});
    return spare;
}

void MacroSlotTable::publish()
{
    const auto filled = spareIndex;
    const auto previous = published.exchange ((uint32_t) filled | kFreshFlag, std::memory_order_acq_rel);
    // If the audio thread never took the previous table, that one becomes the spare and is
    // overwritten.
    spareIndex = (int) (previous & kIndexMask);
    latestIndex = filled;
}

const MacroSlot* MacroSlotTable::acquireForAudio()
{
    if ((published.load (std::memory_order_relaxed) & kFreshFlag) != 0)
    {
        // Storing the index without the flag makes later calls keep this table until the next
        // publish().
        const auto previous = published.exchange ((uint32_t) audioIndex, std::memory_order_acq_rel);
        audioIndex = (int) (previous & kIndexMask);
    }

    return tables[(size_t) audioIndex].data();
}

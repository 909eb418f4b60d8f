#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// One macro assignment. The target's raw-value pointer is the parameter's identity;
// an empty slot has every field zero.
struct MacroSlot
{
    std::atomic<float>* target = nullptr;
    float amount = 0.0f;          // parameter units at macro value 1
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    int32_t macroIndex = 0;       // 0..3
    bool discrete = false;        // choice or bool parameter
};

constexpr int kMaxMacroSlots = 24;
constexpr int kNumMacros = 4;

using MacroSlotArray = std::array<MacroSlot, kMaxMacroSlots>;

// What controls see of the engine: the latest assignment table and the four macro values.
class MacroHost
{
public:
    virtual ~MacroHost() = default;

    // The first of kMaxMacroSlots entries.
    virtual const MacroSlot* getMacroSlots() const = 0;

    // 0..1; the index is clamped to 0..3.
    virtual float getMacroValue (int index) const = 0;
};

// The raw value plus every matching assignment's contribution, clamped to the parameter's
// range and rounded for choice and bool parameters; the raw value itself when nothing matches.
// The table's assignments come first; the first empty slot ends them.
float macroModulatedValue (const MacroSlot* table, const std::atomic<float>* target, const float macroValues[kNumMacros]);

// Lock-free triple buffer of assignment tables. The message thread fills the spare and
// publishes it whole; the audio thread takes the published table at the start of a block,
// so a block never sees a table being written.
class MacroSlotTable
{
public:
    MacroSlotTable();

    // Message thread: the spare table, cleared, to fill before publish().
    MacroSlotArray& beginRebuild();

    // Message thread: makes the table filled since beginRebuild() the published one.
    void publish();

    // Message thread: the table most recently published.
    const MacroSlot* latest() const { return tables[(size_t) latestIndex].data(); }

    // Audio thread: swaps in a newly published table, if any, and returns the table for this block.
    const MacroSlot* acquireForAudio();

private:
    static constexpr uint32_t kFreshFlag = 4;
    static constexpr uint32_t kIndexMask = 3;

    std::array<MacroSlotArray, 3> tables {};
    std::atomic<uint32_t> published { 1 };
    int spareIndex = 2;     // message thread
    int latestIndex = 1;    // message thread
    int audioIndex = 0;     // audio thread
};

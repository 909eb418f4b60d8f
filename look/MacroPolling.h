#pragma once

#include "engine/MacroSlot.h"

#include <atomic>

// What the controls read of the macros on the message thread: the host's latest table and
// the macro parameters' own values.

// The first slot of the table in order that moves target, or null.
const MacroSlot* findFirstMacroSlot (const MacroHost& host, const std::atomic<float>* target) noexcept;

// The target's value as the macros move it now.
float currentModulatedValue (const MacroHost& host, const std::atomic<float>* target) noexcept;

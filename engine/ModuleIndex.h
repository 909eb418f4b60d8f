#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

// The six routable modules, in the index order used by every per-module table.
enum ModuleIndex : int
{
    saturationModule = 0,
    eqModule = 1,
    filterModule = 2,
    dynamicsModule = 3,
    delayModule = 4,
    reverbModule = 5
};

constexpr int kNumModules = 6;

// "HEAT" .. "SPACE"; out-of-range indices take the nearest end.
juce::String moduleShortName (int index);

// "SATURATION" .. "REVERB"; the index is limited to 0..5.
juce::String moduleLongName (int index);

// The chain order: six 3-bit fields, field 0 processed first, each taken modulo 6.
using RouteWord = uint32_t;
using ModuleOrder = std::array<int, kNumModules>;

constexpr RouteWord kDefaultRouteWord = 99429; // the chain "541203"

// Each field of a route word modulo 6, whether or not they name six distinct modules.
ModuleOrder decodeRouteFields (RouteWord word);

// Decodes a route word. Fields that do not name six distinct modules give the default order.
ModuleOrder decodeRouteWord (RouteWord word);

RouteWord encodeRouteWord (const ModuleOrder& order);

// A six-digit string, digit i for field i.
juce::String routeWordToString (RouteWord word);

// Parses six distinct digits 0..5; anything else gives nothing.
std::optional<RouteWord> routeWordFromString (const juce::String& text);

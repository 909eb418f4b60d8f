#pragma once

#include "engine/ModuleIndex.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// One rectangle per chain position, left to right in processing order.
using RouteChipBounds = std::array<juce::Rectangle<float>, kNumModules>;

// The chips of a chain bar barHeight px high, sized to their module names. Chips are
// never wrapped or shrunk, so the last ones may lie beyond a narrow bar's right edge.
RouteChipBounds layoutRouteChips (const ModuleOrder& order, float barHeight);

// The position whose chip centre is nearest to x (only x counts; the lower position wins a
// tie), or -1 when the bar is narrower than 1 px.
int nearestRouteChip (const RouteChipBounds& chips, float barWidth, float x);

// Where the parts of one chip sit.
struct RouteChipParts
{
    float centreY;
    std::array<juce::Rectangle<float>, 6> gripDots;
    juce::Rectangle<float> powerDot;
    juce::Rectangle<float> powerHitArea; // larger than the dot, so that it is easy to hit
    juce::Rectangle<float> name;
    juce::Rectangle<float> soloBox; // drawn box and click area alike
    juce::Rectangle<float> heatDot;
};

RouteChipParts routeChipParts (juce::Rectangle<float> chip);

#pragma once

#include "editor/RouteChipGeometry.h"

#include <juce_graphics/juce_graphics.h>

// How one chip of the chain bar is drawn.
struct RouteChipLook
{
    bool raised = false; // dragged, or its module soloed
    bool on = true;      // the module's switch
    bool soloed = false; // this module is the soloed one
    juce::Colour nameColour;
    int heat = 0; // 0..15; 0 draws no heat dot
};

void drawRouteChip (juce::Graphics& g, juce::Rectangle<float> chip, const juce::String& name,
                    const RouteChipLook& look);

// The chevron pointing from one chip to the next, centred on (midX, centreY).
void drawRouteArrow (juce::Graphics& g, float midX, float centreY);

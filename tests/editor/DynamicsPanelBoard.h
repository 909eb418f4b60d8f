#pragma once

#include <juce_graphics/juce_graphics.h>

// The dynamics panel in each mode, off and at the window's smallest size, its scope filled
// by drum hits run through the engine.
juce::Image paintDynamicsPanelBoard();

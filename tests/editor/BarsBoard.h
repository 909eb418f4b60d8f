#pragma once

#include <juce_graphics/juce_graphics.h>

// The macro bar, the mapping panel in its call-out box and the utility bar in their forms and
// states, on one board. Painted with the default look-and-feel.
juce::Image paintBarsBoard();

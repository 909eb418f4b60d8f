#pragma once

#include <juce_graphics/juce_graphics.h>

// The whole window at its default size, 1440 x 940, and at its minimum, 1000 x 744, on one
// board, with signal on the meters and the header in two states.
juce::Image paintWindowBoard();

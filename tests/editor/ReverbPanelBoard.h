#pragma once

#include <juce_graphics/juce_graphics.h>

// The reverb panel on one page (basic or advanced) in its types and states, off, halfway
// through a type change and at the window's smallest size.
juce::Image paintReverbPanelBoard (bool advancedPage);

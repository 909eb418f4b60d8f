#pragma once

#include <juce_graphics/juce_graphics.h>

class QuorvAudioProcessor;

// Boards of the module tile and panels in their states and sizes, painted with whatever
// look-and-feel is the default. Each state starts from the processor's default parameters.
juce::Image paintModuleTileBoard (QuorvAudioProcessor& processor);
juce::Image paintSaturationPanelBoard (QuorvAudioProcessor& processor);
juce::Image paintDelayPanelBoard (QuorvAudioProcessor& processor);

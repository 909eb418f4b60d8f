#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The frequencies a graph's logarithmic axis names, in Hz.
inline constexpr int frequencyAxisLabelHz[] = { 100, 1000, 10000 };

// "100" below 1 kHz, else the whole kHz followed by "k" ("1k", "10k").
juce::String frequencyAxisLabel (int hz);

// The axis labels along the bottom of a graph's area, each centred on the x its frequency has.
void drawFrequencyAxisLabels (juce::Graphics& g, juce::Rectangle<float> area,
                              const std::function<float (float)>& frequencyToX);

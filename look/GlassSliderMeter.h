#pragma once

#include <juce_graphics/juce_graphics.h>

// A horizontal track with a centre tick and a round thumb at proportion 0..1.
void drawGlassLinearSlider (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, bool highlighted);

// Two bars (0 left, 1 right) in a well; levels and peaks are meter positions 0..1.
void drawMeterBar (juce::Graphics& g, juce::Rectangle<float> bounds, const float levels[2], const float peaks[2],
                   bool over);

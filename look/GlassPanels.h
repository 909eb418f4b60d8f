#pragma once

#include <juce_graphics/juce_graphics.h>

void drawPanelBackground (juce::Graphics& g, juce::Rectangle<float> area);

// Title, optional subtitle (left out when it does not fit) and a fading rule to the right edge.
void drawPanelHeader (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                      const juce::String& subtitle, const juce::Colour ramp[3], bool active);

void drawScopeBackground (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);
void drawScopeBorder (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);
void drawScopeTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title);

#pragma once

#include "look/ValueAndUnit.h"

#include <juce_graphics/juce_graphics.h>

struct ReadoutFonts
{
    juce::Font value;
    juce::Font unit;
};

// Shrinks the font (not below minHeight px) until the text fits, then lets drawFittedText
// squeeze it to 0.8 of its width. A box of no width draws nothing.
void drawTextShrunkToFit (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                          const juce::Font& font, juce::Colour colour, float minHeight,
                          juce::Justification justification);

// The value in the bright colour and its unit in the dim one, centred in box and squeezed
// horizontally, never cut, when the pair is too wide.
void drawValueUnitText (juce::Graphics& g, juce::Rectangle<float> box, ValueAndUnit text, ReadoutFonts fonts);

// As drawValueUnitText in the readout fonts, with the value in valueColour.
void drawValueReadout (juce::Graphics& g, juce::Rectangle<float> box, const ValueAndUnit& text,
                       juce::Colour valueColour);

// A readout in the top right corner of a scope.
void drawScopeReadout (juce::Graphics& g, juce::Rectangle<float> scope, const ValueAndUnit& text);

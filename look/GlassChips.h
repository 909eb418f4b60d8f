#pragma once

#include <juce_graphics/juce_graphics.h>

struct ButtonPaintState
{
    bool highlighted = false; // mouse over
    bool down = false;        // pressed
    bool enabled = true;
};

// The glass chip that sits behind buttons.
void drawGlassChip (juce::Graphics& g, juce::Rectangle<float> bounds, ButtonPaintState state, float cornerRadius,
                    juce::Colour outline);

void drawGlassButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, juce::Colour colour,
                                ButtonPaintState state);

// A chip with an LED at its left and the caption beside it.
void drawLitCaptionButton (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& caption,
                           const juce::Font& font, bool on, juce::Colour led, ButtonPaintState state);

// A round power switch, at most 14 px across.
void drawPowerDot (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, juce::Colour led,
                   juce::Colour ledCentre, ButtonPaintState state);

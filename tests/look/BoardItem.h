#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

class QuorvAudioProcessor;

// One cell of a render board: a caption and what to draw in the area under it.
struct BoardItem
{
    juce::String label;
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> draw;
};

// Every control in its states (on, off, hovered, pressed, disabled, greyed, modulated), bound
// to the processor's parameters and macros. Painted with the default look-and-feel.
std::vector<BoardItem> controlItems (QuorvAudioProcessor& processor);

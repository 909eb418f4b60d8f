#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

class QuorvAudioProcessor;

// One panel state on a board: a caption, the panel's size and how to set the state up on a
// fresh processor before the panel is built and refreshed.
struct PanelBoardState
{
    juce::String label;
    int width, height;
    std::function<void (QuorvAudioProcessor&)> setUp;
};

// Paints state `index` of a board with its panel built on the state's own processor.
using PanelPainter = std::function<void (QuorvAudioProcessor&, size_t index, juce::Graphics&)>;

// The EQ and filter panels in their states, each on a board of its own.
juce::Image paintEqPanelBoard();
juce::Image paintFilterPanelBoard();

namespace panelboard
{
    void setParameter (QuorvAudioProcessor& processor, const juce::String& id, float value);

    // Stereo block `blockIndex` of noise with a few tones, and a side tone of the given amount,
    // for a panel's analyser to show.
    void fillBlock (juce::AudioBuffer<float>& block, int blockIndex, float sideAmount);

    // The same block of 2048 frames written straight into a module's tap.
    void feedTap (QuorvAudioProcessor& processor, int module, int blockIndex, float sideAmount);

    // The states side by side under their captions.
    juce::Image paintStates (const std::vector<PanelBoardState>& states, const PanelPainter& paintPanel);
}

#pragma once

#include "look/ValueAndUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The dynamics panel's scope: output level as a band about the centre line and gain
// reduction hanging from the top edge, one entry per editor tick, the newest at the right.
// Clicks go through to the panel.
class PressScope : public juce::Component
{
public:
    static constexpr int historySize = 220; // about 3.5 s of 16 ms ticks

    PressScope();
    ~PressScope() override;

    void paint (juce::Graphics& g) override;

    void drawScope (juce::Graphics& g, juce::Rectangle<float> r);

    // The newest `count` entries across the plot, as drawScope places them.
    void drawHistoryFill (juce::Graphics& g, juce::Rectangle<float> plot, int count);
    void drawHistoryLine (juce::Graphics& g, juce::Rectangle<float> plot, int count);

    juce::Colour accentColour { 0xffffffff };
    std::array<float, historySize> levelHistory;     // output peak, dB
    std::array<float, historySize> reductionHistory; // gain reduction, dB (>= 0)
    std::array<bool, historySize> stageHistory;      // the limiter or clipper acted
    int writeIndex = 0;
    float currentValue = 0.0f;                       // the readout, dB
    bool multiband = false;

private:
    int slotOfEntry (int count, int k) const noexcept;
    float entryX (juce::Rectangle<float> plot, int count, int k) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PressScope)
};

// The scope's readout of a value in dB: one decimal, a "+" only above 0, and "0.0" within
// 0.05 dB of 0 (no "-0.0").
ValueAndUnit pressScopeReadout (float valueDb);

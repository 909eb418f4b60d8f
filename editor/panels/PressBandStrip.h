#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// MULTI's three bands as rows (LO at the top): each row's bar shows the band's gain about a
// centre line, and a click on a row picks the band whose knobs the panel shows.
class PressBandStrip : public juce::Component
{
public:
    static constexpr int numBands = 3;
    static constexpr float fullScaleDb = 18.0f; // a bar reaches its row's edge

    PressBandStrip();
    ~PressBandStrip() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Called only when a click changes the selection.
    std::function<void (int)> onBandSelected;
    juce::Colour accentColour { 0xffffffff };
    std::array<float, numBands> bandGainDb {};
    int selectedBand = 1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PressBandStrip)
};

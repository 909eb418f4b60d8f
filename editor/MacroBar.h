#pragma once

#include "engine/MacroSlot.h"
#include "look/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QuorvAudioProcessor;

// A knob on a macro parameter: accent colour, not bipolar, the readout below the dial.
std::unique_ptr<Knob> makeMacroKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                                     const juce::String& label);

// The macro whose mapping panel a "QV_MACROMAP" value opens (0..3), or -1: the text read as
// the C library's atoi reads it, 1 to 4 naming the four macros.
int macroMapHookIndex (const juce::String& text);

// The editor's strip of the four macro knobs, each with a MAP button that opens the macro's
// mapping panel in a call-out box. Message thread only.
class MacroBar : public juce::Component
{
public:
    class MapPanel;

    explicit MacroBar (QuorvAudioProcessor& processor);
    ~MacroBar() override;

    // The editor's 16 ms poll: shows renamed macros, and on the first call opens the panel
    // that "QV_MACROMAP" names.
    void refresh();

    // Opens the mapping panel of a macro (0..3, clamped) next to its MAP button. A panel
    // opened earlier stays open.
    void showMapPanel (int macroIndex);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Set by resized: each cell has room for a knob with its button beside it.
    bool hasWideCells() const noexcept { return wideCells; }

    // The call-out box opened last, while it is open.
    juce::CallOutBox* getMapPanelBox() const noexcept { return mapPanelBox.getComponent(); }

private:
    QuorvAudioProcessor& processor;

public:
    std::array<std::unique_ptr<Knob>, kNumMacros> macroKnobs;
    std::array<juce::TextButton, kNumMacros> mapButtons;

private:
    juce::Component::SafePointer<juce::CallOutBox> mapPanelBox;
    bool macroMapHookDone = false;

public:
    // Given by the editor's layout before it lays the bar out.
    int knobSize = 56;

private:
    bool wideCells = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroBar)
};

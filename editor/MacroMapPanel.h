#pragma once

#include "editor/MacroBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The mapping panel of one macro, shown in a call-out box: its name, one row per mapping
// (name, where the control starts and where full macro travel takes it, a signed amount
// slider, a remove button) and a list to add any mappable control. Every change goes through
// the engine's macro operations.
class MacroBar::MapPanel : public juce::Component,
                           public juce::Timer
{
public:
    static constexpr int width = 420;

    // The panel's height for a number of mapping rows.
    static int heightFor (int numRows) noexcept;

    // One mapping; its controls are children of the panel.
    struct Row
    {
        juce::String paramId;
        juce::Label nameLabel;
        juce::Label rangeLabel;
        juce::Slider amountSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
        juce::TextButton removeButton { "x" };
    };

    MapPanel (QuorvAudioProcessor& processor, int macroIndex);
    ~MapPanel() override;

    // Makes one row per mapping of the macro, in mapping order, and sizes the panel to them.
    void rebuildRows();

    // Start and end texts and the end-stop flag of a row, from the mapping and the
    // parameter's current value; nothing for a row not in the list.
    void updateRowTexts (Row& row);

    // Stores the typed name, trimmed and in capitals.
    void commitName();

    // Called by a macro bar that goes while the panel is still open: the box closes later on
    // the message loop, possibly after the engine, so the panel stops reaching it now.
    void detachFromProcessor();

    int getMacroIndex() const noexcept { return macroIndex; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    QuorvAudioProcessor& processor;
    const int macroIndex;

public:
    juce::TextEditor nameEditor;
    juce::ComboBox addBox;
    juce::TextButton addButton { "ADD" };
    std::vector<std::unique_ptr<Row>> rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapPanel)
};

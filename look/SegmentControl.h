#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The cell that shows a choice parameter's value: the value truncated to an index, kept
// within the count cells (0 when there are none).
int segmentIndexForChoice (float value, int count) noexcept;

// A row or grid of labelled cells in a dark well, the selected cell lifted as a chip. A click
// only reports the cell through onChange; the owner decides what is selected.
class SegmentControl : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    SegmentControl();
    ~SegmentControl() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // As many columns as labels when below 1.
    int getColumns() const noexcept;

    std::function<void (int)> onChange;
    juce::StringArray labels;
    int selected = 0;
    int marked = -1;     // a second cell outlined in the accent colour; -1 for none
    int maxColumns = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentControl)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider whose drag distance for the full range is finer while Shift is held at the press;
// the choice holds for the whole drag.
class FineDragSlider : public juce::Slider
{
public:
    FineDragSlider();
    ~FineDragSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;

    int normalDragPixels = 250;
    int fineDragPixels = 2000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineDragSlider)
};

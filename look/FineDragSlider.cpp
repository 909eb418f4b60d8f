#include "look/FineDragSlider.h"

#include <algorithm>

FineDragSlider::FineDragSlider() = default;

FineDragSlider::~FineDragSlider() = default;

void FineDragSlider::mouseDown (const juce::MouseEvent& e)
{
    // A distance below one pixel would make every drag jump across the whole range.
    setMouseDragSensitivity (std::max (1, e.mods.isShiftDown() ? fineDragPixels : normalDragPixels));
    juce::Slider::mouseDown (e);
}

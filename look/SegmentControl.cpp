/*
 * Turns a press into a cell index and paints the cells, passing the same bounds, label count and
 * columns to both so that hits match the drawing.
 */
#include "look/SegmentControl.h"

#include "look/GlassSegments.h"

#include <algorithm>

int segmentIndexForChoice (float value, int count) noexcept
{
    // With 3 cells, 7.0 gives 2. The max keeps the upper limit at 0 for a count of 0, since jlimit
    // needs its limits in order.
    return juce::jlimit (0, std::max (0, count - 1), (int) value);
}

SegmentControl::SegmentControl() = default;

SegmentControl::~SegmentControl() = default;

int SegmentControl::getColumns() const noexcept
{
    return maxColumns < 1 ? labels.size() : maxColumns;
}

void SegmentControl::mouseDown (const juce::MouseEvent& e)
{
    if (labels.isEmpty())
        return;

    const auto index = segmentIndexAt (getLocalBounds().toFloat(), labels.size(), getColumns(), e.position);

    if (index >= 0 && onChange != nullptr)
        onChange (index);
}

void SegmentControl::paint (juce::Graphics& g)
{
    if (labels.isEmpty())
        return;

    drawSegments (g, getLocalBounds().toFloat(), labels, selected, getColumns(), marked, isEnabled());
}

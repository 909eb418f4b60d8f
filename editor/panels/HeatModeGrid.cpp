/*
 * Keeps a clickable grid of labels in step with a parameter, in both directions. A click turns the
 * position into a cell index and hands it to the attachment, whose callback then moves the
 * selection and repaints. Hit testing and drawing take the same bounds, label count and columns,
 * so they must change together.
 */
#include "editor/panels/HeatModeGrid.h"

#include "look/GlassSegments.h"

#include <algorithm>

HeatModeGrid::HeatModeGrid (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                            const juce::StringArray& labelTexts, const juce::String& tooltip)
    : labels (labelTexts)
{
    if (tooltip.isNotEmpty())
        setTooltip (tooltip);

    if (auto* parameter = state.getParameter (paramId))
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { parameterChanged (value); }, state.undoManager);
        // Calls parameterChanged with the current value, since the callback otherwise runs only on
        // a change.
        attachment->sendInitialUpdate();
    }
}

HeatModeGrid::~HeatModeGrid() = default;

void HeatModeGrid::setColumns (int maxColumns)
{
    if (maxColumns != columns)
    {
        columns = maxColumns;
        repaint();
    }
}

void HeatModeGrid::parameterChanged (float value)
{
    // With 3 labels a value of 5 selects cell 2; without labels the upper limit is 0, not -1.
    const auto index = juce::jlimit (0, std::max (labels.size() - 1, 0), (int) value);

    if (index != selected)
    {
        selected = index;
        repaint();
    }
}

void HeatModeGrid::mouseDown (const juce::MouseEvent& e)
{
    if (labels.isEmpty() || attachment == nullptr || getWidth() < 1 || getHeight() < 1)
        return;

    const auto index = segmentIndexAt (getLocalBounds().toFloat(), labels.size(), columns, e.position);

    // The selection moves when the parameter reports the new value.
    if (index >= 0)
        attachment->setValueAsCompleteGesture ((float) index);
}

void HeatModeGrid::paint (juce::Graphics& g)
{
    if (! labels.isEmpty())
        drawSegments (g, getLocalBounds().toFloat(), labels, selected, columns, -1, isEnabled());
}

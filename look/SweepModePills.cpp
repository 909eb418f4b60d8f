/*
 * Draws and hit-tests the mode cells itself and writes a click to the parameter as one gesture. A
 * press does not touch the selected index; that follows when the attachment reports the new value
 * to showChoice, the same route a change from the host takes.
 */
#include "look/SweepModePills.h"

#include "dsp/FloatCompare.h"
#include "look/GlassSegments.h"
#include "look/SegmentControl.h"

#include <algorithm>

SweepModePills::SweepModePills (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                                const juce::StringArray& labelTexts, const juce::String& tooltip)
    : labels (labelTexts)
{
    if (tooltip.isNotEmpty())
        setTooltip (tooltip);

    parameter = state.getParameter (paramId);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { showChoice (value); }, state.undoManager);
        attachment->sendInitialUpdate();
    }
}

SweepModePills::~SweepModePills()
{
    attachment.reset();
}

void SweepModePills::showChoice (float value)
{
    const auto index = segmentIndexForChoice (value, labels.size());

    if (index != selected)
    {
        selected = index;
        repaint();
    }
}

void SweepModePills::mouseDown (const juce::MouseEvent& e)
{
    const auto index = segmentIndexAt (getLocalBounds().toFloat(), labels.size(), maxColumns, e.position);

    // The attachment exists only when the parameter was found, so this test also covers the
    // parameter pointer used below.
    if (index < 0 || attachment == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // Snapped to the parameter's step and held in its range, so cell 5 on a range of 0 to 3 sets
    // 3.
    const auto legal = juce::jlimit (range.start, range.end, range.snapToLegalValue ((float) index));

    // The cell already chosen sets nothing and begins no gesture.
    if (nearlyEqual (range.convertTo0to1 (legal), parameter->getValue()))
        return;

    // Begin and end bracket the change so that the host can record it as a single edit.
    attachment->beginGesture();
    attachment->setValueAsPartOfGesture (legal);
    attachment->endGesture();
}

void SweepModePills::paint (juce::Graphics& g)
{
    if (labels.isEmpty())
        return;

    // The -1 means no outlined cell: macro movement is not shown here.
    drawSegments (g, getLocalBounds().toFloat(), labels, selected, maxColumns, -1, isEnabled());
}

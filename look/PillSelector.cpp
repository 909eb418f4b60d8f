/*
 * Keeps a row of cells and a choice parameter in step. A click goes out to the parameter through
 * the attachment, and the parameter's value comes back through showChoice, which moves the lifted
 * cell. The macro outline takes a separate path, computed from the raw value at each refresh call.
 */
#include "look/PillSelector.h"

#include "look/MacroPolling.h"

#include <algorithm>

PillSelector::PillSelector (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                            const juce::StringArray& labelTexts, const juce::String& tooltip)
    : labels (labelTexts)
{
    segments.labels = labelTexts;
    segments.repaint();

    if (tooltip.isNotEmpty())
        segments.setTooltip (tooltip);

    addAndMakeVisible (segments);

    if (auto* parameter = state.getParameter (paramId))
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { showChoice (value); }, state.undoManager);

        // Sets nothing, and begins no gesture, when the cell is already the parameter's choice.
        segments.onChange = [this] (int index) { attachment->setValueAsCompleteGesture ((float) index); };

        // Needs the attachment to exist; on the message thread it calls showChoice at once, so the
        // cells start on the parameter's present value.
        attachment->sendInitialUpdate();
    }

    macroHost = dynamic_cast<MacroHost*> (&state.processor);
    rawValue = state.getRawParameterValue (paramId);
}

PillSelector::~PillSelector()
{
    // Ends the callbacks into showChoice while the cells it writes to still exist.
    attachment.reset();
}

void PillSelector::showChoice (float value)
{
    const auto index = segmentIndexForChoice (value, labels.size());

    if (index != segments.selected)
    {
        segments.selected = index;
        segments.repaint();
    }
}

void PillSelector::refresh()
{
    auto index = -1;

    if (macroHost != nullptr && rawValue != nullptr && findFirstMacroSlot (*macroHost, rawValue) != nullptr)
        index = (int) currentModulatedValue (*macroHost, rawValue);

    // With 4 labels a modulated value of 5.7 truncates to 5 and marks cell 3; -1 clears the
    // outline.
    const auto mark = labels.isEmpty() || index < 0 ? -1 : std::min (index, labels.size() - 1);

    if (mark != segments.marked)
    {
        segments.marked = mark;
        segments.repaint();
    }
}

void PillSelector::resized()
{
    segments.setBounds (getLocalBounds());
}

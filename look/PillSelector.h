#pragma once

#include "engine/MacroSlot.h"
#include "look/SegmentControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// A segment control bound to a choice parameter. The lifted cell is the parameter's own
// choice; refresh outlines the choice the macros currently move it to.
class PillSelector : public juce::Component
{
public:
    // A parameter ID that does not exist leaves the first cell selected and clicks ignored.
    PillSelector (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                  const juce::StringArray& labels, const juce::String& tooltip);
    ~PillSelector() override;

    // Called by the editor's timer.
    void refresh();

    void resized() override;

    SegmentControl& getSegments() noexcept { return segments; }
    const SegmentControl& getSegments() const noexcept { return segments; }

private:
    void showChoice (float value);

    // Declared in this order so that the attachment goes first, then the labels, then the cells.
    SegmentControl segments;
    juce::StringArray labels;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    MacroHost* macroHost = nullptr;
    std::atomic<float>* rawValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PillSelector)
};

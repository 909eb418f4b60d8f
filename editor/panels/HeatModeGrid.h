#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The saturation panel's mode selector: a grid of labelled cells bound to a choice
// parameter. A click asks the parameter for the cell; the selection follows the parameter.
class HeatModeGrid : public juce::Component, public juce::SettableTooltipClient
{
public:
    // Without paramId in the tree the grid stays at the first cell and ignores clicks.
    HeatModeGrid (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                  const juce::StringArray& labels, const juce::String& tooltip);
    ~HeatModeGrid() override;

    // The most columns the cells take; repaints when it changes.
    void setColumns (int maxColumns);
    int getColumns() const noexcept { return columns; }

    int getSelected() const noexcept { return selected; }
    const juce::StringArray& getLabels() const noexcept { return labels; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void parameterChanged (float value);

    int columns = 3;
    juce::StringArray labels;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int selected = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeatModeGrid)
};

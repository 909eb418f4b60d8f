#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The filter's mode cells, bound to a choice parameter with the binding built in, in at
// most four columns unless the owner says otherwise.
class SweepModePills : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    SweepModePills (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                    const juce::StringArray& labels, const juce::String& tooltip);
    ~SweepModePills() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    int getSelected() const noexcept { return selected; }

    int maxColumns = 4;

private:
    void showChoice (float value);

    juce::StringArray labels;
    int selected = 0;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SweepModePills)
};

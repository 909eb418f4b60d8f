#pragma once

#include "look/Knob.h"
#include "look/LitButton.h"
#include "look/LitSwitch.h"
#include "look/PillSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class QuorvAudioProcessor;

// A value of -1..1 as a bar growing from the centre of area: teal to the right for values
// at or above 0, red to the left below it.
void drawBipolarBar (juce::Graphics& g, juce::Rectangle<float> area, float value);

// The editor's strip of the utility section: its switch and position, gain, balance, width,
// bass-mono frequency, channel routing and the toggles, and in the wide form a meter of the
// output's left/right correlation. The editor sets wide and knobWidth before laying it out.
class UtilityBar : public juce::Component
{
public:
    UtilityBar (QuorvAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~UtilityBar() override;

    // The editor's 16 ms poll: selectors, greying, header and the correlation meter, each
    // repainted only when what it shows changed.
    void refresh();

    // The width the bar wants in a form with knobs knobWidth px wide.
    int getPreferredWidth (bool wideForm, int knobWidthToUse) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool wide = true;
    int knobWidth = 56; // 44..56

    juce::Rectangle<int> getChannelCaptionArea() const noexcept { return channelCaptionArea; }
    juce::Rectangle<int> getCorrelationBarArea() const noexcept { return correlationBarArea; }
    float getShownCorrelation() const noexcept { return lastCorrelation; }

private:
    bool isSectionOn() const;

    juce::Rectangle<int> channelCaptionArea;
    QuorvAudioProcessor& processor;

public:
    LitButton powerButton { {}, LitButton::powerDotStyle };

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    juce::RangedAudioParameter* onParameter = nullptr;

public:
    PillSelector prePostPills;
    PillSelector channelPills;
    Knob gainKnob, balanceKnob, widthKnob, bassKnob;
    LitSwitch bassMonoSwitch, dcBlockSwitch, invertLSwitch, invertRSwitch, muteSwitch;

private:
    juce::Rectangle<int> correlationBarArea;
    float lastCorrelation = 0.0f;
    int lastOn = -1; // -1 until the first poll

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UtilityBar)
};

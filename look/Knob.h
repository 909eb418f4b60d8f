#pragma once

#include "engine/MacroSlot.h"
#include "look/FineDragSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// Dial diameter in px of a knob w x h px: the rest of the height goes to the readout and caption.
int knobDialSize (int width, int height, bool readoutInside, bool showLabel) noexcept;

// The caption shown for a label: the long form of the panels' short labels ("Thr" is
// "Threshold"), matched letter case and all; any other label as it is.
juce::String knobCaptionLongForm (const juce::String& label);

// The labelled rotary control bound to one parameter: a glass dial, its readout (inside the
// dial or on a line below), a caption, and a ring showing where the macros move the parameter.
class Knob : public juce::Component,
             public juce::SettableTooltipClient,
             public juce::Timer
{
public:
    // layout 0 puts the readout inside the dial, any other value below it. Without a
    // macro host behind the tree's processor the knob never polls and never shows a ring.
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::String& label,
          juce::Colour accent, bool bipolar, int layout, const juce::String& tooltip);
    ~Knob() override;

    void setLabel (const juce::String& text);
    void setShowLabel (bool shouldShow);

    // Draws the knob grey while it stays enabled and draggable.
    void setGreyedOut (bool greyed);

    void setTooltip (const juce::String& newTooltip) override;

    const juce::String& getLabel() const noexcept { return label; }
    bool isReadoutInside() const noexcept { return layout == 0 && ! readoutBelow; }
    int getDialSize() const noexcept;

    // What the macro timer saw last.
    bool isModulationActive() const noexcept { return modulationActive; }
    int getMappedMacro() const noexcept { return mappedMacro; }

    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    void updateTooltip();
    juce::String readoutText() const;
    float proportionOf (float value) const;
    float valueToArcProportion (float value) const;
    juce::Point<float> dialCentre() const;

    // Declared in this order so that the attachment goes before the slider it is attached to.
    int layout;
    juce::String label;
    bool showLabel = true;

public:
    // Lays the readout out below the dial even with layout 0.
    bool readoutBelow = false;

    FineDragSlider slider;

private:
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    MacroHost* macroHost = nullptr;
    std::atomic<float>* rawValue = nullptr; // the parameter's identity in the macro table

    bool modulationActive = false;
    float modulatedValue = 0.0f;
    float shownRawValue = 0.0f;
    int mappedMacro = -1;

    juce::String baseTooltip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

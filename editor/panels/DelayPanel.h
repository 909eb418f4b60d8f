#pragma once

#include "editor/panels/ModuleTile.h"
#include "look/Knob.h"
#include "look/LitSwitch.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The taps view sketches the dry hit (tap 0) and the first five repeats as bars whose
// heights follow the feedback: evenly spaced, they show each repeat's level, not its time.
namespace DelayTaps
{
    constexpr int count = 6;

    // Tap k's centre x in the view's area.
    float tapX (juce::Rectangle<float> area, int k) noexcept;

    // The baseline the bars stand on and the top of the tallest.
    float baseline (juce::Rectangle<float> area) noexcept;
    float top (juce::Rectangle<float> area) noexcept;

    // Bar k's height in a view whose full bar is `range` px, for the feedback in its own
    // units: the whole range for the dry hit, range x feedback^k for repeat k, with the
    // feedback limited to 0..0.98.
    float barHeight (float range, float feedback, int k) noexcept;

    // Silver for the dry hit, the teal ramp fading with each repeat; with ping-pong the
    // repeats on the other side (2 and 4) in the ramp's top colour; all grey while off.
    juce::Colour barColour (int k, bool on, bool pingPong) noexcept;
}

// The RELAY panel: the taps view with the delay time as its readout, the Sync and
// Ping-pong switches and a grid of nine knobs in which the time and division knobs share
// one place, the sync switch choosing which of them is shown.
class DelayPanel : public ModuleTile
{
public:
    explicit DelayPanel (juce::AudioProcessorValueTreeState& state);
    ~DelayPanel() override;

    // The editor tick's poll: follows the sync switch, greys the knobs while RELAY is off and
    // repaints the taps view when the time text, the feedback, the on state or ping-pong changed.
    void refresh();

    // Shows the division knob while sync is on, the time knob otherwise.
    void updateSyncVisibility();

    // The division's text while sync is on, else the time's; empty without that parameter.
    juce::String timeText() const;

    void drawTaps (juce::Graphics& g);
    juce::Rectangle<int> getTapsArea() const noexcept { return tapsArea; }

    void paint (juce::Graphics& g) override;
    void layoutContent (juce::Rectangle<int> area) override;

    Knob timeKnob;
    Knob divisionKnob;
    Knob feedbackKnob;
    Knob duckKnob;
    Knob widthKnob;
    Knob offsetKnob;
    Knob diffusionKnob;
    Knob lowCutKnob;
    Knob highCutKnob;
    Knob mixKnob;
    LitSwitch syncSwitch;
    LitSwitch pingPongSwitch;

private:
    juce::Rectangle<int> getOnStateArea() const override { return tapsArea; }
    void layoutControls (juce::Rectangle<int> area);
    // oneLine is the row height's own decision, so the two can never disagree.
    void layoutSwitches (int x, int top, int width, int height, bool oneLine);
    bool syncOn() const noexcept;

    juce::RangedAudioParameter* syncParameter = nullptr;
    juce::RangedAudioParameter* timeParameter = nullptr;
    juce::RangedAudioParameter* divisionParameter = nullptr;
    juce::RangedAudioParameter* feedbackParameter = nullptr;
    juce::RangedAudioParameter* pingPongParameter = nullptr;

    juce::Rectangle<int> tapsArea;
    juce::String lastTapsKey;
    int lastSync = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayPanel)
};

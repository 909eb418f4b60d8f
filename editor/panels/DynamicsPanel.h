#pragma once

#include "editor/panels/ModuleTile.h"
#include "editor/panels/PressBandStrip.h"
#include "editor/panels/PressScope.h"
#include "look/Knob.h"
#include "look/LitSwitch.h"
#include "look/PillSelector.h"

#include <array>
#include <memory>
#include <vector>

class DynamicsModule;

// The PRESS panel: a scope of output level and gain reduction, the compressor character and
// peak stage selectors, and only the knobs that the chosen character and stage use. In MULTI
// a band strip picks which band's Up and Down knobs are shown.
class DynamicsPanel : public ModuleTile
{
public:
    DynamicsPanel (DynamicsModule& module, juce::AudioProcessorValueTreeState& state);
    ~DynamicsPanel() override;

    // The editor tick's poll: selectors, knob visibility, greying, and one scope entry.
    void refresh();

    // Shows, hides and relabels the knobs when mode, stage, auto release or band changed.
    void applyMode();

    // The knobs a mode and a stage show, in layout order; MULTI's include the selected band's.
    std::vector<Knob*> controlsForMode (int mode, bool autoRelease);
    std::vector<Knob*> stageControls (int stage);

    // The fifteen knobs, then each band's Up and Down knob.
    std::vector<Knob*> allControls();

    void onBandSelected (int band);

    // Where "STAGE" is painted, left of the stage selector.
    juce::Rectangle<int> getStageCaptionArea() const noexcept { return stageCaptionArea; }

    void paint (juce::Graphics& g) override;
    void layoutContent (juce::Rectangle<int> area) override;

private:
    void layoutControls (juce::Rectangle<int> area);
    int readMode() const;
    int readStage() const;

    juce::Rectangle<int> stageCaptionArea;
    DynamicsModule& module;

public:
    PillSelector modePills;
    PillSelector stagePills;

    Knob thresholdKnob;
    Knob ratioKnob;
    Knob glueRatioKnob;
    Knob depthKnob;
    Knob attackKnob;
    Knob releaseKnob;
    Knob kneeKnob;
    Knob makeupKnob;
    Knob mixKnob;
    Knob stageInputKnob;
    Knob ceilingKnob;
    Knob clipSoftKnob;
    Knob limReleaseKnob;
    Knob crossoverLowKnob;
    Knob crossoverHighKnob;

    std::array<std::unique_ptr<Knob>, PressBandStrip::numBands> bandUpKnobs;
    std::array<std::unique_ptr<Knob>, PressBandStrip::numBands> bandDownKnobs;

    LitSwitch autoGainSwitch;
    LitSwitch autoReleaseSwitch;

private:
    juce::RangedAudioParameter* modeParameter = nullptr;
    juce::RangedAudioParameter* stageParameter = nullptr;
    juce::RangedAudioParameter* autoReleaseParameter = nullptr;

    int lastMode = -1;
    int lastStage = -1;
    bool lastAutoRelease = true;
    int lastBand = -1;

public:
    PressScope scope;
    PressBandStrip bandStrip;

private:
    int idleTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsPanel)
};

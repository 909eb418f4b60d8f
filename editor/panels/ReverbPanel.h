#pragma once

#include "editor/panels/ModuleTile.h"
#include "editor/panels/ReverbVisual.h"
#include "look/Knob.h"
#include "look/LitSwitch.h"
#include "look/PillSelector.h"

#include <vector>

// The SPACE panel: the Tail view, the type selector, and a basic and an advanced page of
// knobs switched by one button. On the basic page the pre-delay knob is the free time or,
// with pre-delay sync on, the note division. "QV_ADVANCED" = "1" opens the advanced page.
class ReverbPanel : public ModuleTile
{
public:
    explicit ReverbPanel (juce::AudioProcessorValueTreeState& state);
    ~ReverbPanel() override;

    // The editor tick's poll: selector, page, greying and the Tail view.
    void refresh();

    // The settings the Tail view draws, from the parameters' raw values (0 when missing).
    ReverbSettings readSettings() const;

    // Applies the page and pre-delay sync to what is shown and to the button's text.
    void updatePage();

    void onAdvancedClicked();

    bool isAdvanced() const noexcept { return advanced; }

    // In table order: the eight basic knobs with the division knob after the free pre-delay,
    // then the five advanced ones.
    std::vector<Knob*> allKnobs();
    std::vector<Knob*> basicControls();
    std::vector<Knob*> advancedKnobs();

    void layoutContent (juce::Rectangle<int> area) override;

private:
    void layoutControls (juce::Rectangle<int> area);

    juce::AudioProcessorValueTreeState& state;

public:
    ReverbVisual visual;
    PillSelector typePills;

    Knob sizeKnob;
    Knob decayKnob;
    Knob preDelayKnob;
    Knob preDelayDivKnob;
    Knob dampingKnob;
    Knob lowCutKnob;
    Knob highCutKnob;
    Knob widthKnob;
    Knob mixKnob;
    Knob modKnob;
    Knob densityKnob;
    Knob shimmerKnob;
    Knob colorKnob;
    Knob diffuseKnob;

    LitSwitch freezeSwitch;
    LitSwitch preSyncSwitch;
    juce::TextButton advancedButton;

private:
    juce::RangedAudioParameter* preSyncParameter = nullptr;
    bool advanced = false;
    int lastPageState = -1; // (advanced ? 2 : 0) + pre-delay sync

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbPanel)
};

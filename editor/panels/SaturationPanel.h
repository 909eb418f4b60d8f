#pragma once

#include "editor/panels/HeatModeGrid.h"
#include "editor/panels/ModuleTile.h"
#include "look/Knob.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The HEAT panel: the nine-mode grid, the transfer curve of the current mode and drive
// drawn with the module's own curve functions, a large Drive knob and the Color and Mix row.
class SaturationPanel : public ModuleTile
{
public:
    explicit SaturationPanel (juce::AudioProcessorValueTreeState& state);
    ~SaturationPanel() override;

    // The editor tick's poll: greys the knobs while HEAT is off and repaints the graph when
    // the on state, the mode or the drive (by 0.002 or more) changed.
    void refresh();

    // Rebuilds the cached curve for the mode and drive of the last refresh, full scale at
    // the area's edges.
    void computeTransferCurve (juce::Rectangle<float> area);
    void drawTransferGraph (juce::Graphics& g);

    juce::Rectangle<int> getGraphArea() const noexcept { return graphArea; }
    const juce::Path& getTransferPath() const noexcept { return transferPath; }
    bool isCurveValid() const noexcept { return curveValid; }

    void paint (juce::Graphics& g) override;
    void layoutContent (juce::Rectangle<int> area) override;

    HeatModeGrid modeGrid;
    Knob driveKnob;
    Knob colorKnob;
    Knob mixKnob;

private:
    juce::Rectangle<int> getOnStateArea() const override { return graphArea; }
    void layoutControls (juce::Rectangle<int> area);

    juce::RangedAudioParameter* modeParameter = nullptr;
    juce::RangedAudioParameter* driveParameter = nullptr;

    juce::Rectangle<int> graphArea;
    juce::Path transferPath;
    bool curveValid = false;
    int lastMode = -1;
    float lastDrive = -1.0f; // parameter units

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationPanel)
};

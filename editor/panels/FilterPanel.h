#pragma once

#include "dsp/FilterDisplaySnapshot.h"
#include "editor/panels/ModuleTile.h"
#include "editor/panels/PanelLayout.h"
#include "editor/panels/FrequencyAnalyser.h"
#include "look/Knob.h"
#include "look/SweepModePills.h"
#include "look/ValueAndUnit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

class FilterModule;
class QuorvAudioProcessor;

// The SWEEP panel: mode pills, the bipolar Sweep knob, Reso and Drive, and a graph with the
// filter's magnitude response from the module's display snapshot over the spectrum of its output.
class FilterPanel : public ModuleTile
{
public:
    FilterPanel (QuorvAudioProcessor& processor, FilterModule& filterModule, juce::AudioProcessorValueTreeState& state);
    ~FilterPanel() override;

    // The editor tick's poll: mode, greying, the curve when the snapshot moved, the spectrum.
    void refresh();

    void paint (juce::Graphics& g) override;
    void layoutContent (juce::Rectangle<int> area) override;

    // The response in dB at a frequency, never below -90 dB.
    static float responseAt (const FilterDisplaySnapshot& snapshot, float frequency);

    // What the graph's title says the filter is doing: "Thru", "Low pass", "High pass" or "Comb".
    static juce::String titleFor (const FilterDisplaySnapshot& snapshot);

    // The frequency readout: kHz with two decimals from 1 kHz, whole Hz below.
    static ValueAndUnit frequencyReadout (float frequency);

    // Any field apart: floats beyond rounding noise, the two flags exactly.
    static bool snapshotsDiffer (const FilterDisplaySnapshot& a, const FilterDisplaySnapshot& b) noexcept;

    // The height the pills, Sweep and knob rows take with the pills in `pillColumns` columns.
    static int controlsHeight (int pillColumns) noexcept;

    // The shown copy before the first refresh: the filter wide open.
    static FilterDisplaySnapshot initialSnapshot() noexcept;

    // Graph axes on curveArea: 20 Hz .. 20 kHz across, +12 dB at the top to -60 dB at the bottom.
    float frequencyToX (float frequency) const noexcept;
    float dbToY (float db) const noexcept;

    SweepModePills& getModePills() noexcept { return modePills; }
    Knob& getSweepKnob() noexcept { return sweepKnob; }
    Knob& getResoKnob() noexcept { return resoKnob; }
    Knob& getDriveKnob() noexcept { return driveKnob; }
    int getLastMode() const noexcept { return lastMode; }
    juce::Rectangle<int> getCurveArea() const noexcept { return curveArea; }
    const KnobSizeSet& getKnobSizes() const noexcept { return *knobSizes; }
    const juce::Path& getCurvePath() const noexcept { return curvePath; }
    const juce::Path& getSpectrumPath() const noexcept { return spectrumPath; }
    const FilterDisplaySnapshot& getShownSnapshot() const noexcept { return shown; }
    const SpectrumLevels& getSpectrum() const noexcept { return spectrum; }
    bool isShowingSpectrum() const noexcept { return hasSpectrum; }

private:
    juce::Rectangle<int> getOnStateArea() const override { return curveArea; }
    void layoutControls (juce::Rectangle<int> area);
    void updateModeVisibility();
    void computeResponse();
    void updateAnalyser();
    void drawResponse (juce::Graphics& g);
    bool driveShown() const noexcept;

    QuorvAudioProcessor& processor;
    FilterModule& filterModule;
    SweepModePills modePills;
    Knob sweepKnob, resoKnob, driveKnob;
    juce::RangedAudioParameter* modeParameter = nullptr;
    int lastMode = -1;
    juce::Rectangle<int> curveArea;
    const KnobSizeSet* knobSizes = &KnobSizes::regular;
    juce::Path curvePath, spectrumPath;
    FilterDisplaySnapshot shown = initialSnapshot();
    FrequencyAnalyser analyser;
    std::array<float, FrequencyAnalyser::size> tapLeft {}, tapRight {};
    SpectrumLevels spectrum = silentSpectrum();
    std::int64_t lastTapPosition = -1;
    bool hasSpectrum = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterPanel)
};

#pragma once

#include "dsp/LevelAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The stereo level meter at a side edge of the window: RMS bars with peak ticks on a
// -60..0 dB scale, the peak in dB with the caption under it, and an over indicator that
// stays lit until the meter is clicked.
class EdgeMeter : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    // The analyser outlives the meter.
    EdgeMeter (LevelAnalyser& source, const juce::String& label);
    ~EdgeMeter() override;

    // Called by the editor's timer: copies the readings and repaints when they moved.
    void refresh();

    bool isOverLit() const noexcept { return over; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // 0 at -60 dB or below (and for silence), 1 at full scale, linear in dB.
    static float gainToProportion (float gain) noexcept;

    // The peak readout: dB with one decimal, or -inf at -60 dB and below, with a leading
    // minus sign U+2212.
    static juce::String peakReadout (float peak);

private:
    LevelAnalyser& source;
    juce::String label;
    float peaks[2] {};
    float levels[2] {};
    bool over = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EdgeMeter)
};

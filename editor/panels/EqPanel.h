#pragma once

#include "dsp/EqBandDesign.h"
#include "editor/panels/ModuleTile.h"
#include "editor/panels/PanelLayout.h"
#include "editor/panels/FrequencyAnalyser.h"
#include "engine/ParameterIds.h"
#include "look/Knob.h"
#include "look/PillSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class QuorvAudioProcessor;

inline constexpr const char* eqBandTypeNames[kNumEqBands] = {
    "LOW CUT", "LOW SHELF", "BELL", "BELL", "BELL", "BELL", "HIGH SHELF", "HIGH CUT",
};

// The teal ramp at t (limited to 0..1) with the given alpha.
juce::Colour tealRampColour (float t, float alpha) noexcept;

// Where a frequency lies on the EQ graph's axis, 0 at 10 Hz and 1 at 20 kHz.
float eqAxisPosition (float frequency) noexcept;

// A band's colour for its knobs and the title: the ramp at its default frequency.
juce::Colour eqBandColour (int band) noexcept;

// The SCULPT panel: the controls of one band at a time, and a graph with the summed response
// of the eight bands, the spectrum of the module's output and a draggable node per band.
class EqPanel : public ModuleTile
{
public:
    // The graph's channel modes: one curve, mid and side, or left and right.
    enum AnalyserMode { stereoMode = 0, midSideMode = 1, leftRightMode = 2 };

    static constexpr int numGraphPoints = 256;
    static constexpr int maxKnobsPerBand = 5;

    EqPanel (QuorvAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~EqPanel() override;

    // The editor tick's poll: greying, selectors, title colour, then the response curves and
    // the spectrum.
    void refresh();

    void selectBand (int band);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    void layoutContent (juce::Rectangle<int> area) override;

    // Graph axes on curveArea: 10 Hz .. 20 kHz across, -21 .. +21 dB up; a drag reaches only +-18 dB.
    float frequencyToX (float frequency) const noexcept;
    float xToFrequency (float x) const noexcept;
    float gainToY (float gain) const noexcept;
    float yToGain (float y) const noexcept;
    juce::Point<float> nodePosition (int band, const EqSettings& settings) const noexcept;

    // The band whose node lies nearest to p within 22 px (the lower band on a tie), or -1.
    int bandAt (juce::Point<float> p) const;

    // The band settings the parameters hold now; a missing parameter reads as 0.
    void readBands (EqSettings& out) const;

    // Mid/side when an active band works on mid or side, else left/right when one works on a
    // single side, else stereo.
    static int analyserChannelMode (const EqSettings& bands);

    // Whether a band on `channel` stays out of curve A (curveB false) or B of a mode.
    static bool bandChannelDiffers (int mode, bool curveB, int channel) noexcept;

    int getSelectedBand() const noexcept { return selectedBand; }
    int getDragBand() const noexcept { return dragBand; }
    juce::Rectangle<int> getCurveArea() const noexcept { return curveArea; }
    juce::Rectangle<int> getKnobArea() const noexcept { return knobArea; }
    const KnobSizeSet& getKnobSizes() const noexcept { return *knobSizes; }
    const juce::Label& getTitle() const noexcept { return title; }

    // The band's knob for a parameter suffix (".freq", ".gain", ".q", ".slope", ".dynThr",
    // ".dynRange"), or null where the band has none.
    Knob* getKnob (int band, const juce::String& suffix) const;
    PillSelector& getChannelSelector (int band) const { return *channelSelectors[(size_t) band]; }

    int getAnalyserMode() const noexcept { return analyserMode; }
    bool isShowingResponse() const noexcept { return shownReady; }
    const std::array<float, numGraphPoints>& getResponseTarget (bool curveB) const noexcept
    {
        return curveB ? responseTargetB : responseTarget;
    }
    const std::array<float, numGraphPoints>& getResponseShown (bool curveB) const noexcept
    {
        return curveB ? responseShownB : responseShown;
    }
    const juce::Path& getResponsePath (bool curveB) const noexcept { return curveB ? responsePathB : responsePath; }

    bool hasSpectrumTrace (bool traceB) const noexcept { return traceB ? spectrumHasB : hasSpectrum; }
    const SpectrumLevels& getSpectrum (bool traceB) const noexcept { return traceB ? spectrumB : spectrum; }
    const juce::Path& getSpectrumPath (bool traceB) const noexcept { return traceB ? spectrumPathB : spectrumPath; }

    // The 256 graph frequencies, 10 Hz .. 20 kHz on a log scale.
    static double graphFrequency (int i) noexcept;

private:
    juce::Rectangle<int> getOnStateArea() const override { return curveArea; }

    struct BandValues
    {
        std::atomic<float>* frequency = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* q = nullptr;
        std::atomic<float>* slope = nullptr;
        std::atomic<float>* channel = nullptr;
        std::atomic<float>* threshold = nullptr;
        std::atomic<float>* range = nullptr;
    };

    void layoutControls (juce::Rectangle<int> area);
    void setParameterValue (const juce::String& id, float value);
    void setInGesture (const juce::String& id, float value);
    void beginBandGestures (int band);
    void endBandGestures (int band);
    void setGesture (const juce::String& id, bool starting);

    void computeResponse();
    void updateCurvePaths();
    void buildResponsePath();
    void updateAnalyser();
    void updateNodeRecord();

    void paintGrid (juce::Graphics& g, juce::Rectangle<float> area);
    void paintCurves (juce::Graphics& g, juce::Rectangle<float> area);
    void paintLegend (juce::Graphics& g, juce::Rectangle<float> area);
    void paintNodes (juce::Graphics& g);

    QuorvAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    std::array<BandValues, kNumEqBands> bandValues {};

    std::array<std::unique_ptr<Knob>, kNumEqBands> freqKnobs, gainKnobs, qKnobs, slopeKnobs, thrKnobs, rangeKnobs;
    std::array<std::unique_ptr<PillSelector>, kNumEqBands> channelSelectors;
    juce::Label title;
    juce::Rectangle<int> curveArea;
    juce::Rectangle<int> knobArea;
    const KnobSizeSet* knobSizes = &KnobSizes::regular;

    juce::Path responsePath, responsePathB;
    juce::Path spectrumPath, spectrumPathB;
    std::array<float, numGraphPoints> responseTarget {}, responseShown {}, responseTargetB {}, responseShownB {};
    EqSettings lastBands {};
    std::array<float, 4> lastDynamicOffsets {};
    int analyserMode = stereoMode;
    bool responseReady = false, shownReady = false, shownBReady = false;
    bool modeChanged = false;   // since the paths were last built
    FrequencyAnalyser analyser;
    std::array<float, FrequencyAnalyser::size> tapLeft {}, tapRight {};
    SpectrumLevels spectrum = silentSpectrum(), spectrumB = silentSpectrum();
    std::int64_t lastTapPosition = -1;
    bool hasSpectrum = false, spectrumHasB = false;

    // What the nodes were last drawn from: the curve and the spectrum can stay put while a node
    // moves, fills or changes its label.
    struct DrawnNode
    {
        juce::Point<int> position;
        bool active = false;
        int channel = -1;

        bool operator!= (const DrawnNode& other) const noexcept
        {
            return position != other.position || active != other.active || channel != other.channel;
        }
    };

    std::array<DrawnNode, kNumEqBands> drawnNodes {};
    int drawnSelectedBand = -1;

    int selectedBand = 2;
    int dragBand = -1;
    bool dragGain = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};

#pragma once

#include "look/FineDragSlider.h"
#include "look/Knob.h"
#include "look/LitButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Where a module tile w x h px puts its parts. Without a trim strip the strip, slider,
// caption and readout are empty and `wide` is false.
struct ModuleTileLayout
{
    juce::Rectangle<int> powerButton;
    juce::Rectangle<int> strip; // the trim strip's whole band, 12 px in from each side
    bool wide = false;          // one line (caption, slider, readout) instead of two
    juce::Rectangle<int> slider;
    juce::Rectangle<int> caption; // "TRIM"
    juce::Rectangle<int> readout; // the trim value, right-aligned to the strip
    juce::Rectangle<int> body;    // what the panel lays out in layoutContent
};

ModuleTileLayout moduleTileLayout (int width, int height, bool hasTrimStrip) noexcept;

// A trim text with a "+" in front unless it already starts with a sign.
juce::String addPlusSign (const juce::String& text);

// The frame of every module panel: a header with the module's power dot and names, an
// output-trim strip along the bottom, and the greying of the panel's knobs while the module
// is off. Panels lay their controls out in layoutContent and paint after the tile.
class ModuleTile : public juce::Component
{
public:
    // Any index names a module: out-of-range ones take the names of the nearest end.
    explicit ModuleTile (int moduleIndex);
    ~ModuleTile() override;

    // Binds the power dot to the module's on/off parameter; a second call replaces the first.
    void attachPower (juce::AudioProcessorValueTreeState& state, const juce::String& paramId);

    // Adds the trim strip with its slider bound to paramId, and lays the tile out again.
    void attachTrim (juce::AudioProcessorValueTreeState& state, const juce::String& paramId);

    // The editor tick's poll: greys the knobs while the module is off and, when the on state
    // changed, repaints the header and the panel's on-state area. Null entries are skipped.
    void refresh (const std::vector<Knob*>& knobs);

    // The module counts as off without a power parameter.
    bool isModuleOn() const noexcept;

    bool hasTrimStrip() const noexcept { return trimStripShown; }
    ModuleTileLayout getTileLayout() const noexcept;

    int getModuleIndex() const noexcept { return moduleIndex; }
    const juce::String& getShortName() const noexcept { return shortName; }
    const juce::String& getLongName() const noexcept { return longName; }
    LitButton& getPowerButton() noexcept { return powerButton; }
    FineDragSlider& getTrimSlider() noexcept { return trimSlider; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Places the panel's own controls in the body; called by resized.
    virtual void layoutContent (juce::Rectangle<int> area);

protected:
    // The part of the panel's own picture that is drawn differently while the module is off
    // (a graph turning grey). Nothing else repaints it when only the power switch changes.
    virtual juce::Rectangle<int> getOnStateArea() const { return {}; }

private:
    void onTrimChanged();
    void paintTrimStrip (juce::Graphics& g, const ModuleTileLayout& layout);

    int lastOnState = -1;
    juce::String shortName;
    juce::String longName;
    int moduleIndex;
    LitButton powerButton;
    FineDragSlider trimSlider;
    juce::RangedAudioParameter* powerParameter = nullptr;
    juce::RangedAudioParameter* trimParameter = nullptr;

    // The framework asserts on an attachment to a missing ID, so a missing trim parameter
    // gets no attachment; the strip is shown all the same.
    bool trimStripShown = false;

    // Declared last so that they go before the controls they are attached to.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> trimAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleTile)
};

#pragma once

#include "editor/GlassHeader.h"
#include "editor/MacroBar.h"
#include "editor/RouteBar.h"
#include "editor/UtilityBar.h"
#include "editor/panels/DelayPanel.h"
#include "editor/panels/DynamicsPanel.h"
#include "editor/panels/EqPanel.h"
#include "editor/panels/FilterPanel.h"
#include "editor/panels/ReverbPanel.h"
#include "editor/panels/SaturationPanel.h"
#include "engine/ModuleIndex.h"
#include "engine/PresetStore.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/EdgeMeter.h"
#include "look/FineDragSlider.h"
#include "look/LitButton.h"
#include "look/QuorvLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

// The plug-in's window. It owns its look-and-feel, the user preset store and every child;
// a 16 ms timer polls the processor and refreshes the children. It changes the engine only
// through parameter attachments, parameter changes inside a gesture, and the processor's
// fields and operations on the message thread. The parts are public so that the tests and
// the render board can drive and read them as a user would.
class QuorvAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::Timer
{
public:
    explicit QuorvAudioProcessorEditor (QuorvAudioProcessor& processor);
    ~QuorvAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void refreshHeader();
    void layoutComponents();

    void showPresetMenu();
    void stepPreset (int direction);
    void savePreset (bool saveAs);
    void showRenameDialog (const juce::String& name);
    void confirmDeletePreset (const juce::String& name);

    // The preset menu that showPresetMenu opens, each item carrying its action.
    juce::PopupMenu createPresetMenu();

    // Where the layout puts a module's panel, by module index.
    juce::Rectangle<int> getPanelArea (int module) const;

    // The panel of a module, the index limited to 0..5.
    ModuleTile& getPanel (int module) noexcept;

    // The knob size and form the layout hands to the utility and macro bars.
    int getLayoutKnobSize() const noexcept { return layoutKnobSize; }
    bool isWideLayout() const noexcept { return wideLayout; }

    const ModuleOrder& getLaidOutOrder() const noexcept { return laidOutOrder; }

    QuorvAudioProcessor& processor;
    QuorvLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow;
    RouteBar routeBar;
    PresetStore presetStore;

    FineDragSlider inputTrimSlider;
    FineDragSlider outputTrimSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputTrimAttachment, outputTrimAttachment;
    FineDragSlider mixSlider;
    LitButton bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    LitButton deltaButton;
    juce::TextButton slotAButton;
    juce::TextButton slotBButton;
    juce::TextButton copySlotButton;
    UtilityBar utilityBar;
    MacroBar macroBar;

    GlassHeader::ChevronButton previousPresetButton;
    GlassHeader::ChevronButton nextPresetButton;
    GlassHeader::PresetField presetField;
    juce::TextButton savePresetButton;

    juce::Rectangle<int> headerArea, chainArea, masterArea, sampleRateArea, titleArea, dividerArea;
    std::array<juce::Rectangle<int>, 3> masterColumns;

private:
    std::array<double, 3> shownMasterValues {};
    juce::String shownPresetName { "|" };

public:
    SaturationPanel saturationPanel;
    EqPanel eqPanel;
    FilterPanel filterPanel;
    DynamicsPanel dynamicsPanel;
    DelayPanel delayPanel;
    ReverbPanel reverbPanel;
    EdgeMeter inputMeter;
    EdgeMeter outputMeter;

private:
    void applyScaleFromEnvironment();
    void applySizeFromEnvironment();
    void wireRouteBar();
    void wireHeader();
    void setUpMasterSliders();
    void setUpMasterButtons();
    void setUpSlotButtons();

    void layoutHeader (bool large);
    void layoutControlRow (int contentX, int contentWidth, int y0, int m);
    void layoutMasterSection (int buttonWidth);
    void layoutModuleRow (int contentX, int contentWidth, int rowY, int rowHeight, int m);

    void paintTitle (juce::Graphics& g);
    void paintSampleRate (juce::Graphics& g);
    void paintMasterSection (juce::Graphics& g);

    void loadFactoryPreset (int index);
    void showNameDialog (const juce::String& title, const juce::String& message, const juce::String& text,
                         const juce::String& actionButton, std::function<void (const juce::String&)> onName);

    juce::Slider* masterSlider (int column);

    ModuleOrder laidOutOrder { -1, -1, -1, -1, -1, -1 };

    std::array<juce::Rectangle<int>, kNumModules> panelAreas;
    int layoutKnobSize = 56;
    bool wideLayout = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvAudioProcessorEditor)
};

// Calls resized on every child, depth first: a child, then its children, then the next child.
void resizeDescendants (juce::Component& component);

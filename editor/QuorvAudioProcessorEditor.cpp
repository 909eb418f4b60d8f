/*
 * Builds the plug-in window, connects its controls to the processor and keeps them in step with
 * it. User actions write parameters or processor fields through the callbacks set up here; the 16
 * ms timer reads the state back, so changes from the host, a preset or a slot switch show up the
 * same way. To keep ticks cheap, the refresh code here compares against what is shown before it
 * writes or repaints. The constructor restores the stored window size and starts the timer last,
 * when the children are built and laid out.
 */
#include "editor/QuorvAudioProcessorEditor.h"

#include "editor/Attachments.h"
#include "editor/UiEnvironment.h"
#include "look/ComponentKeys.h"

#include <algorithm>

namespace
{
    constexpr int kTooltipDelayMs = 700;
    constexpr int kTimerMs = 16;
    constexpr int kPopupHoverTimeoutMs = 2000;
    constexpr int kDragPixels = 250;
    constexpr int kFineDragPixels = 2000;

    constexpr int kMinWidth = 1000, kMaxWidth = 3200;
    constexpr int kMinHeight = 744, kMaxHeight = 2000;

    juce::String copyCaption (int currentSlot)
    {
        // Names the slot that would be overwritten, the one not in use: slot 0 is A, so it offers
        // B.
        return currentSlot != 0 ? "Copy to A" : "Copy to B";
    }
}

QuorvAudioProcessorEditor::QuorvAudioProcessorEditor (QuorvAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      tooltipWindow (this, kTooltipDelayMs),
      presetStore (p),
      bypassButton ("Bypass", LitButton::captionStyle),
      deltaButton ("DELTA", LitButton::captionStyle),
      slotAButton ("A"),
      slotBButton ("B"),
      copySlotButton (copyCaption (0)),
      utilityBar (p, p.parameters),
      macroBar (p),
      previousPresetButton (-1),
      nextPresetButton (+1),
      presetField ("Preset"),
      savePresetButton ("Save"),
      saturationPanel (p.parameters),
      eqPanel (p, p.parameters),
      filterPanel (p, p.filter, p.parameters),
      dynamicsPanel (p.dynamics, p.parameters),
      delayPanel (p.parameters),
      reverbPanel (p.parameters),
      inputMeter (p.inputAnalyser, "IN"),
      outputMeter (p.outputAnalyser, "OUT")
{
    // Runs before the window gets its size.
    applyScaleFromEnvironment();
    setLookAndFeel (&lookAndFeel);

    for (int m = 0; m < kNumModules; ++m)
        addAndMakeVisible (getPanel (m));

    addAndMakeVisible (utilityBar);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    wireRouteBar();
    addAndMakeVisible (routeBar);
    addAndMakeVisible (macroBar);

    wireHeader();
    setUpMasterSliders();
    setUpMasterButtons();
    setUpSlotButtons();

    // resized overwrites the stored size, so it is read before the calls that may resize.
    const auto w = processor.editorWidth.load();
    const auto h = processor.editorHeight.load();
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    setSize (w, h);
    // Comes after the stored size so that the environment wins; resized then stores the new size
    // in the processor.
    applySizeFromEnvironment();

    // The button was built with the caption for slot A, but the window may open on slot B.
    copySlotButton.setButtonText (copyCaption (processor.currentSlot));

    // setSize calls resized only when the size changes, so the layout is run once explicitly, here
    // and in the children whose bounds may not have changed.
    resized();
    resizeDescendants (*this);
    repaint();
    startTimer (kTimerMs);
}

QuorvAudioProcessorEditor::~QuorvAudioProcessorEditor()
{
    // Dialogs and call-out boxes given this look-and-feel may stay open after the editor.
    auto& desktop = juce::Desktop::getInstance();

    // Counts down so that the index stays valid if the list of windows shrinks on the way. The
    // editor itself is left out and handled below.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != this && &window->getLookAndFeel() == &lookAndFeel)
            window->setLookAndFeel (nullptr);

    // The look-and-feel is a member and is destroyed before the Component base, so the editor lets
    // go of it here.
    setLookAndFeel (nullptr);
}

void QuorvAudioProcessorEditor::applyScaleFromEnvironment()
{
    const auto scale = UiEnvironment::scaleFromText (UiEnvironment::read (UiEnvironment::scaleVariable));
    auto& desktop = juce::Desktop::getInstance();

    // The factor applies to the whole desktop, not just this window, so it is left alone when the
    // variable gives no scale or the one already set.
    if (scale.has_value() && ! juce::approximatelyEqual (*scale, desktop.getGlobalScaleFactor()))
        desktop.setGlobalScaleFactor (*scale);
}

void QuorvAudioProcessorEditor::applySizeFromEnvironment()
{
    if (const auto size = UiEnvironment::sizeFromText (UiEnvironment::read (UiEnvironment::sizeVariable)))
        setSize (size->x, size->y);
}

void QuorvAudioProcessorEditor::wireRouteBar()
{
    routeBar.setOrder (processor.getModuleOrder());

    // Only the route word is written here; the timer notices that it differs from laidOutOrder and
    // lays the panels out again.
    routeBar.onOrderChanged = [this] (const ModuleOrder& order) { processor.moduleRoute.store (encodeRouteWord (order)); };

    routeBar.onSoloModule = [this] (int module)
    {
        // Soloing the soloed module again clears the solo: with 2 soloed, a click on 2 stores -1
        // and a click on 4 stores 4.
        const auto solo = processor.soloModule.load() == module ? -1 : module;
        processor.soloModule.store (solo < -1 ? -1 : std::min (solo, kNumModules - 1));
    };

    routeBar.getSoloedModule = [this] { return processor.soloModule.load(); };

    // The index is limited to 0..5 because it goes straight into the peak array.
    routeBar.getModuleLevel = [this] (int module)
    { return processor.moduleOutputPeaks[juce::jlimit (0, kNumModules - 1, module)].load(); };

    routeBar.isModuleOn = [this] (int module)
    {
        const auto* parameter = processor.parameters.getParameter (moduleOnParamId (module));
        // getValue is normalised to 0..1, so the switch counts as on above 0.5. A parameter that
        // is not found reads as off.
        return parameter != nullptr && parameter->getValue() > 0.5f;
    };

    routeBar.onToggleModule = [this] (int module)
    {
        if (auto* parameter = processor.parameters.getParameter (moduleOnParamId (module)))
        {
            // The begin and end calls let the host see the click as one complete gesture, for
            // instance when it records automation.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
            parameter->endChangeGesture();
        }
    };

    routeBar.setTooltip ("Signal flow - drag a chip to reorder; S (or alt-click) solos a module; the red dot means that "
                         "module's output is running hot");
}

void QuorvAudioProcessorEditor::wireHeader()
{
    previousPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (+1); };
    presetField.onClick = [this] { showPresetMenu(); };
    savePresetButton.onClick = [this] { savePreset (false); };

    previousPresetButton.setTooltip ("Previous preset");
    nextPresetButton.setTooltip ("Next preset");
    savePresetButton.setTooltip ("Save - overwrites the loaded user preset, or asks for a name");

    addAndMakeVisible (previousPresetButton);
    addAndMakeVisible (nextPresetButton);
    addAndMakeVisible (presetField);
    addAndMakeVisible (savePresetButton);
}

void QuorvAudioProcessorEditor::setUpMasterSliders()
{
    for (auto* slider : { &inputTrimSlider, &outputTrimSlider, &mixSlider })
    {
        slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->getProperties().set (ComponentKeys::glassSilver, true);
        slider->setPopupDisplayEnabled (true, true, this, kPopupHoverTimeoutMs);
        slider->normalDragPixels = kDragPixels;
        slider->fineDragPixels = kFineDragPixels;
        slider->setMouseDragSensitivity (kDragPixels);
        addAndMakeVisible (*slider);
    }

    // Only the trims are marked bipolar, with their neutral point at half travel; the mix knob is
    // not.
    for (auto* trim : { &inputTrimSlider, &outputTrimSlider })
    {
        trim->getProperties().set (ComponentKeys::bipolar, true);
        trim->getProperties().set (ComponentKeys::neutral, 0.5);
    }

    inputTrimSlider.setTooltip ("Input trim into the whole chain");
    outputTrimSlider.setTooltip ("Output trim out of the whole chain");
    mixSlider.setTooltip ("Master wet/dry for the whole plug-in - 0 % is a bit-exact dry path");

    // The attachments are declared after their sliders in the class, so they are destroyed first
    // and never refer to a slider that is gone.
    inputTrimAttachment = makeSliderAttachment (processor.parameters, "main.inGain", inputTrimSlider);
    outputTrimAttachment = makeSliderAttachment (processor.parameters, "main.outGain", outputTrimSlider);
    mixAttachment = makeSliderAttachment (processor.parameters, "main.mix", mixSlider);
}

void QuorvAudioProcessorEditor::setUpMasterButtons()
{
    bypassButton.setSilver (true);
    deltaButton.setSilver (true);

    bypassButton.setTooltip ("Bypass the whole plug-in - click-free, and the chain keeps its state");
    addAndMakeVisible (bypassButton);
    bypassAttachment = makeButtonAttachment (processor.parameters, "main.bypass", bypassButton);

    deltaButton.setTooltip ("DELTA - monitor only what the processing is changing (out minus dry). A listening tool: "
                            "click-free, never saved, never in a preset");
    // No parameter stands behind this button. It writes the processor's flag directly, and
    // timerCallback copies the flag back to the button.
    deltaButton.onClick = [this] { processor.deltaMonitoring.store (deltaButton.getToggleState()); };
    addAndMakeVisible (deltaButton);
}

void QuorvAudioProcessorEditor::setUpSlotButtons()
{
    slotAButton.setTooltip ("Slot A - switching stores the current sound in the slot you leave");
    slotBButton.setTooltip ("Slot B - starts with every module OFF, for a true A/B against unprocessed. Edit it and it "
                            "keeps your edits; CPY seeds it from A");
    copySlotButton.setTooltip ("Copy the current sound over the other slot - the way to start B from A");

    slotAButton.onClick = [this] { processor.selectSlot (0); };
    slotBButton.onClick = [this] { processor.selectSlot (1); };
    copySlotButton.onClick = [this] { processor.copyStateToOtherSlot(); };

    for (auto* button : { &slotAButton, &slotBButton, &copySlotButton })
    {
        // A click must not light a button by itself: timerCallback sets the lit state from
        // processor.currentSlot, so it shows the slot really in use.
        button->setClickingTogglesState (false);
        addAndMakeVisible (*button);
    }
}

void QuorvAudioProcessorEditor::resized()
{
    layoutComponents();
    // The constructor reads these back, so a window opened later on the same processor starts at
    // this size.
    processor.editorWidth.store (getWidth());
    processor.editorHeight.store (getHeight());
}

void QuorvAudioProcessorEditor::timerCallback()
{
    // During a drag the bar holds the newest order itself, so nothing is pushed over it until the
    // chip is released.
    if (routeBar.getDragIndex() < 0)
        routeBar.setOrder (processor.getModuleOrder());

    // Calls resized directly, since a new module order leaves the window's size unchanged.
    // laidOutOrder starts as all -1, which matches no real order.
    if (decodeRouteFields (processor.moduleRoute.load()) != laidOutOrder)
        resized();

    refreshHeader();

    // Read once, so the comparison and the update use the same value.
    const auto delta = processor.deltaMonitoring.load();

    if (deltaButton.getToggleState() != delta)
    {
        // Sent without notification, so following the flag does not count as a click and write it
        // again.
        deltaButton.setToggleState (delta, juce::dontSendNotification);
        deltaButton.repaint();
    }

    const auto slot = processor.currentSlot;

    // Both are compared: a window opened on slot B starts with neither lit.
    if (slotAButton.getToggleState() != (slot == 0) || slotBButton.getToggleState() != (slot == 1))
    {
        slotAButton.setToggleState (slot == 0, juce::dontSendNotification);
        slotBButton.setToggleState (slot == 1, juce::dontSendNotification);
    }

    routeBar.refresh();
    inputMeter.refresh();
    outputMeter.refresh();

    utilityBar.refresh();
    // The first of these calls may also open a mapping panel.
    macroBar.refresh();

    saturationPanel.refresh();
    eqPanel.refresh();
    filterPanel.refresh();
    dynamicsPanel.refresh();
    delayPanel.refresh();
    reverbPanel.refresh();
}

void QuorvAudioProcessorEditor::refreshHeader()
{
    const auto name = presetStore.getCurrentPresetName();

    // The folder is listed only when the name changes, never on every tick.
    if (name != shownPresetName)
    {
        // The name shown starts as "|", so the first refresh normally finds a difference and fills
        // the field.
        shownPresetName = name;
        // A name in the user folder is tagged User even if a factory preset shares it; any other
        // name is tagged Factory.
        const auto tag = presetStore.getUserPresetNames().contains (name) ? "User" : "Factory";

        if (presetField.displayName != name || presetField.displayTag != tag)
        {
            presetField.displayName = name;
            presetField.displayTag = tag;
            presetField.repaint();
        }
    }

    const auto caption = copyCaption (processor.currentSlot);

    // The slot can change without a click on these buttons, so the caption is polled too.
    if (copySlotButton.getButtonText() != caption)
        copySlotButton.setButtonText (caption);

    // The attachments move the sliders when the host changes a parameter, so polling their values
    // catches automation as well as drags.
    const std::array<double, 3> values { inputTrimSlider.getValue(), outputTrimSlider.getValue(), mixSlider.getValue() };

    // NaN never equals itself, so it always counts as a change.
    if (values[0] != shownMasterValues[0] || values[1] != shownMasterValues[1] || values[2] != shownMasterValues[2])
    {
        shownMasterValues = values;
        // Only the master section is repainted, not the whole window.
        repaint (masterArea);
    }
}

void resizeDescendants (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        // Called directly so that a child lays itself out even if its bounds did not change. The
        // loop runs over the live child list, so a child's resized must not add or remove its
        // siblings.
        child->resized();
        resizeDescendants (*child);
    }
}

/*
 * Declares the overrides through which the framework asks for the fonts and painting of its stock
 * widgets. One instance can serve many components, so whatever is specific to a widget is read
 * from the component passed in. Besides the inherited colour table, the knob cache is the only
 * state kept between calls.
 */
#pragma once

#include "look/KnobFacePainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The glass look for the framework's widgets; every rotary slider is drawn as the glass knob
// face. It must outlive every component that uses it.
class QuorvLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuorvLookAndFeel();
    ~QuorvLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    // Chooses by the button's glassChip property, so set that before the framework measures the
    // button's text.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    // The position arguments go unused; the drawing covers the slider's whole local bounds and
    // follows its current value.
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    // Here sliderPos is a proportion from 0 to 1, unlike the pixel position given to
    // drawLinearSlider.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    void drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                   juce::Image& cachedImage) override;

    // Made with the first painted knob.
    KnobPaintCache& getKnobPaintCache();

private:
    // Null until first asked for, so reach it through getKnobPaintCache.
    std::unique_ptr<KnobPaintCache> knobCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvLookAndFeel)
};

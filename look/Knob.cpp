/*
 * Joins a rotary slider to a plugin parameter and paints its readout, caption and macro ring. The
 * slider child draws the dial and is told its size and look through component properties, which
 * this component reads back when painting. A timer polls the macro host and stores the modulated
 * and raw values, and paint and paintOverChildren use only those stored copies. The dial size
 * comes from knobDialSize, whose reserved heights must match the rows laid out in paint.
 */
#include "look/Knob.h"

#include "look/ComponentKeys.h"
#include "look/GlassText.h"
#include "look/KnobFacePainter.h"
#include "look/MacroPolling.h"
#include "look/Palette.h"
#include "look/TextStyles.h"
#include "look/ValueAndUnit.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kMacroPollMs = 33;
    constexpr int kNormalDragPixels = 500;
    constexpr int kFineDragPixels = 4000;
    constexpr int kModulatedTextLength = 16;     // characters
    constexpr float kInsideCaptionPoints = 12.0f;
    constexpr float kMinCaptionHeight = 10.0f;   // px
    // Changes smaller than this part of the range are not redrawn: for a range of 0 to 100 that is
    // 0.05.
    constexpr float kMovedFractionOfRange = 0.0005f;

    struct LongCaption
    {
        const char* label;
        const char* shownAs;
    };

    constexpr LongCaption kLongCaptions[] {
        { "Fdbk", "Feedback" },   { "Lo cut", "Low cut" }, { "Hi cut", "High cut" },  { "Div", "Division" },
        { "Pre +", "Pre-delay" }, { "Rel", "Release" },    { "Ceil", "Ceiling" },     { "Thresh", "Threshold" },
        { "Thr", "Threshold" },   { "Bal", "Balance" },    { "Bass", "Bass Freq" },   { "Reso", "Resonance" },
        { "Mod", "Mod depth" },
    };

    // The macro ring and the readout of a modulated value: the teal ramp's top stop.
    const juce::Colour& modulationColour() { return ColourRamps::teal[2]; }
}

int knobDialSize (int width, int height, bool readoutInside, bool showLabel) noexcept
{
    // The reserved heights are the sums of the rows in paint: 3 + 3 + 15 + 1 + 14 = 36 with
    // readout and caption, 3 + 3 + 15 = 21 without the caption, and 3 + 4 + 15 = 22 with the
    // readout inside. The width cap comes next, so 70 by 100 with a caption gives 64. The last
    // floor of 16 beats the width, so a very narrow knob gets a dial wider than itself.
    auto d = readoutInside ? std::max (40, height - 22) : std::max (24, height - (showLabel ? 36 : 21));
    d = std::min (d, width - 2);
    return std::max (d, 16);
}

juce::String knobCaptionLongForm (const juce::String& label)
{
    // The match is exact, including case; other labels are shown as they are.
    for (const auto& entry : kLongCaptions)
        if (label == entry.label)
            return entry.shownAs;

    return label;
}

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, const juce::String& labelText,
            juce::Colour accent, bool bipolar, int layoutChoice, const juce::String& tooltip)
    : layout (layoutChoice)
    , label (labelText)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    slider.getProperties().set (ComponentKeys::bipolar, bipolar);
    slider.normalDragPixels = kNormalDragPixels;
    slider.fineDragPixels = kFineDragPixels;
    slider.setMouseDragSensitivity (kNormalDragPixels);

    // The readout below the dial follows the value.
    slider.onValueChange = [this] { repaint(); };

    addAndMakeVisible (slider);
    // An unknown id gives null: the knob then has no attachment and an empty readout, and each
    // later use of the parameter has to check for it.
    parameter = state.getParameter (paramId);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);

        // The attachment lets a double-click on the dial reset it; only the caption and readout do.
        slider.setDoubleClickReturnValue (false, 0.0);
    }

    if (tooltip.isNotEmpty())
    {
        baseTooltip = tooltip;
        updateTooltip();
    }

    // The default is already a proportion of the range.
    if (bipolar && parameter != nullptr)
        slider.getProperties().set (ComponentKeys::neutral, (double) parameter->getDefaultValue());

    // The cast gives null when the processor is not a MacroHost; the timer then never starts and
    // the knob shows plain values.
    macroHost = dynamic_cast<MacroHost*> (&state.processor);
    rawValue = state.getRawParameterValue (paramId);

    if (macroHost != nullptr && rawValue != nullptr)
        startTimer (kMacroPollMs);
}

Knob::~Knob()
{
    // Ends the polling before the members that the callback reads are destroyed.
    stopTimer();
}

void Knob::setLabel (const juce::String& text)
{
    if (text != label)
    {
        label = text;
        repaint();
    }
}

void Knob::setShowLabel (bool shouldShow)
{
    if (shouldShow != showLabel)
    {
        showLabel = shouldShow;
        resized();

        // The caption's own area is not covered by the slider's move.
        repaint();
    }
}

void Knob::setGreyedOut (bool greyed)
{
    // A property that was never set reads as false, so greying off a fresh knob does nothing.
    if (greyed != (bool) slider.getProperties()[ComponentKeys::glassOff])
    {
        slider.getProperties().set (ComponentKeys::glassOff, greyed);
        // Both need repainting: the slider paints the dial, this component the texts around it.
        slider.repaint();
        repaint();
    }
}

void Knob::setTooltip (const juce::String& newTooltip)
{
    baseTooltip = newTooltip;
    updateTooltip();
}

void Knob::updateTooltip()
{
    auto text = baseTooltip;

    // The index counts from 0 and the text from 1, so index 0 reads "macro 1"; a negative index
    // means no mapping.
    if (mappedMacro >= 0)
        text << " - mapped to macro " << (mappedMacro + 1);

    // The base class is named because Knob's own setTooltip calls this method and would recurse
    // without end. The slider gets the same text, since it covers the dial and is what the mouse
    // meets there.
    juce::SettableTooltipClient::setTooltip (text);
    slider.setTooltip (text);
}

int Knob::getDialSize() const noexcept
{
    return knobDialSize (getWidth(), getHeight(), isReadoutInside(), showLabel);
}

juce::Point<float> Knob::dialCentre() const
{
    // The look-and-feel centres the dial in the slider.
    return slider.getBounds().toFloat().getCentre();
}

void Knob::resized()
{
    const auto d = getDialSize();

    slider.getProperties().set (ComponentKeys::glassDial, d);
    slider.getProperties().set (ComponentKeys::glassInside, isReadoutInside());

    const auto x = std::max (0, (getWidth() - d) / 2 - 6);
    // The slider is 12 px wider and 9 px taller than the dial. At width 100 and dial 64 it starts
    // at 12 and is 76 wide, so its centre stays at 50. A tight knob cuts it to its own bounds.
    slider.setBounds (juce::Rectangle<int> (x, 0, d + 12, d + 9).getIntersection (getLocalBounds()));
}

float Knob::proportionOf (float value) const
{
    // Callers must have checked that parameter is not null. The value is snapped and limited
    // before conversion, so with steps of 1 from 0 to 10 and no skew, 3.4 becomes 3 and then 0.3.
    const auto& range = parameter->getNormalisableRange();
    const auto legal = juce::jlimit (range.start, range.end, range.snapToLegalValue (value));
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (legal));
}

float Knob::valueToArcProportion (float value) const
{
    const auto p = proportionOf (value);
    const auto& sliderProperties = slider.getProperties();

    if (! (bool) sliderProperties[ComponentKeys::bipolar])
        return p;

    // As the look-and-feel draws a bipolar dial: the neutral value at the top.
    const auto neutral = (float) (double) sliderProperties.getWithDefault (ComponentKeys::neutral, 0.5);
    const auto rotary = slider.getRotaryParameters();
    const auto start = rotary.startAngleRadians;
    const auto end = rotary.endAngleRadians;
    // Turns the angle back into a fraction of the sweep: from 4 to 8 radians, an angle of 6 gives
    // 0.5. The lower limit on the divisor covers a sweep of zero.
    return (proportionToArc (p, neutral, start, end) - start) / std::max (end - start, 0.0001f);
}

juce::String Knob::readoutText() const
{
    if (parameter == nullptr)
        return {};

    // The parameter formats the modulated value itself, so it reads in the same style as the
    // stored one.
    if (modulationActive)
        return parameter->getText (proportionOf (modulatedValue), kModulatedTextLength);

    return parameter->getCurrentValueAsText();
}

void Knob::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto d = getDialSize();
    const auto greyed = (bool) slider.getProperties()[ComponentKeys::glassOff] || ! isEnabled();
    const auto inside = isReadoutInside();

    // y runs down the knob while rest counts the height left; each row takes at most rest, so on a
    // short knob rows shrink to nothing instead of going negative. At height 100 and dial 64 the
    // readout starts at 70 and the caption at 86, ending exactly at 100.
    auto y = d + 3;
    auto rest = std::max (0, getHeight() - y);
    int captionHeight = 0;

    if (inside)
    {
        // With the readout inside the dial only the caption is painted here.
        const auto step = std::min (rest, 4);
        y += step;
        rest -= step;
        captionHeight = std::min (rest, 15);
    }
    else
    {
        const auto gap = std::min (rest, 3);
        rest -= gap;
        const auto rowHeight = std::min (rest, 15);
        rest -= rowHeight;

        // Greying wins over the modulation colour in the text, though the ring keeps its colour.
        const auto valueColour = greyed ? Palette::textDim : (modulationActive ? modulationColour() : Palette::bright);
        drawValueReadout (g, juce::Rectangle<int> (0, y + gap, w, rowHeight).toFloat(), splitValueAndUnit (readoutText()),
                          valueColour);

        const auto step = std::min (rest, 1);
        y += gap + rowHeight + step;
        rest -= step;
        captionHeight = std::min (rest, 14);
    }

    if (! showLabel)
        return;

    const auto font = inside ? getFont (TextStyles::body).withPointHeight (kInsideCaptionPoints) : getFont (TextStyles::body);
    drawTextShrunkToFit (g, knobCaptionLongForm (label), juce::Rectangle<int> (0, y, w, captionHeight).toFloat(), font,
                         greyed ? Palette::textDim : Palette::text, kMinCaptionHeight, juce::Justification::centred);
}

void Knob::paintOverChildren (juce::Graphics& g)
{
    if (! modulationActive || parameter == nullptr)
        return;

    const auto metrics = knobMetricsFor ((float) getDialSize());
    // The ring is drawn here because the slider is a child and would cover anything from paint.
    // Both ends go through valueToArcProportion, so on a bipolar knob they line up with the dial's
    // own arc.
    const auto to = valueToArcProportion (modulatedValue);
    const std::vector<ModulationArc> ring { { modulationColour(), valueToArcProportion (shownRawValue), to, to } };

    // In colour even on a greyed knob.
    drawModulationArcs (g, dialCentre(), metrics, ring, false);
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (parameter == nullptr)
        return;

    // The gesture calls let the host treat the reset as one complete edit. The default is already
    // normalised, which is what setValueNotifyingHost expects.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->getDefaultValue());
    parameter->endChangeGesture();
}

void Knob::timerCallback()
{
    if (macroHost == nullptr || rawValue == nullptr)
        return;

    const auto* first = findFirstMacroSlot (*macroHost, rawValue);
    float modulated = 0.0f, raw = 0.0f;
    auto macro = -1;

    // Without a mapped slot both values stay 0, so modulation counts as off and the stored copies
    // are cleared.
    if (first != nullptr)
    {
        modulated = currentModulatedValue (*macroHost, rawValue);
        raw = rawValue->load (std::memory_order_relaxed);
        macro = first->macroIndex;
    }

    if (macro != mappedMacro)
    {
        mappedMacro = macro;

        // The index is stored even without a base tooltip, but then no mapping note is added here.
        if (baseTooltip.isNotEmpty())
            updateTooltip();
    }

    auto epsilon = 0.0001f;

    if (parameter != nullptr)
    {
        const auto& range = parameter->getNormalisableRange();
        // A range of 20 to 20000 gives 9.99. The floor keeps the threshold above zero for a range
        // with no span.
        epsilon = kMovedFractionOfRange * std::max (1.0e-6f, std::abs (range.end - range.start));
    }

    const auto active = first != nullptr && std::abs (modulated - raw) > epsilon;

    // The comparison is with the last values drawn, not the last polled, so a slow drift adds up
    // until it passes epsilon and is then shown. Updating the stored copies before this return
    // would hide such a drift for good.
    if (active == modulationActive && std::abs (modulated - modulatedValue) <= epsilon
        && std::abs (raw - shownRawValue) <= epsilon)
        return;

    modulationActive = active;
    modulatedValue = modulated;
    shownRawValue = raw;
    repaint();
}

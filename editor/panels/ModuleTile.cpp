/*
 * Supplies the frame that module panels share: background, header, power button and an optional
 * output trim strip. One pure function computes the geometry from the size, and resizing, painting
 * and partial repaints all call it, so they agree on where things are. A derived panel attaches
 * its parameters, receives the remaining body through layoutContent(), and calls refresh()
 * repeatedly to follow the on state.
 */
#include "editor/panels/ModuleTile.h"

#include "editor/panels/ParameterReading.h"
#include "engine/ModuleIndex.h"
#include "look/ComponentKeys.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include <algorithm>

namespace
{
    constexpr int kSideMargin = 12;
    constexpr int kBottomMargin = 6;
    constexpr int kHeaderTop = 30;       // the body starts below the header
    constexpr int kHeaderHeight = 26;    // repainted when the on state changes
    constexpr int kWideStripWidth = 170; // inner width from which the strip takes one line
    constexpr int kWideStripHeight = 30;
    constexpr int kNarrowStripHeight = 40;
    constexpr int kBodyGapAboveStrip = 6;
    constexpr int kCaptionWidth = 40;
    constexpr int kReadoutWidth = 64;
    constexpr int kNarrowLineHeight = 15;
    constexpr int kNarrowSliderHeight = 18;

    constexpr int kTrimDragPixels = 400;
    constexpr int kTrimFineDragPixels = 3200;
    constexpr int kPopupHoverMs = 2000;

    const juce::Colour kStripLineColour (0x0dffffff);
}

// Works up from the bottom edge and limits sizes to 0 on tiny tiles. For 200 x 300 with a strip,
// the inner width of 176 selects the wide form: the strip is at y 264, 30 px high, and the body
// runs from 30 to 258, leaving the 6 px gap. At 150 px wide the strip takes two lines and 40 px,
// so the body ends at 248.
ModuleTileLayout moduleTileLayout (int w, int h, bool hasTrimStrip) noexcept
{
    ModuleTileLayout layout;
    layout.powerButton = { 9, 4, 20, 20 };

    const auto innerWidth = w - 2 * kSideMargin;
    const auto width = std::max (innerWidth, 0);
    auto bodyTrim = -kBottomMargin;

    if (hasTrimStrip)
    {
        const auto bottom = std::max (std::max (h, 0) - kBottomMargin, 0);
        layout.wide = innerWidth >= kWideStripWidth;
        const auto stripHeight = std::min (bottom, layout.wide ? kWideStripHeight : kNarrowStripHeight);
        const auto top = bottom - stripHeight;
        layout.strip = { kSideMargin, top, width, stripHeight };

        const auto captionWidth = std::min (width, kCaptionWidth);
        const auto textTop = top + std::min (stripHeight, 4);
        auto textHeight = stripHeight - std::min (stripHeight, 4);

        if (layout.wide)
        {
            const auto rest = width - captionWidth;
            // The slider fills what caption and readout leave: with an inner width of 176 it
            // starts at x 52 and is 176 - 40 - 64 = 72 px wide, ending at 124 where the readout
            // begins.
            layout.slider = { kSideMargin + std::min (innerWidth, kCaptionWidth), top + 4,
                              rest - std::min (rest, kReadoutWidth), std::max (stripHeight - 4, 0) };
            bodyTrim = -(kWideStripHeight + kBodyGapAboveStrip);
        }
        else
        {
            textHeight = std::min (textHeight, kNarrowLineHeight);
            // The slider gets its own line under the text, which ends 19 px into the strip, so it
            // can use the full inner width.
            layout.slider = { kSideMargin, top + 20, width, kNarrowSliderHeight };
            bodyTrim = -(kNarrowStripHeight + kBodyGapAboveStrip);
        }

        const auto readoutWidth = std::min (width - captionWidth, kReadoutWidth);
        layout.caption = { kSideMargin, textTop, captionWidth, textHeight };
        // Aligned to the right edge, and narrowed when needed so that it never overlaps the
        // caption.
        layout.readout = { kSideMargin + width - readoutWidth, textTop, readoutWidth, textHeight };
    }

    layout.body = { kSideMargin, kHeaderTop, width,
                    std::max (std::max (h - kHeaderTop, 0) - kBottomMargin + bodyTrim, 0) };
    return layout;
}

juce::String addPlusSign (const juce::String& text)
{
    // Zero gets a plus as well: "0.0 dB" becomes "+0.0 dB", while "-2.0 dB" stays as it is.
    return text.startsWithChar ('-') || text.startsWithChar ('+') ? text : "+" + text;
}

ModuleTile::ModuleTile (int index)
    : shortName (moduleShortName (index))
    , longName (moduleLongName (index))
    , moduleIndex (index)
    , powerButton ({}, LitButton::powerDotStyle)
{
    addAndMakeVisible (powerButton);
    powerButton.setTooltip (shortName + " (" + longName.toLowerCase() + ") on/off");
}

ModuleTile::~ModuleTile() = default;

void ModuleTile::attachPower (juce::AudioProcessorValueTreeState& state, const juce::String& paramId)
{
    // The old attachment goes before the parameter changes, so the button is never bound to two
    // parameters at once. An ID the tree does not hold leaves a null parameter and an unbound
    // button.
    powerAttachment.reset();
    powerParameter = state.getParameter (paramId);

    if (powerParameter != nullptr)
        powerAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, paramId, powerButton);
}

void ModuleTile::attachTrim (juce::AudioProcessorValueTreeState& state, const juce::String& paramId)
{
    trimSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Clicking the track does not make the value jump; dragging moves it relative to where it was,
    // which is what lets the pixel sensitivity below apply.
    trimSlider.setSliderSnapsToMousePosition (false);
    trimSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    trimSlider.getProperties().set (ComponentKeys::bipolar, true);
    trimSlider.getProperties().set (ComponentKeys::neutral, 0.5);
    trimSlider.normalDragPixels = kTrimDragPixels;
    trimSlider.fineDragPixels = kTrimFineDragPixels;
    trimSlider.setMouseDragSensitivity (kTrimDragPixels);
    trimSlider.setPopupDisplayEnabled (true, true, this, kPopupHoverMs);
    trimSlider.setTooltip (
        shortName + juce::String (juce::CharPointer_UTF8 (" output trim - gain-stage into the next module (\xc2\xb1"
                                                          "12 dB)")));

    addAndMakeVisible (trimSlider);
    trimAttachment.reset();
    trimParameter = state.getParameter (paramId);

    if (trimParameter != nullptr)
        trimAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, trimSlider);

    // Has to be set before resized(), since getTileLayout() reserves the strip and the slider is
    // placed only when this is true. The callback is installed after the attachment, so the
    // attachment's initial update of the slider does not trigger it.
    trimStripShown = true;
    trimSlider.onValueChange = [this] { onTrimChanged(); };
    resized();
}

bool ModuleTile::isModuleOn() const noexcept { return parameterSwitchOn (powerParameter); }

ModuleTileLayout ModuleTile::getTileLayout() const noexcept
{
    return moduleTileLayout (getWidth(), getHeight(), trimStripShown);
}

void ModuleTile::refresh (const std::vector<Knob*>& knobs)
{
    const auto on = isModuleOn();

    // Greying is applied on each call and null entries are skipped; only the repaints below wait
    // for a change of state.
    for (auto* knob : knobs)
        if (knob != nullptr)
            knob->setGreyedOut (! on);

    if ((int) on != lastOnState)
    {
        lastOnState = (int) on;
        const auto header = juce::Rectangle<int> (getWidth(), std::min (getHeight(), kHeaderHeight));

        if (! header.isEmpty())
            repaint (header);

        // A derived class names the picture whose look depends on the on state; clipping it to the
        // tile avoids repainting outside the bounds.
        const auto picture = getOnStateArea().getIntersection (getLocalBounds());

        if (! picture.isEmpty())
            repaint (picture);
    }
}

void ModuleTile::onTrimChanged()
{
    // The readout is painted by the tile and not by the slider, so a new value needs the tile's
    // strip repainted.
    const auto strip = getTileLayout().strip;

    if (! strip.isEmpty())
        repaint (strip);
}

void ModuleTile::resized()
{
    const auto layout = getTileLayout();
    powerButton.setBounds (layout.powerButton);

    if (trimStripShown)
        trimSlider.setBounds (layout.slider);

    // Last, so the tile's own controls are in place before the derived class lays out its body.
    layoutContent (layout.body);
}

void ModuleTile::layoutContent (juce::Rectangle<int>) {}

void ModuleTile::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    drawPanelBackground (g, getLocalBounds().toFloat());

    // The header starts right of the power dot.
    const auto inset = std::min (w - 2 * kSideMargin, 22);
    drawPanelHeader (g, juce::Rectangle<int> (kSideMargin + inset, 2, w - 2 * kSideMargin - inset, 24).toFloat(),
                     shortName, longName, ColourRamps::teal, isModuleOn());

    const auto layout = getTileLayout();

    if (trimStripShown)
        paintTrimStrip (g, layout);
}

void ModuleTile::paintTrimStrip (juce::Graphics& g, const ModuleTileLayout& layout)
{
    g.setColour (kStripLineColour);
    g.fillRect (layout.strip.withHeight (1));

    g.setColour (Palette::textDim);
    g.setFont (getFont (TextStyles::caption));
    g.drawText ("TRIM", layout.caption, juce::Justification::centredLeft, false);

    // Without a parameter the strip keeps its line and caption and just shows no value.
    if (trimParameter == nullptr)
        return;

    // The text comes from the parameter's own formatting, then gets its sign before being split,
    // so the plus stays with the number rather than the unit.
    drawValueReadout (g, layout.readout.toFloat(),
                      splitValueAndUnit (addPlusSign (trimParameter->getCurrentValueAsText())),
                      isModuleOn() ? Palette::bright : Palette::textDim);
}

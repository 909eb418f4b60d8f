/*
 * Paints the framework's buttons, menus, combo boxes, sliders and call-outs, largely by turning
 * widget state into arguments for shared glass drawing functions. The constructor fills the colour
 * table for drawing that is inherited, while the overrides here take their colours directly from
 * Palette or from literals. Variations of a single widget travel as component properties under
 * ComponentKeys, read at paint time, so a changed property shows at the next repaint. Rotary
 * sliders share one paint cache that is kept between paints.
 */
#include "look/QuorvLookAndFeel.h"

#include "look/ComponentKeys.h"
#include "look/GlassDrawing.h"
#include "look/GlassPrimitives.h"
#include "look/Palette.h"
#include "look/TextStyles.h"
#include "look/ValueAndUnit.h"

#include <algorithm>

namespace
{
    // Equal to the size of chipButton, so only the 12 px of textButton leaves room above this
    // floor.
    constexpr float kMinButtonTextHeight = 10.0f; // px
    // In points, unlike its neighbours: getPopupMenuFont applies it with withPointHeight, and the
    // same number used as a plain height would give another text size.
    constexpr float kPopupMenuTextPoints = 12.5f;
    constexpr float kComboBoxTextHeight = 13.0f;  // px

    // A missing key reads as false, so a widget opts in to a variation by setting its property.
    bool flag (const juce::Component& component, const char* key)
    {
        return (bool) component.getProperties().getWithDefault (key, false);
    }
}

QuorvLookAndFeel::QuorvLookAndFeel()
{
    const juce::Colour transparent (0x00000000);

    setColour (juce::ResizableWindow::backgroundColourId, Palette::deep);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::backgroundColourId, transparent);
    setColour (juce::ComboBox::arrowColourId, Palette::accent);
    setColour (juce::PopupMenu::backgroundColourId, Palette::chipBottom);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::headerTextColourId, Palette::textDim);
    // White at 15/255, about 6% alpha: the highlight is a thin veil that leaves the menu's
    // gradient visible under it.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x0fffffff));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::bright);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TextButton::buttonColourId, Palette::background);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::bright);
    setColour (juce::TextEditor::backgroundColourId, transparent);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::AlertWindow::backgroundColourId, Palette::background);
    setColour (juce::AlertWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::chipTop);
    setColour (juce::TooltipWindow::textColourId, Palette::bright);
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x1affffff));
}

QuorvLookAndFeel::~QuorvLookAndFeel() = default;

KnobPaintCache& QuorvLookAndFeel::getKnobPaintCache()
{
    // Built on demand and then reused. The creation is unguarded, so this belongs on the painting
    // thread; the reference stays valid as long as this object lives.
    if (knobCache == nullptr)
        knobCache = std::make_unique<KnobPaintCache>();

    return *knobCache;
}

void QuorvLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    // The colour passed in is ignored: the tint is Palette::accent and the lit state comes from
    // the toggle, so setting buttonColourId on a button does not change this background.
    drawGlassButtonBackground (g, button.getLocalBounds().toFloat(), button.getToggleState(), Palette::accent,
                               { highlighted, down, button.isEnabled() });
}

juce::Font QuorvLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // The button height is ignored. The size is the style's own, 10 px for a chip and 12 px
    // otherwise, and drawButtonText starts from this same font.
    return getFont (flag (button, ComponentKeys::glassChip) ? TextStyles::chipButton : TextStyles::textButton);
}

void QuorvLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    auto colour = Palette::text;

    // Disabled is tested first, so a toggled or hovered button that is disabled still gets the dim
    // colour.
    if (! button.isEnabled())
        colour = Palette::textDim;
    else if (button.getToggleState() || highlighted)
        colour = Palette::bright;

    const auto margin = flag (button, ComponentKeys::glassChip) ? 2.0f : 4.0f;
    const auto bounds = button.getLocalBounds().toFloat();
    // A chip 30 px wide leaves 26 px for text and a plain button of that width 22 px; the max
    // stops the width going negative when the margins exceed the button.
    const juce::Rectangle<float> box (bounds.getX() + margin, bounds.getY(),
                                      std::max (0.0f, bounds.getWidth() - 2.0f * margin), bounds.getHeight());

    drawTextShrunkToFit (g, button.getButtonText(), box, getTextButtonFont (button, button.getHeight()), colour,
                         kMinButtonTextHeight, juce::Justification::centred);
}

void QuorvLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = juce::Rectangle<int> (width, height).toFloat();

    // Both gradient points have x at 0, so the shade runs straight down and changes only with
    // height.
    g.setGradientFill (juce::ColourGradient (Palette::chipTop, 0.0f, 0.0f, juce::Colour (0xff111317), 0.0f,
                                             (float) height, false));
    g.fillRect (area);

    g.setColour (juce::Colour (0x1affffff));
    // Drawn after the fill, and inside the area, so the edge of the menu does not cut the line
    // off.
    g.drawRect (area, 1.0f);
}

juce::Font QuorvLookAndFeel::getPopupMenuFont()
{
    return getFont (TextStyles::body).withPointHeight (kPopupMenuTextPoints);
}

void QuorvLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox&)
{
    const auto area = juce::Rectangle<int> (width, height).toFloat();

    g.setColour (Palette::deep.brighter (0.04f));
    g.fillRoundedRectangle (area, 4.0f);
    Glass::strokeOutline (g, area, 4.0f, Palette::outline);

    const auto w = (float) width;
    const auto midY = (float) height * 0.5f;

    juce::Path arrow;
    // Placed from the right edge, whatever button rectangle the framework passes: in a box of 100
    // by 24 the corners are (84, 9.5), (92, 9.5) and (88, 15).
    arrow.addTriangle (w - 16.0f, midY - 2.5f, w - 8.0f, midY - 2.5f, w - 12.0f, midY + 3.0f);
    g.setColour (Palette::accent);
    g.fillPath (arrow);
}

juce::Font QuorvLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // The one text of the window not set in an embedded typeface.
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), kComboBoxTextHeight, juce::Font::plain);
}

void QuorvLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The framework gives linear sliders a position in pixels, so the 0 to 1 proportion is worked
    // out from the value instead, which also applies the slider's skew.
    drawGlassLinearSlider (g, slider.getLocalBounds().toFloat(),
                           (float) slider.valueToProportionOfLength (slider.getValue()),
                           slider.isMouseOverOrDragging());
}

void QuorvLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();

    // The glassDial property fixes the diameter in px. Without it the dial takes the shorter side
    // less 12 px, so an area of 60 by 80 gives 48.
    const auto diameter = properties.contains (ComponentKeys::glassDial)
                              ? (float) (int) properties[ComponentKeys::glassDial]
                              : (float) (std::min (width, height) - 12);

    KnobFaceState state;
    // The property draws the knob as off while the slider still works, which is why hovering
    // depends on isEnabled alone and not on this flag.
    state.off = ! slider.isEnabled() || flag (slider, ComponentKeys::glassOff);
    state.hovered = slider.isMouseOverOrDragging() && slider.isEnabled();

    auto proportion = sliderPos;

    // The neutral value is drawn at the top of the dial and the arc grows from there.
    if (flag (slider, ComponentKeys::bipolar))
    {
        const auto neutral = (float) (double) properties.getWithDefault (ComponentKeys::neutral, 0.5);
        // The angle is turned back into a share of the sweep, the form drawKnobFace is given. On a
        // sweep from 1.25 pi to 2.75 pi the top of the dial is 2 pi, and 0.75 / 1.5 = 0.5, hence
        // the neutral of 0.5 below. The 0.0001 floor avoids dividing by zero when both angles are
        // equal.
        const auto angle = proportionToArc (sliderPos, neutral, rotaryStartAngle, rotaryEndAngle);
        proportion = (angle - rotaryStartAngle) / std::max (rotaryEndAngle - rotaryStartAngle, 0.0001f);
        state.neutral = 0.5f;
    }

    ValueAndUnit readout;

    // The text is formatted and split only for knobs that show it inside the face; the others pass
    // an empty readout.
    if (flag (slider, ComponentKeys::glassInside))
        readout = splitValueAndUnit (slider.getTextFromValue (slider.getValue()));

    const auto* ramp = flag (slider, ComponentKeys::glassSilver) ? ColourRamps::silver : ColourRamps::teal;
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    // An area 10 px across gives a diameter of -2, which becomes an empty square here. The face
    // stays centred, so a fixed dial larger than the area overhangs it equally on opposite sides.
    const auto face = juce::Rectangle<float> (std::max (0.0f, diameter), std::max (0.0f, diameter)).withCentre (area.getCentre());

    drawKnobFace (getKnobPaintCache(), g, face, proportion, ramp, state, readout, {});
}

void QuorvLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& path,
                                                 juce::Image&)
{
    // 0xe6 is 230 of 255, about 90% opaque. The cast selects the integer overload of withAlpha, as
    // the float one expects 0 to 1.
    g.setColour (Palette::background.withAlpha ((juce::uint8) 0xe6));
    g.fillPath (path);

    g.setColour (Palette::outline.brighter (0.18f));
    // Stroked after the fill because the line is centred on the path: 0.6 px of its width lies
    // over the filled body and would otherwise be covered.
    g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

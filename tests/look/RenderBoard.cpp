// Paints every glass helper, knob face state, control, the chain bar, the panels, the macro and
// utility bars and the window onto boards and writes them as PNG files, so that a person can look
// at them; fails when a board cannot be written or read back.

#include "BoardItem.h"
#include "../editor/WindowBoard.h"
#include "editor/PanelBoards.h"
#include "editor/DynamicsPanelBoard.h"
#include "editor/ReverbPanelBoard.h"
#include "editor/EqFilterPanelBoards.h"

#include "editor/BarsBoard.h"
#include "editor/RouteBar.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/ComponentKeys.h"
#include "look/GlassDrawing.h"
#include "look/KnobFacePainter.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"
#include "look/TextStyles.h"

#include "support/SyntheticMouse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <functional>
#include <iostream>

namespace
{
    // Six cells of 220 px make a board 1320 px wide; its height follows from the number of items.
    constexpr int kCellWidth = 220;
    constexpr int kCellHeight = 130;
    constexpr int kColumns = 6;

    using Item = BoardItem;

    // Lays the items out row by row, each with its label above its drawing. The row count is
    // rounded up: 29 items give (29 + 5) / 6 = 5 rows, so the board is 650 px high. An empty list
    // would give an image with no height.
    juce::Image paintBoard (const std::vector<Item>& items)
    {
        const auto rows = ((int) items.size() + kColumns - 1) / kColumns;
        juce::Image board (juce::Image::ARGB, kColumns * kCellWidth, rows * kCellHeight, true);
        juce::Graphics g (board);
        g.fillAll (Palette::deep);

        for (size_t i = 0; i < items.size(); ++i)
        {
            // The cast applies to the index first, then remainder, division and multiplication run
            // left to right. Item 8 lands in column 2 of row 1, at x 440 and y 130.
            const auto cell = juce::Rectangle<int> ((int) i % kColumns * kCellWidth, (int) i / kColumns * kCellHeight,
                                                    kCellWidth, kCellHeight);

            // The label is drawn with the board's own graphics state, before the clip for the item
            // is set.
            g.setColour (Palette::textDim);
            g.setFont (getFont (TextStyles::hint));
            g.drawText (items[i].label, cell.withHeight (18).reduced (6, 0), juce::Justification::centredLeft, true);

            // Restores the clip, origin, font and colour at the end of each pass. Without it the
            // clip regions would intersect from cell to cell and later items would vanish.
            juce::Graphics::ScopedSaveState saved (g);
            // Leaves 200 x 98 px for the drawing: 20 px go to the label strip, then 10 px at each
            // side and 6 px above and below.
            const auto area = cell.withTrimmedTop (20).reduced (10, 6);
            // The clip is the whole cell and not the smaller drawing area, so a glow may run into
            // the margin but cannot touch a neighbouring cell.
            g.reduceClipRegion (cell);
            items[i].draw (g, area.toFloat());
        }

        return board;
    }

    // Builds the items for the stateless glass helpers. The local lambdas return drawing functions
    // that run only after this function has returned, so they capture their settings by value; a
    // reference to a parameter would dangle by then.
    std::vector<Item> kitItems()
    {
        // The state fields read as hovered, pressed and enabled, in that order; an empty pair of
        // braces gives the resting state.
        const auto chip = [] (ButtonPaintState state)
        { return [state] (juce::Graphics& g, juce::Rectangle<float> a) { drawGlassChip (g, a.withSizeKeepingCentre (150, 30), state, 7.0f, juce::Colour (0x14ffffff)); }; };

        const auto lit = [] (bool on, ButtonPaintState state, juce::Colour led)
        {
            // Text and font are fixed here, so that between these items only the lit state, the
            // LED colour and the button state vary.
            return [=] (juce::Graphics& g, juce::Rectangle<float> a)
            { drawLitCaptionButton (g, a.withSizeKeepingCentre (150, 26), "DELTA", getFont (TextStyles::buttonCaption), on, led, state); };
        };

        const auto dot = [] (bool on, ButtonPaintState state)
        {
            return [=] (juce::Graphics& g, juce::Rectangle<float> a)
            { drawPowerDot (g, a.withSizeKeepingCentre (30, 30), on, ColourRamps::teal[1], ColourRamps::teal[2], state); };
        };

        // Takes two levels and two peaks as linear fractions of the bar, plus a flag for the over
        // indicator.
        const auto meter = [] (float left, float right, float peakL, float peakR, bool over)
        {
            return [=] (juce::Graphics& g, juce::Rectangle<float> a)
            {
                // The helper takes each pair as an array with left first; the arrays live on the
                // stack just for the duration of the call.
                const float levels[2] = { left, right }, peaks[2] = { peakL, peakR };
                drawMeterBar (g, a.withSizeKeepingCentre (24, a.getHeight()), levels, peaks, over);
            };
        };

        // Paints in layers: background, border, title and readout come first and the glowing curve
        // last, so it lies on top as a trace would.
        const auto scope = [] (juce::Graphics& g, juce::Rectangle<float> a)
        {
            drawScopeBackground (g, a, 8.0f);
            drawScopeBorder (g, a, 8.0f);
            drawScopeTitle (g, a, "Spectrum");
            drawScopeReadout (g, a, splitValueAndUnit ("1.50 kHz"));

            juce::Path curve;
            // The points are offsets from the drawing area's edges, which keeps the curve inside
            // the scope whatever the cell size.
            curve.startNewSubPath (a.getX() + 6, a.getBottom() - 20);
            curve.quadraticTo (a.getCentreX(), a.getY() + 10, a.getRight() - 6, a.getBottom() - 30);
            strokeGlowPath (g, curve, ColourRamps::teal[1], 1.6f, 3.0f, 0.45f);
        };

        return {
            { "chip at rest", chip ({}) },
            { "chip hovered", chip ({ true, false, true }) },
            { "chip pressed", chip ({ true, true, true }) },
            { "button background on", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawGlassButtonBackground (g, a.withSizeKeepingCentre (150, 30), true, Palette::accent, {}); } },
            { "button background off", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawGlassButtonBackground (g, a.withSizeKeepingCentre (150, 30), false, Palette::accent, {}); } },
            { "chip disabled", chip ({ true, true, false }) },
            { "lit caption on", lit (true, {}, Palette::accent) },
            { "lit caption off", lit (false, {}, Palette::accent) },
            { "lit caption hovered", lit (false, { true, false, true }, Palette::accent) },
            { "lit caption silver", lit (true, {}, ColourRamps::silver[1]) },
            { "lit caption disabled", lit (true, { false, false, false }, Palette::accent) },
            { "lit caption cut", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawLitCaptionButton (g, a.withSizeKeepingCentre (80, 26), "SIDECHAIN", getFont (TextStyles::buttonCaption), true, Palette::accent, {}); } },
            { "power dot on", dot (true, {}) },
            { "power dot off", dot (false, {}) },
            { "power dot off hovered", dot (false, { true, false, true }) },
            { "text shrunk to fit", [] (juce::Graphics& g, juce::Rectangle<float> a) {
                  // The same text goes into boxes 60, 110 and 160 px wide, so the steps of the
                  // shrinking can be seen side by side.
                  for (int i = 0; i < 3; ++i)
                  {
                      const auto box = juce::Rectangle<float> (a.getX(), a.getY() + 30.0f * (float) i, 60.0f + 50.0f * (float) i, 24.0f);
                      // The box outline is drawn first, which makes text that leaves its box
                      // visible at once.
                      g.setColour (Palette::outline);
                      g.drawRect (box);
                      drawTextShrunkToFit (g, "Save preset as", box, getFont (TextStyles::textButton), Palette::text, 10.0f, juce::Justification::centred);
                  } } },
            { "value and unit", [] (juce::Graphics& g, juce::Rectangle<float> a) {
                  // Here the boxes are 50, 95 and 140 px wide, to show how value and unit share a
                  // space that is too narrow.
                  for (int i = 0; i < 3; ++i)
                  {
                      const auto box = juce::Rectangle<float> (a.getX(), a.getY() + 30.0f * (float) i, 50.0f + 45.0f * (float) i, 24.0f);
                      g.setColour (Palette::outline);
                      g.drawRect (box);
                      drawValueUnitText (g, box, splitValueAndUnit ("-12.0 dB"), { getFont (TextStyles::value), getFont (TextStyles::unit) });
                  } } },
            { "value readout, accent", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawValueReadout (g, a.withHeight (24), splitValueAndUnit ("440 Hz"), Palette::accent); } },
            { "glow strokes", [] (juce::Graphics& g, juce::Rectangle<float> a) {
                  // The last argument rises from 0.3 through 0.55 to 0.8, so the three lines
                  // differ in glow alone.
                  for (int i = 0; i < 3; ++i)
                  {
                      juce::Path line;
                      // Each line climbs 10 px from left to right; a slanted stroke shows
                      // antialiasing that a level one would hide.
                      line.startNewSubPath (a.getX() + 10, a.getY() + 20.0f + 35.0f * (float) i);
                      line.lineTo (a.getRight() - 10, a.getY() + 10.0f + 35.0f * (float) i);
                      strokeGlowPath (g, line, ColourRamps::teal[1], 2.0f, 3.0f, 0.3f + 0.25f * (float) i);
                  } } },
            { "panel with header", [] (juce::Graphics& g, juce::Rectangle<float> a) {
                  drawPanelBackground (g, a);
                  drawPanelHeader (g, a.reduced (10, 6).withHeight (20), "Heat", "Saturation", ColourRamps::teal, true); } },
            { "panel header inactive", [] (juce::Graphics& g, juce::Rectangle<float> a) {
                  drawPanelBackground (g, a);
                  drawPanelHeader (g, a.reduced (10, 6).withHeight (20), "Press", "Dynamics", ColourRamps::teal, false);
                  // A second header 30 px lower is limited to 110 px, which shows how title and
                  // subtitle behave when they are squeezed.
                  drawPanelHeader (g, a.reduced (10, 6).withHeight (20).translated (0, 30).withWidth (110), "Press", "Dynamics", ColourRamps::teal, true); } },
            { "scope", scope },
            { "segments", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawSegments (g, a.withHeight (28), { "CLEAN", "WARM", "HOT" }, 1, 3, 2, true); } },
            { "segments 7 in 4 columns", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawSegments (g, a.withHeight (60), { "1", "2", "3", "4", "5", "6", "7" }, 5, 4, -1, true); } },
            { "segments inactive, squeezed", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawSegments (g, a.withHeight (28), { "STEREO", "MID SIDE", "LEFT ONLY", "RIGHT ONLY" }, 0, 4, 3, false); } },
            { "linear slider", [] (juce::Graphics& g, juce::Rectangle<float> a) {
                  // Two sliders share the cell, the second 40 px lower, with a different
                  // proportion and the other value of the final flag.
                  drawGlassLinearSlider (g, a.withHeight (30), 0.25f, false);
                  drawGlassLinearSlider (g, a.withHeight (30).translated (0, 40), 0.8f, true); } },
            { "meter full", meter (1.0f, 0.95f, 1.0f, 0.98f, true) },
            { "meter mid", meter (0.6f, 0.4f, 0.75f, 0.55f, false) },
            { "meter low", meter (0.1f, 0.005f, 0.2f, 0.01f, false) },
        };
    }

    // Builds the knob faces in their states, sizes and arc combinations. The items keep a
    // reference to the cache, so they must not be drawn after it has been destroyed.
    std::vector<Item> knobItems (KnobPaintCache& cache)
    {
        const auto knob = [&cache] (float size, float value, KnobFaceState state, const juce::Colour* ramp, juce::String text,
                                    std::vector<ModulationArc> arcs)
        {
            // Everything is copied except the cache, which is shared by the faces. The ramp is
            // copied as a pointer, so it has to point to colours that outlive the items.
            return [=, &cache] (juce::Graphics& g, juce::Rectangle<float> a)
            {
                // The text is split into value and unit at paint time; an empty text is used for
                // the faces without a readout.
                drawKnobFace (cache, g, a.withSizeKeepingCentre (size, size), value, ramp, state, splitValueAndUnit (text), arcs);
            };
        };

        // An arc holds a colour and three positions on the same 0 to 1 scale as the knob's value.
        const std::vector<ModulationArc> oneArc { { Palette::amber, 0.3f, 0.7f, 0.55f } };
        // The set mixes directions and lengths on purpose: one arc goes down from 0.9 to 0.6, one
        // spans the full 0 to 1 and one covers just a tenth. It is also more than the plain
        // single-arc item needs, for the face labelled \"+2\".
        const std::vector<ModulationArc> fourArcs { { Palette::amber, 0.3f, 0.7f, 0.55f }, { Palette::green, 0.9f, 0.6f, 0.7f },
                                                    { Palette::red, 0.0f, 1.0f, 0.5f }, { Palette::accent, 0.1f, 0.2f, 0.1f } };

        const auto* teal = ColourRamps::teal;
        const auto* silver = ColourRamps::silver;

        // The state fields are off, hovered and the proportion at which the value arc starts, 0
        // for the minimum and 0.5 for the top. The 59 and 60 px items stand on either side of the
        // change from the small to the large face, so keep them next to that limit if it moves.
        return {
            { "small 40 px", knob (40, 0.65f, {}, teal, {}, {}) },
            { "small hovered", knob (40, 0.65f, { false, true, 0.0f }, teal, {}, {}) },
            { "small off", knob (40, 0.65f, { true, false, 0.0f }, teal, {}, {}) },
            { "59 px: still small", knob (59, 0.4f, {}, teal, "120 Hz", {}) },
            { "60 px: large", knob (60, 0.4f, {}, teal, "120 Hz", {}) },
            { "large 96 px", knob (96, 0.8f, {}, teal, "-6.5 dB", {}) },
            { "large hovered", knob (96, 0.8f, { false, true, 0.0f }, teal, "-6.5 dB", {}) },
            { "large off", knob (96, 0.8f, { true, false, 0.0f }, teal, "-6.5 dB", {}) },
            { "silver", knob (96, 0.55f, {}, silver, "0.0 dB", {}) },
            { "bipolar below neutral", knob (80, 0.2f, { false, false, 0.5f }, teal, "-8.0 st", {}) },
            { "bipolar above neutral", knob (80, 0.85f, { false, false, 0.5f }, teal, "+9.0 st", {}) },
            { "bipolar at neutral", knob (80, 0.5f, { false, false, 0.5f }, teal, "0.0 st", {}) },
            { "minimum", knob (80, 0.0f, {}, teal, "Off", {}) },
            { "maximum", knob (80, 1.0f, {}, teal, "100 %", {}) },
            { "value without unit", knob (80, 0.3f, {}, teal, "Tape", {}) },
            { "value too wide", knob (64, 0.3f, {}, teal, "-12345.678 ms", {}) },
            { "one macro arc", knob (80, 0.5f, {}, teal, "50 %", oneArc) },
            { "four macro arcs: +2", knob (80, 0.5f, {}, teal, "50 %", fourArcs) },
            { "macro arcs, off", knob (80, 0.5f, { true, false, 0.0f }, teal, "50 %", fourArcs) },
            { "small with arcs", knob (44, 0.5f, {}, teal, {}, fourArcs) },
        };
    }

    // Shows real JUCE components painted through the look-and-feel, plus two backgrounds drawn by
    // calling its methods directly. The items hold a reference to it and have to be drawn while it
    // exists.
    std::vector<Item> widgetItems (QuorvLookAndFeel& lf)
    {
        // Wraps a factory as a drawing function. Taking a factory and not a finished component
        // keeps the item copyable, as a unique_ptr could not be captured in a std::function.
        const auto withComponent = [&lf] (std::function<std::unique_ptr<juce::Component>()> make)
        {
            return [&lf, make] (juce::Graphics& g, juce::Rectangle<float> a)
            {
                // A new component is made for each paint and destroyed when the lambda ends, so no
                // state is carried from one drawing to the next.
                auto component = make();
                // Set before the size, so that layout done on resizing already uses this
                // look-and-feel.
                component->setLookAndFeel (&lf);

                // A component that has no size of its own fills the cell.
                const auto bounds = component->getWidth() > 0 ? component->getBounds().withCentre (a.getCentre().toInt())
                                                              : a.toNearestInt();
                // Changes nothing for a component that came with a size. A rotary without one
                // becomes 200 x 98, which gives a dial of 98 - 12 = 86 px unless a dial size is
                // set.
                component->setSize (bounds.getWidth(), bounds.getHeight());

                juce::Graphics::ScopedSaveState saved (g);
                // A component paints itself from its own top-left corner, so the origin is moved
                // there; the saved state puts it back afterwards.
                g.setOrigin (bounds.getTopLeft());
                component->paintEntireComponent (g, false);
                // Drops the reference before the component is destroyed.
                component->setLookAndFeel (nullptr);
            };
        };

        // Returns a factory and not a button; the settings are copied into it because it runs
        // later, when the board is painted.
        const auto button = [] (juce::String text, bool chip, bool on, bool enabled)
        {
            return [=]
            {
                auto b = std::make_unique<juce::TextButton> (text);
                // Writes the property for plain buttons too, with the value false.
                b->getProperties().set (ComponentKeys::glassChip, chip);
                b->setToggleState (on, juce::dontSendNotification);
                b->setEnabled (enabled);
                b->setSize (120, 26);
                return std::unique_ptr<juce::Component> (std::move (b));
            };
        };

        const auto rotary = [] (double value, std::vector<std::pair<const char*, juce::var>> properties, bool enabled)
        {
            return [=]
            {
                // Gets no size here, so withComponent lets the slider fill its cell.
                auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
                // On this range -6 sits at (-6 + 24) / 48 = 0.375 of the sweep and +6 at 0.625.
                // The suffix set next supplies the unit for the inside readout.
                s->setRange (-24.0, 24.0, 0.1);
                s->setTextValueSuffix (" dB");
                s->setValue (value, juce::dontSendNotification);
                s->setEnabled (enabled);

                // Applies the look-and-feel's switches in the way an editor would, as properties
                // on the component, so no special slider class is needed.
                for (const auto& [key, v] : properties)
                    s->getProperties().set (key, v);

                return std::unique_ptr<juce::Component> (std::move (s));
            };
        };

        return {
            { "text button", withComponent (button ("Load", false, false, true)) },
            { "text button on", withComponent (button ("Compare", false, true, true)) },
            { "text button disabled", withComponent (button ("Save", false, false, false)) },
            { "chip button", withComponent (button ("MAP", true, false, true)) },
            { "text button squeezed", withComponent (button ("Save preset as default", false, false, true)) },
            { "combo box", withComponent ([] {
                  auto c = std::make_unique<juce::ComboBox>();
                  c->setSize (160, 26);
                  // The item has to exist before it can be selected, and its id must not be 0,
                  // which JUCE reserves for no selection.
                  c->addItem ("Init", 1);
                  c->setSelectedId (1, juce::dontSendNotification);
                  return std::unique_ptr<juce::Component> (std::move (c)); }) },
            { "rotary slider", withComponent (rotary (-6.0, {}, true)) },
            { "rotary inside readout", withComponent (rotary (-6.0, { { ComponentKeys::glassInside, true } }, true)) },
            { "rotary bipolar, silver", withComponent (rotary (6.0, { { ComponentKeys::bipolar, true }, { ComponentKeys::glassSilver, true }, { ComponentKeys::glassInside, true } }, true)) },
            { "rotary off", withComponent (rotary (6.0, { { ComponentKeys::glassOff, true }, { ComponentKeys::glassInside, true } }, true)) },
            { "rotary disabled, 50 px dial", withComponent (rotary (6.0, { { ComponentKeys::glassDial, 50 } }, false)) },
            { "linear slider", withComponent ([] {
                  // Like the rotary it has no size and takes the full cell, whose 98 px height
                  // shows how the glass slider sits in a tall area.
                  auto s = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
                  s->setRange (0.0, 1.0);
                  s->setValue (0.7, juce::dontSendNotification);
                  return std::unique_ptr<juce::Component> (std::move (s)); }) },
            { "popup menu background", [&lf] (juce::Graphics& g, juce::Rectangle<float> a) {
                  juce::Graphics::ScopedSaveState saved (g);
                  // The method is given just a width and a height and paints from the origin, so
                  // the origin is moved to the cell first.
                  g.setOrigin (a.getTopLeft().toInt());
                  lf.drawPopupMenuBackground (g, (int) a.getWidth(), (int) a.getHeight());
                  // Font and colour are set after the background, because painting it may leave
                  // other settings in the graphics context.
                  g.setFont (lf.getPopupMenuFont());
                  g.setColour (Palette::text);
                  g.drawText ("Factory presets", 10, 6, 180, 20, juce::Justification::centredLeft); } },
            { "call-out box background", [&lf] (juce::Graphics& g, juce::Rectangle<float> a) {
                  // The box refers to both components, so they are declared before it and
                  // destroyed after it.
                  juce::Component parent, content;
                  parent.setSize (400, 400);
                  content.setSize (60, 40);
                  juce::CallOutBox box (content, { 150, 150, 10, 10 }, &parent);
                  juce::Path path;
                  // In a 200 x 98 area the bubble's body is 192 x 70 and the arrow's tip lies 12
                  // px above it, 40 px from the left. This gives the fill and the outline a real
                  // call-out shape to follow.
                  path.addBubble (a.reduced (4, 14), a.reduced (2), a.getTopLeft().translated (40, 2), 6.0f, 10.0f);
                  juce::Image cached;
                  lf.drawCallOutBoxBackground (box, g, path, cached); } },
        };
    }

    // One row of the chain bar board. Module indices of -1 mean that no module is soloed or off,
    // and a negative dragFromX means that nothing is dragged.
    struct ChainBarState
    {
        juce::String label;
        int width = 1352; // the window's chain row at its default size
        int solo = -1;
        int offModule = -1;
        // Linear gain for each module, where 1.0 is full scale; the default is silence.
        std::array<float, kNumModules> levels {};
        float dragFromX = -1.0f, dragToX = -1.0f;
    };

    // Shows the chain bar in six situations, one below the other. Each bar gets its state through
    // its callbacks, and a drag is played with synthetic mouse events.
    juce::Image paintChainBarBoard()
    {
        // Converts decibels to amplitude, hence the division by 20: -1 dB gives about 0.891, -2 dB
        // about 0.794 and -2.9 dB about 0.716.
        const auto dB = [] (float db) { return std::pow (10.0f, db / 20.0f); };
        std::array<float, kNumModules> hot {};
        // The array is indexed by module number, not by position in the chain, so reordering the
        // bar would leave these entries with the same modules.
        hot[3] = 1.0f;        // PRESS at full heat
        hot[5] = dB (-1.0f);
        hot[0] = dB (-2.0f);
        hot[2] = dB (-2.9f);  // just above the floor: a faint dot

        // The fields follow the struct's order: label, width, solo, off, levels and the two drag
        // positions. The last row combines a soloed module, an off module and levels at the
        // reduced width.
        const ChainBarState states[] = {
            { "default order", 1352, -1, -1, {}, -1.0f, -1.0f },
            { "SCULPT soloed", 1352, 1, -1, {}, -1.0f, -1.0f },
            { "RELAY off", 1352, -1, 4, {}, -1.0f, -1.0f },
            { "levels: PRESS 0 dBFS, SPACE -1, HEAT -2, SWEEP -2.9", 1352, -1, -1, hot, -1.0f, -1.0f },
            { "SPACE dragged between SWEEP and HEAT", 1352, -1, -1, {}, 120.0f, 470.0f },
            { "narrow (924 px): no hint", 924, 2, 0, hot, -1.0f, -1.0f },
        };

        // A row takes 18 + 40 + 10 = 68 px. With six rows the board is 12 + 6 * 68 = 420 px high,
        // and 1352 + 24 = 1376 px wide.
        constexpr int margin = 12, labelHeight = 18, barHeight = 40, rowHeight = labelHeight + barHeight + 10;
        juce::Image board (juce::Image::ARGB, 1352 + 2 * margin, margin + (int) std::size (states) * rowHeight, true);
        juce::Graphics g (board);
        g.fillAll (Palette::deep);

        for (size_t i = 0; i < std::size (states); ++i)
        {
            const auto& state = states[i];
            const auto top = margin + (int) i * rowHeight;

            g.setColour (Palette::textDim);
            g.setFont (getFont (TextStyles::hint));
            g.drawText (state.label, margin, top, 600, labelHeight, juce::Justification::centredLeft, true);

            // A new bar for each row keeps an unfinished drag from reaching the next one.
            RouteBar bar;
            bar.setSize (state.width, barHeight);
            // The callbacks capture the row by reference. That is enough, because the bar is
            // destroyed at the end of the same pass.
            bar.getSoloedModule = [&state] { return state.solo; };
            // With offModule at -1 the comparison holds for each real index, so the modules all
            // count as on.
            bar.isModuleOn = [&state] (int m) { return m != state.offModule; };
            bar.getModuleLevel = [&state] (int m) { return state.levels[(size_t) m]; };
            // Called after the callbacks are in place, so the bar takes up this row's state before
            // it is dragged or painted.
            bar.refresh();

            if (state.dragFromX >= 0.0f)
            {
                // The press comes first because it starts the drag, and y 20 is the middle of the
                // 40 px bar. No release follows, so the bar is painted while the module is still
                // being dragged.
                bar.mouseDown (syntheticMouseEvent (bar, { state.dragFromX, 20.0f }));
                bar.mouseDrag (syntheticMouseEvent (bar, { state.dragToX, 20.0f }));
            }

            // Undoes the origin shift below; otherwise the offsets would add up from row to row.
            juce::Graphics::ScopedSaveState saved (g);
            g.setColour (Palette::background);
            // The bar's backdrop is painted in board coordinates, so it has to come before the
            // origin is moved.
            g.fillRoundedRectangle (juce::Rectangle<int> (margin, top + labelHeight, state.width, barHeight).toFloat(), 10.0f);
            g.setOrigin ({ margin, top + labelHeight });
            bar.paintEntireComponent (g, false);
        }

        return board;
    }

    // Returns true only if the file was written, loads with the board's dimensions and has more
    // than one colour among the sampled pixels.
    bool writeAndCheck (const juce::Image& board, const juce::File& file)
    {
        // JUCE's FileOutputStream appends to an existing file. An old PNG left in place would stay
        // at the front and be the one read back.
        file.deleteFile();

        {
            // The inner scope closes the stream, which flushes it, before the file is opened again
            // for reading.
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;

            if (! stream.openedOk() || ! png.writeImageToStream (board, stream))
                return false;
        }

        // A file that cannot be decoded gives a null image of width 0, which the size comparison
        // below turns into a failure.
        const auto readBack = juce::ImageFileFormat::loadFrom (file);

        if (readBack.getWidth() != board.getWidth() || readBack.getHeight() != board.getHeight())
            return false;

        // A board that came out as one flat colour shows nothing.
        const auto corner = readBack.getPixelAt (0, 0);

        // Looks at each third pixel in both directions, about a ninth of the board, and stops at
        // the first one that differs from the corner. A detail smaller than 3 px could be missed,
        // but a labelled board has plenty of others.
        for (int y = 0; y < readBack.getHeight(); y += 3)
            for (int x = 0; x < readBack.getWidth(); x += 3)
                if (readBack.getPixelAt (x, y) != corner)
                    return true;

        return false;
    }
}

int main (int argc, char** argv)
{
    // Sets up JUCE's message manager and GUI services. It is declared first, so it outlives the
    // components, fonts and images created below.
    juce::ScopedJuceInitialiser_GUI juce;

    // The folder from the first argument is taken relative to the working directory; getChildFile
    // also accepts an absolute path.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "look-renders");

    // An existing folder counts as success, so repeated runs write into the same place.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0, written = 0;

    {
        // One processor serves the controls, module tile, saturation and delay boards, so a change
        // that one of them makes to it would be seen by those painted after it.
        QuorvAudioProcessor processor;
        QuorvLookAndFeel lf;
        // Makes components without a look-and-feel of their own, such as those inside the panels,
        // use this one.
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);

        // The boards are painted in the listed order, and all of them before the first file is
        // written. The item lists are temporaries that go away after their board is painted, while
        // the images remain for the loop below.
        const std::pair<const char*, juce::Image> boards[] = {
            { "glass-kit.png", paintBoard (kitItems()) },
            { "knob-faces.png", paintBoard (knobItems (lf.getKnobPaintCache())) },
            { "widgets.png", paintBoard (widgetItems (lf)) },
            { "controls.png", paintBoard (controlItems (processor)) },
            { "chain-bar.png", paintChainBarBoard() },
            { "editor-window.png", paintWindowBoard() },
            { "module-tile.png", paintModuleTileBoard (processor) },
            { "saturation-panel.png", paintSaturationPanelBoard (processor) },
            { "delay-panel.png", paintDelayPanelBoard (processor) },
            { "bars.png", paintBarsBoard() },
            { "dynamics-panel.png", paintDynamicsPanelBoard() },
            { "reverb-panel-basic.png", paintReverbPanelBoard (false) },
            { "reverb-panel-advanced.png", paintReverbPanelBoard (true) },
            { "eq-panel.png", paintEqPanelBoard() },
            { "filter-panel.png", paintFilterPanelBoard() },
        };

        for (const auto& [name, board] : boards)
        {
            const auto file = folder.getChildFile (name);
            // A failure is counted and the loop goes on, so a single run reports each bad board
            // and still writes the others.
            const auto ok = writeAndCheck (board, file);
            std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
            (ok ? written : failures) += 1;
        }

        // The default must be cleared while the look-and-feel still exists, as it is destroyed at
        // the end of this block.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    std::cout << written << " passed, " << failures << " failed\n";
    // The exit code lets a test runner notice a board that failed without reading the output.
    return failures == 0 ? 0 : 1;
}

/*
 * Checks the module tile: its split into header, body and trim strip, its power dot and trim
 * slider, and what it paints and repaints. The layout and the plus sign are plain functions,
 * tested without a tile. A tile has no parameters until attachPower() and attachTrim() bind them,
 * and the latter also makes room for the strip. After that the dot and slider follow their
 * parameters directly, while header and knob greying are updated when refresh() is polled.
 */
#include "editor/panels/ModuleTile.h"
#include "look/ComponentKeys.h"
#include "look/GlassText.h"
#include "look/Palette.h"

#include "editor/PanelTestSupport.h"
#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

namespace
{
    using paneltest::PanelTest;
    using Rect = juce::Rectangle<int>;

    struct ModuleTileTest : PanelTest
    {
        // 300 x 200 with its power dot on "sat.on" and its trim on trimId.
        void attach (ModuleTile& t, const juce::String& trimId)
        {
            // Sized first; attachTrim() lays the tile out again when it adds the strip, so the
            // bounds are final once attach() returns.
            t.setSize (300, 200);
            t.attachPower (processor.parameters, "sat.on");
            t.attachTrim (processor.parameters, trimId);
        }

        ModuleTile tile { saturationModule };
    };

    // A knob whose flag was never written reads as not greyed, because an absent property converts
    // to false.
    bool knobGreyed (Knob& knob)
    {
        return (bool) knob.slider.getProperties()[ComponentKeys::glassOff];
    }

    // getClippedImage() shares its pixels with the source; the copy makes the crop an image of its
    // own, with the area's corner at 0, 0.
    juce::Image crop (const juce::Image& image, Rect area)
    {
        return image.getClippedImage (area).createCopy();
    }
}

TEST (ModuleTileLayout, SplitsTheTileIntoHeaderBodyAndTrimStrip)
{
    // Inner width W = w - 24; the strip ends 6 px above the bottom, one line 30 px high from
    // W = 170, two lines 40 px high below; the body runs from y 30 to 6 px above the strip.
    const struct
    {
        const char* what;
        // The outer size; 12 px on either side are taken off, so 194 is the least width that gives
        // the 170 px for one line.
        int w, h;
        bool strip;
        // The power button stays empty in these values, since its place does not depend on the
        // case and is checked apart. At 194 x 300 the strip ends at 294 and starts at 264, so the
        // body has 264 - 6 - 30 = 228 px. On one line the slider gets what the 40 px caption and
        // 64 px readout leave: 170 - 104 = 66.
        ModuleTileLayout expected;
    } cases[] = {
        { "193 px: two-line strip", 193, 300, true,
          { {}, Rect (12, 254, 169, 40), false, Rect (12, 274, 169, 18), Rect (12, 258, 40, 15), Rect (117, 258, 64, 15),
            Rect (12, 30, 169, 300 - 82) } },
        { "194 px: one-line strip", 194, 300, true,
          { {}, Rect (12, 264, 170, 30), true, Rect (52, 268, 66, 26), Rect (12, 268, 40, 26), Rect (118, 268, 64, 26),
            Rect (12, 30, 170, 300 - 72) } },
        { "no strip", 300, 300, false, { {}, {}, false, {}, {}, {}, Rect (12, 30, 276, 300 - 42) } },
        { "wide strip cut below 36 px", 300, 30, true,
          { {}, Rect (12, 0, 276, 24), true, Rect (52, 4, 172, 20), Rect (12, 4, 40, 20), Rect (224, 4, 64, 20),
            Rect (12, 30, 276, 0) } },
        { "narrow strip cut below 46 px", 150, 40, true,
          { {}, Rect (12, 0, 126, 34), false, Rect (12, 20, 126, 18), Rect (12, 4, 40, 15), Rect (74, 4, 64, 15),
            Rect (12, 30, 126, 0) } },
        { "readout squeezed by a narrow tile", 80, 200, true,
          { {}, Rect (12, 154, 56, 40), false, Rect (12, 174, 56, 18), Rect (12, 158, 40, 15), Rect (52, 158, 16, 15),
            Rect (12, 30, 56, 200 - 82) } },
        { "nothing at all", 0, 0, true,
          { {}, Rect (12, 0, 0, 0), false, Rect (12, 20, 0, 18), Rect (12, 0, 0, 0), Rect (12, 0, 0, 0), Rect (12, 30, 0, 0) } },
    };

    // The small sizes check the clamping: at 300 x 30 the strip would start at 24 - 30 = -6, so it
    // starts at 0 and is 24 px high, and the body's height stops at 0 instead of turning negative.
    for (const auto& c : cases)
    {
        const auto layout = moduleTileLayout (c.w, c.h, c.strip);
        // The same for every size, even 0 x 0.
        EXPECT_EQ (layout.powerButton, Rect (9, 4, 20, 20)) << c.what;
        EXPECT_EQ (layout.strip, c.expected.strip) << c.what;
        EXPECT_EQ (layout.wide, c.expected.wide) << c.what;
        EXPECT_EQ (layout.slider, c.expected.slider) << c.what;
        EXPECT_EQ (layout.caption, c.expected.caption) << c.what;
        EXPECT_EQ (layout.readout, c.expected.readout) << c.what;
        EXPECT_EQ (layout.body, c.expected.body) << c.what;
    }
}

TEST (ModuleTileTrimText, GetsAPlusSignUnlessSigned)
{
    // Only a leading plus or minus keeps the sign from being added, so zero gets one, and an empty
    // text becomes a lone plus.
    const struct { const char* text; const char* shown; } cases[] = {
        { "0.0 dB", "+0.0 dB" }, { "3.5 dB", "+3.5 dB" }, { "-12.0 dB", "-12.0 dB" }, { "+1.0 dB", "+1.0 dB" }, { "", "+" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (addPlusSign (c.text), c.shown) << c.text;
}

TEST_F (ModuleTileTest, NamesItsModuleInHeaderAndTooltips)
{
    // An index outside the modules takes its names from the nearest end: -2 reads as the first
    // module, 9 as the last.
    const struct { int index; const char* shortName; const char* longName; const char* powerTip; } cases[] = {
        { 0, "HEAT", "SATURATION", "HEAT (saturation) on/off" },
        { 3, "PRESS", "DYNAMICS", "PRESS (dynamics) on/off" },
        { 4, "RELAY", "DELAY", "RELAY (delay) on/off" },
        { -2, "HEAT", "SATURATION", "HEAT (saturation) on/off" },
        { 9, "SPACE", "REVERB", "SPACE (reverb) on/off" },
    };

    for (const auto& c : cases)
    {
        ModuleTile t (c.index);
        // The index is kept as given, although the names come from the clamped one.
        EXPECT_EQ (t.getModuleIndex(), c.index);
        EXPECT_EQ (t.getShortName(), c.shortName);
        EXPECT_EQ (t.getLongName(), c.longName);
        EXPECT_EQ (t.getPowerButton().getTooltip(), c.powerTip);
        EXPECT_EQ (t.getPowerButton().getParentComponent(), &t);
        EXPECT_EQ (t.getPowerButton().getStyle(), LitButton::powerDotStyle);
        EXPECT_EQ (t.getPowerButton().getCaption(), "");
    }

    tile.attachTrim (processor.parameters, "sat.trim");
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and the 12 would become part of the character.
    EXPECT_EQ (tile.getTrimSlider().getTooltip(),
               juce::String (juce::CharPointer_UTF8 ("HEAT output trim - gain-stage into the next module (\xc2\xb1" "12 dB)")));
}

TEST_F (ModuleTileTest, PowerDotFollowsAndSwitchesTheModuleParameter)
{
    // Before any attachment the module reads as off.
    EXPECT_FALSE (tile.isModuleOn());

    tile.setSize (300, 300);
    tile.attachPower (processor.parameters, "sat.on");
    // The module parameter is on by default, and attaching must bring the dot to that state at
    // once, without a change event.
    EXPECT_TRUE (tile.isModuleOn());
    EXPECT_TRUE (tile.getPowerButton().getToggleState());

    set ("sat.on", 0.0f);
    EXPECT_FALSE (tile.isModuleOn());
    EXPECT_FALSE (tile.getPowerButton().getToggleState());

    {
        // In a scope of its own, so the window is gone before the tile is attached to other
        // parameters.
        HeadlessWindow window (300, 300);
        window.show (tile, { 0, 0, 300, 300 });
        GestureCounter gestures (*processor.parameters.getParameter ("sat.on"));
        // The button's bounds in the tile serve as window coordinates, because the tile is shown
        // at the window's origin.
        window.click (tile.getPowerButton().getBounds().getCentre().toFloat());
        EXPECT_EQ (get ("sat.on"), 1.0f);
        EXPECT_TRUE (gestures.sawOneGesture());
    }

    // A second attachment replaces the first.
    tile.attachPower (processor.parameters, "dly.on");
    // The dot has to go off with the new parameter before the old one is moved, so that a dot lit
    // afterwards could only come from the old binding.
    set ("dly.on", 0.0f);
    EXPECT_FALSE (tile.getPowerButton().getToggleState());
    // The click left sat.on at 1, so it is taken to 0 first to make the step back up a real
    // change.
    set ("sat.on", 0.0f);
    set ("sat.on", 1.0f);
    EXPECT_FALSE (tile.getPowerButton().getToggleState());
    EXPECT_FALSE (tile.isModuleOn());

    // A missing ID leaves the module off and the dot unbound.
    tile.attachPower (processor.parameters, "sat.nothing");
    EXPECT_FALSE (tile.isModuleOn());
    // With no parameter bound, switching the dot must not reach dly.on, the last one it was
    // attached to.
    tile.getPowerButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (get ("dly.on"), 0.0f);
}

TEST_F (ModuleTileTest, TrimSliderIsBoundAndDragsTwentyFourDecibelsOverFourHundredPixels)
{
    tile.setSize (600, 300);
    // The slider object exists from the start, but joins the tile only when a trim is attached.
    EXPECT_EQ (tile.getTrimSlider().getParentComponent(), nullptr);

    tile.attachTrim (processor.parameters, "sat.trim");
    auto& slider = tile.getTrimSlider();

    EXPECT_EQ (slider.getParentComponent(), &tile);
    EXPECT_TRUE (slider.isVisible());
    EXPECT_EQ (slider.getBounds(), tile.getTileLayout().slider);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE ((bool) slider.getProperties()[ComponentKeys::bipolar]);
    // The neutral point is a fraction of the travel: 0.5 is the middle of -12 to +12 dB, so 0 dB.
    EXPECT_EQ ((double) slider.getProperties()[ComponentKeys::neutral], 0.5);

    set ("sat.trim", -6.0f);
    EXPECT_FLOAT_EQ ((float) slider.getValue(), -6.0f);
    // Puts the thumb back in the middle, so that the first press, 30 px to the left, misses it.
    set ("sat.trim", 0.0f);

    HeadlessWindow window (600, 300);
    window.show (tile, { 0, 0, 600, 300 });
    const auto start = slider.getBounds().getCentre().toFloat();

    // 24 dB over 400 px is 0.06 dB per pixel, so 100 px give 6 dB. With Shift 24 / 3200 = 0.0075,
    // and 160 px give 1.2 dB. The drags build on each other, 0 to 6 to 7.2 to 4.8 dB, and stay
    // clear of the ends.
    const struct { const char* what; juce::ModifierKeys keys; float pixels; float decibels; } drags[] = {
        // The press is away from the thumb: the value moves with the drag, it does not jump.
        { "100 px of 400", {}, 100.0f, 6.0f },
        { "Shift: 160 px of 3200", juce::ModifierKeys::shiftModifier, 160.0f, 1.2f },
        { "back by 40 px", {}, -40.0f, -2.4f },
    };

    for (const auto& d : drags)
    {
        // Each drag is judged by its change, since the slider keeps the value the previous one
        // left.
        const auto before = get ("sat.trim");
        GestureCounter gestures (*processor.parameters.getParameter ("sat.trim"));
        const auto from = start.translated (-30.0f, 0.0f);
        window.press (from, d.keys);
        // Two moves for each drag: the result must follow the whole distance from the press, and
        // both must fall within one gesture.
        window.dragTo (from.translated (d.pixels * 0.5f, 0.0f), d.keys);
        window.dragTo (from.translated (d.pixels, 0.0f), d.keys);
        window.release (from.translated (d.pixels, 0.0f));

        EXPECT_NEAR (get ("sat.trim") - before, d.decibels, 0.051f) << d.what;
        EXPECT_TRUE (gestures.sawOneGesture()) << d.what;
    }
}

TEST_F (ModuleTileTest, TrimDragShowsTheValueBubbleInsideTheTile)
{
    tile.setSize (600, 300);
    tile.attachTrim (processor.parameters, "sat.trim");
    auto& slider = tile.getTrimSlider();
    HeadlessWindow window (600, 300);
    window.show (tile, { 0, 0, 600, 300 });
    EXPECT_EQ (slider.getCurrentPopupDisplay(), nullptr);

    const auto from = slider.getBounds().getCentre().toFloat();
    window.press (from);
    window.dragTo (from.translated (40.0f, 0.0f));

    const auto* bubble = slider.getCurrentPopupDisplay();
    ASSERT_NE (bubble, nullptr);
    // The bubble is a child of the tile, so it needs no desktop window of its own.
    EXPECT_EQ (bubble->getParentComponent(), &tile);
    EXPECT_FALSE (bubble->isOnDesktop());

    // Ends the drag while the window still exists.
    window.release (from.translated (40.0f, 0.0f));
}

TEST_F (ModuleTileTest, MissingTrimParameterKeepsTheStripWithoutReadout)
{
    set ("sat.trim", 0.0f);
    // The control tile: the same size, module and power parameter, with only the trim bound
    // differently.
    ModuleTile bound (saturationModule);

    attach (tile, "sat.nothing");
    attach (bound, "sat.trim");

    EXPECT_TRUE (tile.hasTrimStrip());
    // The strip takes its room even though the parameter is missing, so the layout does not depend
    // on the ID: 276 px inside is enough for the one-line form.
    EXPECT_EQ (tile.getTileLayout().body.getHeight(), 200 - 72);
    EXPECT_EQ (tile.getTrimSlider().getParentComponent(), &tile);

    const auto readout = tile.getTileLayout().readout;
    const auto without = crop (paneltest::renderComponent (tile), readout);
    const auto with = crop (paneltest::renderComponent (bound), readout);
    // The same box in both tiles: dark where nothing is written, nearly white where the lit
    // module's readout stands.
    EXPECT_LT (probe::brightest (without, without.getBounds()).getBrightness(), 0.2f);
    EXPECT_GT (probe::brightest (with, with.getBounds()).getBrightness(), 0.8f);
}

TEST_F (ModuleTileTest, ReadoutShowsTheSignedTrimInTheOnStateColour)
{
    // The reference is a tile without readout with the expected text drawn where the readout goes.
    const struct { float trim; bool on; const char* text; juce::Colour colour; } cases[] = {
        { 0.0f, true, "+0.0 dB", Palette::bright },
        { 2.5f, true, "+2.5 dB", Palette::bright },
        { -3.0f, false, "-3.0 dB", juce::Colour (0xff949dab) },
    };

    // Attached to the same power parameter as the tile, so its background follows sat.on in every
    // case.
    ModuleTile reference (saturationModule);

    attach (tile, "sat.trim");
    attach (reference, "sat.nothing");
    const auto box = tile.getTileLayout().readout;

    for (const auto& c : cases)
    {
        set ("sat.trim", c.trim);
        set ("sat.on", c.on ? 1.0f : 0.0f);

        // Rendered after the parameters are set, so that the strip under the text is in the right
        // on or off state too.
        auto expected = paneltest::renderComponent (reference);
        {
            juce::Graphics g (expected);
            drawValueReadout (g, box.toFloat(), splitValueAndUnit (c.text), c.colour);
        }

        // Only the readout box is compared, because the reference's slider is not bound and may
        // stand elsewhere. Inside it every pixel has to match.
        EXPECT_EQ (probe::countDifferences (crop (paneltest::renderComponent (tile), box), crop (expected, box)), 0) << c.text;
    }
}

TEST_F (ModuleTileTest, HeaderTitleIsLitWhileTheModuleIsOn)
{
    tile.setSize (300, 200);
    tile.attachPower (processor.parameters, "sat.on");
    // Starts to the right of the power dot, which ends at x = 29, so the dot's own light is not
    // measured.
    const Rect title (34, 2, 60, 24);

    // The brightest pixel lies in the body of a letter, free of the blending at its edges, and so
    // gives the text colour.
    const auto on = probe::brightest (paneltest::renderComponent (tile), title);
    set ("sat.on", 0.0f);
    const auto off = probe::brightest (paneltest::renderComponent (tile), title);

    // Teal while on, the dim grey while off.
    EXPECT_GT ((int) on.getGreen() - (int) on.getRed(), 100);
    EXPECT_LT (std::abs ((int) off.getGreen() - (int) off.getRed()), 20);
    // Off is dimmed but must stay readable, so a lower bound on brightness goes with the grey
    // test.
    EXPECT_GT (off.getBrightness(), 0.4f);
}

TEST_F (ModuleTileTest, RefreshGreysTheKnobsAndRepaintsTheHeaderOnlyOnAChange)
{
    tile.setSize (300, 400);
    tile.attachPower (processor.parameters, "sat.on");
    Knob drive (processor.parameters, "sat.drive", "Drive", Palette::accent, false, 0, {});
    Knob mix (processor.parameters, "sat.mix", "Mix", Palette::accent, false, 1, {});
    auto& recorder = paneltest::recordRepaints (tile);
    const std::vector<Rect> header { Rect (0, 0, 300, 26) };

    // lastOnState starts at -1: the first poll always repaints the header.
    tile.refresh ({ &drive, nullptr, &mix });
    EXPECT_EQ (recorder.areas, header);
    EXPECT_FALSE (knobGreyed (drive));
    EXPECT_FALSE (knobGreyed (mix));

    recorder.areas.clear();
    // Same state as the last poll, so nothing may be repainted; refresh() is meant to be called
    // over and over.
    tile.refresh ({ &drive, nullptr, &mix });
    EXPECT_TRUE (recorder.areas.empty());

    set ("sat.on", 0.0f);
    // Cleared after the parameter is set, so the dot's own repaint does not count and only the
    // header's request remains.
    recorder.areas.clear();
    tile.refresh ({ &drive, nullptr, &mix });
    EXPECT_EQ (recorder.areas, header);
    EXPECT_TRUE (knobGreyed (drive));
    EXPECT_TRUE (knobGreyed (mix));

    set ("sat.on", 1.0f);
    // mix is left out on purpose: refresh() changes the knobs it is given and no others.
    tile.refresh ({ &drive });
    EXPECT_FALSE (knobGreyed (drive));
    EXPECT_TRUE (knobGreyed (mix)); // not in the list

    // A tile lower than the header repaints all of itself; one with no height nothing.
    tile.setSize (300, 20);
    set ("sat.on", 0.0f);
    recorder.areas.clear();
    tile.refresh ({});
    EXPECT_EQ (recorder.areas, std::vector<Rect> { Rect (0, 0, 300, 20) });

    tile.setSize (300, 0);
    set ("sat.on", 1.0f);
    recorder.areas.clear();
    tile.refresh ({});
    EXPECT_TRUE (recorder.areas.empty());
}

TEST_F (ModuleTileTest, TrimChangeRepaintsTheStripOnly)
{
    tile.setSize (300, 300);
    tile.attachPower (processor.parameters, "sat.on");
    tile.attachTrim (processor.parameters, "sat.trim");
    const auto strip = tile.getTileLayout().strip;
    ASSERT_EQ (strip, Rect (12, 264, 276, 30));

    // Attached after the bindings and the layout, so only the trim change is recorded.
    auto& recorder = paneltest::recordRepaints (tile);
    set ("sat.trim", 4.0f);

    // The whole strip must be requested at least once, because the readout lies outside the
    // slider. No refresh() is called: the parameter change itself brings the repaint.
    EXPECT_NE (std::find (recorder.areas.begin(), recorder.areas.end(), strip), recorder.areas.end());

    // The slider may add smaller areas of its own, provided they stay within the strip.
    for (const auto& area : recorder.areas)
        EXPECT_TRUE (strip.contains (area)) << area.toString();
}

TEST_F (ModuleTileTest, LayoutContentGetsTheBodyOnEveryResize)
{
    struct Probe : ModuleTile
    {
        Probe() : ModuleTile (delayModule) {}
        // Records each body it is handed, so the list shows both how often the tile lays out its
        // content and with what area.
        void layoutContent (juce::Rectangle<int> area) override { areas.push_back (area); }
        std::vector<Rect> areas;
    } probeTile;

    probeTile.setSize (400, 300);
    // The size stays the same here, yet the content must be laid out again because the strip
    // shortens the body.
    probeTile.attachTrim (processor.parameters, "dly.trim");
    probeTile.setSize (180, 250);

    // First no strip, 300 - 42 = 258 px; then the one-line strip, 228 px. At 180 px wide the
    // inside is 156, below 170, so the two-line strip leaves 250 - 82 = 168 px.
    EXPECT_EQ (probeTile.areas, (std::vector<Rect> { Rect (12, 30, 376, 300 - 42), Rect (12, 30, 376, 300 - 72),
                                                     Rect (12, 30, 156, 250 - 82) }));
}

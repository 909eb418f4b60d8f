/*
 * Checks the delay panel from its parameters to its pixels: bindings, the swap of time and
 * division, layout at several sizes, the taps view and its repaints. A test writes parameters and
 * expects the attached controls to follow at once, while knob visibility and the taps view are
 * brought up to date by refresh(), the panel's poll. The DelayTaps functions are pinned to plain
 * numbers in tests of their own, and the drawing tests then use them to find which pixels to probe
 * and what colours to expect. Tests that leave parameters out or record repaints build their own
 * processor in place of the fixture's.
 */
#include "editor/panels/DelayPanel.h"
#include "look/ComponentKeys.h"
#include "look/GlassDrawing.h"
#include "look/Palette.h"
#include "look/TextStyles.h"
#include "look/ValueAndUnit.h"

#include "editor/PanelTestSupport.h"
#include "support/ControlFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using paneltest::PanelTest;
    using Rect = juce::Rectangle<int>;

    // The processor belongs to the PanelTest base, so it exists before the panel is bound to its
    // parameters and is destroyed after it.
    struct DelayPanelTest : PanelTest
    {
        DelayPanel panel { processor.parameters };

        // Caption widths depend on the font, so expected bounds are measured from the switch and
        // rounded up to whole pixels, not written as numbers.
        int syncWidth() const { return (int) std::ceil (panel.syncSwitch.getCaptionWidth()); }
        int pingPongWidth() const { return (int) std::ceil (panel.pingPongSwitch.getCaptionWidth()); }
        // Rounds the sum of the captions once, then adds the 6 px gap. That can come out 1 px less
        // than rounding each caption: 40.3 + 70.4 gives 111 here, but 41 + 71 = 112 by the two
        // functions above.
        int switchesWidth() const
        {
            return (int) std::ceil (panel.syncSwitch.getCaptionWidth() + panel.pingPongSwitch.getCaptionWidth()) + 6;
        }
    };

    using paneltest::repainted;
    using paneltest::touched;

    // Builds a layout that holds just the given ids, so a test can leave out a parameter the panel
    // looks for. The division is a choice of two and the time a float with its own " ms" text,
    // because the panel's readout shows those texts; any other id becomes a switch that starts on.
    juce::AudioProcessorValueTreeState::ParameterLayout layoutWith (std::initializer_list<const char*> ids)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        // The loop variable is a juce::String, so the comparisons below compare text and not the
        // pointers in the list.
        for (const juce::String id : ids)
        {
            if (id == "dly.division")
                layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id,
                                                                          juce::StringArray { "1/8", "1/4" }, 0));
            else if (id == "dly.time")
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (1.0f, 4000.0f), 250.0f,
                    juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                        [] (float v, int) { return juce::String (juce::roundToInt (v)) + " ms"; })));
            else
                layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, id, true));
        }

        return layout;
    }
}

TEST_F (DelayPanelTest, ControlsAreBoundToTheRelayParameters)
{
    // Values are in the parameter's own units, as the slider shows them: 500 is milliseconds, 0.6
    // is a proportion, and 4 for the division is the index of a choice. The label is the short
    // text the knob holds; the caption is the long form looked up from it.
    const struct
    {
        Knob& knob;
        const char* id;
        const char* label;
        const char* caption;
        bool bipolar;
        float value;
        const char* tooltip;
    } knobs[] = {
        { panel.timeKnob, "dly.time", "Time", "Time", false, 500.0f,
          "Delay time in milliseconds - free-running, unsynced" },
        { panel.divisionKnob, "dly.division", "Div", "Division", false, 4.0f,
          "Delay time as a note division, locked to the host tempo" },
        { panel.feedbackKnob, "dly.feedback", "Fdbk", "Feedback", false, 0.6f,
          "How much of each repeat feeds back into the next - higher means more repeats" },
        { panel.duckKnob, "dly.duck", "Duck", "Duck", false, 0.4f,
          "Ducks the repeats under the dry signal, so they get out of the way of what's playing" },
        { panel.widthKnob, "dly.width", "Width", "Width", false, 150.0f,
          "Stereo width of the repeats - 0% is mono, 100% is the input's own width" },
        { panel.offsetKnob, "dly.offset", "Offset", "Offset", true, -12.5f,
          "Left/right timing offset between repeats, in ms - bipolar, 0 is centred" },
        { panel.diffusionKnob, "dly.diffusion", "Diffuse", "Diffuse", false, 0.25f,
          "Smears the repeats into a soft blur instead of distinct echoes" },
        { panel.lowCutKnob, "dly.lowCut", "Lo cut", "Low cut", false, 300.0f,
          "High-pass on the repeats only - keeps the dry signal's low end clean" },
        { panel.highCutKnob, "dly.highCut", "Hi cut", "High cut", false, 5000.0f,
          "Low-pass on the repeats only - the classic dark-tape-echo roll-off" },
        { panel.mixKnob, "dly.mix", "Mix", "Mix", false, 0.35f, "How much delay you hear - 0% is bit-exact dry" },
    };

    for (const auto& k : knobs)
    {
        // The id is streamed into the message because the rows share these lines, and a failure
        // would otherwise not tell which knob it came from.
        EXPECT_EQ (k.knob.getParentComponent(), &panel) << k.id;
        EXPECT_EQ (k.knob.getLabel(), k.label);
        EXPECT_EQ (knobCaptionLongForm (k.knob.getLabel()), k.caption);
        EXPECT_FALSE (k.knob.isReadoutInside()) << k.id;
        EXPECT_EQ ((bool) k.knob.slider.getProperties()[ComponentKeys::bipolar], k.bipolar) << k.id;
        EXPECT_EQ (k.knob.getTooltip(), k.tooltip);

        // Only the parameter is written, so the slider can reach the value through its attachment
        // alone. The tolerance absorbs the float round trip through the normalised range.
        set (k.id, k.value);
        EXPECT_NEAR (k.knob.slider.getValue(), k.value, 1.0e-3) << k.id;
    }

    // Built with the readout inside, then drawn with it below like the others.
    EXPECT_TRUE (panel.mixKnob.readoutBelow);

    const struct
    {
        LitSwitch& button;
        const char* id;
        const char* caption;
        const char* tooltip;
    } switches[] = {
        { panel.syncSwitch, "dly.sync", "Sync",
          "Locks delay time to the host tempo as a note division, instead of free milliseconds" },
        { panel.pingPongSwitch, "dly.pingPong", "Ping-pong",
          "Repeats alternate left and right instead of both sides together" },
    };

    for (const auto& s : switches)
    {
        EXPECT_EQ (s.button.getParentComponent(), &panel) << s.id;
        EXPECT_EQ (s.button.getCaption(), s.caption);
        EXPECT_EQ (s.button.getTooltip(), s.tooltip);

        // Both states are set in turn, so a button that is stuck or bound to another parameter
        // fails for one of them whatever its default is.
        for (const auto value : { 0.0f, 1.0f })
        {
            set (s.id, value);
            EXPECT_EQ (s.button.getToggleState(), value > 0.5f) << s.id;
        }
    }

    EXPECT_EQ (panel.getShortName(), "RELAY");
    // Power and trim come with the module tile rather than with the panel's own controls; one
    // write to each shows that they are attached to the delay's ids.
    set ("dly.on", 0.0f);
    EXPECT_FALSE (panel.isModuleOn());
    set ("dly.trim", 5.0f);
    EXPECT_NEAR (panel.getTrimSlider().getValue(), 5.0, 1.0e-6);
}

TEST_F (DelayPanelTest, SyncShowsTheDivisionInThePlaceOfTheTime)
{
    // The panel needs a size before the bounds are compared, since two knobs that were never laid
    // out would have equal, empty bounds. Both values are set up front so that each readout is
    // known before sync is switched.
    panel.setSize (300, 700);
    set ("dly.time", 375.0f);
    set ("dly.division", 10.0f);

    // Sync is on by default.
    EXPECT_TRUE (panel.divisionKnob.isVisible());
    EXPECT_FALSE (panel.timeKnob.isVisible());
    // The two knobs share one cell of the grid, so exactly one of them may be visible at a time.
    EXPECT_EQ (panel.divisionKnob.getBounds(), panel.timeKnob.getBounds());
    EXPECT_EQ (panel.timeText(), "1/8");

    // The text reads the parameters when it is asked for and changes at once, but the knobs swap
    // only in refresh(). The division knob is therefore still visible on the next check.
    set ("dly.sync", 0.0f);
    EXPECT_EQ (panel.timeText(), "375 ms");
    EXPECT_TRUE (panel.divisionKnob.isVisible()) << "the poll follows the switch";
    panel.refresh();
    EXPECT_TRUE (panel.timeKnob.isVisible());
    EXPECT_FALSE (panel.divisionKnob.isVisible());

    // Switching back covers the other direction, which the state at construction alone would not
    // prove.
    set ("dly.sync", 1.0f);
    panel.refresh();
    EXPECT_FALSE (panel.timeKnob.isVisible());
    EXPECT_TRUE (panel.divisionKnob.isVisible());
}

TEST (DelayPanelMissingParameters, ReadAsSyncOffAndGiveAnEmptyReadout)
{
    paneltest::TemporaryHome home;

    // Each processor is declared before the panel built on its state, so the panel is destroyed
    // first. With no sync parameter the panel falls back to the free time, whose default is 250.
    ControlTestProcessor timeOnly (layoutWith ({ "dly.on", "dly.time" }));
    DelayPanel free (timeOnly.state);
    EXPECT_TRUE (free.timeKnob.isVisible());
    EXPECT_FALSE (free.divisionKnob.isVisible());
    EXPECT_EQ (free.timeText(), "250 ms");

    // Sync exists here and starts on, so the division is chosen, but there is no division
    // parameter to take a text from; the readout is then empty and does not fall back to the time.
    ControlTestProcessor syncOnly (layoutWith ({ "dly.on", "dly.sync" }));
    DelayPanel synced (syncOnly.state);
    EXPECT_TRUE (synced.divisionKnob.isVisible());
    EXPECT_EQ (synced.timeText(), "");

    // Without feedback only the dry bar stands: nothing of the teal ramp in the view.
    ControlTestProcessor noFeedback (layoutWith ({ "dly.on", "dly.sync", "dly.division" }));
    // A missing feedback counts as 0, which gives every repeat a bar of no height. Tap 0 is probed
    // 5 px above the baseline, inside the dry bar.
    DelayPanel dry (noFeedback.state);
    dry.setSize (300, 700);
    const auto image = paneltest::renderComponent (dry);
    const auto view = dry.getTapsArea().toFloat();
    const auto base = DelayTaps::baseline (view);
    EXPECT_TRUE (
        probe::near (probe::at (image, (int) DelayTaps::tapX (view, 0), (int) base - 5), ColourRamps::silver[1], 3));

    // Starts at 1 because tap 0 is the dry bar checked above. Only brightness is tested, since
    // guides and background may show here; a teal bar would be far brighter than 0.2.
    for (int k = 1; k < DelayTaps::count; ++k)
    {
        const auto pixel = probe::at (image, (int) DelayTaps::tapX (view, k), (int) base - 3);
        EXPECT_LT (pixel.getBrightness(), 0.2f) << k;
    }
}

TEST_F (DelayPanelTest, StacksTapsSwitchesAndTheKnobGrid)
{
    // Body H = h - 72 (one-line trim strip) or h - 82 (below 194 px wide).
    const struct
    {
        // Worked for 300 x 700: the body is 628 px high from y = 30. Three knob rows of 78 with
        // gaps of 10 take 254, the switches 24 and two more gaps 20, which leaves 330 for the
        // taps. At 300 x 420 the same sum leaves 348 - 298 = 50, under 96, so rows shrink to 72
        // and gaps to 4, and the view gets 92.
        const char* what;
        int w, h;
        bool oneLine;
        int switchTop;
        Rect taps;
        // Knobs are centred in equal columns: 276 / 3 = 92 px per cell puts a 60 px knob at 12 +
        // 16 = 28. With two columns the ninth knob is alone in its row and is centred over the
        // whole body, at 12 + (128 - 60) / 2 = 46.
        Rect knobs[9]; // time, feedback, duck, width, offset, diffusion, low cut, high cut, mix
    } cases[] = {
        { "regular, three columns", 300, 700, true, 370, { 12, 30, 276, 330 },
          { { 28, 404, 60, 78 }, { 120, 404, 60, 78 }, { 212, 404, 60, 78 },
            { 28, 492, 60, 78 }, { 120, 492, 60, 78 }, { 212, 492, 60, 78 },
            { 28, 580, 60, 78 }, { 120, 580, 60, 78 }, { 212, 580, 60, 78 } } },
        { "compact: the view would keep less than 96 px", 300, 420, true, 126, { 12, 30, 276, 92 },
          { { 32, 154, 52, 72 }, { 124, 154, 52, 72 }, { 216, 154, 52, 72 },
            { 32, 230, 52, 72 }, { 124, 230, 52, 72 }, { 216, 230, 52, 72 },
            { 32, 306, 52, 72 }, { 124, 306, 52, 72 }, { 216, 306, 52, 72 } } },
        { "regular, two columns, switches on two lines", 152, 900, false, 356, { 12, 30, 128, 316 },
          { { 14, 418, 60, 78 }, { 78, 418, 60, 78 }, { 14, 506, 60, 78 }, { 78, 506, 60, 78 }, { 14, 594, 60, 78 },
            { 78, 594, 60, 78 }, { 14, 682, 60, 78 }, { 78, 682, 60, 78 }, { 46, 770, 60, 78 } } },
        { "compact, two columns: the estimate takes one", 124, 900, false, 416, { 12, 30, 100, 382 },
          { { 12, 472, 50, 72 }, { 62, 472, 50, 72 }, { 12, 548, 50, 72 }, { 62, 548, 50, 72 }, { 12, 624, 50, 72 },
            { 62, 624, 50, 72 }, { 12, 700, 50, 72 }, { 62, 700, 50, 72 }, { 37, 776, 50, 72 } } },
    };

    // The order has to match the knobs array of the cases, which is compared by index. The
    // division knob is left out because it shares the time knob's cell.
    Knob* const grid[] = { &panel.timeKnob,   &panel.feedbackKnob, &panel.duckKnob,
                           &panel.widthKnob,  &panel.offsetKnob,   &panel.diffusionKnob,
                           &panel.lowCutKnob, &panel.highCutKnob,  &panel.mixKnob };

    for (const auto& c : cases)
    {
        const auto w = c.w - 24;
        // The expected tops below assume one or two lines of switches, and that depends on
        // measured captions. If the font no longer agrees with a row, the test stops here with the
        // reason instead of reporting every rectangle as wrong.
        ASSERT_EQ (switchesWidth() <= w, c.oneLine) << c.what << ": the captions are the kit's to measure";

        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.getTapsArea(), c.taps) << c.what;

        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ (grid[i]->getBounds(), c.knobs[i]) << c.what << ", knob " << i;

        EXPECT_EQ (panel.divisionKnob.getBounds(), panel.timeKnob.getBounds()) << c.what;

        if (c.oneLine)
        {
            EXPECT_EQ (panel.syncSwitch.getBounds(), Rect (12, c.switchTop, syncWidth(), 24)) << c.what;
            EXPECT_EQ (panel.pingPongSwitch.getBounds(), Rect (12 + syncWidth() + 6, c.switchTop, pingPongWidth(), 24))
                << c.what;
        }
        else
        {
            EXPECT_EQ (panel.syncSwitch.getBounds(), Rect (12, c.switchTop, syncWidth(), 24)) << c.what;
            // The second line starts 24 px of switch and a 4 px gap further down. A caption wider
            // than the body is cut to the body's width, which is what the minimum stands for.
            EXPECT_EQ (panel.pingPongSwitch.getBounds(), Rect (12, c.switchTop + 28, std::min (pingPongWidth(), w), 24))
                << c.what;
        }
    }
}

TEST_F (DelayPanelTest, SwitchesShareALineFromExactlyTheWidthBothNeed)
{
    // The row's height and the switches' placement come from one decision: ceil of both
    // captions' widths together, plus the 6 px gap, against the body width.
    for (const auto extra : { 0, 1, -1 })
    {
        // Tries the exact fit, one pixel to spare and one pixel short, so an off-by-one in the
        // comparison fails. The 24 added below are the 12 px margins on both sides.
        const auto w = switchesWidth() + extra;
        panel.setSize (w + 24, 900);
        // Works back from the first knob row to the bottom of the switches. The 10 is the gap of
        // the regular form; the compact form uses 4, so these widths must lay out as regular at
        // 900 px.
        const auto bottom = panel.timeKnob.getY() - 10;

        if (extra >= 0)
        {
            EXPECT_EQ (panel.syncSwitch.getBounds(), Rect (12, bottom - 24, syncWidth(), 24)) << w;
            EXPECT_EQ (panel.pingPongSwitch.getY(), panel.syncSwitch.getY()) << w;
            // Checks only the left edge and not the full bounds: at the exact fit the two captions
            // rounded up separately can need one pixel more than the row has.
            EXPECT_EQ (panel.pingPongSwitch.getX(), panel.syncSwitch.getRight() + std::min (w - syncWidth(), 6)) << w;
            EXPECT_EQ (panel.pingPongSwitch.getBottom(), bottom) << w;
        }
        else
        {
            // Two lines take 24 + 4 + 24 = 52 px, so the sync switch starts that far above the
            // bottom and ping-pong keeps the last 24.
            EXPECT_EQ (panel.syncSwitch.getBounds(), Rect (12, bottom - 52, syncWidth(), 24)) << w;
            EXPECT_EQ (panel.pingPongSwitch.getBounds(), Rect (12, bottom - 24, std::min (pingPongWidth(), w), 24)) << w;
        }
    }
}

TEST (DelayTaps, BarsFollowTheFeedbackToThePowerOfTheRepeat)
{
    // In this view the bars stand 20 px above the bottom edge (164 - 20 = 144) and may rise to 24
    // px below the top. The six taps spread over 200 px between margins of 14, which puts them 40
    // px apart.
    const juce::Rectangle<float> view (10.0f, 20.0f, 228.0f, 144.0f);
    EXPECT_FLOAT_EQ (DelayTaps::baseline (view), 144.0f);
    EXPECT_FLOAT_EQ (DelayTaps::top (view), 44.0f);

    for (int k = 0; k < DelayTaps::count; ++k)
        EXPECT_FLOAT_EQ (DelayTaps::tapX (view, k), 24.0f + 40.0f * (float) k) << k;

    // Heights are range times feedback to the power k: 0.5 gives 100, 50, 25. Feedback is held
    // between 0 and 0.98, so 1.5 gives 98 and then 96.04, and -0.3 reads as 0. Tap 0 is the dry
    // signal and stays at full height throughout, even at feedback 0.
    const struct
    {
        float feedback;
        float heights[6];
    } cases[] = {
        { 0.0f, { 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { 0.5f, { 100.0f, 50.0f, 25.0f, 12.5f, 6.25f, 3.125f } },
        { 0.95f, { 100.0f, 95.0f, 90.25f, 85.7375f, 81.450625f, 77.37809375f } },
        { 1.5f, { 100.0f, 98.0f, 96.04f, 94.1192f, 92.236816f, 90.39207968f } },
        { -0.3f, { 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
        for (int k = 0; k < DelayTaps::count; ++k)
            EXPECT_NEAR (DelayTaps::barHeight (100.0f, c.feedback, k), c.heights[k], 1.0e-3f)
                << c.feedback << ", tap " << k;
}

TEST (DelayTaps, ColoursFadeAlongTheRampWithPingPongAndOffStates)
{
    for (int k = 0; k < DelayTaps::count; ++k)
    {
        // The dry bar is silver and outside the ramp. Repeats run down it in fifths, from 0.8 for
        // tap 1 to 0 for tap 5.
        const auto ramp = k == 0 ? ColourRamps::silver[1] : rampColour (ColourRamps::teal, 1.0f - (float) k / 5.0f);
        // With ping-pong the even repeats take the second colour and the odd ones keep the ramp.
        // Tap 0 is even too, but it is no repeat and stays silver.
        const auto otherSide = k == 2 || k == 4;

        EXPECT_EQ (DelayTaps::barColour (k, true, false), ramp) << k;
        EXPECT_EQ (DelayTaps::barColour (k, true, true), otherSide ? juce::Colour (0xff9af3e8) : ramp) << k;
        // Off wins over ping-pong: both calls must give the same grey for every tap, the dry one
        // included.
        EXPECT_EQ (DelayTaps::barColour (k, false, false), juce::Colour (0xff2e323b)) << k;
        EXPECT_EQ (DelayTaps::barColour (k, false, true), juce::Colour (0xff2e323b)) << k;
    }

    // The first repeat is the ramp at 0.8: three quarters from its middle to its top stop.
    EXPECT_EQ (DelayTaps::barColour (1, true, false),
               blendRgb (ColourRamps::teal[1], ColourRamps::teal[2], 2.0f * (0.3f + 0.7f * 0.8f - 0.5f)));
}

TEST_F (DelayPanelTest, TapsViewDrawsTheBarsWithGlowOnlyWhileOn)
{
    panel.setSize (300, 700);
    // At 0.8 the last bar still has 0.8^5, about a third, of the full height, so each of the six
    // is tall enough to be probed in its middle and near its top.
    set ("dly.feedback", 0.8f);
    set ("dly.pingPong", 1.0f);
    panel.refresh();

    const auto view = panel.getTapsArea().toFloat();
    const auto base = DelayTaps::baseline (view);
    const auto range = base - DelayTaps::top (view);

    // Takes the height from the same function the bars are specified by, then goes half of it up
    // from the baseline, since y grows downwards.
    const auto barCentre = [&] (int k)
    {
        return juce::Point<int> ((int) DelayTaps::tapX (view, k),
                                 (int) (base - DelayTaps::barHeight (range, 0.8f, k) / 2.0f));
    };

    // Kept as an image, because the loop after the module is switched off compares this state with
    // the other pixel by pixel.
    const auto on = paneltest::renderComponent (panel);

    for (int k = 0; k < DelayTaps::count; ++k)
    {
        const auto p = barCentre (k);
        EXPECT_TRUE (probe::near (probe::at (on, p.x, p.y), DelayTaps::barColour (k, true, true), 2)) << k;

        // The bar's top edge: filled 2 px below it, not 3 px above it.
        const auto topY = base - DelayTaps::barHeight (range, 0.8f, k);
        EXPECT_TRUE (probe::near (probe::at (on, p.x, (int) topY + 2), DelayTaps::barColour (k, true, true), 2)) << k;
        // The wide tolerance of 24 makes this check stricter: the pixel above the bar must differ
        // clearly from the bar, so a tint from the glow does not count as fill.
        EXPECT_FALSE (probe::near (probe::at (on, p.x, (int) topY - 3), DelayTaps::barColour (k, true, true), 24)) << k;
    }

    set ("dly.on", 0.0f);
    // The power change reaches the drawing through the poll, so the second image is taken only
    // after it.
    panel.refresh();
    const auto off = paneltest::renderComponent (panel);

    for (int k = 0; k < DelayTaps::count; ++k)
    {
        const auto p = barCentre (k);
        EXPECT_TRUE (probe::near (probe::at (off, p.x, p.y), juce::Colour (0xff2e323b), 2)) << k;

        // Beside a repeat's bar the glow tints the view while on only.
        const auto beside = probe::at (on, p.x + 6, p.y);
        const auto besideOff = probe::at (off, p.x + 6, p.y);

        // Green is compared because the glow is teal. The dry bar has no glow, so the pixel beside
        // it must stay the same to within 1 whether the module is on or off.
        if (k >= 1)
            EXPECT_GE ((int) beside.getGreen() - (int) besideOff.getGreen(), 10) << k;
        else
            EXPECT_TRUE (probe::near (beside, besideOff, 1));
    }
}

TEST_F (DelayPanelTest, TapsViewShowsTheTimeAsItsReadoutAndNumbersTheTaps)
{
    // With no feedback only the dry bar stands, below the 22 px title strip and above the labels.
    panel.setSize (300, 700);
    set ("dly.feedback", 0.0f);
    set ("dly.time", 375.0f);
    set ("dly.division", 10.0f);

    // A plain tile of the same module, size, power and trim supplies everything around and behind
    // the view, so the frames drawn on top of it can be compared with the panel exactly.
    ModuleTile reference (delayModule);
    reference.setSize (panel.getWidth(), panel.getHeight());
    reference.attachPower (processor.parameters, "dly.on");
    reference.attachTrim (processor.parameters, "dly.trim");

    const auto view = panel.getTapsArea();
    const auto r = view.toFloat();
    const auto base = DelayTaps::baseline (r);

    // The view's frame with a readout and, when asked, the tap numbers, but no guides or bars.
    const auto frame = [&] (const juce::String& readout, bool labels)
    {
        // Each call renders a fresh tile and draws in the view's own order: background, numbers,
        // title, readout, border. Overlapping or antialiased pixels would differ if the order
        // changed.
        auto image = paneltest::renderComponent (reference);
        juce::Graphics g (image);
        drawScopeBackground (g, r, 8.0f);

        if (labels)
        {
            g.setColour (juce::Colour (0xff949dab));
            g.setFont (getFont (TextStyles::axisLabel, 11.0f));

            for (int k = 0; k < 6; ++k)
                g.drawText (juce::String (k), juce::Rectangle<float> (DelayTaps::tapX (r, k) - 10.0f, base + 3.0f, 20.0f, 14.0f),
                            juce::Justification::centred, false);
        }

        drawScopeTitle (g, r, "Taps");
        drawScopeReadout (g, r, splitValueAndUnit (readout));
        drawScopeBorder (g, r, 8.0f);
        return image;
    };

    // getClippedImage refers to the source's pixels; the copy gives each crop its own.
    const auto crop = [] (const juce::Image& image, Rect area) { return image.getClippedImage (area).createCopy(); };
    const Rect strip (view.getX(), view.getY(), view.getWidth(), 22);
    // Guards the comparison below: unless the two readouts differ by more than 20 pixels in the
    // strip, a match with one of them would not show which text was drawn.
    ASSERT_GT (probe::countDifferences (crop (frame ("1/8", false), strip), crop (frame ("375 ms", false), strip)), 20);

    const struct { float sync; const char* readout; } cases[] = { { 1.0f, "1/8" }, { 0.0f, "375 ms" } };

    for (const auto& c : cases)
    {
        set ("dly.sync", c.sync);
        panel.refresh();
        const auto shown = paneltest::renderComponent (panel);
        EXPECT_EQ (probe::countDifferences (crop (shown, strip), crop (frame (c.readout, true), strip)), 0) << c.readout;

        // Two frames per readout: the numbers must match the labelled one exactly and differ
        // visibly from the unlabelled one. The second check keeps the first from passing when no
        // ink was drawn in either.
        const auto unlabelled = frame (c.readout, false);
        const auto labelled = frame (c.readout, true);

        for (int k = 0; k < 6; ++k)
        {
            // Rounds outwards to whole pixels, so the box holds the entire label area even where
            // the tap's x falls between pixels.
            const auto box = juce::Rectangle<float> (DelayTaps::tapX (r, k) - 10.0f, base + 3.0f, 20.0f, 14.0f)
                                 .getSmallestIntegerContainer();
            EXPECT_EQ (probe::countDifferences (crop (shown, box), crop (labelled, box)), 0) << "tap " << k;
            EXPECT_GT (probe::countDifferences (crop (shown, box), crop (unlabelled, box), 16), 4) << "ink under tap " << k;
        }
    }
}

TEST (DelayPanelRefresh, RepaintsTheTapsViewWhenWhatItShowsChanges)
{
    paneltest::TemporaryHome home;
    QuorvAudioProcessor processor;
    DelayPanel panel (processor.parameters);
    // The recorder is in place before the first poll, and each poll() returns only the areas that
    // poll asked to have repainted.
    auto& recorder = paneltest::recordRepaints (panel);

    const auto poll = [&] { return paneltest::repaintsOfPoll (panel, recorder); };

    // Not laid out yet: no view to repaint.
    EXPECT_TRUE (panel.getTapsArea().isEmpty());
    EXPECT_TRUE (poll().empty());

    panel.setSize (300, 700);
    const auto taps = panel.getTapsArea();
    ASSERT_FALSE (taps.isEmpty());
    EXPECT_TRUE (repainted (poll(), taps)) << "the first poll with a laid-out view";
    // A second poll with nothing changed must leave the view alone; otherwise it would be redrawn
    // on each tick.
    EXPECT_FALSE (touched (poll(), taps));

    // The steps build on each other, so their order matters. The time is first changed while the
    // division is shown and must not redraw; once sync is off the same parameter must. Duck and
    // mix have no part in the view and never cause a redraw.
    const paneltest::RepaintStep steps[] = {
        { "division", "dly.division", 12.0f, true },
        { "time while synced", "dly.time", 900.0f, false },
        { "sync off: the time shows", "dly.sync", 0.0f, true },
        { "time", "dly.time", 450.0f, true },
        { "feedback", "dly.feedback", 0.62f, true },
        { "duck", "dly.duck", 0.5f, false },
        { "ping-pong", "dly.pingPong", 1.0f, true },
        { "module off", "dly.on", 0.0f, true },
        { "mix", "dly.mix", 0.4f, false },
    };

    for (const auto& s : steps)
    {
        // The table holds plain values such as 900 ms, while the host-side setter takes 0 to 1,
        // hence the conversion.
        auto* parameter = processor.parameters.getParameter (s.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (s.value));
        const auto areas = poll();
        // Both questions are asked, so a step that needs no redraw may not reach even part of the
        // view.
        EXPECT_EQ (repainted (areas, taps), s.redraw) << s.what;
        EXPECT_EQ (touched (areas, taps), s.redraw) << s.what;
    }
}

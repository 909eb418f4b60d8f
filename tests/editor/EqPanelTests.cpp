/*
 * Tests how the EQ panel builds, lays out and selects its band controls, how its graph maps pixels
 * to frequency and gain, and how mouse input becomes parameter changes. Each test starts with its
 * own processor and a 320 x 600 panel, and set() and get() reach the parameters the panel is bound
 * to. Input arrives either by calling the panel's mouse handlers with synthetic events or, where a
 * press, drag and release must run as a sequence, through a HeadlessWindow. Gesture counters each
 * watch one parameter and are made after the set-up writes, which they would otherwise count.
 */
#include "editor/panels/EqPanel.h"
#include "engine/ParameterIds.h"
#include "look/ComponentKeys.h"
#include "look/Palette.h"

#include "editor/PanelTestSupport.h"
#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    using paneltest::PanelTest;
    using Rect = juce::Rectangle<int>;

    // The coordinates expected below are worked out for this size: the body is 320 - 24 = 296 px
    // wide and 600 - 72 = 528 px high, and the graph takes the top 288 px of it.
    constexpr int kWidth = 320;
    constexpr int kHeight = 600;

    struct EqPanelTest : PanelTest
    {
        // The layout and the graph's coordinates follow from the bounds, so the panel needs a size
        // before a test body runs.
        EqPanelTest() { panel.setSize (kWidth, kHeight); }

        // The id must be one the processor has: getParameter() returns null for an unknown id, and
        // the result is dereferenced here.
        juce::AudioProcessorParameter& parameter (const juce::String& id)
        {
            return *processor.parameters.getParameter (id);
        }

        // Where the node of a band is drawn now.
        juce::Point<float> node (int band)
        {
            // Reads the parameters afresh on each call, so the point follows a set() or a drag at
            // once, without a refresh(). Keep a copy when a test needs the position from before a
            // move.
            EqSettings bands;
            panel.readBands (bands);
            return panel.nodePosition (band, bands);
        }

        // Calls the handler directly, so the point may lie over a child component and the event
        // still reaches the panel. Only the vertical delta is set; the other wheel fields stay
        // zero or false.
        void wheel (juce::Point<float> at, float dy)
        {
            juce::MouseWheelDetails details {};
            details.deltaY = dy;
            panel.mouseWheelMove (syntheticMouseEvent (panel, at), details);
        }

        // The processor belongs to the base class, so it is built before the panel that refers to
        // it and destroyed after it.
        EqPanel panel { processor, processor.parameters };
    };

    // The teal ramp worked out from its three stops.
    juce::Colour expectedRampColour (float t)
    {
        // The lowest 30 % of the ramp is left out: t = 0 starts at v = 0.3. At 1 kHz, t = ln 100 /
        // ln 2000 = 0.606, so v = 0.724 and the colour lies 45 % of the way from the second stop
        // to the third.
        const auto v = 0.3f + 0.7f * juce::jlimit (0.0f, 1.0f, t);
        return v < 0.5f ? probe::mix (ColourRamps::teal[0], ColourRamps::teal[1], 2.0f * v)
                        : probe::mix (ColourRamps::teal[1], ColourRamps::teal[2], 2.0f * (v - 0.5f));
    }

    // A slider that was never given the property yields a void var, which converts to false and so
    // counts as not greyed.
    bool greyed (const Knob& knob) { return (bool) knob.slider.getProperties()[ComponentKeys::glassOff]; }
}

TEST_F (EqPanelTest, BuildsTheControlsEachBandHas)
{
    const char* suffixes[] = { ".freq", ".gain", ".q", ".slope", ".dynThr", ".dynRange" };
    const struct { const char* label; bool bipolar; } knobKinds[] = {
        { "Freq", false }, { "Gain", true }, { "Q", false }, { "Slope", false }, { "Thr", false }, { "Range", true },
    };

    for (int band = 0; band < kNumEqBands; ++band)
    {
        // The entries run in the order of suffixes and knobKinds, since k indexes all three.
        // Threshold and range exist exactly where Q does, which is why eqBandHasQ appears three
        // times.
        const auto exists = std::vector<bool> { true, eqBandHasGain (band), eqBandHasQ (band), eqBandHasSlope (band),
                                                eqBandHasQ (band), eqBandHasQ (band) };

        for (size_t k = 0; k < exists.size(); ++k)
        {
            auto* knob = panel.getKnob (band, suffixes[k]);
            // An assertion that stops the test, so that the lines below never dereference a knob
            // that ought to exist but does not.
            ASSERT_EQ (knob != nullptr, exists[k]) << band << suffixes[k];

            if (knob == nullptr)
                continue;

            EXPECT_EQ (knob->getLabel(), knobKinds[k].label);
            EXPECT_EQ ((bool) knob->slider.getProperties()[ComponentKeys::bipolar], knobKinds[k].bipolar) << band << suffixes[k];
            EXPECT_FALSE (knob->isReadoutInside());
            EXPECT_EQ (knob->getParentComponent(), &panel);
            EXPECT_EQ (knob->isVisible(), band == 2) << band << suffixes[k];

            // Bound to the band's own parameter.
            const auto id = "eq.band" + juce::String (band) + suffixes[k];
            auto* p = processor.parameters.getParameter (id);
            const auto& range = p->getNormalisableRange();
            // Moves the parameter and reads the slider, which shows that the two are attached. The
            // expected value is snapped first because a stepped parameter cannot hold an arbitrary
            // 75 % point.
            set (id, range.convertFrom0to1 (0.75f));
            EXPECT_NEAR (knob->slider.getValue(), range.snapToLegalValue (range.convertFrom0to1 (0.75f)), 1.0e-3) << id;
        }

        auto& selector = panel.getChannelSelector (band);
        EXPECT_EQ (selector.getSegments().labels, juce::StringArray ({ "ST", "M", "S", "L", "R" }));
        EXPECT_EQ (selector.getSegments().getTooltip(), "Band channel - stereo / mid / side / left / right");
        EXPECT_EQ (selector.isVisible(), band == 2);
        // The parameter's value is the segment's index, so 3 selects "L".
        set (eqBandChannelParamId (band), 3.0f);
        EXPECT_EQ (selector.getSegments().selected, 3);
    }

    EXPECT_EQ (panel.getKnob (3, ".dynRange")->getTooltip(),
               "How far this bell moves once triggered - down compresses it, up expands it, 0 dB is off (a static EQ band)");
    EXPECT_EQ (panel.getKnob (0, ".slope")->getTooltip(), "How steeply this cut rolls off, in dB/octave");
    EXPECT_TRUE (panel.getPowerButton().getToggleState());
    EXPECT_TRUE (panel.hasTrimStrip());

    // The title lets presses through to the panel.
    auto titleTakesClicks = true, childrenTakeClicks = true;
    // The call writes its answer into both arguments. They start as true, so a false can only have
    // come from the title.
    panel.getTitle().getInterceptsMouseClicks (titleTakesClicks, childrenTakeClicks);
    EXPECT_FALSE (titleTakesClicks);
}

// Indices outside the bands are clamped to the first or last one: -3 selects band 0 and 12 selects
// band 7. Bells are numbered from 1 in the title although the first of them is band 2, so band 4
// reads "3  BELL".
TEST_F (EqPanelTest, SelectingABandShowsItsControlsAndNamesItInItsColour)
{
    const struct { int asked, shown; const char* title; } cases[] = {
        { 0, 0, "LC  LOW CUT" }, { 1, 1, "LS  LOW SHELF" }, { 4, 4, "3  BELL" },
        { 6, 6, "HS  HIGH SHELF" }, { 7, 7, "HC  HIGH CUT" }, { -3, 0, "LC  LOW CUT" }, { 12, 7, "HC  HIGH CUT" },
    };

    EXPECT_EQ (panel.getSelectedBand(), 2);
    EXPECT_EQ (panel.getTitle().getText(), "1  BELL");

    for (const auto& c : cases)
    {
        panel.selectBand (c.asked);
        EXPECT_EQ (panel.getSelectedBand(), c.shown);
        EXPECT_EQ (panel.getTitle().getText(), c.title);

        // Position on the logarithmic axis, 0 at 10 Hz and 1 at 20 kHz. The ramp therefore gives
        // each band its own shade, reaching the last stop at 20 kHz.
        const auto t = std::log (eqBandDefaultFrequency (c.shown) / 10.0f) / std::log (2000.0f);
        EXPECT_TRUE (probe::near (panel.getTitle().findColour (juce::Label::textColourId), expectedRampColour (t), 1)) << c.title;

        for (int band = 0; band < kNumEqBands; ++band)
        {
            // A frequency knob exists for every band, so its visibility can stand for the band's
            // whole set without a null check.
            EXPECT_EQ (panel.getKnob (band, ".freq")->isVisible(), band == c.shown);
            EXPECT_EQ (panel.getChannelSelector (band).isVisible(), band == c.shown);
        }
    }
}

TEST_F (EqPanelTest, LaysTheGraphAboveTitleSelectorAndKnobGrid)
{
    // Body of a tile with a wide trim strip: (12, 30, w - 24, h - 72).
    const struct
    {
        const char* what;
        int w, h;
        bool regular;
        // Space is handed out from the bottom up and the graph gets the rest. Tall case: the body
        // ends at 558, the knobs take 166 (two rows of 78 and a gap of 10), then selector and
        // title take 22 each with 10 px gaps, leaving 288. The compact case uses 4 px gaps. At 150
        // px high the knob area takes all 78 px and the others shrink to nothing.
        Rect knobs, selector, title, curve;
    } cases[] = {
        { "tall: regular set, three columns", 320, 600, true,
          Rect (12, 392, 296, 166), Rect (12, 360, 296, 22), Rect (12, 328, 296, 22), Rect (12, 30, 296, 288) },
        { "a few hundred px: compact set", 320, 300, false,
          Rect (12, 110, 296, 148), Rect (12, 84, 296, 22), Rect (12, 58, 296, 22), Rect (12, 30, 296, 24) },
        { "too short for the grid: clipped", 320, 150, false,
          Rect (12, 30, 296, 78), Rect (12, 30, 296, 0), Rect (12, 30, 296, 0), Rect (12, 30, 296, 0) },
        { "narrow: one column of five", 130, 900, true,
          Rect (12, 418, 106, 430), Rect (12, 386, 106, 22), Rect (12, 354, 106, 22), Rect (12, 30, 106, 314) },
    };

    for (const auto& c : cases)
    {
        panel.setSize (c.w, c.h);
        EXPECT_EQ (&panel.getKnobSizes(), c.regular ? &KnobSizes::regular : &KnobSizes::compact) << c.what;
        EXPECT_EQ (panel.getKnobArea(), c.knobs) << c.what;
        // Band 5 is not the selected one: hidden selectors get their bounds as well, so selecting
        // a band needs no new layout.
        EXPECT_EQ (panel.getChannelSelector (5).getBounds(), c.selector) << c.what;
        EXPECT_EQ (panel.getTitle().getBounds(), c.title) << c.what;
        EXPECT_EQ (panel.getCurveArea(), c.curve) << c.what;
    }

    // The low cut's two knobs share a centred row of three columns 296 / 3 px wide.
    panel.setSize (320, 600);
    // Two columns of 98.67 px centred in 296 start at x = 61.33. The first column's centre is
    // 110.67, which puts a 60 px knob at 80.67, rounded to 81; the second lands at 179.33, rounded
    // to 179.
    EXPECT_EQ (panel.getKnob (0, ".freq")->getBounds(), Rect (81, 392, 60, 78));
    EXPECT_EQ (panel.getKnob (0, ".slope")->getBounds(), Rect (179, 392, 60, 78));
    EXPECT_EQ (panel.getKnob (3, ".dynRange")->getBounds().getY(), 392 + 78 + 10);
    EXPECT_EQ (panel.getTitle().getJustificationType(), juce::Justification::centredLeft);
}

TEST_F (EqPanelTest, AxesMapTenHertzToTwentyKilohertzAndTwentyOneDecibels)
{
    // curveArea (12, 30, 296, 288).
    const auto L = 12.0f, T = 30.0f, W = 296.0f, H = 288.0f;
    // The axis spans 20000 / 10 = 2000, so a frequency's share of the width is ln (f / 10) / ln
    // 2000. For 1 kHz that is 0.606, or x = 191.3. Frequencies off the axis land on its edges.
    const auto ln2000 = std::log (2000.0f);

    const struct { float hz, x; } frequencies[] = {
        { 10.0f, L }, { 20000.0f, L + W }, { 1000.0f, L + W * std::log (100.0f) / ln2000 },
        { 5.0f, L }, { 40000.0f, L + W },
    };

    for (const auto& f : frequencies)
        EXPECT_NEAR (panel.frequencyToX (f.hz), f.x, 1.0e-3f) << f.hz;

    // Halfway along a logarithmic axis is the geometric mean of its ends, about 447 Hz.
    EXPECT_NEAR (panel.xToFrequency (L + W * 0.5f), 10.0f * std::sqrt (2000.0f), 0.01f);
    EXPECT_NEAR (panel.xToFrequency (L - 50.0f), 10.0f, 1.0e-3f);
    EXPECT_NEAR (panel.xToFrequency (L + W + 50.0f), 20000.0f, 0.05f);

    // The full height covers 42 dB, so y = T + H * (0.5 - dB / 42): +10.5 dB lies a quarter of the
    // way down, at 102. Gains beyond 21 dB stop at the edge.
    const struct { float db, y; } gains[] = {
        { 0.0f, T + H * 0.5f }, { 21.0f, T }, { -21.0f, T + H }, { 30.0f, T }, { 10.5f, T + H * 0.25f },
    };

    for (const auto& g : gains)
        EXPECT_NEAR (panel.gainToY (g.db), g.y, 1.0e-3f) << g.db;

    // A drag reaches only +-18 dB, though the axis shows 21.
    EXPECT_NEAR (panel.yToGain (T + H * 0.25f), 10.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (panel.yToGain (T), 18.0f);
    EXPECT_FLOAT_EQ (panel.yToGain (T + H + 40.0f), -18.0f);

    // Nodes stay 6.6 px inside the graph; the cuts sit on the 0 dB line.
    set (eqBandGainParamId (6), 9.0f);
    // The high cut at 20 kHz would sit on the right edge at 308 and is held at 301.4. The low cut
    // at 20 Hz falls at about x = 39, clear of the inset.
    EXPECT_NEAR (node (7).x, L + W - 6.6f, 1.0e-3f);
    EXPECT_NEAR (node (0).x, L + W * std::log (2.0f) / ln2000, 1.0e-3f);
    EXPECT_NEAR (node (0).y, T + H * 0.5f, 1.0e-3f);
    EXPECT_NEAR (node (6).y, T + H * (0.5f - 9.0f / 42.0f), 1.0e-3f);

    // Degenerate graphs.
    panel.setSize (30, 60);
    EXPECT_EQ (panel.getCurveArea().getHeight(), 0);
    // With no height or no width there is no scale to divide by, so the inverse mappings must
    // answer fixed values: 0 dB here and 1 kHz below.
    EXPECT_FLOAT_EQ (panel.yToGain (40.0f), 0.0f);
    panel.setSize (24, 600);
    EXPECT_EQ (panel.getCurveArea().getWidth(), 0);
    EXPECT_FLOAT_EQ (panel.xToFrequency (12.0f), 1000.0f);
}

TEST_F (EqPanelTest, HitTestTakesTheNearestNodeWithinTwentyTwoPixels)
{
    set (eqBandFreqParamId (3), 1000.0f);
    set (eqBandGainParamId (3), 6.0f);
    const auto bell = node (3);

    EXPECT_EQ (panel.bandAt (bell), 3);
    // The limit itself still counts as a hit; half a pixel more does not.
    EXPECT_EQ (panel.bandAt (bell.translated (22.0f, 0.0f)), 3);
    EXPECT_EQ (panel.bandAt (bell.translated (0.0f, -22.5f)), -1);

    // Two nodes on one spot: the lower band.
    set (eqBandFreqParamId (4), 1000.0f);
    set (eqBandGainParamId (4), 6.0f);
    EXPECT_EQ (panel.bandAt (bell), 3);
    EXPECT_EQ (panel.bandAt (bell.translated (1.0f, 0.0f)), 3);

    // A later band wins only when strictly nearer.
    set (eqBandFreqParamId (4), 1100.0f);
    // 100 Hz apart here is about 3.7 px, so the midpoint is 1.86 px from both nodes and the tie
    // goes to band 3. Half a pixel further right, band 4 is nearer by 1 px.
    const auto between = (node (3) + node (4)) * 0.5f;
    EXPECT_EQ (panel.bandAt (between), 3);
    EXPECT_EQ (panel.bandAt (between.translated (0.5f, 0.0f)), 4);
}

TEST_F (EqPanelTest, PressOnEmptyGraphSelectsTheHorizontallyNearestBandAndChangesNothing)
{
    std::vector<std::unique_ptr<GestureCounter>> gestures;

    for (auto* p : processor.getParameters())
        gestures.push_back (std::make_unique<GestureCounter> (*p));

    // y = 40 while the nodes sit on the 0 dB line at y = 174, well beyond the 22 px reach. The
    // press therefore falls back to comparing horizontal distances only.
    const auto area = panel.getCurveArea().toFloat();
    const auto y = area.getY() + 10.0f;   // far above every node

    const struct { float hz; int band; } presses[] = {
        { 9000.0f, 5 },   // nearer 8 kHz than 12 kHz
        { 300.0f, 2 },
        { 12.0f, 0 },
        { 19000.0f, 7 },  // the high cut at 20 kHz is nearer than the shelf at 12 kHz
        { 100.0f, 1 },
    };

    for (const auto& p : presses)
    {
        panel.mouseDown (syntheticMouseEvent (panel, { panel.frequencyToX (p.hz), y }));
        panel.mouseUp (syntheticMouseEvent (panel, { panel.frequencyToX (p.hz), y }));
        EXPECT_EQ (panel.getSelectedBand(), p.band) << p.hz;
        EXPECT_EQ (panel.getDragBand(), -1);
    }

    // Equally far from the two bells at 1 kHz: the lower band.
    set (eqBandFreqParamId (4), 1000.0f);
    // The set() above changes a parameter, which the counters would record, so fresh ones watch
    // the presses that follow.
    gestures.clear();

    for (auto* p : processor.getParameters())
        gestures.push_back (std::make_unique<GestureCounter> (*p));

    panel.mouseDown (syntheticMouseEvent (panel, { panel.frequencyToX (1000.0f), y }));
    EXPECT_EQ (panel.getSelectedBand(), 3);

    // A press outside the graph is ignored.
    panel.mouseDown (syntheticMouseEvent (panel, { area.getCentreX(), area.getBottom() }));
    // The graph's right and bottom edges lie outside it. This point is only 6.6 px from the high
    // cut's node, yet the press must not select it: the graph's bounds are checked before any
    // node.
    panel.mouseDown (syntheticMouseEvent (panel, { area.getRight(), area.getCentreY() }));
    EXPECT_EQ (panel.getSelectedBand(), 3);

    for (const auto& counter : gestures)
        EXPECT_TRUE (counter->sawNothing());
}

TEST_F (EqPanelTest, DraggingANodeSetsFrequencyAndGainInsideOneGesture)
{
    HeadlessWindow window (kWidth, kHeight);
    window.show (panel, { 0, 0, kWidth, kHeight });
    const auto area = panel.getCurveArea().toFloat();

    // A bell follows the absolute pointer, its gain stopping at +18 dB at the top edge.
    {
        GestureCounter freq (parameter (eqBandFreqParamId (4))), gain (parameter (eqBandGainParamId (4)));
        GestureCounter q (parameter (eqBandQParamId (4)));
        const auto start = node (4);
        // Pressed slightly off the node's centre, within its reach. The offset is not carried
        // along: the values below follow from the pointer's position alone.
        window.press (start.translated (3.0f, 2.0f));
        EXPECT_EQ (panel.getDragBand(), 4);
        EXPECT_EQ (panel.getSelectedBand(), 4);

        const auto x = area.getX() + area.getWidth() * 0.75f;
        window.dragTo ({ x, area.getCentreY() });
        window.dragTo ({ x, area.getY() });
        window.release ({ x, area.getY() });

        // Three quarters of the width is 10 * 2000^0.75, about 2991 Hz. The parameter holds whole
        // hertz, hence the rounding and the tolerance of about half a hertz.
        EXPECT_NEAR (get (eqBandFreqParamId (4)), std::round (10.0f * std::pow (2000.0f, 0.75f)), 0.51f);
        EXPECT_FLOAT_EQ (get (eqBandGainParamId (4)), 18.0f);
        EXPECT_TRUE (freq.sawOneGesture());
        EXPECT_TRUE (gain.sawOneGesture());
        EXPECT_TRUE (q.sawNothing());
        EXPECT_EQ (panel.getDragBand(), -1);
    }

    // The low cut moves only its frequency, whatever the vertical motion.
    {
        set (eqBandFreqParamId (0), 100.0f);
        GestureCounter freq (parameter (eqBandFreqParamId (0))), slope (parameter (eqBandSlopeParamId (0)));
        // A copy, because the node moves during the drag and the expected frequency is measured
        // from where it began: 40 px to the right turns 100 Hz into about 279 Hz.
        const auto start = node (0);
        window.press (start);
        window.dragTo (start.translated (20.0f, -80.0f));
        window.dragTo (start.translated (40.0f, 90.0f));
        window.release (start.translated (40.0f, 90.0f));

        EXPECT_NEAR (get (eqBandFreqParamId (0)), std::round (panel.xToFrequency (start.x + 40.0f)), 0.51f);
        EXPECT_TRUE (freq.sawOneGesture());
        EXPECT_TRUE (slope.sawNothing());
        EXPECT_EQ (node (0).y, panel.gainToY (0.0f));
    }

    // A dragged shelf below the graph stops at -18 dB.
    {
        GestureCounter gain (parameter (eqBandGainParamId (1)));
        window.press (node (1));
        // The pointer leaves the graph here. Only a press has to start inside it; a drag already
        // under way goes on, with its gain clamped.
        window.dragTo ({ node (1).x, area.getBottom() + 30.0f });
        window.release ({ node (1).x, area.getBottom() + 30.0f });
        EXPECT_FLOAT_EQ (get (eqBandGainParamId (1)), -18.0f);
        EXPECT_TRUE (gain.sawOneGesture());
    }
}

// Parking returns a band to where it does nothing audible by its gain or cutoff: a bell loses gain
// and dynamic range, a shelf its gain, and a cut moves to its end of the spectrum. Frequency, Q
// and slope otherwise keep their settings.
TEST_F (EqPanelTest, DoubleClickParksTheBandInsideGestures)
{
    set (eqBandFreqParamId (0), 120.0f);
    set (eqBandFreqParamId (7), 6000.0f);
    set (eqBandFreqParamId (5), 5000.0f);
    set (eqBandGainParamId (5), -7.5f);
    set (eqBandQParamId (5), 3.0f);
    set (eqBandDynRangeParamId (5), 6.0f);
    set (eqBandGainParamId (1), 4.0f);

    const struct
    {
        int band;
        std::vector<std::pair<juce::String, float>> parked;
        std::vector<juce::String> untouched;
    } cases[] = {
        { 5, { { eqBandGainParamId (5), 0.0f }, { eqBandDynRangeParamId (5), 0.0f } }, { eqBandFreqParamId (5), eqBandQParamId (5) } },
        { 0, { { eqBandFreqParamId (0), 20.0f } }, { eqBandSlopeParamId (0) } },
        { 7, { { eqBandFreqParamId (7), 20000.0f } }, { eqBandSlopeParamId (7) } },
        { 1, { { eqBandGainParamId (1), 0.0f } }, { eqBandFreqParamId (1) } },
    };

    for (const auto& c : cases)
    {
        // Made after the writes above and in the order of the case's lists, so parked[i] watches
        // the parameter of c.parked[i].
        std::vector<std::unique_ptr<GestureCounter>> parked, untouched;

        for (const auto& [id, value] : c.parked)
            parked.push_back (std::make_unique<GestureCounter> (parameter (id)));

        for (const auto& id : c.untouched)
            untouched.push_back (std::make_unique<GestureCounter> (parameter (id)));

        // The handler is called without the presses that normally come first, so the parking
        // gesture is the only one the counters see.
        panel.mouseDoubleClick (syntheticMouseEvent (panel, node (c.band).translated (0.0f, 4.0f)));
        EXPECT_EQ (panel.getSelectedBand(), c.band);

        for (size_t i = 0; i < c.parked.size(); ++i)
        {
            EXPECT_FLOAT_EQ (get (c.parked[i].first), c.parked[i].second) << c.parked[i].first;
            EXPECT_TRUE (parked[i]->sawOneGesture()) << c.parked[i].first;
        }

        for (const auto& counter : untouched)
            EXPECT_TRUE (counter->sawNothing());
    }

    EXPECT_FLOAT_EQ (get (eqBandQParamId (5)), 3.0f);
    EXPECT_FLOAT_EQ (get (eqBandFreqParamId (5)), 5000.0f);

    // Nothing within 22 px: nothing happens.
    GestureCounter gain (parameter (eqBandGainParamId (3)));
    panel.selectBand (6);
    panel.mouseDoubleClick (syntheticMouseEvent (panel, node (3).translated (0.0f, -40.0f)));
    EXPECT_EQ (panel.getSelectedBand(), 6);
    EXPECT_TRUE (gain.sawNothing());
}

TEST_F (EqPanelTest, DoubleClickThroughTheWindowParksAfterTheSecondRelease)
{
    // Each press on the node opens and closes a drag without moving it; the double-click
    // arrives after the second release and parks the values in gestures of their own.
    set (eqBandGainParamId (4), 9.0f);
    set (eqBandDynRangeParamId (4), -3.0f);
    const auto frequency = get (eqBandFreqParamId (4));

    HeadlessWindow window (kWidth, kHeight);
    window.show (panel, { 0, 0, kWidth, kHeight });

    GestureCounter gain (parameter (eqBandGainParamId (4))), range (parameter (eqBandDynRangeParamId (4)));
    window.doubleClick (node (4));

    EXPECT_FLOAT_EQ (get (eqBandGainParamId (4)), 0.0f);
    EXPECT_FLOAT_EQ (get (eqBandDynRangeParamId (4)), 0.0f);
    EXPECT_FLOAT_EQ (get (eqBandFreqParamId (4)), frequency);
    // Two gestures come from the drags that the two presses open and close, the third from
    // parking. Only parking changes the value. The dynamic range takes no part in a drag, so it
    // sees a single gesture.
    EXPECT_EQ (gain.begins, 3);
    EXPECT_EQ (gain.ends, 3);
    EXPECT_EQ (gain.changes, 1);
    EXPECT_EQ (gain.changesOutside, 0);
    EXPECT_TRUE (range.sawOneGesture());
    EXPECT_EQ (panel.getDragBand(), -1);
    EXPECT_EQ (panel.getSelectedBand(), 4);
}

TEST_F (EqPanelTest, WheelShapesTheBellQOrStepsTheCutSlope)
{
    set (eqBandQParamId (3), 12.0f);
    set (eqBandQParamId (2), 2.0f);
    set (eqBandSlopeParamId (7), 4.0f);
    set (eqBandSlopeParamId (0), 1.0f);
    set (eqBandGainParamId (1), 3.0f);

    // At y = 580, below the body's end at 558.
    const auto outside = juce::Point<float> (kWidth * 0.5f, kHeight - 20.0f);  // over the trim strip, no node near

    const struct
    {
        const char* what;
        int selected;
        int overBand;   // -1: away from every node
        float dy;
        const char* id;
        float expected;
        // Expected even when the value is already at its limit: the event still opens and closes a
        // gesture. A delta too small to count opens none.
        bool gesture;
    } cases[] = {
        { "bell Q 12 by 1: limited to 18", 2, 3, 1.0f, "eq.band3.q", 18.0f, true },
        { "bell Q 2 by -0.2", 2, 2, -0.2f, "eq.band2.q", 1.4f, true },
        { "bell Q by -1: limited to 0.1", 2, 2, -1.0f, "eq.band2.q", 0.1f, true },
        { "slope up one per event, however large", 2, 7, 7.5f, "eq.band7.slope", 5.0f, true },
        { "slope stops at 5", 2, 7, 0.3f, "eq.band7.slope", 5.0f, true },
        { "slope down one", 2, 0, -0.02f, "eq.band0.slope", 0.0f, true },
        { "slope stops at 0", 2, 0, -4.0f, "eq.band0.slope", 0.0f, true },
        { "a tiny delta does nothing", 2, 7, 0.00005f, "eq.band7.slope", 5.0f, false },
        { "away from nodes: the selected cut", 7, -1, -1.0f, "eq.band7.slope", 4.0f, true },
        { "away from nodes: the selected bell", 3, -1, -0.5f, "eq.band3.q", 4.5f, true },
        { "the low shelf ignores the wheel", 2, 1, 1.0f, "eq.band1.gain", 3.0f, false },
    };

    // The rows share one panel and build on each other, so their order matters: band 3's Q goes
    // from 12 to 18 and later to 4.5. The expected Qs fit Q * (1 + 1.5 * dy), limited to 0.1 to
    // 18: 2 * 0.7 = 1.4 and 18 * 0.25 = 4.5. Slopes move one step by the sign of dy alone.
    for (const auto& c : cases)
    {
        panel.selectBand (c.selected);
        GestureCounter gestures (parameter (c.id));
        // A node under the pointer takes the wheel ahead of the selected band, and the selection
        // stays as it was.
        wheel (c.overBand >= 0 ? node (c.overBand) : outside, c.dy);

        EXPECT_NEAR (get (c.id), c.expected, 1.0e-4f) << c.what;
        EXPECT_EQ (panel.getSelectedBand(), c.selected) << c.what;
        EXPECT_EQ (gestures.begins, c.gesture ? 1 : 0) << c.what;
        EXPECT_EQ (gestures.ends, gestures.begins) << c.what;
        EXPECT_EQ (gestures.changesOutside, 0) << c.what;
    }
}

TEST_F (EqPanelTest, SwitchingTheModuleOffGreysEveryBandKnobAtTheNextRefresh)
{
    const auto allKnobs = [this]
    {
        std::vector<Knob*> knobs;

        for (int band = 0; band < kNumEqBands; ++band)
            for (const auto* suffix : { ".freq", ".gain", ".q", ".slope", ".dynThr", ".dynRange" })
                if (auto* knob = panel.getKnob (band, suffix))
                    knobs.push_back (knob);

        return knobs;
    };

    // Two cuts with frequency and slope, two shelves with frequency and gain, and four bells with
    // five knobs each: 28 in all. The check keeps the loops below from passing on an empty list.
    ASSERT_EQ (allKnobs().size(), 2u * 2u + 2u * 2u + 4u * 5u);
    panel.refresh();

    for (auto* knob : allKnobs())
        EXPECT_FALSE (greyed (*knob));

    // Changing the parameter greys nothing by itself; the panel reads the module's state in
    // refresh(), so the knobs stay as they are until then.
    set ("eq.on", 0.0f);

    for (auto* knob : allKnobs())
        EXPECT_FALSE (greyed (*knob));

    panel.refresh();

    for (auto* knob : allKnobs())
        EXPECT_TRUE (greyed (*knob));

    set ("eq.on", 1.0f);
    panel.refresh();

    for (auto* knob : allKnobs())
        EXPECT_FALSE (greyed (*knob));
}

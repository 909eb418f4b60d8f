/*
 * Tests the filter panel from its static helpers up to its rendered pixels. The first three tests
 * hand made-up snapshots to the static functions and compare the results with closed formulas or
 * tables. The others use a fixture with a real processor: they run the filter module or write
 * audio to a tap, call refresh() so that the panel picks it up, then read its bounds, paths,
 * repaints or image. That order matters, since the panel shows new filter output only after a
 * refresh.
 */
#include "editor/panels/FilterPanel.h"
#include "look/ComponentKeys.h"
#include "look/GlassDrawing.h"

#include "editor/PanelTestSupport.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    using paneltest::PanelTest;
    using Rect = juce::Rectangle<int>;
    using Snapshot = FilterDisplaySnapshot;

    // 1 / sqrt(2). At this Q a second-order section's squared magnitude reduces to 1 / (1 + r^4),
    // which is what lets the two formulas below serve as expected values.
    constexpr float kButterworthQ = 0.70710678f;

    // Second-order Butterworth magnitudes in dB at the ratio r = f / cutoff.
    double butterworthLowPassDb (double r) { return -10.0 * std::log10 (1.0 + std::pow (r, 4.0)); }
    // The low pass mirrored around the cutoff. At r = 0.1 it gives -10 log10 (1 + 10^4), about -40
    // dB; r must be above zero.
    double butterworthHighPassDb (double r) { return -10.0 * std::log10 (1.0 + std::pow (r, -4.0)); }

    // Builds a snapshot with a low pass and a high pass in series. The orders are powers of each
    // section's magnitude, so in dB they multiply: order 2 doubles the attenuation. Fields not set
    // here, such as gain and mix, keep their initial values.
    Snapshot sweep (float lowCutoff, float highCutoff, float lowOrder = 1.0f, float highOrder = 1.0f)
    {
        auto s = FilterPanel::initialSnapshot();
        s.lowPassCutoff = lowCutoff;
        s.highPassCutoff = highCutoff;
        s.lowPassQ = s.highPassQ = kButterworthQ;
        s.lowPassOrder = lowOrder;
        s.highPassOrder = highOrder;
        return s;
    }

    // Feedback is left as the initial snapshot has it; the tests that need another value set it
    // themselves.
    Snapshot comb (float frequency, float wet, float q = 2.0f)
    {
        auto s = FilterPanel::initialSnapshot();
        s.isComb = true;
        s.combFrequency = frequency;
        s.combWet = wet;
        s.combQ = q;
        return s;
    }

    // Counts the vertices of a path made of straight lines. Closing a sub-path adds nothing, so a
    // closed outline counts just its corners.
    int countPoints (const juce::Path& path)
    {
        auto n = 0;

        // The || binds tighter than the ?:, so either element type adds one.
        for (juce::Path::Iterator i (path); i.next();)
            n += i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo ? 1 : 0;

        return n;
    }

    // The panel keeps working with the processor it is built on, which the base class provides and
    // which therefore exists before it and outlives it. The size of 320 x 560 is the one the fixed
    // pixel positions in the tests below are worked out for.
    struct FilterPanelTest : PanelTest
    {
        FilterPanelTest()
        {
            processor.filter.prepare (48000.0, 512, 2);
            panel.setSize (320, 560);
        }

        // Runs the filter module for a while so that its ramps arrive and it publishes where.
        void runFilter (int mode, float knob, float reso = 0.0f, int blocks = 20)
        {
            // The settings go straight to the module and leave the parameters alone, so flt.mode
            // and the pills do not follow the mode given here. The default 20 blocks of 512
            // samples last about 213 ms at 48 kHz.
            FilterSettings settings;
            settings.mode = mode;
            settings.knob = knob;
            settings.reso = reso;
            auto noise = signals::noise (512, 0.1f);

            for (int b = 0; b < blocks; ++b)
            {
                // A new buffer for each block, so each one starts from the same noise and not from
                // filtered output.
                auto buffer = signals::makeBuffer (noise, 2);
                processor.filter.process (buffer, settings);
            }
        }

        FilterPanel panel { processor, processor.filter, processor.parameters };
    };
}

TEST (FilterPanelResponse, FollowsTheSnapshotsSectionsPowersGainAndMix)
{
    // With the cutoffs at 20 kHz and 20 Hz both sections are nearly flat in the middle of the
    // range, which leaves the gain to be read almost alone at 1 kHz.
    auto gained = sweep (20000.0f, 20.0f);
    gained.gain = 0.5f;
    auto halfMixed = sweep (100.0f, 20.0f, 2.0f);
    halfMixed.mix = 0.5f;
    auto dry = sweep (100.0f, 20.0f, 2.0f);
    dry.mix = 0.0f;
    auto resonant = sweep (1000.0f, 20.0f);
    resonant.lowPassQ = 4.0f;

    // Sections in series multiply, so their dB values add up. An octave above a squared low pass
    // that is 2 x -12.3 = -24.6 dB. Mix blends amplitudes instead: at 20 kHz the squared 100 Hz
    // low pass is down some 184 dB, so with mix 0.5 only the dry half is left, -6.02 dB. The floor
    // case would reach about -480 dB without the clamp at -90.
    const struct { const char* what; Snapshot s; float hz; double db; } cases[] = {
        { "low pass at its cutoff", sweep (1000.0f, 20.0f), 1000.0f,
          butterworthLowPassDb (1.0) + butterworthHighPassDb (50.0) },
        { "low pass squared an octave up", sweep (1000.0f, 20.0f, 2.0f), 2000.0f,
          2.0 * butterworthLowPassDb (2.0) + butterworthHighPassDb (100.0) },
        { "a power of 1.5 at the cutoff", sweep (1000.0f, 20.0f, 1.5f), 1000.0f,
          1.5 * butterworthLowPassDb (1.0) + butterworthHighPassDb (50.0) },
        { "high pass a decade below its cutoff", sweep (20000.0f, 500.0f), 50.0f,
          butterworthLowPassDb (50.0 / 20000.0) + butterworthHighPassDb (0.1) },
        { "high pass to the fourth", sweep (20000.0f, 500.0f, 1.0f, 4.0f), 400.0f,
          butterworthLowPassDb (0.02) + 4.0 * butterworthHighPassDb (0.8) },
        { "gain 0.5 in the pass band", gained, 1000.0f,
          20.0 * std::log10 (0.5) + butterworthLowPassDb (0.05) + butterworthHighPassDb (50.0) },
        { "mix 0.5 deep in the stop band", halfMixed, 20000.0f, 20.0 * std::log10 (0.5) },
        { "mix 0 is flat", dry, 20000.0f, 0.0 },
        { "a resonance of Q 4 peaks by Q", resonant, 1000.0f, 20.0 * std::log10 (4.0) + butterworthHighPassDb (50.0) },
        { "never below -90 dB", sweep (20.0f, 20.0f, 4.0f), 20000.0f, -90.0 },
        { "comb without wet is flat", comb (1000.0f, 0.0001f), 1000.0f, 0.0 },
        { "comb notch at its frequency", comb (1000.0f, 1.0f), 1000.0f, -90.0 },
        { "half-wet comb at its notch", comb (1000.0f, 0.5f), 1000.0f, 20.0 * std::log10 (0.5) },
        // Two notch frequencies up the loop delay is a whole turn and the low-pass passes it whole;
        // the notch leaves 3 / sqrt(9 + 4 / Q^2).
        { "comb an octave above its notch", comb (1000.0f, 1.0f, 2.0f), 2000.0f, 20.0 * std::log10 (3.0 / std::sqrt (10.0)) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (FilterPanel::responseAt (c.s, c.hz), c.db, 2.0e-3) << c.what;

    // Degenerate values are guarded: no division by zero, no NaN.
    auto broken = sweep (0.0f, 0.0f, 2.0f, 2.0f);
    // A Q of zero in both sections comes on top of cutoffs of zero, so several divisors vanish at
    // once.
    broken.lowPassQ = broken.highPassQ = 0.0f;
    broken.gain = 0.0f;
    auto brokenComb = comb (0.0f, 1.0f, 0.0f);
    brokenComb.combFeedback = 1.0f;

    for (const auto& s : { broken, brokenComb })
        for (const auto hz : { 0.0f, 1.0f, 20.0f, 150.0f, 1000.0f, 20000.0f })
        {
            // The frequencies tried include 0 Hz, where the ratio to a cutoff of zero is
            // undefined.
            const auto db = FilterPanel::responseAt (s, hz);
            EXPECT_TRUE (std::isfinite (db)) << hz;
            EXPECT_GE (db, -90.0f) << hz;
        }
}

TEST (FilterPanelTitle, NamesWhatTheFilterDoesAndReadsItsFrequency)
{
    // Sets only the frequency and so relies on the initial snapshot being on the low-pass side.
    const auto lowPass = [] (float hz) { auto s = FilterPanel::initialSnapshot(); s.displayFrequency = hz; return s; };
    const auto highPass = [] (float hz)
    {
        auto s = FilterPanel::initialSnapshot();
        s.lowPassSide = false;
        s.displayFrequency = hz;
        return s;
    };

    // The cases sit in pairs just either side of each limit: 18999 and 19001 Hz, 21 and 23 Hz, a
    // wet amount of 0.019 and 0.02. A wet amount of exactly 0.02 already counts as a comb.
    const struct { const char* what; Snapshot s; const char* title; } cases[] = {
        { "centre: open", FilterPanel::initialSnapshot(), "Thru" },
        { "low pass just closing", lowPass (18999.0f), "Low pass" },
        { "low pass open above 19 kHz", lowPass (19001.0f), "Thru" },
        { "high pass open below 22 Hz", highPass (21.0f), "Thru" },
        { "high pass", highPass (23.0f), "High pass" },
        { "comb with hardly any wet", comb (800.0f, 0.019f), "Thru" },
        { "comb", comb (800.0f, 0.02f), "Comb" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FilterPanel::titleFor (c.s), c.title) << c.what;

    // From 1000 Hz up the value is in kHz with two decimals, below that in whole Hz. 12345 Hz is
    // 12.345 kHz and reads 12.35, while 999.4 Hz rounds down to 999 and stays in Hz.
    const struct { float hz; const char* value; const char* unit; } readouts[] = {
        { 1500.0f, "1.50", "kHz" }, { 250.0f, "250", "Hz" }, { 1000.0f, "1.00", "kHz" },
        { 999.4f, "999", "Hz" }, { 12345.0f, "12.35", "kHz" }, { 20.0f, "20", "Hz" },
    };

    for (const auto& r : readouts)
    {
        const auto readout = FilterPanel::frequencyReadout (r.hz);
        EXPECT_EQ (readout.value, r.value) << r.hz;
        EXPECT_EQ (readout.unit, r.unit) << r.hz;
    }
}

TEST (FilterPanelSnapshots, DifferBeyondRoundingNoiseOrInAFlag)
{
    const auto base = FilterPanel::initialSnapshot();
    // Member pointers let one loop try each float field on its own, so a field that the comparison
    // skips fails by itself. A float added to the snapshot needs an entry here to be covered.
    float Snapshot::*fields[] = {
        &Snapshot::displayFrequency, &Snapshot::lowPassCutoff, &Snapshot::highPassCutoff, &Snapshot::lowPassQ,
        &Snapshot::highPassQ, &Snapshot::gain, &Snapshot::lowPassOrder, &Snapshot::highPassOrder,
        &Snapshot::combFrequency, &Snapshot::combQ, &Snapshot::combWet, &Snapshot::combFeedback, &Snapshot::mix,
    };

    EXPECT_FALSE (FilterPanel::snapshotsDiffer (base, base));

    for (auto field : fields)
    {
        auto nudged = base;
        // The next representable float upwards, the smallest change there is. It must not count,
        // or rounding in the filter's ramps would redraw the curve.
        nudged.*field = std::nextafter (base.*field, 1.0e9f);
        EXPECT_FALSE (FilterPanel::snapshotsDiffer (base, nudged));

        auto moved = base;
        // The factor moves large values and the offset moves those at or near zero: 20000 becomes
        // about 20020, and 0 becomes 0.001.
        moved.*field = base.*field * 1.001f + 0.001f;
        EXPECT_TRUE (FilterPanel::snapshotsDiffer (base, moved));
    }

    auto flipped = base;
    // The flags have no tolerance. Each is flipped on a new copy of the base, so that neither can
    // hide the other.
    flipped.isComb = true;
    EXPECT_TRUE (FilterPanel::snapshotsDiffer (base, flipped));
    flipped = base;
    flipped.lowPassSide = false;
    EXPECT_TRUE (FilterPanel::snapshotsDiffer (base, flipped));
}

TEST_F (FilterPanelTest, BuildsItsPillsAndKnobs)
{
    EXPECT_EQ (panel.getModePills().getTooltip(), "Filter character - see each mode's identity in the curve");
    EXPECT_TRUE (panel.getModePills().isVisible());

    const struct { Knob& knob; const char* label; bool bipolar, inside; } knobs[] = {
        { panel.getSweepKnob(), "Sweep", true, true },
        { panel.getResoKnob(), "Reso", false, false },
        { panel.getDriveKnob(), "Drive", false, false },
    };

    for (const auto& k : knobs)
    {
        EXPECT_EQ (k.knob.getLabel(), k.label);
        EXPECT_EQ ((bool) k.knob.slider.getProperties()[ComponentKeys::bipolar], k.bipolar) << k.label;
        EXPECT_EQ (k.knob.isReadoutInside(), k.inside) << k.label;
        EXPECT_EQ (k.knob.getParentComponent(), &panel);
    }

    EXPECT_TRUE (panel.getSweepKnob().getTooltip().startsWith ("Bipolar: left of centre sweeps a high cut down"));

    set ("flt.knob", -0.4f);
    EXPECT_NEAR (panel.getSweepKnob().slider.getValue(), -0.4, 1.0e-6);
    // The pills follow the parameter at once, with no refresh in between.
    set ("flt.mode", 4.0f);
    EXPECT_EQ (panel.getModePills().getSelected(), 4);

    // CLEAN at start: no Drive.
    EXPECT_EQ (panel.getLastMode(), 0);
    // The parameter is at 4 by now, a mode that shows Drive, yet the knob stays hidden: the panel
    // takes up a new mode in refresh(), which has not run yet.
    EXPECT_FALSE (panel.getDriveKnob().isVisible());
    EXPECT_TRUE (panel.getResoKnob().isVisible());
}

TEST_F (FilterPanelTest, ModeShowsDriveOnlyWhereItActsAndLaysTheRowOutAgain)
{
    // Body (12, 30, 296, 488): the knob row is the bottom 78 px; one knob centred in an 80 px
    // row, two in a 160 px row.
    const Rect alone (130, 440, 60, 78);
    // The body's centre is x = 12 + 148 = 160. An 80 px row starts at 120 and a 60 px knob centred
    // in it at 130; a 160 px row starts at 80, which puts its knobs at 90 and 170. The top is 30 +
    // 488 - 78 = 440.
    const Rect first (90, 440, 60, 78), second (170, 440, 60, 78);

    // Modes with and without Drive alternate, so each step has to toggle the knob and move Reso,
    // and a layout left from the step before would show.
    const struct { int mode; bool drive; } modes[] = {
        { 1, true }, { 0, false }, { 2, true }, { 3, false }, { 4, true }, { 5, false }, { 6, true },
    };

    for (const auto& m : modes)
    {
        set ("flt.mode", (float) m.mode);
        panel.refresh();

        EXPECT_EQ (panel.getLastMode(), m.mode);
        EXPECT_EQ (panel.getDriveKnob().isVisible(), m.drive) << m.mode;
        EXPECT_EQ (panel.getResoKnob().getBounds(), m.drive ? first : alone) << m.mode;

        // Where the hidden knob lies is left open; its bounds matter only while it is shown.
        if (m.drive)
        {
            EXPECT_EQ (panel.getDriveKnob().getBounds(), second) << m.mode;
        }
    }
}

// The curve gets what the fixed rows leave. At 320 x 560 the body is 488 px high, the pills take
// 50, and the 202 are the Sweep knob's 94, the knob row's 78 and three gaps of 10, so 236 remain.
// At a height of 410 only 338 - 50 - 202 = 86 px would remain, less than 96, so the compact sizes
// with gaps of 4 apply and leave the curve 122.
TEST_F (FilterPanelTest, LaysOutCurvePillsSweepAndKnobRowsFromTheBottom)
{
    // Bodies: (12, 30, w - 24, h - 72) under a one-line trim strip, (12, 30, w - 24, h - 82)
    // under a two-line one. "LADDER", the widest pill label, is 43.5 px wide at 10 pt, so 104 px
    // hold two columns and 296 px four. The pills take ceil (7 / columns) rows of 24 px + 2; the
    // regular knobs need 96 px left over the pills + 202.
    const struct
    {
        const char* what;
        int w, h, columns;
        bool regular;
        // In the shortest case the body spans y = 30 to 158. The knob row takes 72 px and a gap 4,
        // which leaves 30 to 82 for Sweep. Centred on y = 56, the 82 px knob starts at 15, above
        // the body, while the curve and the pills shrink to zero height.
        Rect curve, pills, sweep, reso;
    } cases[] = {
        { "tall: regular knobs", 320, 560, 4, true,
          Rect (12, 30, 296, 236), Rect (12, 276, 296, 50), Rect (112, 336, 96, 94), Rect (130, 440, 60, 78) },
        { "a few hundred px: compact knobs", 320, 410, 4, false,
          Rect (12, 30, 296, 122), Rect (12, 156, 296, 50), Rect (118, 210, 84, 82), Rect (134, 296, 52, 72) },
        { "narrow: pills in two columns", 128, 700, 2, true,
          Rect (12, 30, 104, 318), Rect (12, 358, 104, 98), Rect (16, 466, 96, 94), Rect (34, 570, 60, 78) },
        { "too short for the Sweep knob: centred on its 52 px row", 320, 200, 4, false,
          Rect (12, 30, 296, 0), Rect (12, 30, 296, 0), Rect (118, 15, 84, 82), Rect (134, 86, 52, 72) },
    };

    for (const auto& c : cases)
    {
        // One panel goes through all the sizes, so each case also checks that nothing is left over
        // from the one before.
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.getModePills().maxColumns, c.columns) << c.what;
        // Compares addresses, so the panel has to return one of the two shared size objects and
        // not a copy.
        EXPECT_EQ (&panel.getKnobSizes(), c.regular ? &KnobSizes::regular : &KnobSizes::compact) << c.what;
        EXPECT_EQ (panel.getCurveArea(), c.curve) << c.what;
        EXPECT_EQ (panel.getModePills().getBounds(), c.pills) << c.what;
        EXPECT_EQ (panel.getSweepKnob().getBounds(), c.sweep) << c.what;
        EXPECT_EQ (panel.getResoKnob().getBounds(), c.reso) << c.what;
    }
}

TEST_F (FilterPanelTest, CurveFollowsTheModulesSnapshotOnlyWhenItMoves)
{
    panel.setVisible (true);

    // Before the first refresh: the panel's own open snapshot.
    EXPECT_EQ (countPoints (panel.getCurvePath()), 160);
    EXPECT_FALSE (FilterPanel::snapshotsDiffer (panel.getShownSnapshot(), FilterPanel::initialSnapshot()));

    // Fully left in mode 1, which takes the low-pass cutoff far down from where the open snapshot
    // has it. The recording starts after this, so it holds what the refresh causes.
    runFilter (1, -1.0f);
    auto& repaints = paneltest::recordRepaints (panel);
    panel.refresh();

    const auto shown = panel.getShownSnapshot();
    EXPECT_FALSE (FilterPanel::snapshotsDiffer (shown, processor.filter.getDisplaySnapshot()));
    EXPECT_TRUE (shown.lowPassSide);
    EXPECT_LT (shown.lowPassCutoff, 1000.0f);
    EXPECT_NE (std::find (repaints.areas.begin(), repaints.areas.end(), Rect (-1, -1, -1, -1)), repaints.areas.end());

    // Each of the 160 points lies on the response at its frequency.
    const auto area = panel.getCurveArea().toFloat();
    auto i = 0;

    for (juce::Path::Iterator it (panel.getCurvePath()); it.next(); ++i)
    {
        // x runs evenly while frequency runs by ratio: 20 Hz x 1000^t covers 20 Hz to 20 kHz.
        // Point 53 has t = 1/3 and stands for 200 Hz.
        const auto t = (float) i / 159.0f;
        EXPECT_NEAR (it.x1, area.getX() + area.getWidth() * t, 1.0e-3f);
        EXPECT_NEAR (it.y1, panel.dbToY (FilterPanel::responseAt (shown, 20.0f * std::pow (1000.0f, t))), 1.0e-3f) << i;
    }

    EXPECT_EQ (i, 160);

    // Nothing moved: nothing repainted.
    repaints.areas.clear();
    // The filter has not run since the last refresh, so the snapshot is the one already shown.
    panel.refresh();
    EXPECT_TRUE (repaints.areas.empty());
}

TEST_F (FilterPanelTest, CombCurveTakesAPointPerPixelUpToSevenHundredAndTwenty)
{
    runFilter (6, 0.6f);
    panel.refresh();
    ASSERT_TRUE (panel.getShownSnapshot().isComb);
    EXPECT_EQ (FilterPanel::titleFor (panel.getShownSnapshot()), "Comb");

    // The curve is 24 px narrower than the panel, and its width is held between 160 and 720
    // points: 320 gives 296, 800 gives 776 and so 720, 180 gives 156 and so 160.
    const struct { int width, points; } cases[] = { { 320, 296 }, { 800, 720 }, { 180, 160 }, { 100, 160 } };

    for (const auto& c : cases)
    {
        // Resizing alone has to rebuild the path, since no refresh follows.
        panel.setSize (c.width, 560);
        EXPECT_EQ (countPoints (panel.getCurvePath()), c.points) << c.width;
    }
}

TEST_F (FilterPanelTest, TitleAndReadoutFollowTheSweep)
{
    const auto readoutArea = [this]
    {
        // The readout's box is 82 x 15 px, 4 px below the curve area's top and ending 8 px before
        // its right edge. At the fixture's size that is (218, 34, 82, 15).
        const auto area = panel.getCurveArea();
        return Rect (area.getRight() - 90, area.getY() + 4, 82, 15);
    };

    // The brightest pixel in the box tells whether there is text: the bare graph stays below 0.5
    // and the digits go above 0.8. Each call renders the panel again, so it sees the latest
    // refresh.
    const auto readoutInk = [this, &readoutArea]
    { return probe::brightest (paneltest::renderComponent (panel), readoutArea()).getBrightness(); };

    // Centre: "Thru", no readout.
    runFilter (1, 0.0f);
    panel.refresh();
    EXPECT_EQ (FilterPanel::titleFor (panel.getShownSnapshot()), "Thru");
    EXPECT_LT (readoutInk(), 0.5f);

    runFilter (1, -0.8f);
    panel.refresh();
    EXPECT_EQ (FilterPanel::titleFor (panel.getShownSnapshot()), "Low pass");
    EXPECT_GT (readoutInk(), 0.8f);

    // Goes from the low-pass to the high-pass side on the same panel, so the title has to follow
    // the change of side.
    runFilter (3, 0.8f);
    panel.refresh();
    EXPECT_EQ (FilterPanel::titleFor (panel.getShownSnapshot()), "High pass");
    // Below 22 Hz the high pass would count as open and the title would be Thru.
    EXPECT_GT (panel.getShownSnapshot().displayFrequency, 22.0f);
}

TEST_F (FilterPanelTest, SwitchedOffTheCurveIsGreyWithAFainterFillAndTheKnobsGreyed)
{
    runFilter (0, -0.7f);
    panel.refresh();

    // In the pass band the 2 px stroke covers the whole pixel row the curve passes through.
    const auto area = panel.getCurveArea();
    const auto x = area.getX() + 40;
    // The frequency under the probed column by the curve's own axis: 40 of 296 px gives 20 x
    // 1000^0.135, about 51 Hz.
    const auto hz = 20.0f * std::pow (1000.0f, 40.0f / (float) area.getWidth());
    const auto y = (int) panel.dbToY (FilterPanel::responseAt (panel.getShownSnapshot(), hz));
    // Makes sure the curve is high up at this column; otherwise the halfway row probed for the
    // fill might not lie below it.
    ASSERT_LT (y, area.getY() + area.getHeight() / 3);
    const auto below = area.getY() + area.getHeight() / 2;

    const auto on = paneltest::renderComponent (panel);
    // The filter does not run again, so the curve stays where it was and the same pixels can be
    // compared in both images.
    set ("flt.on", 0.0f);
    panel.refresh();
    const auto off = paneltest::renderComponent (panel);

    EXPECT_TRUE (probe::near (probe::at (on, x, y), juce::Colour (0xff9af3e8), 2));
    EXPECT_TRUE (probe::near (probe::at (off, x, y), juce::Colour (0xff2e323b), 2));
    // Three pixels up is clear of the 2 px stroke, so what differs here is the glow alone.
    EXPECT_GT (probe::at (on, x, y - 3).getGreen(), probe::at (off, x, y - 3).getGreen() + 10);   // glow
    EXPECT_GT (probe::at (on, x, below).getGreen(), probe::at (off, x, below).getGreen() + 10);   // fill

    // Drive is hidden in mode 0 but has to be greyed too, so that it is right when a mode brings
    // it back.
    for (auto* knob : { &panel.getSweepKnob(), &panel.getResoKnob(), &panel.getDriveKnob() })
        EXPECT_TRUE ((bool) knob->slider.getProperties()[ComponentKeys::glassOff]);
}

TEST_F (FilterPanelTest, SpectrumComesFromTheFilterTapOnly)
{
    processor.moduleTaps[filterModule].prepare();
    processor.moduleTaps[eqModule].prepare();
    panel.refresh();
    ASSERT_TRUE (panel.isShowingSpectrum());

    // 1500 Hz falls exactly on a bin: 48000 / 2048 = 23.4375 Hz per bin, and 64 x 23.4375 = 1500.
    // That is why the checks read bin 64.
    const auto tone = signals::makeBuffer (signals::sine (1500.0, 48000.0, 2048), 2);

    // New audio elsewhere is not this panel's.
    processor.moduleTaps[eqModule].write (tone);
    panel.refresh();
    // -66 dB is the spectrum's floor, so the bin has not moved.
    EXPECT_FLOAT_EQ (panel.getSpectrum()[64], -66.0f);

    auto& repaints = paneltest::recordRepaints (panel);
    processor.moduleTaps[filterModule].write (tone);
    panel.refresh();
    // One refresh covers 55% of the way from the floor to the tone's 0 dB: -66 + 36.3 = -29.7.
    EXPECT_NEAR (panel.getSpectrum()[64], -66.0f + 66.0f * 0.55f, 0.05f);
    // The filter itself has not run, so only the graph needs painting and not the whole panel.
    ASSERT_EQ (repaints.areas.size(), 1u);
    EXPECT_EQ (repaints.areas[0], panel.getCurveArea());

    // 96 points from 20 Hz to 20 kHz between the two bottom corners.
    EXPECT_EQ (countPoints (panel.getSpectrumPath()), 96 + 2);
    const auto outline = panel.getSpectrumPath().getBounds();
    const auto area = panel.getCurveArea().toFloat();
    auto loudest = -66.0f;

    // Looks for the loudest level at the outline's own 96 frequencies. They lie about 7.5% apart
    // and can miss the centre of the tone's bin, so the outline's top need not reach that bin's
    // level.
    for (int j = 0; j < 96; ++j)
        loudest = std::max (loudest, spectrumLevelAt (panel.getSpectrum(), 20.0 * std::pow (1000.0, j / 95.0), 48000.0));

    // Without this a flat outline on the floor would also meet the height check below.
    EXPECT_GT (loudest, -60.0f);
    EXPECT_FLOAT_EQ (outline.getX(), area.getX());
    EXPECT_FLOAT_EQ (outline.getBottom(), area.getBottom());
    // The level maps linearly to height, with -66 dB at the bottom edge and 0 dB at the top; -33
    // dB would lie halfway.
    EXPECT_NEAR (outline.getY(), area.getBottom() - area.getHeight() * (loudest + 66.0f) / 66.0f, 1.0e-3f);
}

TEST_F (FilterPanelTest, PaintsSpectrumGridLinesLabelsAndTheReadout)
{
    // Curve area (12, 30, 296, 236). Fully left in CLEAN: a 20 Hz low pass that keeps the curve
    // on the graph's floor from a few hundred Hz up, so nothing lies over the probes there.
    runFilter (0, -1.0f);
    auto& tap = processor.moduleTaps[filterModule];
    tap.prepare();
    panel.refresh();

    // The bare graph background, drawn with the same area and corner radius. The expected colours
    // are blended over its pixel at the same place, so the probes do not depend on its shading.
    const auto background = probe::render (panel.getWidth(), panel.getHeight(), [this] (juce::Graphics& g)
                                           { drawScopeBackground (g, panel.getCurveArea().toFloat(), 8.0f); });
    // Rendered before anything is written to the tap, so the grid can be checked without a
    // spectrum in the way.
    const auto silent = paneltest::renderComponent (panel);

    // An impulse mid-window: a flat spectrum at 20 log10 (1 / 512) = -54.2 dB, its outline at
    // y = 266 - 236 x 11.8 / 66 = 223.8.
    const auto impulse = signals::impulse (2048, 1024);

    // The level nears its target step by step. With 55% of the gap closed each time, 40 rounds
    // leave practically nothing of it. The impulse is written anew each round because a refresh
    // needs new audio to move the spectrum.
    for (int i = 0; i < 40; ++i)
    {
        tap.write (signals::makeStereo (impulse, impulse));
        panel.refresh();
    }

    const auto analysed = paneltest::renderComponent (panel);
    // The colour expected for a grid line: white at alpha 23 over whatever lies beneath it.
    const auto line = [] (juce::Colour under) { return probe::over (juce::Colours::white.withAlpha ((juce::uint8) 23), under); };

    // The 100, 1k and 10k lines are 1 px wide at x = 81, 180 and 278, from T + 20 = 50 to
    // T + H - 16 = 250 (exclusive).
    const struct { const char* what; const juce::Image& image; int x, y; bool onLine; } probes[] = {
        { "the 1k line's top", silent, 180, 50, true },
        { "above the 1k line", silent, 180, 49, false },
        { "the 1k line's bottom", silent, 180, 249, true },
        { "below the 1k line", silent, 180, 250, false },
        { "the 10k line's bottom", silent, 278, 249, true },
        { "below the 10k line", silent, 278, 250, false },
        { "the 100 line", silent, 81, 150, true },
        { "beside the 100 line", silent, 82, 150, false },
        { "the 1k line over the spectrum", analysed, 180, 240, true },
    };

    for (const auto& p : probes)
    {
        auto under = probe::at (background, p.x, p.y);

        // In the analysed image the spectrum's fill goes on first and the line over it, which
        // fixes the painting order. The image is told by its address, which works because the
        // table holds references.
        if (&p.image == &analysed)
            under = probe::over (juce::Colour (0xff949dab).withAlpha ((juce::uint8) 31), under);

        EXPECT_TRUE (probe::near (probe::at (p.image, p.x, p.y), p.onLine ? line (under) : under, 1)) << p.what;
    }

    // The spectrum fills below its outline at alpha 31 and leaves the graph above it alone.
    const auto fillProbe = juce::Point<int> (226, 245);
    // x = 226 lies between the 1k line at 180 and the 10k line at 278. y = 245 is below the
    // outline at about 224, and the next probe at 200 is above it.
    EXPECT_TRUE (probe::near (probe::at (analysed, fillProbe.x, fillProbe.y),
                              probe::over (juce::Colour (0xff949dab).withAlpha ((juce::uint8) 31),
                                           probe::at (background, fillProbe.x, fillProbe.y)), 1));
    EXPECT_TRUE (probe::near (probe::at (analysed, 226, 200), probe::at (background, 226, 200), 1));

    for (const auto& [hz, text] : { std::pair { 100.0f, "100" }, std::pair { 1000.0f, "1k" }, std::pair { 10000.0f, "10k" } })
        EXPECT_TRUE (paneltest::showsText (silent, { panel.frequencyToX (hz) - 20.0f, 266.0f - 15.0f, 40.0f, 13.0f }, text,
                                           juce::Colour (0xff949dab), juce::Justification::centred));
}

TEST_F (FilterPanelTest, ReadoutShowsUnlessTheTitleSaysThru)
{
    const auto readoutInk = [this]
    {
        const auto area = panel.getCurveArea();
        const auto readout = Rect (area.getRight() - 90, area.getY() + 4, 82, 15);
        return probe::brightest (paneltest::renderComponent (panel), readout).getBrightness();
    };

    // The comb at centre comes last, after a case that shows the readout, so it also checks that
    // the readout goes away again.
    const struct { const char* what; int mode; float knob; const char* title; bool readout; } cases[] = {
        { "DJ at centre", 1, 0.0f, "Thru", false },
        { "COMB with an amount", 6, 0.6f, "Comb", true },
        { "COMB at centre", 6, 0.0f, "Thru", false },
    };

    for (const auto& c : cases)
    {
        runFilter (c.mode, c.knob);
        panel.refresh();
        EXPECT_EQ (FilterPanel::titleFor (panel.getShownSnapshot()), c.title) << c.what;
        // A single limit serves both outcomes: text has to be brighter than 0.8, and without text
        // nothing in the box may be.
        EXPECT_EQ (readoutInk() > 0.8f, c.readout) << c.what;
    }
}

TEST_F (FilterPanelTest, SpectrumPeaksAtTheToneAtTheSessionsSampleRate)
{
    // 3 kHz is bin 64 at 96 kHz; read at 48 kHz it would show at 1.5 kHz, an octave low.
    processor.prepareToPlay (96000.0, 512);
    // The samples go straight to the tap, 2048 at once, whatever the block size given above. On
    // the 296 px axis an octave is about 30 px, so a wrong sample rate would miss the tolerance of
    // about 3 px by far.
    processor.moduleTaps[filterModule].write (signals::makeBuffer (signals::sine (3000.0, 96000.0, 2048), 2));
    panel.refresh();

    // The outline's points are W / 95 apart.
    EXPECT_NEAR (paneltest::outlinePeak (panel.getSpectrumPath()).x, panel.frequencyToX (3000.0f), 296.0f / 95.0f);
}

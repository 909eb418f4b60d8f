/*
 * Tests the saturation panel against a real parameter tree: control bindings, layout, the transfer
 * curve and its repaints. Parameter changes reach the graph in two steps. A refresh takes over the
 * mode, drive and on state, and the next paint rebuilds the cached curve if it was dropped. The
 * tests therefore set a parameter, refresh and only then render or compute, and some leave a step
 * out to show what depends on it. Expected curves are worked out here from formulas, and the
 * pictures are probed at single pixels.
 */
#include "editor/panels/SaturationPanel.h"
#include "look/ComponentKeys.h"
#include "look/GlassSegments.h"

#include "editor/PanelTestSupport.h"
#include "support/ControlFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    using paneltest::PanelTest;
    using Rect = juce::Rectangle<int>;

    // The position in this list is the value of sat.mode, so 0 is TAPE and 8 is HARD in the tests
    // below.
    const juce::StringArray nineModes { "TAPE", "TUBE", "DRIVE", "FUZZ", "AIR", "CONSOLE", "XFMR", "SOFT", "HARD" };

    struct SaturationPanelTest : PanelTest
    {
        // The base class is constructed before this member, so its processor already exists when
        // the panel binds to the parameters.
        SaturationPanel panel { processor.parameters };
    };

    // A property that was never set reads as false, so a knob no refresh has greyed counts as lit.
    bool greyed (Knob& knob) { return (bool) knob.slider.getProperties()[ComponentKeys::glassOff]; }

    // Collects only the points of moves and straight lines. A curve drawn with quadratic or cubic
    // segments would come out short and fail the point counts in the tests.
    std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;
        juce::Path::Iterator it (path);

        while (it.next())
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                points.push_back ({ it.x1, it.y1 });

        return points;
    }

    using paneltest::repainted;
    using paneltest::touched;

    // A tree whose drive has no step, so that the redraw threshold itself can be seen.
    juce::AudioProcessorValueTreeState::ParameterLayout fineDriveLayout()
    {
        // Holds only the on state, mode, drive and colour; the panel built on it gets no sat.mix
        // and no sat.trim.
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "sat.on", 1 }, "On", true));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "sat.mode", 1 }, "Mode", nineModes, 0));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "sat.drive", 1 }, "Drive",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "sat.color", 1 }, "Color",
                                                                 juce::NormalisableRange<float> (-1.0f, 1.0f), 0.0f));
        return layout;
    }
}

TEST_F (SaturationPanelTest, ControlsAreBoundToTheHeatParameters)
{
    const struct
    {
        Knob& knob;
        const char* id;
        const char* label;
        bool inside, bipolar;
        float value;
        const char* tooltip;
    } knobs[] = {
        { panel.driveKnob, "sat.drive", "Drive", true, false, 0.42f,
          "How hard the signal hits this mode's curve - more drive, more harmonics" },
        { panel.colorKnob, "sat.color", "Color", false, true, -0.3f,
          "Tilts the drive toward the low end or the top - bipolar, 0 is the mode's own natural balance" },
        { panel.mixKnob, "sat.mix", "Mix", false, false, 0.75f, "Parallel blend - 0% is bit-exact dry, 100% is fully saturated" },
    };

    for (const auto& k : knobs)
    {
        EXPECT_EQ (k.knob.getParentComponent(), &panel) << k.id;
        EXPECT_TRUE (k.knob.isVisible()) << k.id;
        EXPECT_EQ (k.knob.getLabel(), k.label);
        EXPECT_EQ (k.knob.isReadoutInside(), k.inside) << k.id;
        EXPECT_EQ ((bool) k.knob.slider.getProperties()[ComponentKeys::bipolar], k.bipolar) << k.id;
        EXPECT_EQ (k.knob.getTooltip(), k.tooltip);

        // The binding is tried in both directions: first the parameter moves the slider, then the
        // slider moves the parameter.
        set (k.id, k.value);
        EXPECT_NEAR (k.knob.slider.getValue(), k.value, 1.0e-6) << k.id;
        // The synchronous notification lets the slider's listeners run before the next line reads
        // the parameter.
        k.knob.slider.setValue (0.5, juce::sendNotificationSync);
        EXPECT_NEAR (get (k.id), 0.5f, 1.0e-6f) << k.id;
    }

    EXPECT_EQ (panel.modeGrid.getParentComponent(), &panel);
    EXPECT_EQ (panel.modeGrid.getLabels(), nineModes);
    EXPECT_EQ (panel.modeGrid.getTooltip(), "Nine voices: tape, tube, drive (TS), fuzz, air (top band only), console, "
                                            "transformer (lows only), soft and hard clip");
    // Modes count from zero, so 6 is XFMR.
    set ("sat.mode", 6.0f);
    EXPECT_EQ (panel.modeGrid.getSelected(), 6);

    EXPECT_EQ (panel.getShortName(), "HEAT");
    EXPECT_TRUE (panel.isModuleOn());
    set ("sat.on", 0.0f);
    EXPECT_FALSE (panel.isModuleOn());
    EXPECT_TRUE (panel.hasTrimStrip());
    set ("sat.trim", -4.5f);
    EXPECT_NEAR (panel.getTrimSlider().getValue(), -4.5, 1.0e-6);
}

TEST_F (SaturationPanelTest, StacksGridGraphDriveAndKnobRowInTheBody)
{
    // Body height H = h - 72 (one-line trim strip) or h - 82 (two lines, below 194 px).
    const struct
    {
        const char* what;
        int w, h, columns;
        Rect grid, graph, drive, color, mix;
    } cases[] = {
        { "regular", 300, 560, 3, { 12, 30, 276, 74 }, { 12, 114, 276, 212 }, { 102, 336, 96, 94 }, { 80, 440, 60, 78 },
          { 160, 440, 60, 78 } },
        { "compact: H - g below 298", 300, 440, 3, { 12, 30, 276, 74 }, { 12, 108, 276, 128 }, { 108, 240, 84, 82 },
          { 88, 326, 52, 72 }, { 160, 326, 52, 72 } },
        { "two columns, five rows", 124, 700, 2, { 12, 30, 100, 122 }, { 12, 162, 100, 294 }, { 14, 466, 96, 94 },
          { 12, 570, 50, 78 }, { 62, 570, 50, 78 } },
        { "one column, nine rows", 84, 700, 1, { 12, 30, 60, 218 }, { 12, 258, 60, 198 }, { -6, 466, 96, 94 },
          { 12, 570, 30, 78 }, { 42, 570, 30, 78 } },
        { "no room for the graph: the knob centred on a smaller slot", 300, 250, 3, { 12, 30, 276, 74 },
          { 12, 108, 276, 0 }, { 108, 79, 84, 82 }, { 88, 136, 52, 72 }, { 160, 136, 52, 72 } },
    };

    for (const auto& c : cases)
    {
        // How many columns the labels fit is the kit's to say; the case needs this many.
        ASSERT_EQ (segmentColumnsToFit (nineModes, (float) (c.w - 24), 3), c.columns) << c.what;

        // One panel goes through all the sizes, so each layout also has to replace whatever the
        // previous one left behind.
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.modeGrid.getColumns(), c.columns) << c.what;
        // The grid's height is 24 px per row plus 2: three rows give 74, five give 122 and nine
        // give 218.
        EXPECT_EQ (panel.modeGrid.getBounds(), c.grid) << c.what;
        // The graph takes what the fixed parts leave. In the regular case the body runs from 30 to
        // 30 + 488 = 518; the knob row takes 78, the drive knob 94 and the grid 74, and three gaps
        // of 10 leave 212. The compact form uses gaps of 4.
        EXPECT_EQ (panel.getGraphArea(), c.graph) << c.what;
        // The drive knob keeps its size and stays centred even where it does not fit. A panel 84
        // wide puts the 96 px knob at (84 - 96) / 2 = -6. In the last case the slot runs only from
        // 108 to 132, so the 82 px knob is centred on 120 and starts at 79, over the grid.
        EXPECT_EQ (panel.driveKnob.getBounds(), c.drive) << c.what;
        // Colour and mix form a centred pair with 20 px between them, as in 60 + 20 + 60 from x 80
        // on a 300 px panel. When the body is too narrow they split it in halves without a gap: 50
        // each of 100, or 30 each of 60.
        EXPECT_EQ (panel.colorKnob.getBounds(), c.color) << c.what;
        EXPECT_EQ (panel.mixKnob.getBounds(), c.mix) << c.what;
    }
}

TEST_F (SaturationPanelTest, TransferCurveIsTheModesStaticCurveAtTheDrive)
{
    // Curve constants from the saturation module's definitions: k the input scale, r the
    // reference level 0.5 + 0.5 (1 - drive)^4, g the make-up gain.
    const auto reference = [] (float drive) { return 0.5f + 0.5f * std::pow (1.0f - drive, 4.0f); };
    // The gain is chosen so that an input at the reference level comes out unchanged. At drive
    // 0.3, r = 0.5 + 0.5 * 0.2401 = 0.62 and k = 1.07, and tapeGain * tanh (k r) is r again.
    const auto tapeK = 3.5f * 0.3f + 0.02f;
    const auto tapeGain = reference (0.3f) / std::tanh (reference (0.3f) * tapeK);
    // At full drive the reference level has fallen to 0.5, so the sine is scaled to pass through
    // (0.5, 0.5).
    const auto consoleGain = 0.5f / std::sin (0.5f * 1.37f);
    const auto tubeK = 3.0f * 0.6f + 0.02f, tubeBias = 0.3f * 0.6f, tubeR = reference (0.6f);
    // The bias makes the two halves of the curve unequal, so the gain is set on the whole swing:
    // the outputs at +r and -r lie 2 r apart, although neither has to equal its input.
    const auto tubeGain = 2.0f * tubeR / (std::tanh ((tubeR - tubeBias) * tubeK) + std::tanh ((tubeR + tubeBias) * tubeK));
    // k is 1.21 and r is 0.62, which makes r k about 0.75. The gain below may therefore use the
    // cubic; at 1 or above it would need the flat value of 2/3.
    const auto softK = 4.0f * 0.3f + 0.01f, softR = reference (0.3f); // r k below 1: on the cubic part
    const auto softGain = softR / (softR * softK - std::pow (softR * softK, 3.0f) / 3.0f);

    const struct
    {
        const char* what;
        int mode;
        float drive;
        // The lambdas capture different constants and so have different types; std::function lets
        // them share one table.
        std::function<float (float)> output;
    } cases[] = {
        { "HARD at drive 0: the unity line", 8, 0.0f, [] (float t) { return t; } },
        { "HARD at full drive: steep, flat at half scale", 8, 1.0f,
          [] (float t) { return 0.5f * juce::jlimit (-1.0f, 1.0f, 12.0f * t); } },
        { "CONSOLE at full drive: a sine", 5, 1.0f, [=] (float t) { return consoleGain * std::sin (1.37f * t); } },
        { "TAPE", 0, 0.3f, [=] (float t) { return tapeGain * std::tanh (tapeK * t); } },
        { "TUBE: biased, its offset removed", 1, 0.6f,
          [=] (float t) { return (std::tanh ((tubeBias + t) * tubeK) - std::tanh (tubeBias * tubeK)) * tubeGain; } },
        { "SOFT: cubic, flat beyond |u| = 1", 7, 0.3f,
          [=] (float t)
          {
              const auto u = softK * t;
              return softGain * (std::abs (u) < 1.0f ? u - u * u * u / 3.0f : (u < 0.0f ? -2.0f : 2.0f) / 3.0f);
          } },
    };

    // Position and proportions are uneven on purpose for the checks below: the centre is (110, 70)
    // with half sizes 100 and 50, so a swapped axis or a forgotten offset shows up.
    const juce::Rectangle<float> area (10.0f, 20.0f, 200.0f, 100.0f);

    for (const auto& c : cases)
    {
        set ("sat.mode", (float) c.mode);
        set ("sat.drive", c.drive);
        // Without this poll the curve would still be computed for the previous case's mode and
        // drive.
        panel.refresh();
        panel.computeTransferCurve (area);
        EXPECT_TRUE (panel.isCurveValid());

        const auto points = pathPoints (panel.getTransferPath());
        ASSERT_EQ (points.size(), 97u) << c.what;

        for (size_t i = 0; i < points.size(); ++i)
        {
            // 97 points cover -1 to 1 in steps of 1/48: point 0 is -1, point 48 is exactly 0 and
            // point 96 is 1.
            const auto t = (float) i / 48.0f - 1.0f;
            const auto s = juce::jlimit (-1.0f, 1.0f, c.output (t));
            EXPECT_NEAR (points[i].x, 110.0f + 100.0f * t, 1.0e-3f) << c.what << " at " << t;
            // Screen y grows downwards, hence the minus: full positive output lies at 20, the top
            // of the area, and full negative output at 120.
            EXPECT_NEAR (points[i].y, 70.0f - 50.0f * s, 2.0e-3f) << c.what << " at " << t;
        }
    }
}

TEST_F (SaturationPanelTest, BeforeTheFirstRefreshTheCurveIsTapeAtNoDrive)
{
    // The tree says HARD at full drive but no refresh follows. A curve that read the parameters
    // directly would end at half scale, y 25, where the expected one ends at y 0.
    set ("sat.mode", 8.0f);
    set ("sat.drive", 1.0f);
    panel.computeTransferCurve ({ 0.0f, 0.0f, 100.0f, 100.0f });

    const auto points = pathPoints (panel.getTransferPath());
    ASSERT_EQ (points.size(), 97u);
    // TAPE at drive 0 has k = 0.02 and a reference level of 1, so the gain of about 50 turns the
    // slight tanh into almost a straight unity line.
    const auto gain = 1.0f / std::tanh (0.02f);

    for (size_t i = 0; i < points.size(); i += 8)
    {
        const auto t = (float) i / 48.0f - 1.0f;
        EXPECT_NEAR (points[i].y, 50.0f - 50.0f * gain * std::tanh (0.02f * t), 2.0e-3f) << t;
    }
}

TEST (SaturationPanelRefresh, RedrawsTheGraphOnlyForOnStateModeOrADriveStepOfAtLeast0002)
{
    // Declared first, so that the temporary home is in place before the processor and the panel
    // are made and is removed after both are gone.
    paneltest::TemporaryHome home;
    ControlTestProcessor tree (fineDriveLayout());
    SaturationPanel panel (tree.state);
    panel.setSize (300, 560);
    auto& recorder = paneltest::recordRepaints (panel);
    const auto graph = panel.getGraphArea();
    ASSERT_FALSE (graph.isEmpty());

    const auto poll = [&] { return paneltest::repaintsOfPoll (panel, recorder); };

    auto areas = poll();
    EXPECT_TRUE (repainted (areas, graph)) << "the first poll draws the curve";
    EXPECT_TRUE (repainted (areas, { 0, 0, 300, 26 }));
    // A second poll with nothing changed has to leave the graph alone.
    EXPECT_FALSE (touched (poll(), graph));

    // The steps build on each other, since drive is compared with the value last drawn and not
    // with the last one polled. After 0.5 is drawn, 0.5015 is too close and 0.5 remains the drawn
    // value. 0.5021 is only 0.0006 further on but 0.0021 from 0.5, so it redraws. Slow movements
    // thus add up instead of getting lost.
    const paneltest::RepaintStep steps[] = {
        { "drive to 0.5", "sat.drive", 0.5f, true },
        { "drive by 0.0015", "sat.drive", 0.5015f, false },
        { "drive 0.0021 from the drawn value", "sat.drive", 0.5021f, true },
        { "colour", "sat.color", 0.8f, false },
        { "mode", "sat.mode", 3.0f, true },
        { "same mode", "sat.mode", 3.0f, false },
        { "module off", "sat.on", 0.0f, true },
        { "module on", "sat.on", 1.0f, true },
    };

    for (const auto& s : steps)
    {
        tree.set (s.id, s.value);
        // Painting between the change and the poll fills the cache again with the old mode and
        // drive. Only with a valid curve before the poll can the check below tell whether the poll
        // dropped it.
        paneltest::renderComponent (panel);
        ASSERT_TRUE (panel.isCurveValid());

        areas = poll();
        EXPECT_EQ (repainted (areas, graph), s.redraw) << s.what;
        EXPECT_EQ (touched (areas, graph), s.redraw) << s.what;

        // A new mode or drive drops the cached curve; the on state only recolours it.
        const auto newCurve = s.redraw && juce::String (s.id) != "sat.on";
        EXPECT_EQ (panel.isCurveValid(), ! newCurve) << s.what;
    }
}

TEST_F (SaturationPanelTest, OffGreysTheKnobsAndDrawsTheCurveDarkWithoutGlow)
{
    // HARD at drive 0.5 is flat at half scale beyond |t| = 1/6.5: at t = 0.6 the curve is a
    // horizontal line a quarter of the inner height below the inner top.
    panel.setSize (300, 560);
    set ("sat.mode", 8.0f);
    set ("sat.drive", 0.5f);

    // The curve is drawn inside the graph area less a margin of 10 px, so the probe positions are
    // worked out from there.
    const auto inner = panel.getGraphArea().reduced (10);
    // t runs from -1 to 1 across the inner width, so t = 0.6 lies at (0.6 + 1) / 2 = 0.8 of it.
    const auto x = (int) (inner.getX() + inner.getWidth() * 0.8f);
    const auto y = inner.getY() + inner.getHeight() / 4;
    const Rect onCurve (x - 1, y - 1, 3, 3);
    // 4 px above the line: off the stroke itself, but near enough to be tinted by the glow.
    const juce::Point<int> besideCurve (x, y - 4);

    panel.refresh();
    const auto on = paneltest::renderComponent (panel);

    set ("sat.on", 0.0f);
    panel.refresh();
    const auto off = paneltest::renderComponent (panel);

    EXPECT_TRUE (probe::near (probe::brightest (on, onCurve), juce::Colour (0xff9af3e8), 12));
    EXPECT_TRUE (probe::near (probe::brightest (off, onCurve), juce::Colour (0xff2e323b), 12));

    // The glow is teal and shows most in the green channel. With the module on the pixel must be
    // clearly greener than with it off, and with it off green and red must nearly agree, which
    // leaves no tint.
    const auto glowOn = probe::at (on, besideCurve.x, besideCurve.y);
    const auto glowOff = probe::at (off, besideCurve.x, besideCurve.y);
    EXPECT_GE ((int) glowOn.getGreen() - (int) glowOff.getGreen(), 8);
    EXPECT_LE (std::abs ((int) glowOff.getGreen() - (int) glowOff.getRed()), 6);

    for (auto* knob : { &panel.driveKnob, &panel.colorKnob, &panel.mixKnob })
        EXPECT_TRUE (greyed (*knob));
}

TEST_F (SaturationPanelTest, CachedCurveIsRebuiltForANewLayoutAndNotDrawnWithoutRoom)
{
    panel.setSize (300, 560);
    panel.refresh();
    paneltest::renderComponent (panel);
    ASSERT_TRUE (panel.isCurveValid());
    // The allowance of 0.01 px only absorbs float rounding at the edges.
    EXPECT_TRUE (panel.getGraphArea().reduced (10).toFloat().expanded (0.01f).contains (
        panel.getTransferPath().getBounds()));

    panel.setSize (400, 700);
    // The resize just drops the curve; the next paint builds it for the new area.
    EXPECT_FALSE (panel.isCurveValid());
    paneltest::renderComponent (panel);
    EXPECT_TRUE (panel.isCurveValid());
    EXPECT_TRUE (panel.getGraphArea().reduced (10).toFloat().expanded (0.01f).contains (
        panel.getTransferPath().getBounds()));

    // At this height the grid and the knobs use up the body, as in the last layout case. Painting
    // must then leave the curve unbuilt.
    panel.setSize (300, 250);
    ASSERT_TRUE (panel.getGraphArea().isEmpty());
    paneltest::renderComponent (panel);
    EXPECT_FALSE (panel.isCurveValid());
}

TEST_F (SaturationPanelTest, UnityLineIsDashedTwoOnFourOffFromTheBottomLeft)
{
    // HARD at full drive: a steep rise through the centre and flat at half scale, so it crosses
    // the diagonal only at t = 0 and +-0.5, where the grid lines cross it too. The inner area
    // (22, 124, 256, 192) makes the diagonal a 3-4-5 line 320 px long.
    panel.setSize (300, 560);
    set ("sat.mode", 8.0f);
    set ("sat.drive", 1.0f);
    panel.refresh();
    const auto image = paneltest::renderComponent (panel);
    ASSERT_EQ (panel.getGraphArea().reduced (10), Rect (22, 124, 256, 192));

    // Walks s pixels along the diagonal from the bottom left corner (22, 316). 256 / 320 = 0.8 and
    // 192 / 320 = 0.6 are the steps per pixel, so s = 320 ends at the top right, (278, 124).
    const auto along = [] (float s) { return juce::Point<float> (22.0f + 0.8f * s, 316.0f - 0.6f * s); };
    // At right angles to the diagonal, since 0.8 * 0.6 - 0.6 * 0.8 = 0, and scaled to 4 px.
    const auto offLine = juce::Point<float> (0.6f, 0.8f) * 4.0f;

    // Channel sum above the background 4 px beside the line.
    const auto lift = [&] (float s)
    {
        const auto p = along (s);
        const auto c = probe::at (image, (int) p.x, (int) p.y);
        const auto b = probe::at (image, (int) (p.x + offLine.x), (int) (p.y + offLine.y));
        return (int) c.getRed() + (int) c.getGreen() + (int) c.getBlue() - (int) b.getRed() - (int) b.getGreen()
             - (int) b.getBlue();
    };

    // Counts the dashes actually measured, so that the test cannot pass by skipping them all.
    auto periods = 0;

    // 53 periods of 6 px cover 318 of the diagonal's 320 px.
    for (int n = 0; n < 53; ++n)
    {
        const auto start = 6.0f * (float) n;
        // t at the middle of the period; n = 31 starts at s 186 and gives 2 * 189 / 320 - 1 =
        // 0.18.
        const auto t = 2.0f * (start + 3.0f) / 320.0f - 1.0f;
        // Keeps |t| between 0.15 and 0.35 and between 0.65 and 0.85, away from the crossings and
        // the corners. Those four stretches make up 0.8 of the range of 2, or 128 px, about 21
        // periods; the final check asks for 16.
        const auto clear = std::abs (t) < 0.85f && std::abs (t) > 0.15f && std::abs (std::abs (t) - 0.5f) > 0.15f;

        if (! clear)
            continue;

        ++periods;
        EXPECT_GE (lift (start + 1.0f), 30) << "dash at s " << start + 1.0f;

        // A gap runs from 2 to 6 px into its period. The samples stay around its middle at 4,
        // clear of the softened ends of the dashes.
        for (const auto gap : { 3.6f, 4.0f, 4.4f })
            EXPECT_LE (std::abs (lift (start + gap)), 6) << "gap at s " << start + gap;
    }

    EXPECT_GE (periods, 16);
}

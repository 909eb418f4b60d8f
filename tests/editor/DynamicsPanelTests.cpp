/*
 * Checks the dynamics panel against a real module: parameter bindings, the knobs each mode shows,
 * their places, and what the scope and band strip record. A test sets parameters, refreshes the
 * panel and reads its public members. The meter tests also send a loud block through the module,
 * because the panel takes its readings from the module but its mode from the parameters, so a test
 * sets both alike. Expected places come from fixed heights and gaps, with caption widths measured
 * at run time.
 */
#include "editor/panels/DynamicsPanel.h"
#include "editor/panels/PanelLayout.h"
#include "look/GlassSegments.h"
#include "look/Palette.h"
#include "look/TextStyles.h"

#include "editor/BindingChecks.h"
#include "editor/PanelTestSupport.h"
#include "support/ControlFixtures.h"
#include "support/HeadlessWindow.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
    using paneltest::PanelTest;
    using Rect = juce::Rectangle<int>;

    // The values serve as dyn.mode indices and as positions in the mode selector, so their order
    // has to stay DRUM, GLUE, VOX, MULTI.
    enum Mode { drum, glue, vox, multi };

    // Names a knob by its address, so that a failed comparison prints glueRatio and not a pointer.
    // shownKnobs looks names up with at, which throws for an unlisted knob, so a knob added to
    // allControls needs an entry here too.
    std::map<const Knob*, std::string> knobNames (DynamicsPanel& p)
    {
        std::map<const Knob*, std::string> names {
            { &p.thresholdKnob, "threshold" },   { &p.ratioKnob, "ratio" },         { &p.glueRatioKnob, "glueRatio" },
            { &p.depthKnob, "depth" },           { &p.attackKnob, "attack" },       { &p.releaseKnob, "release" },
            { &p.kneeKnob, "knee" },             { &p.makeupKnob, "makeup" },       { &p.mixKnob, "mix" },
            { &p.stageInputKnob, "stageInput" }, { &p.ceilingKnob, "ceiling" },     { &p.clipSoftKnob, "clipSoft" },
            { &p.limReleaseKnob, "limRelease" }, { &p.crossoverLowKnob, "xLo" },    { &p.crossoverHighKnob, "xHi" },
        };

        for (size_t b = 0; b < 3; ++b)
        {
            names[p.bandUpKnobs[b].get()] = "up" + std::to_string (b);
            names[p.bandDownKnobs[b].get()] = "down" + std::to_string (b);
        }

        return names;
    }

    // The names of the shown knobs, in the order of allControls.
    std::vector<std::string> shownKnobs (DynamicsPanel& p)
    {
        const auto names = knobNames (p);
        std::vector<std::string> shown;

        for (auto* knob : p.allControls())
            if (knob->isVisible())
                shown.push_back (names.at (knob));

        return shown;
    }

    // A block of loud sine through the module, so that it publishes real readings.
    void runLoudBlock (DynamicsModule& module, int mode)
    {
        // The settings go straight to the module and leave the parameters alone, so a test has to
        // put the panel in the same mode itself. The block is 4800 samples, 0.1 s at 48 kHz, with
        // a peak of 0.9, about -0.9 dBFS and so some 29 dB above the threshold. The module must be
        // prepared first; the buffer is dropped and the meter readings stay behind.
        DynamicsSettings settings;
        settings.mode = mode;
        settings.thresholdDb = -30.0f;
        settings.depth = 1.0f;
        settings.stageInputDb = 12.0f;
        auto buffer = signals::makeBuffer (signals::sine (200.0, 48000.0, 4800, 0.9f), 2);
        module.process (buffer, settings);
    }

    // Prepares the module at 48 kHz, the rate runLoudBlock uses, and gives the panel the size the
    // fixed coordinates below are worked out for. The processor belongs to the base, so it
    // outlives the panel that refers to it.
    struct DynamicsPanelTest : PanelTest
    {
        DynamicsPanelTest()
        {
            processor.dynamics.prepare (48000.0);
            panel.setSize (300, 700);
        }

        // Sets three parameters before a single refresh, so the panel goes from one complete state
        // to the next. A mode alone means auto release on and LIMIT, whatever an earlier call had
        // set.
        void setMode (int mode, bool autoRelease = true, int stage = 0)
        {
            set ("dyn.mode", (float) mode);
            set ("dyn.autoRelease", autoRelease ? 1.0f : 0.0f);
            set ("dyn.stage", (float) stage);
            panel.refresh();
        }

        Rect body() const { return panel.getTileLayout().body; }

        DynamicsPanel panel { processor.dynamics, processor.parameters };
    };
}

TEST_F (DynamicsPanelTest, ControlsAreBoundToThePressParameters)
{
    // GLUE, the default mode, gives threshold and makeup their usual names.
    const auto up = "How hard this band lifts on the way up - OTT-style upward expansion";
    const auto down = "How hard this band pulls down on the way in - OTT-style downward compression";

    // Knobs hidden in GLUE are listed too, because a binding has to hold whether or not the knob
    // is shown. Labels do not identify a knob: two share Ratio and two share Rel, each with a
    // parameter of its own.
    const bindingtest::KnobCase knobs[] = {
        { panel.thresholdKnob, "dyn.threshold", "Thresh", false, "Level that starts gain reduction" },
        { panel.ratioKnob, "dyn.ratio", "Ratio", false,
          "How hard it compresses above threshold - 4:1 means 4 dB in becomes 1 dB out" },
        { panel.glueRatioKnob, "dyn.glueRatio", "Ratio", false,
          "The SSL bus ratio - 2:1, 4:1 or 10:1, the same three positions the hardware has" },
        { panel.depthKnob, "dyn.depth", "Depth", false,
          "How hard MULTI's three bands work - the one knob OTT-style multiband is really about" },
        { panel.attackKnob, "dyn.attack", "Attack", false, "How fast gain reduction kicks in once threshold is crossed, in ms" },
        { panel.releaseKnob, "dyn.release", "Rel", false,
          "How fast gain reduction lets go once level drops back under threshold, in ms" },
        { panel.kneeKnob, "dyn.knee", "Knee", false,
          "How gradually compression ramps in around threshold - soft knee eases in, hard knee snaps" },
        { panel.makeupKnob, "dyn.makeup", "Makeup", true, "Output gain to give back what compression took away" },
        { panel.mixKnob, "dyn.mix", "Mix", false,
          "Parallel blend of compressed and dry - less than 100% is New York-style parallel compression" },
        { panel.stageInputKnob, "dyn.stageInput", "Input", false,
          "Drive into the limiter or clipper stage, in dB - the lever that decides how hard it works" },
        { panel.ceilingKnob, "dyn.ceiling", "Ceil", false, "The output ceiling in dBFS - nothing leaves this module above it" },
        { panel.clipSoftKnob, "dyn.clipSoft", "Soft", false,
          "How rounded the clipper's knee is - 0 is a hard digital clip, higher softens it into saturation" },
        { panel.limReleaseKnob, "dyn.limRelease", "Rel", false,
          "How fast the limiter's gain reduction recovers after a peak, in ms" },
        { panel.crossoverLowKnob, "dyn.mbLowHz", "X-Lo", false, "MULTI's low/mid crossover frequency, in Hz" },
        { panel.crossoverHighKnob, "dyn.mbHighHz", "X-Hi", false, "MULTI's mid/high crossover frequency, in Hz" },
        { *panel.bandUpKnobs[0], "dyn.mbUpLow", "Up", false, up },
        { *panel.bandDownKnobs[0], "dyn.mbDnLow", "Down", false, down },
        { *panel.bandUpKnobs[1], "dyn.mbUpMid", "Up", false, up },
        { *panel.bandDownKnobs[1], "dyn.mbDnMid", "Down", false, down },
        { *panel.bandUpKnobs[2], "dyn.mbUpHigh", "Up", false, up },
        { *panel.bandDownKnobs[2], "dyn.mbDnHigh", "Down", false, down },
    };

    for (const auto& k : knobs)
        bindingtest::expectKnobBound (processor.parameters, panel, k);

    const bindingtest::SwitchCase switches[] = {
        { panel.autoGainSwitch, "dyn.autoGain", "Auto gain",
          "Compensates output level automatically as threshold and ratio change" },
        { panel.autoReleaseSwitch, "dyn.autoRelease", "Auto rel",
          "The SSL bus compressor's own program-dependent release - off hands release to the knob" },
    };

    for (const auto& s : switches)
        bindingtest::expectSwitchBound (processor.parameters, panel, s);

    HeadlessWindow window (300, 700);
    window.show (panel, { 0, 0, 300, 700 });

    const bindingtest::PillCase pills[] = {
        { panel.modePills, "dyn.mode", { "DRUM", "GLUE", "VOX", "MULTI" },
          "Compressor character - dbx / SSL bus / LA-2A / OTT-style multiband" },
        { panel.stagePills, "dyn.stage", { "LIMIT", "CLIP" }, "What catches the peaks. One of them is always in the path" },
    };

    for (const auto& p : pills)
        bindingtest::expectPillsBound (processor.parameters, panel, window, p);
}

// Tells a selector's two marks apart: selected follows the parameter's stored choice, marked the
// value after the macros have moved it. The mapping amounts are asserted first, since the expected
// modes are computed from them.
TEST_F (DynamicsPanelTest, RefreshMarksTheChoicesTheMacrosMoveTheSelectorsTo)
{
    // From GLUE and LIMIT a new mapping runs to the farther end: +2 modes, +1 stage.
    processor.addMacroMapping (0, "dyn.mode");
    processor.addMacroMapping (1, "dyn.stage");
    ASSERT_EQ (bindingtest::newestMacroMapping (processor, 0), std::make_pair (juce::String ("dyn.mode"), 2.0f));
    ASSERT_EQ (bindingtest::newestMacroMapping (processor, 1), std::make_pair (juce::String ("dyn.stage"), 1.0f));

    // The mark is the stored index plus macro times amount. From GLUE, index 1, macro 1 at 0.5
    // gives 1 + 0.5 x 2 = 2, VOX; at 1.0 it gives 3, MULTI; at 0 it stays on GLUE. Macro 2 at 1.0
    // moves LIMIT, 0, to CLIP, 1.
    const struct { float macro1, macro2; int mode, stage; } steps[] = {
        { 0.5f, 1.0f, vox, 1 }, { 1.0f, 0.0f, multi, 0 }, { 0.0f, 1.0f, glue, 1 },
    };

    for (const auto& s : steps)
    {
        set ("macro.1", s.macro1);
        set ("macro.2", s.macro2);
        panel.refresh();
        EXPECT_EQ (panel.modePills.getSegments().marked, s.mode) << s.macro1;
        EXPECT_EQ (panel.stagePills.getSegments().marked, s.stage) << s.macro2;

        // The parameters' own choices stay lifted.
        EXPECT_EQ (panel.modePills.getSegments().selected, glue);
        EXPECT_EQ (panel.stagePills.getSegments().selected, 0);
    }
}

TEST_F (DynamicsPanelTest, ShowsOnlyTheKnobsOfTheModeAndStage)
{
    using Names = std::vector<std::string>;

    // The cases run in turn on one panel, so each also checks that knobs of the case before have
    // gone or come back. Auto release hides the release knob in GLUE but not in DRUM, which shows
    // it with the parameter on. The stage swaps limRelease for clipSoft.
    const struct { const char* what; int mode; bool autoRelease; int stage; Names shown; bool autoReleaseSwitch; } cases[] = {
        { "DRUM, LIMIT", drum, true, 0,
          { "threshold", "ratio", "attack", "release", "knee", "makeup", "mix", "stageInput", "ceiling", "limRelease" }, false },
        { "GLUE, auto release on, CLIP", glue, true, 1,
          { "threshold", "glueRatio", "attack", "makeup", "mix", "stageInput", "ceiling", "clipSoft" }, true },
        { "GLUE, auto release off", glue, false, 0,
          { "threshold", "glueRatio", "attack", "release", "makeup", "mix", "stageInput", "ceiling", "limRelease" }, true },
        { "VOX, CLIP", vox, true, 1, { "threshold", "makeup", "mix", "stageInput", "ceiling", "clipSoft" }, false },
        { "MULTI shows the MID band first", multi, false, 0,
          { "depth", "attack", "release", "makeup", "mix", "stageInput", "ceiling", "limRelease", "xLo", "xHi", "up1", "down1" }, false },
        { "DRUM again", drum, false, 1,
          { "threshold", "ratio", "attack", "release", "knee", "makeup", "mix", "stageInput", "ceiling", "clipSoft" }, false },
    };

    for (const auto& c : cases)
    {
        setMode (c.mode, c.autoRelease, c.stage);
        EXPECT_EQ (shownKnobs (panel), c.shown) << c.what;
        EXPECT_EQ (panel.autoReleaseSwitch.isVisible(), c.autoReleaseSwitch) << c.what;
        EXPECT_TRUE (panel.autoGainSwitch.isVisible()) << c.what;
        EXPECT_EQ (panel.bandStrip.isVisible(), c.mode == multi) << c.what;
        EXPECT_TRUE (panel.modePills.isVisible() && panel.stagePills.isVisible()) << c.what;
    }
}

TEST_F (DynamicsPanelTest, VoxRenamesThresholdAndMakeupAndOtherModesRestoreThem)
{
    // VOX stands between other modes, so its wording has to be undone, applied again and undone
    // once more. The later rows can use shortened tips because the check looks at the start of the
    // tooltip.
    const struct { int mode; const char* threshold; const char* thresholdTip; const char* makeup; const char* makeupTip; } cases[] = {
        { drum, "Thresh", "Level that starts gain reduction", "Makeup", "Output gain to give back what compression took away" },
        { vox, "Peak red", "How hard the LA-2A's peak reduction works - its own law, no ratio to set", "Gain",
          "The LA-2A's own output GAIN knob" },
        { drum, "Thresh", "Level that starts gain reduction", "Makeup", "Output gain to give back what compression took away" },
        { vox, "Peak red", "How hard the LA-2A's peak reduction works", "Gain", "The LA-2A's own output GAIN knob" },
        { multi, "Thresh", "Level that starts gain reduction", "Makeup", "Output gain to give back" },
    };

    for (const auto& c : cases)
    {
        setMode (c.mode);
        EXPECT_EQ (panel.thresholdKnob.getLabel(), c.threshold) << c.mode;
        EXPECT_EQ (panel.makeupKnob.getLabel(), c.makeup) << c.mode;

        // A knob mapped to a macro adds the mapping after the text.
        EXPECT_TRUE (panel.thresholdKnob.getTooltip().startsWith (c.thresholdTip)) << panel.thresholdKnob.getTooltip();
        EXPECT_TRUE (panel.makeupKnob.getTooltip().startsWith (c.makeupTip)) << panel.makeupKnob.getTooltip();
    }
}

TEST_F (DynamicsPanelTest, ClickingABandRowShowsThatBandsKnobsOnly)
{
    setMode (multi);
    HeadlessWindow window (300, 700);
    window.show (panel, { 0, 0, 300, 700 });

    const auto strip = panel.bandStrip.getBounds().toFloat();
    ASSERT_EQ (strip.getHeight(), 36.0f);
    // Three rows of 12 px fill the 36 px asserted above, so the middle of a row lies 6, 18 or 30
    // px below the strip's top. The panel sits at 0, 0 in the window, so panel coordinates serve
    // as click positions.
    const auto row = [&strip] (int band) { return juce::Point<float> (strip.getCentreX(), strip.getY() + 6.0f + 12.0f * (float) band); };

    // MID is selected at first, so clicking 0, 2 and then 1 changes the band each time. The
    // repeated click at the end relies on band 1 being left selected.
    const struct { int band; std::vector<std::string> bandKnobs; } clicks[] = {
        { 0, { "up0", "down0" } }, { 2, { "up2", "down2" } }, { 1, { "up1", "down1" } },
    };

    for (const auto& c : clicks)
    {
        window.click (row (c.band));
        EXPECT_EQ (panel.bandStrip.selectedBand, c.band);

        // The band pair comes last in the list, so the final two names are the selected band's. A
        // second band left visible would make the total 14 instead of 12.
        auto shown = shownKnobs (panel);
        const std::vector<std::string> bandKnobs (shown.end() - 2, shown.end());
        EXPECT_EQ (bandKnobs, c.bandKnobs) << c.band;
        EXPECT_EQ (shown.size(), 12u) << c.band;

        // The shown band's knobs take the Up and Down places of the grid.
        const auto& up = *panel.bandUpKnobs[(size_t) c.band];
        EXPECT_TRUE (body().contains (up.getBounds())) << c.band;
    }

    // The selected row again changes nothing and repaints nothing.
    const auto before = panel.bandUpKnobs[1]->getBounds();
    window.resetRepaints();
    window.click (row (1));
    EXPECT_EQ (window.repaints(), 0);
    EXPECT_EQ (panel.bandStrip.selectedBand, 1);
    EXPECT_EQ (panel.bandUpKnobs[1]->getBounds(), before);
}

TEST_F (DynamicsPanelTest, LaysOutFromTheBottomUpWithTheScopeOnTop)
{
    // Body (12, 30, 276, 628). DRUM, LIMIT: seven knobs above, three below; the estimate
    // 628 - (88 - 10 + 24) - (3 x 88 - 10 + 22) - 72 = 178 >= 96 picks the regular set
    // (cell 60, row 78, gap 10) in 3 columns. From the bottom at y 658: switch row 24,
    // gap 10, one knob row 78, gap, stage row 22, gap, three knob rows 254, gap, the mode
    // row 22 (all four labels fit in one row), gap, and the scope above.
    setMode (drum);
    ASSERT_EQ (body(), Rect (12, 30, 276, 628));
    // A wrapped selector would make the mode row taller and upset the coordinates below, so the
    // test stops here if the labels need a second row.
    ASSERT_EQ (segmentColumnsToFit ({ "DRUM", "GLUE", "VOX", "MULTI" }, 276.0f, 4), 4);

    const auto autoGainWidth = (int) std::ceil (panel.autoGainSwitch.getCaptionWidth());
    EXPECT_EQ (panel.autoGainSwitch.getBounds(), Rect (12, 634, autoGainWidth, 24));

    for (auto* knob : panel.stageControls (0))
    {
        EXPECT_EQ (knob->getY(), 546);
        EXPECT_EQ (knob->getWidth(), 60);
        EXPECT_EQ (knob->getHeight(), 78);
    }

    EXPECT_EQ (panel.getStageCaptionArea(), Rect (12, 514, 52, 22));
    EXPECT_EQ (panel.stagePills.getBounds(), Rect (64, 514, 224, 22));

    const auto modeKnobs = panel.controlsForMode (drum, true);
    // Seven knobs in three columns make rows of 3, 3 and 1. The rows lie 88 px apart, knob plus
    // gap, and the lowest starts at 514 - 10 - 78 = 426.
    const int rowY[] = { 250, 250, 250, 338, 338, 338, 426 };

    for (size_t i = 0; i < modeKnobs.size(); ++i)
        EXPECT_EQ (modeKnobs[i]->getY(), rowY[i]) << i;

    // The last row's single knob is centred.
    EXPECT_EQ (modeKnobs.back()->getBounds().getCentreX(), 150);

    // The hidden ratio knob sits where the shown one is, in either direction.
    EXPECT_EQ (panel.glueRatioKnob.getBounds(), panel.ratioKnob.getBounds());

    EXPECT_EQ (panel.modePills.getBounds(), Rect (12, 218, 276, 22));
    EXPECT_EQ (panel.modePills.getSegments().maxColumns, 4);
    EXPECT_EQ (panel.scope.getBounds(), Rect (12, 30, 276, 178));
    EXPECT_TRUE (panel.scope.isVisible());

    setMode (glue, false);
    EXPECT_TRUE (panel.ratioKnob.getBounds() == panel.glueRatioKnob.getBounds() && panel.glueRatioKnob.isVisible());
}

TEST_F (DynamicsPanelTest, KnobSizeFollowsTheHeightEstimate)
{
    // Body width 200: c0 = 3; DRUM, LIMIT: eB = 88 - 10 + s, eA = 3 x 88 - 10 + m, and the
    // regular set from a body height of 96 + eB + eA + 72 (the body is the panel less 72 px).
    setMode (drum);
    // Both row heights depend on measured text, so the limit is computed and not written down.
    // With the selector in one row and the caption fitting, m is 22 and s is 24, which gives 96 +
    // 102 + 276 + 72 = 546.
    const auto m = segmentColumnsToFit ({ "DRUM", "GLUE", "VOX", "MULTI" }, 200.0f, 4) >= 4 ? 22 : 50;
    const auto s = 200 < (int) std::ceil (panel.autoGainSwitch.getCaptionWidth()) ? 52 : 24;
    const auto regularFrom = 96 + (88 - 10 + s) + (3 * 88 - 10 + m) + 72;

    // The size changes exactly at regularFrom: one pixel less gives the compact knob. The other
    // two heights show that it neither grows further above the limit nor shrinks further below it.
    const struct { int bodyHeight; int knobWidth; int knobHeight; } cases[] = {
        { regularFrom, 60, 78 }, { regularFrom + 50, 60, 78 }, { regularFrom - 1, 52, 72 }, { 200, 52, 72 },
    };

    for (const auto& c : cases)
    {
        panel.setSize (224, c.bodyHeight + 72);
        ASSERT_EQ (body().getHeight(), c.bodyHeight);
        EXPECT_EQ (panel.thresholdKnob.getWidth(), c.knobWidth) << c.bodyHeight;
        EXPECT_EQ (panel.thresholdKnob.getHeight(), c.knobHeight) << c.bodyHeight;
        EXPECT_EQ (panel.ceilingKnob.getWidth(), c.knobWidth) << c.bodyHeight;
    }
}

TEST_F (DynamicsPanelTest, SwitchesStackInATallerRowWhenTheyDoNotFitSideBySide)
{
    setMode (glue);
    const auto autoGain = (int) std::ceil (panel.autoGainSwitch.getCaptionWidth());
    const auto autoRelease = (int) std::ceil (panel.autoReleaseSwitch.getCaptionWidth());
    // The fractional widths are added first and rounded up once. Captions of 70.3 and 60.3 px with
    // the 6 px gap need 136.6, so 137, while adding rounded widths would give 138 and move the
    // limit tested below.
    const auto bothWidth = (int) std::ceil (panel.autoGainSwitch.getCaptionWidth() + panel.autoReleaseSwitch.getCaptionWidth() + 6.0f);

    // One line 24 px high from the width both need, else two in 52 px.
    panel.setSize (bothWidth + 24, 700);
    auto bottom = body().getBottom();
    EXPECT_EQ (panel.autoGainSwitch.getBounds(), Rect (12, bottom - 24, autoGain, 24));
    EXPECT_EQ (panel.autoReleaseSwitch.getBounds(), Rect (12 + autoGain + 6, bottom - 24, autoRelease, 24));

    // One pixel short of what both need, as the side margins take 24 px. Two rows of 24 px with 4
    // px between them make the 52.
    panel.setSize (bothWidth + 23, 700);
    bottom = body().getBottom();
    EXPECT_EQ (panel.autoGainSwitch.getBounds(), Rect (12, bottom - 52, autoGain, 24));
    EXPECT_EQ (panel.autoReleaseSwitch.getBounds(), Rect (12, bottom - 24, autoRelease, 24));

    // The stage knobs sit a gap above the taller row.
    const auto gap = panel.stageInputKnob.getHeight() == 78 ? 10 : 4;
    EXPECT_EQ (panel.stageInputKnob.getBottom(), bottom - 52 - gap);

    // In DRUM only "Auto gain" counts, so the narrow panel keeps one line.
    setMode (drum);
    EXPECT_EQ (panel.autoGainSwitch.getBounds(), Rect (12, bottom - 24, autoGain, 24));
}

TEST_F (DynamicsPanelTest, MultiPutsTheBandStripAboveTheScopeAndHidesAShortScope)
{
    setMode (multi);
    const auto strip = panel.bandStrip.getBounds();
    const auto scope = panel.scope.getBounds();
    // Asked again after each resize, since a shorter panel can change to the compact knobs and so
    // from a 10 px gap to one of 4 px.
    const auto gapOf = [this] { return panel.depthKnob.getHeight() == 78 ? 10 : 4; }; // the regular or the compact set
    const auto gap = gapOf();

    EXPECT_EQ (strip, Rect (12, 30, 276, 36));
    EXPECT_EQ (scope.getY(), strip.getBottom() + gap);
    EXPECT_EQ (scope.getBottom(), panel.modePills.getY() - gap);
    EXPECT_TRUE (panel.scope.isVisible());

    // Shorter panels squeeze the scope first; below 40 px it is hidden, the strip stays.
    for (int h = 700; h > 300; h -= 4)
    {
        panel.setSize (300, h);
        // The height open to the scope: from the strip to the mode row, less a gap on either side.
        // At 40 px it shows, at 39 it is hidden.
        const auto left = panel.modePills.getY() - panel.bandStrip.getBottom() - 2 * gapOf();
        EXPECT_EQ (panel.scope.isVisible(), left >= 40) << h;
        EXPECT_TRUE (panel.bandStrip.isVisible()) << h;
    }

    setMode (glue);
    EXPECT_FALSE (panel.bandStrip.isVisible());
    EXPECT_TRUE (panel.scope.isVisible());
}

TEST_F (DynamicsPanelTest, EachRefreshRecordsTheModulesReadingsAsOneScopeEntry)
{
    setMode (drum);
    runLoudBlock (processor.dynamics, drum);
    const auto readings = processor.dynamics.getMeterReadings();
    // Makes sure there is something to compare: without reduction the entry would look like
    // silence, and the peak must be above zero for its logarithm to be finite.
    ASSERT_GT (readings.maxReductionDb, 1.0f);
    ASSERT_GT (readings.outputPeak, 0.0f);

    const auto start = panel.scope.writeIndex;
    panel.refresh();
    // Refresh moves the index on before it writes, so writeIndex names the newest entry, not the
    // next free one, and has to be read after the call.
    auto slot = (size_t) panel.scope.writeIndex;
    EXPECT_EQ (panel.scope.writeIndex, (start + 1) % 220);
    // The level is kept in dB with a floor of -60: a peak of 0.5 becomes about -6, one of 0.0001
    // becomes -60 instead of -80. Reduction is stored as a positive amount but negated in
    // currentValue, so 5 dB reads -5.
    EXPECT_FLOAT_EQ (panel.scope.levelHistory[slot], std::max (20.0f * std::log10 (readings.outputPeak), -60.0f));
    EXPECT_FLOAT_EQ (panel.scope.reductionHistory[slot], readings.maxReductionDb);
    EXPECT_EQ (panel.scope.stageHistory[slot], readings.stageActive);
    EXPECT_FLOAT_EQ (panel.scope.currentValue, -readings.maxReductionDb);
    EXPECT_FALSE (panel.scope.multiband);
    EXPECT_EQ (panel.scope.accentColour, Palette::accent);
    EXPECT_EQ (panel.bandStrip.accentColour, Palette::accent);

    // Switched off, the same readings record silence.
    set ("dyn.on", 0.0f);
    // The module is not run again and still holds the loud block's readings; the silence comes
    // from the panel, which looks at dyn.on.
    panel.refresh();
    slot = (size_t) panel.scope.writeIndex;
    EXPECT_EQ (panel.scope.levelHistory[slot], -60.0f);
    EXPECT_EQ (panel.scope.reductionHistory[slot], 0.0f);
    EXPECT_FALSE (panel.scope.stageHistory[slot]);
    EXPECT_EQ (panel.scope.currentValue, 0.0f);

    // The history is a ring of 220 ticks.
    for (int i = 0; i < 220; ++i)
        panel.refresh();

    // One refresh with the module on, one with it off and 220 in the loop make 222, which wraps to
    // start + 2: from 219 the index ends at 1.
    EXPECT_EQ (panel.scope.writeIndex, (start + 2) % 220);
}

TEST_F (DynamicsPanelTest, MultiShowsTheBandGainsAndTheDominantOne)
{
    setMode (multi);
    runLoudBlock (processor.dynamics, multi);
    const auto readings = processor.dynamics.getMeterReadings();
    // The dominant gain is signed, as a band may be lifted or pulled down, so its size is tested
    // and not its direction. It reaches currentValue unchanged, unlike the reduction in DRUM,
    // which is negated.
    ASSERT_GT (std::abs (readings.dominantBandGainDb), 0.05f);

    panel.refresh();
    EXPECT_TRUE (panel.scope.multiband);
    EXPECT_FLOAT_EQ (panel.scope.currentValue, readings.dominantBandGainDb);

    for (size_t b = 0; b < 3; ++b)
        EXPECT_FLOAT_EQ (panel.bandStrip.bandGainDb[b], readings.bandGainDb[b]) << b;

    set ("dyn.on", 0.0f);
    panel.refresh();
    EXPECT_EQ (panel.scope.currentValue, 0.0f);

    for (size_t b = 0; b < 3; ++b)
        EXPECT_EQ (panel.bandStrip.bandGainDb[b], 0.0f) << b;
}

TEST_F (DynamicsPanelTest, RefreshGreysAllTwentyOneKnobsWhileTheModuleIsOff)
{
    set ("dyn.on", 0.0f);
    panel.refresh();

    // allControls holds the hidden knobs too, so a knob that a later change of mode brings up
    // already has the right look.
    for (auto* knob : panel.allControls())
        EXPECT_TRUE ((bool) knob->slider.getProperties()["glassOff"]);

    set ("dyn.on", 1.0f);
    panel.refresh();

    for (auto* knob : panel.allControls())
        EXPECT_FALSE ((bool) knob->slider.getProperties()["glassOff"]);
}

TEST_F (DynamicsPanelTest, StopsRepaintingTheScopeAfter225IdleTicksUntilActivityReturns)
{
    set ("dyn.mode", (float) multi);
    auto& scopeRepaints = paneltest::recordRepaints (panel.scope);
    auto& stripRepaints = paneltest::recordRepaints (panel.bandStrip);

    // Looks at one refresh by itself: both records are emptied first, and the result tells whether
    // the scope asked for a repaint. The history has to move on even when nothing is drawn. The
    // check inside is an EXPECT because an ASSERT does not compile in a lambda that returns a
    // value.
    const auto tick = [&]
    {
        scopeRepaints.areas.clear();
        stripRepaints.areas.clear();
        const auto before = panel.scope.writeIndex;
        panel.refresh();
        EXPECT_EQ (panel.scope.writeIndex, (before + 1) % 220);
        return ! scopeRepaints.areas.empty();
    };

    // The module has processed nothing: silence.
    for (int i = 1; i <= 224; ++i)
        ASSERT_TRUE (tick()) << i;

    EXPECT_FALSE (stripRepaints.areas.empty());

    // By now the ring's 220 slots hold nothing but silence, so another entry no longer changes the
    // picture. Going on to 400 shows that the repaints stay stopped.
    for (int i = 225; i <= 400; ++i)
        ASSERT_FALSE (tick()) << i;

    EXPECT_TRUE (stripRepaints.areas.empty());

    runLoudBlock (processor.dynamics, multi);
    EXPECT_TRUE (tick());
    EXPECT_FALSE (stripRepaints.areas.empty());
}

TEST_F (DynamicsPanelTest, PaintsTheStageCaptionLeftOfTheStageSelector)
{
    setMode (drum);
    // A bare tile of the same size, with the same power and trim attachments, supplies the
    // background under the caption. The caption is drawn on it by hand and just its area is
    // compared, so the panel's other controls do not matter.
    ModuleTile reference (dynamicsModule);
    reference.setSize (panel.getWidth(), panel.getHeight());
    reference.attachPower (processor.parameters, "dyn.on");
    reference.attachTrim (processor.parameters, "dyn.trim");

    const auto area = panel.getStageCaptionArea();
    auto expected = paneltest::renderComponent (reference);
    {
        juce::Graphics g (expected);
        g.setFont (getFont (TextStyles::caption));
        g.setColour (juce::Colour (0xff949dab));
        g.drawText ("STAGE", area, juce::Justification::centredLeft, false);
    }

    const auto shown = paneltest::renderComponent (panel).getClippedImage (area).createCopy();
    EXPECT_EQ (probe::countDifferences (shown, expected.getClippedImage (area).createCopy()), 0);
    // Two blank areas would match as well, so something bright has to be there.
    EXPECT_GT (probe::brightest (shown, shown.getBounds()).getBrightness(), 0.4f);
}

TEST (DynamicsPanelWithoutParameters, ReadsGlueLimitAndAutoReleaseOff)
{
    paneltest::TemporaryHome home;
    ControlTestProcessor processor;
    DynamicsModule module;
    module.prepare (48000.0);
    DynamicsPanel panel (module, processor.state);
    panel.setSize (300, 700);
    runLoudBlock (module, glue);
    panel.refresh();

    // The list shows what the panel falls back on: glueRatio stands for GLUE, release for auto
    // release off and limRelease for LIMIT. The module did get a loud block, so the silence
    // checked below does not come from idle readings.
    EXPECT_EQ (shownKnobs (panel), (std::vector<std::string> { "threshold", "glueRatio", "attack", "release", "makeup", "mix",
                                                               "stageInput", "ceiling", "limRelease" }));
    EXPECT_TRUE (panel.autoReleaseSwitch.isVisible());
    EXPECT_FALSE (panel.isModuleOn());

    // Without an on parameter the module reads off: the scope records silence.
    const auto slot = (size_t) panel.scope.writeIndex;
    EXPECT_EQ (panel.scope.levelHistory[slot], -60.0f);
    EXPECT_EQ (panel.scope.reductionHistory[slot], 0.0f);
}

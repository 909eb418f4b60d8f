/*
 * Checks the reverb panel from the outside: how its controls are bound, which of them each page
 * shows, where they are laid out, and what a refresh passes on to the Tail view. The fixture
 * starts each test with a 216 x 688 panel on the basic page. Tests then change parameters, call
 * refresh so the panel picks them up, and read the panel's public members. Layout tests compare
 * against numbers worked out by hand, so a changed margin, gap or row height has to be worked
 * through those figures too.
 */
#include "editor/panels/ReverbPanel.h"
#include "look/ComponentKeys.h"

#include "editor/BindingChecks.h"
#include "editor/PanelTestSupport.h"
#include "support/ControlFixtures.h"
#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
    using paneltest::PanelTest;
    using Rect = juce::Rectangle<int>;
    using Names = std::vector<std::string>;

    // Sets or removes an environment variable for the lifetime of the object.
    class ScopedEnvironment
    {
    public:
        // The old value is copied into a string before the variable is changed, since the pointer
        // from getenv may not survive setenv. A variable that was not set leaves previous empty,
        // which is different from one set to an empty text.
        ScopedEnvironment (const char* name, std::optional<std::string> value) : key (name)
        {
            if (const auto* old = std::getenv (name))
                previous = old;

            // The last argument 1 makes setenv replace an existing value; without a value the
            // variable is removed.
            value ? ::setenv (name, value->c_str(), 1) : ::unsetenv (name);
        }

        // Puts back the old value, or removes the variable if there was none. Nested objects for
        // the same name unwind correctly because they are destroyed in reverse order.
        ~ScopedEnvironment() { previous ? ::setenv (key.c_str(), previous->c_str(), 1) : ::unsetenv (key.c_str()); }

    private:
        // An own copy, so the destructor does not depend on the caller's pointer still being
        // valid.
        std::string key;
        std::optional<std::string> previous;
    };

    // Maps control addresses to short names so that a failed comparison prints words instead of
    // pointers. The keys point into p and are useful only while it lives.
    std::map<const juce::Component*, std::string> controlNames (ReverbPanel& p)
    {
        return {
            { &p.sizeKnob, "size" },       { &p.decayKnob, "decay" },     { &p.preDelayKnob, "preDelay" },
            { &p.preDelayDivKnob, "preDiv" }, { &p.dampingKnob, "damping" }, { &p.lowCutKnob, "lowCut" },
            { &p.highCutKnob, "highCut" }, { &p.widthKnob, "width" },     { &p.mixKnob, "mix" },
            { &p.modKnob, "mod" },         { &p.densityKnob, "density" }, { &p.shimmerKnob, "shimmer" },
            { &p.colorKnob, "color" },     { &p.diffuseKnob, "diffuse" }, { &p.freezeSwitch, "freeze" },
            { &p.preSyncSwitch, "preSync" },
        };
    }

    // The shown knobs and switches, in table order.
    Names shownControls (ReverbPanel& p)
    {
        const auto names = controlNames (p);
        std::vector<juce::Component*> all;

        for (auto* knob : p.allKnobs())
            all.push_back (knob);

        all.push_back (&p.freezeSwitch);
        all.push_back (&p.preSyncSwitch);
        Names shown;

        // isVisible reads the component's own flag, so this works without a window on screen. A
        // knob missing from controlNames makes at() throw once it is shown, so a new knob has to
        // be added there as well.
        for (auto* c : all)
            if (c->isVisible())
                shown.push_back (names.at (c));

        return shown;
    }

    // Members are built in the order they are declared, so basicPage must stay above panel: it
    // clears QV_ADVANCED before the panel is constructed, whatever the shell running the tests has
    // set.
    struct ReverbPanelTest : PanelTest
    {
        ReverbPanelTest() { panel.setSize (216, 688); }

        Rect body() const { return panel.getTileLayout().body; }

        ScopedEnvironment basicPage { "QV_ADVANCED", std::nullopt };
        ReverbPanel panel { processor.parameters };
    };

    // The order matters, because whole lists are compared: knobs as allKnobs returns them, then
    // the two switches. Index 2 is the pre-delay place, which one test swaps for the division
    // knob.
    const Names basicNames { "size", "decay", "preDelay", "damping", "lowCut", "highCut", "width", "mix" };
    const Names advancedNames { "mod", "density", "shimmer", "color", "diffuse", "freeze", "preSync" };
}

TEST_F (ReverbPanelTest, ControlsAreBoundToTheSpaceParameters)
{
    // The two pre-delay knobs share the caption "Pre +" because they take turns in the same place;
    // their parameters and help texts differ.
    const bindingtest::KnobCase knobs[] = {
        { panel.sizeKnob, "rev.size", "Size", false, "How large the space sounds - from a closet to a hall" },
        { panel.decayKnob, "rev.decay", "Decay", false, "How long the tail takes to die away" },
        { panel.preDelayKnob, "rev.preDelay", "Pre +", false,
          "Silence before the reverb starts, in ms - added on top of this type's own natural pre-delay" },
        { panel.preDelayDivKnob, "rev.pdDiv", "Pre +", false, "Pre-delay as a note division, locked to the host tempo" },
        { panel.dampingKnob, "rev.damping", "Damp", false,
          "How much high end the tail loses as it decays - more damping, darker tail" },
        { panel.lowCutKnob, "rev.lowCut", "Lo cut", false, "High-pass on the wet signal only - keeps the reverb off the bottom end" },
        { panel.highCutKnob, "rev.highCut", "Hi cut", false, "Low-pass on the wet signal only - tames a bright tail" },
        { panel.widthKnob, "rev.width", "Width", false,
          "Stereo width of the wet signal - 0% is mono, 100% is the full stereo field" },
        { panel.mixKnob, "rev.mix", "Mix", false, "How much reverb you hear - 0% is bit-exact dry" },
        { panel.modKnob, "rev.mod", "Mod", false,
          "Movement in the tail's pitch - keeps a long decay from ringing, as a % of the normal amount" },
        { panel.densityKnob, "rev.density", "Density", false,
          "How many reflections build the tail, as a % of the normal amount - thin and grainy to thick and smooth" },
        { panel.shimmerKnob, "rev.shimmer", "Shimmer", false, "Blends an octave-up shimmer into the tail" },
        { panel.colorKnob, "rev.color", "Color", true,
          "Tone of the tail - left is a dark verb, right is a bright airy one. Not the same as Damp: Damp changes how "
          "fast the highs die away, Color changes the tail's tone" },
        { panel.diffuseKnob, "rev.diffuse", "Diffuse", false,
          "How smeared each reflection is, as a % of the normal amount - distinct echoes to a smooth wash. Density is "
          "how MANY reflections there are; this is how blurred each one is" },
    };

    for (const auto& k : knobs)
        bindingtest::expectKnobBound (processor.parameters, panel, k);

    const bindingtest::SwitchCase switches[] = {
        { panel.freezeSwitch, "rev.freeze", "Freeze", "Holds the current tail forever, for an infinite sustained pad" },
        { panel.preSyncSwitch, "rev.pdSync", "Pre sync",
          "Locks pre-delay to the host tempo as a note division, instead of free milliseconds" },
    };

    for (const auto& s : switches)
        bindingtest::expectSwitchBound (processor.parameters, panel, s);

    // The pills are checked in a window of the panel's own size at the origin, so panel and window
    // coordinates agree.
    HeadlessWindow window (216, 688);
    window.show (panel, { 0, 0, 216, 688 });
    bindingtest::expectPillsBound (processor.parameters, panel, window,
                                   { panel.typePills, "rev.type", { "PLATE", "ROOM", "HALL" },
                                     "Reverb character - the diagram above changes with it" });
}

// A macro shifts the marked segment while the selected one stays at the parameter's own type, here
// PLATE. The mapping call counts macros from 0, so index 2 belongs to the parameter "macro.3".
TEST_F (ReverbPanelTest, RefreshMarksTheTypeAMacroMovesTheSelectorTo)
{
    // From PLATE a new mapping runs to the farther end: +2 types.
    processor.addMacroMapping (2, "rev.type");
    ASSERT_EQ (bindingtest::newestMacroMapping (processor, 2), std::make_pair (juce::String ("rev.type"), 2.0f));

    // The marked type is 0 + 2 x macro: 1.0 gives 2 (HALL), 0.5 gives 1 (ROOM) and 0.0 goes back
    // to 0 (PLATE).
    const struct { float macro; int type; } steps[] = { { 1.0f, 2 }, { 0.5f, 1 }, { 0.0f, 0 } };

    for (const auto& s : steps)
    {
        set ("macro.3", s.macro);
        panel.refresh();
        EXPECT_EQ (panel.typePills.getSegments().marked, s.type) << s.macro;
        EXPECT_EQ (panel.typePills.getSegments().selected, 0) << s.macro;
    }
}

TEST_F (ReverbPanelTest, OpensOnTheAdvancedPageOnlyWhenTheEnvironmentSaysExactlyOne)
{
    const struct { std::optional<std::string> value; bool advanced; } cases[] = {
        { std::nullopt, false }, { "1", true }, { "0", false }, { "true", false }, { "01", false }, { "", false }, { " 1", false }, { "2", false },
    };

    for (const auto& c : cases)
    {
        // Set before p is built, because the fixture's own panel was already constructed with the
        // variable removed. It overrides the fixture's setting for one pass of the loop only.
        ScopedEnvironment environment ("QV_ADVANCED", c.value);
        ReverbPanel p (processor.parameters);
        p.setSize (216, 688);
        const auto what = c.value.value_or ("(unset)");
        EXPECT_EQ (p.isAdvanced(), c.advanced) << what;
        EXPECT_EQ (p.advancedButton.getButtonText(), c.advanced ? "BACK" : "ADVANCED") << what;
        EXPECT_EQ (shownControls (p), c.advanced ? advancedNames : basicNames) << what;
    }
}

TEST_F (ReverbPanelTest, PageAndPreDelaySyncDecideWhatIsShown)
{
    // With sync on, the division knob replaces the free knob at the same position in the list, so
    // the other names keep their order.
    auto basicWithDivision = basicNames;
    basicWithDivision[2] = "preDiv";

    // The rows run in order on one panel, so each also tests the step from the row before. The
    // last repeats the first to show that leaving the advanced page and turning sync off restores
    // the starting state. On the advanced page sync changes nothing in the list.
    const struct { bool advanced; bool sync; Names shown; const char* button; } cases[] = {
        { false, false, basicNames, "ADVANCED" },
        { false, true, basicWithDivision, "ADVANCED" },
        { true, true, advancedNames, "BACK" },
        { true, false, advancedNames, "BACK" },
        { false, false, basicNames, "ADVANCED" },
    };

    for (const auto& c : cases)
    {
        set ("rev.pdSync", c.sync ? 1.0f : 0.0f);

        // onAdvancedClicked toggles, so calling it when the page is already right would leave it.
        if (panel.isAdvanced() != c.advanced)
            panel.onAdvancedClicked();

        // The panel takes up the new sync value on a refresh, so the checks have to come after it.
        panel.refresh();
        EXPECT_EQ (shownControls (panel), c.shown) << c.advanced << c.sync;
        EXPECT_EQ (panel.advancedButton.getButtonText(), c.button) << c.advanced << c.sync;
        EXPECT_TRUE (panel.visual.isVisible() && panel.typePills.isVisible() && panel.advancedButton.isVisible());

        // The division knob takes the free pre-delay knob's place.
        if (! c.advanced)
        {
            // Both knobs keep the same bounds even while one is hidden, so sync only has to change
            // visibility. The next check rules out a match between two empty rectangles.
            EXPECT_EQ (panel.preDelayDivKnob.getBounds(), panel.preDelayKnob.getBounds());
            EXPECT_FALSE (panel.preDelayKnob.getBounds().isEmpty());
        }
    }
}

TEST_F (ReverbPanelTest, TheButtonSwitchesPagesAndLaysTheOtherPageOut)
{
    HeadlessWindow window (216, 688);
    window.show (panel, { 0, 0, 216, 688 });
    EXPECT_FALSE ((bool) panel.advancedButton.getProperties()[ComponentKeys::glassChip]);
    // A missing property would also read as false above, so this check shows that the flag is
    // really stored.
    EXPECT_TRUE (panel.advancedButton.getProperties().contains (ComponentKeys::glassChip));

    // The click goes through the window at the button's centre, which tests the real mouse path
    // rather than the callback the other tests call.
    window.click (panel.advancedButton.getBounds().getCentre().toFloat());
    EXPECT_TRUE (panel.isAdvanced());
    EXPECT_EQ (panel.advancedButton.getButtonText(), "BACK");

    // The advanced knobs must have real bounds inside the body straight after the click, with no
    // resize or refresh in between.
    for (auto* knob : panel.advancedKnobs())
    {
        EXPECT_TRUE (body().contains (knob->getBounds()));
        EXPECT_FALSE (knob->getBounds().isEmpty());
    }

    // The switches along the bottom of the body, one line when they fit.
    EXPECT_EQ (panel.freezeSwitch.getBottom(), body().getBottom());
    // Equal tops mean a single line; at this width the captions have to fit the 192 px body.
    EXPECT_EQ (panel.preSyncSwitch.getY(), panel.freezeSwitch.getY());

    window.click (panel.advancedButton.getBounds().getCentre().toFloat());
    EXPECT_FALSE (panel.isAdvanced());
    EXPECT_EQ (shownControls (panel), basicNames);
}

TEST_F (ReverbPanelTest, LaysOutTheBasicPageFromTheBottomUp)
{
    // Body (12, 30, 192, 616). Eight knobs: estimate 3 x 88 + 36 = 300 and 616 - 30 - 300 >= 96,
    // so the regular set in 3 columns. From y 646: three knob rows 254 px, gap 10, the button
    // 24, gap, the type row 22, gap, and the Tail view above.
    ASSERT_EQ (body(), Rect (12, 30, 192, 616));
    // Rows are 88 px apart and the last is 78 px high, so it ends at 568 + 78 = 646, the bottom of
    // the body. The first starts at 646 - 254 = 392.
    const int rowY[] = { 392, 392, 392, 480, 480, 480, 568, 568 };
    const auto knobs = panel.basicControls();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        EXPECT_EQ (knobs[i]->getY(), rowY[i]) << i;
        EXPECT_EQ (knobs[i]->getWidth(), 60) << i;
    }

    // Working upwards with 10 px gaps: the button at 392 - 10 - 24 = 358, the type row at 358 - 10
    // - 22 = 326, and the view from 30 to 316, which is 286 px high.
    EXPECT_EQ (panel.advancedButton.getBounds(), Rect (12, 358, 112, 24));
    EXPECT_EQ (panel.typePills.getBounds(), Rect (12, 326, 192, 22));
    EXPECT_EQ (panel.visual.getBounds(), Rect (12, 30, 192, 286));
}

TEST_F (ReverbPanelTest, KnobSizeAndSwitchRowsFollowTheSpaceLeft)
{
    // Regular knobs from a body height of 96 + chrome + switch row + estimate: basic 30 + 0 +
    // 300, advanced 40 + s + (2 x 88 + 36) with s = 24 on one line, 52 on two.
    const auto switchesWidth = (int) std::ceil (panel.freezeSwitch.getCaptionWidth()) + 6
                             + (int) std::ceil (panel.preSyncSwitch.getCaptionWidth());
    // Caption widths depend on the font, so the expected row height is worked out here: 24 px for
    // one line, or two 24 px switches with 4 px between them.
    const auto s = 192 < switchesWidth ? 52 : 24;

    // Each page is tried at the exact limit and one pixel below it. Basic changes from 60 to 52 px
    // wide knobs between body heights 426 and 425; advanced with s = 24 does so between 372 and
    // 371.
    const struct { bool advanced; int bodyHeight; int knobWidth; } cases[] = {
        { false, 96 + 30 + 300, 60 }, { false, 96 + 30 + 300 - 1, 52 },
        { true, 96 + 40 + s + 212, 60 }, { true, 96 + 40 + s + 212 - 1, 52 },
    };

    for (const auto& c : cases)
    {
        if (panel.isAdvanced() != c.advanced)
            panel.onAdvancedClicked();

        // The panel is 72 px taller than its body (688 - 616). The assertion below guards that
        // figure, since the limits mean nothing at another body height.
        panel.setSize (216, c.bodyHeight + 72);
        ASSERT_EQ (body().getHeight(), c.bodyHeight);
        EXPECT_EQ ((c.advanced ? panel.modKnob : panel.sizeKnob).getWidth(), c.knobWidth) << c.advanced << " " << c.bodyHeight;
    }

    // Too narrow for both switches side by side: "Pre sync" goes below "Freeze" in a 52 px row.
    panel.setSize (switchesWidth + 23, 688);
    // The last case left the panel on the advanced page, which these switch checks need. The body
    // is 24 px narrower than the panel, so adding 23 leaves it one pixel short of the switches'
    // width.
    const auto bottom = body().getBottom();
    EXPECT_EQ (panel.freezeSwitch.getBounds(), Rect (12, bottom - 52, (int) std::ceil (panel.freezeSwitch.getCaptionWidth()), 24));
    EXPECT_EQ (panel.preSyncSwitch.getBounds(), Rect (12, bottom - 24, (int) std::ceil (panel.preSyncSwitch.getCaptionWidth()), 24));

    // One pixel more and both captions plus their 6 px gap fit exactly, so the switches return to
    // one line.
    panel.setSize (switchesWidth + 24, 688);
    EXPECT_EQ (panel.preSyncSwitch.getY(), panel.freezeSwitch.getY());
    EXPECT_EQ (panel.preSyncSwitch.getX(), panel.freezeSwitch.getRight() + 6);
}

TEST_F (ReverbPanelTest, ReadsTheSettingsTheTailViewDraws)
{
    const std::pair<const char*, float> values[] = {
        { "rev.type", 2.0f },     { "rev.size", 0.3f },      { "rev.decay", 0.8f },  { "rev.preDelay", 40.0f },
        { "rev.damping", 0.2f },  { "rev.lowCut", 200.0f },  { "rev.highCut", 8000.0f }, { "rev.width", 0.5f },
        { "rev.mix", 0.25f },     { "rev.density", 150.0f }, { "rev.freeze", 1.0f }, { "rev.mod", 50.0f },
        { "rev.shimmer", 0.5f },  { "rev.color", 0.5f },     { "rev.diffuse", 1.5f }, { "rev.pdSync", 1.0f },
    };

    for (const auto& [id, value] : values)
        set (id, value);

    const auto s = panel.readSettings();
    EXPECT_EQ (s.type, 2);
    // Compared with what the parameter reports rather than with the number set above, so any
    // rounding in the parameter itself does not matter.
    EXPECT_FLOAT_EQ (s.size, get ("rev.size"));
    EXPECT_FLOAT_EQ (s.decay, get ("rev.decay"));
    EXPECT_FLOAT_EQ (s.preDelayMs, 40.0f); // the free time, even with sync on
    EXPECT_FLOAT_EQ (s.damping, get ("rev.damping"));
    EXPECT_FLOAT_EQ (s.lowCutHz, get ("rev.lowCut"));
    EXPECT_FLOAT_EQ (s.highCutHz, get ("rev.highCut"));
    EXPECT_FLOAT_EQ (s.width, get ("rev.width"));
    EXPECT_FLOAT_EQ (s.mix, get ("rev.mix"));
    // The parameter is a percentage and the record holds a factor, so 150 becomes 1.5.
    EXPECT_FLOAT_EQ (s.density, 1.5f);

    // What the drawing does not use keeps the record's defaults.
    const ReverbSettings defaults;
    EXPECT_EQ (s.freeze, defaults.freeze);
    EXPECT_EQ (s.modulation, defaults.modulation);
    EXPECT_EQ (s.shimmer, defaults.shimmer);
    EXPECT_EQ (s.color, defaults.color);
    EXPECT_EQ (s.diffuse, defaults.diffuse);
}

TEST_F (ReverbPanelTest, RefreshFeedsTheTailViewAndGreysTheKnobsWhileOff)
{
    // A colour the panel would not choose, so the teal expected below can only come from the
    // refresh.
    panel.visual.accentColour = juce::Colours::red;
    set ("rev.type", 1.0f);
    set ("rev.on", 0.0f);
    panel.refresh();

    EXPECT_EQ (panel.visual.accentColour, juce::Colour (0xff2ad6c6));
    EXPECT_EQ (panel.visual.settings.type, 1);
    EXPECT_FALSE (panel.visual.moduleOn);

    // allKnobs covers both pages, so the hidden knobs must be greyed as well and look right when
    // their page opens.
    for (auto* knob : panel.allKnobs())
        EXPECT_TRUE ((bool) knob->slider.getProperties()[ComponentKeys::glassOff]);

    set ("rev.on", 1.0f);

    // Let the type cross-fade finish, then only what the view draws repaints it.
    for (int i = 0; i < 10; ++i)
        panel.refresh();

    EXPECT_TRUE (panel.visual.moduleOn);
    // Recording starts only now, because turning the module on and each step of the fade repaint
    // the view too.
    auto& repaints = paneltest::recordRepaints (panel.visual);
    // Mix and low cut reach the view's settings but are not drawn, so they must not cost a
    // repaint.
    set ("rev.mix", 0.8f);
    set ("rev.lowCut", 500.0f);
    panel.refresh();
    EXPECT_TRUE (repaints.areas.empty());

    // Decay shapes the drawn tail. The list was still empty at the check above, so an entry now
    // comes from this change.
    set ("rev.decay", 0.9f);
    panel.refresh();
    EXPECT_FALSE (repaints.areas.empty());
}

// Builds the panel on a state that has none of the reverb parameters. It must still construct, lay
// out and refresh, reading each missing value as 0.
TEST (ReverbPanelWithoutParameters, ReadsZerosAndShowsTheFreePreDelay)
{
    // Without the fixture, the temporary home and the cleared variable are set up here, ahead of
    // the processor and panel that are built after them.
    paneltest::TemporaryHome home;
    ScopedEnvironment basicPage ("QV_ADVANCED", std::nullopt);
    ControlTestProcessor processor;
    ReverbPanel panel (processor.state);
    panel.setSize (216, 688);
    panel.refresh();

    const auto s = panel.readSettings();
    EXPECT_EQ (s.type, 0);

    for (const auto value : { s.size, s.decay, s.preDelayMs, s.damping, s.lowCutHz, s.highCutHz, s.width, s.mix, s.density })
        EXPECT_EQ (value, 0.0f);

    // A missing sync parameter counts as off, so the free pre-delay knob is shown, and a missing
    // "rev.on" leaves the view drawn as off.
    EXPECT_EQ (shownControls (panel), basicNames);
    EXPECT_FALSE (panel.visual.moduleOn);
}

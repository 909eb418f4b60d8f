/*
 * Tests the knob component as a whole: its layout, the text it paints, its mouse gestures, and how
 * it follows its parameter and the macros mapped to it. The fixtures own a test processor and
 * build knobs on its state; a test then changes a parameter, an assignment or a macro and looks at
 * the slider, the tooltip, the repaints or the pixels. Parameter changes reach the slider
 * directly, but macro changes are picked up by the knob's timer callback. The tests therefore call
 * timerCallback by hand after each such change and before they check the result. Expected images
 * are drawn with the same text helpers in boxes written out here, so a change of layout has to be
 * made in both places.
 */
#include "look/Knob.h"

#include "engine/QuorvAudioProcessor.h"
#include "look/ComponentKeys.h"
#include "look/GlassText.h"
#include "look/KnobFacePainter.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"
#include "look/TextStyles.h"

#include "support/ControlFixtures.h"
#include "support/GestureCounter.h"
#include "support/HeadlessWindow.h"
#include "support/PaintProbe.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour black (0xff000000);
    // The colour expected for both the macro ring and a modulated readout. The readout is compared
    // pixel for pixel, so this has to equal the knob's own colour exactly.
    const juce::Colour modulatedTeal (0xff9af3e8);

    // Base fixture for knobs on a processor that hosts macros. A knob made in a test body is
    // destroyed before the fixture's members, so the state and look it refers to outlive it.
    struct KnobTest : ::testing::Test
    {
        // Layout 0 puts the readout inside the dial and 1 puts it below. The caller owns the knob.
        // A size of 0 x 0 puts off the first layout until the test sets a real size.
        std::unique_ptr<Knob> make (const juce::String& id, int layout, int w = 80, int h = 100,
                                    const juce::String& label = "Amount", const juce::String& tooltip = "Amount of effect",
                                    bool bipolar = false)
        {
            auto knob = std::make_unique<Knob> (processor.state, id, label, Palette::accent, bipolar, layout, tooltip);
            knob->setLookAndFeel (&lf);
            knob->setSize (w, h);
            return knob;
        }

        static juce::Image render (Knob& knob)
        {
            // Paints the knob together with its child components, so the dial and its ring are
            // included.
            return probe::render (knob.getWidth(), knob.getHeight(), [&] (juce::Graphics& g) { knob.paintEntireComponent (g, false); });
        }

        // Only what the knob paints itself: readout and caption, not the dial.
        static juce::Image renderOwnPaint (Knob& knob)
        {
            // Calling paint directly skips the children, which keeps the dial out of the pixel
            // comparison.
            return probe::render (knob.getWidth(), knob.getHeight(), [&] (juce::Graphics& g) { knob.paint (g); });
        }

        // Declared first, so that every knob of a test goes before it.
        QuorvLookAndFeel lf;
        MacroTestProcessor processor;
    };

    // Shows one knob with the readout below in a window, for tests that need mouse input or
    // repaint counts. Members are destroyed in reverse order: first the knob, then the window,
    // then the repaint logs.
    struct KnobInWindow : KnobTest
    {
        void SetUp() override
        {
            knob = make ("fx.amount", 1);
            window.show (*knob, { 0, 0, 80, 100 });
        }

        // Declared before the knob, which writes into them until it is gone.
        RepaintLog knobRepaints, sliderRepaints;

        HeadlessWindow window { 80, 100 };
        std::unique_ptr<Knob> knob;

        // The dial of a 80 x 100 knob with the readout below: 64 px, centred at (40, 36.5).
        const juce::Point<float> dial { 40.0f, 36.5f };
        // The caption line: 86 to 100.
        const juce::Point<float> caption { 40.0f, 93.0f };
        // The readout line between the slider's bottom (73) and the caption.
        const juce::Rectangle<int> readoutRow { 0, 70, 80, 15 };
    };
}

TEST_F (KnobTest, DialSizeAndSliderBoundsFollowTheLayout)
{
    struct Case
    {
        int w, h, layout;
        bool readoutBelow, showLabel;
        int dial;
        juce::Rectangle<int> slider;
        bool inside;
    };

    // The slider is the dial plus 12 px wide and plus 9 px high, centred across the knob and cut
    // to its bounds: a 64 px dial gives 76 x 73 at x = (80 - 76) / 2 = 2. The width limit beats
    // the minimum of 40 px: a 17 px wide knob allows 17 - 2 = 15, which is then raised to 16.
    const Case cases[] = {
        { 80, 100, 1, false, true, 64, { 2, 0, 76, 73 }, false },   // 100 - 36
        { 80, 100, 0, false, true, 78, { 0, 0, 80, 87 }, true },    // min (100 - 22, 80 - 2)
        { 80, 100, 0, true, true, 64, { 2, 0, 76, 73 }, false },    // readout moved below with layout 0
        { 100, 100, 1, false, false, 79, { 4, 0, 91, 88 }, false }, // no caption: 100 - 21
        { 17, 100, 0, false, true, 16, { 0, 0, 17, 25 }, true },    // never below 16 px
        { 120, 50, 0, false, true, 40, { 34, 0, 52, 49 }, true },   // at least 40 inside
        { 120, 30, 1, false, true, 24, { 42, 0, 36, 30 }, false },  // at least 24 below, cut to the height
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " layout " + juce::String (c.layout));

        // Made without a size, so that both layout flags are in place when setSize below triggers
        // the layout.
        auto knob = make ("fx.amount", c.layout, 0, 0);
        knob->readoutBelow = c.readoutBelow;
        knob->setShowLabel (c.showLabel);
        knob->setSize (c.w, c.h);

        EXPECT_EQ (knob->getDialSize(), c.dial);
        // The free function has to give the same size as the component, for callers that have no
        // knob at hand.
        EXPECT_EQ (knobDialSize (c.w, c.h, c.inside, c.showLabel), c.dial);
        EXPECT_EQ (knob->isReadoutInside(), c.inside);
        EXPECT_EQ (knob->slider.getBounds(), c.slider);
        // The slider carries the dial size and readout mode as properties, which have to agree
        // with the layout after every resize.
        EXPECT_EQ ((int) knob->slider.getProperties()[ComponentKeys::glassDial], c.dial);
        EXPECT_EQ ((bool) knob->slider.getProperties()[ComponentKeys::glassInside], c.inside);
    }
}

TEST_F (KnobTest, HidingTheCaptionLaysTheKnobOutAgain)
{
    auto knob = make ("fx.amount", 1);
    ASSERT_EQ (knob->slider.getWidth(), 76);

    // No setSize follows, so the call itself has to bring the new bounds.
    knob->setShowLabel (false);

    EXPECT_EQ (knob->getDialSize(), 78); // min (100 - 21, 80 - 2)
    // The dial is now limited by the width: 78 + 12 = 90 is cut to 80 px, and the height is 78 + 9
    // = 87.
    EXPECT_EQ (knob->slider.getBounds(), juce::Rectangle<int> (0, 0, 80, 87));
}

TEST_F (KnobTest, ShortCaptionsAreShownInTheirLongForm)
{
    // The lookup needs an exact match. Other capitals or a trailing space leave the caption as it
    // is, and so does a caption without a long form.
    const std::pair<const char*, const char*> cases[] = {
        { "Fdbk", "Feedback" }, { "Lo cut", "Low cut" },    { "Hi cut", "High cut" },  { "Div", "Division" },
        { "Pre +", "Pre-delay" }, { "Rel", "Release" },     { "Ceil", "Ceiling" },     { "Thresh", "Threshold" },
        { "Thr", "Threshold" },   { "Bal", "Balance" },     { "Bass", "Bass Freq" },   { "Reso", "Resonance" },
        { "Mod", "Mod depth" },   { "thr", "thr" },         { "THR", "THR" },          { "Thr ", "Thr " },
        { "Drive", "Drive" },     { "", "" },
    };

    for (const auto& [label, shown] : cases)
        EXPECT_EQ (knobCaptionLongForm (label), juce::String (shown)) << label;
}

TEST_F (KnobTest, ReadoutAndCaptionAreDrawnInTheirBoxesAndColours)
{
    // Expected drawings straight from the kit, in the boxes the layout gives an 80 x 100 knob.
    const auto inside = [] (const juce::String& text, juce::Colour colour)
    {
        // Captures by copy because the returned function runs after the parameters are gone;
        // references would dangle.
        return [=] (juce::Graphics& g)
        { drawTextShrunkToFit (g, text, { 0, 85, 80, 15 }, getFont (TextStyles::body).withPointHeight (12.0f), colour, 10.0f, juce::Justification::centred); };
    };

    // Here the readout fills rows 70 to 84 and the caption 86 to 99, each in its own colour so
    // that dimming can be checked separately.
    const auto below = [] (const juce::String& value, juce::Colour valueColour, const juce::String& text, juce::Colour colour)
    {
        return [=] (juce::Graphics& g)
        {
            drawValueReadout (g, { 0, 70, 80, 15 }, splitValueAndUnit (value), valueColour);
            drawTextShrunkToFit (g, text, { 0, 86, 80, 14 }, getFont (TextStyles::body), colour, 10.0f, juce::Justification::centred);
        };
    };

    struct Case
    {
        const char* name;
        int layout;
        const char* label;
        bool greyed, disabled;
        std::function<void (juce::Graphics&)> expected;
    };

    // Greyed and disabled knobs must look the same. With the readout inside, the expected drawing
    // holds the caption alone, because the number is not part of the knob's own paint.
    const Case cases[] = {
        { "inside", 0, "Thr", false, false, inside ("Threshold", Palette::text) },
        { "inside, another case", 0, "thr", false, false, inside ("thr", Palette::text) },
        { "inside, greyed", 0, "Thr", true, false, inside ("Threshold", Palette::textDim) },
        { "below", 1, "Rel", false, false, below ("7.0 dB", Palette::bright, "Release", Palette::text) },
        { "below, greyed", 1, "Rel", true, false, below ("7.0 dB", Palette::textDim, "Release", Palette::textDim) },
        { "below, disabled", 1, "Rel", false, true, below ("7.0 dB", Palette::textDim, "Release", Palette::textDim) },
        { "below, a caption too wide", 1, "Feedback amount", false, false, below ("7.0 dB", Palette::bright, "Feedback amount", Palette::text) },
    };

    // Set before any knob exists, so this also checks that a new knob starts from the parameter's
    // current value.
    processor.set ("fx.amount", 7.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto knob = make ("fx.amount", c.layout, 80, 100, c.label);
        knob->setGreyedOut (c.greyed);
        knob->setEnabled (! c.disabled);

        EXPECT_EQ (probe::countDifferences (renderOwnPaint (*knob), probe::render (80, 100, c.expected)), 0);
    }
}

// Greying out is a matter of looks: the slider is marked as off but still takes input, unlike
// after setEnabled (false).
TEST_F (KnobTest, GreyingOutMarksTheSliderAndLeavesItEnabled)
{
    auto knob = make ("fx.amount", 0);
    knob->setGreyedOut (true);

    EXPECT_TRUE ((bool) knob->slider.getProperties()[ComponentKeys::glassOff]);
    EXPECT_TRUE (knob->slider.isEnabled());

    knob->setGreyedOut (false);
    EXPECT_FALSE ((bool) knob->slider.getProperties()[ComponentKeys::glassOff]);
}

TEST_F (KnobTest, ABipolarKnobStartsItsArcAtTheParameterDefault)
{
    auto knob = make ("fx.offset", 0, 80, 100, "Offset", {}, true);

    EXPECT_TRUE ((bool) knob->slider.getProperties()[ComponentKeys::bipolar]);
    // The neutral point is stored as a proportion of the range: (-0.5 + 1) / 2 = 0.25.
    EXPECT_DOUBLE_EQ ((double) knob->slider.getProperties()[ComponentKeys::neutral], 0.25); // -0.5 on -1..1

    auto unipolar = make ("fx.offset", 0);
    // Asks whether the property exists, since a missing one would read as 0, which is also a
    // possible neutral point.
    EXPECT_FALSE (unipolar->slider.getProperties().contains (ComponentKeys::neutral));
}

TEST_F (KnobInWindow, AHostChangeMovesTheDialAndRepaintsTheReadout)
{
    recordRepaints (*knob, knobRepaints);
    // Drops the repaints caused by showing the window, so that only those of the host change
    // count.
    window.resetRepaints();
    processor.set ("fx.amount", 4.2f);

    EXPECT_DOUBLE_EQ (knob->slider.getValue(), processor.get ("fx.amount"));
    // The parameter holds a float, and 4.2 as a float is off by about 2e-7 when read as a double.
    EXPECT_NEAR (knob->slider.getValue(), 4.2, 1.0e-6);
    EXPECT_GT (window.repaints(), 0);

    // The slider repaints only its own 73 px; the readout row lies below it.
    EXPECT_TRUE (knobRepaints.includes (readoutRow));
}

TEST_F (KnobInWindow, GreyingOutRepaintsTheDialAndTheKnobOnlyWhenItChanges)
{
    recordRepaints (*knob, knobRepaints);
    recordRepaints (knob->slider, sliderRepaints);

    struct Step
    {
        bool greyed, repaints;
    };

    // The steps build on each other: each one starts from the state the previous one left, so the
    // second and fourth ask for what is already set.
    const Step steps[] = { { true, true }, { true, false }, { false, true }, { false, false } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.greyed ? "greyed" : "ungreyed") + (step.repaints ? ", changed" : ", again"));
        window.resetRepaints();
        knobRepaints.clear();
        sliderRepaints.clear();

        knob->setGreyedOut (step.greyed);

        EXPECT_EQ (window.repaints() > 0, step.repaints);
        EXPECT_EQ (sliderRepaints.any(), step.repaints);
        // The whole knob has to be covered, because the readout and caption dim along with the
        // dial.
        EXPECT_EQ (knobRepaints.includes (knob->getLocalBounds()), step.repaints);
    }
}

TEST_F (KnobInWindow, ADragIsOneGestureAndShiftMakesItFine)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys atPress, later;
        float expected; // 80 px of a 0..10 range
    };

    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    // A full drag is 500 px, or 4000 px with shift, so 80 px give 1.6 or 0.2. The modifier counts
    // at the press only: adding shift halfway still ends at 1.6.
    const Case cases[] = {
        { "normal", {}, {}, 80.0f / 500.0f * 10.0f },
        { "shift", shift, shift, 80.0f / 4000.0f * 10.0f },
        { "shift after the press", {}, shift, 80.0f / 500.0f * 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reset before the counter is created, so that this change is not counted as part of the
        // drag.
        processor.set ("fx.amount", 0.0f);
        GestureCounter gestures (processor.parameter ("fx.amount"));

        window.press (dial, c.atPress);
        window.dragTo (dial.translated (0, -40), c.atPress);
        // The second half of the drag is where the later modifiers come in. Positions are relative
        // to the press, so the total is 80 px, not 120.
        window.dragTo (dial.translated (0, -80), c.later);
        window.release (dial.translated (0, -80));

        EXPECT_NEAR (processor.get ("fx.amount"), c.expected, 1.0e-5f);
        EXPECT_TRUE (gestures.sawOneGesture()) << gestures.begins << " " << gestures.ends << " " << gestures.changesOutside;
    }
}

TEST_F (KnobInWindow, DoubleClickingTheCaptionResetsInOneGestureAndTheDialDoesNot)
{
    processor.set ("fx.amount", 7.0f);

    {
        GestureCounter gestures (processor.parameter ("fx.amount"));
        // The same double click that resets from the caption must leave the value alone here. Only
        // changes are checked, so an empty gesture from the clicks would not fail.
        window.doubleClick (dial);
        EXPECT_FLOAT_EQ (processor.get ("fx.amount"), 7.0f);
        EXPECT_EQ (gestures.changes, 0);
    }

    // A fresh counter, so the clicks on the dial do not blur the count for the caption.
    GestureCounter gestures (processor.parameter ("fx.amount"));
    window.doubleClick (caption);

    EXPECT_FLOAT_EQ (processor.get ("fx.amount"), 0.0f);
    EXPECT_TRUE (gestures.sawOneGesture());
    EXPECT_DOUBLE_EQ (knob->slider.getValue(), 0.0);
}

TEST_F (KnobTest, AKnobWithoutAParameterShowsNothingAndIgnoresDoubleClicks)
{
    auto knob = make ("fx.missing", 1, 80, 100, "Missing", "Nothing here");
    HeadlessWindow window (80, 100);
    window.show (*knob, { 0, 0, 80, 100 });
    // This point lies on the caption, where a knob with a parameter would reset.
    window.doubleClick ({ 40, 93 });

    // The processor does host macros, so it is the missing parameter that keeps the timer from
    // running.
    EXPECT_FALSE (knob->isTimerRunning());
    EXPECT_EQ (knob->getTooltip(), "Nothing here");

    // The readout row stays empty; only the caption is drawn.
    const auto own = renderOwnPaint (*knob);
    EXPECT_TRUE (probe::inkBounds (own.getClippedImage ({ 0, 70, 80, 15 }), black).isEmpty());
    EXPECT_FALSE (probe::inkBounds (own.getClippedImage ({ 0, 86, 80, 14 }), black).isEmpty());
}

namespace
{
    struct KnobMacroTest : KnobTest
    {
        // A 100 x 100 knob with the readout inside: a 78 px dial centred at (50, 43.5), its
        // macro ring at 41 px (half the 5 px track + the 35.5 px track radius + 3).
        const juce::Point<float> centre { 50.0f, 43.5f };
        static constexpr float ringRadius = 41.0f;

        juce::Colour ringPixel (const juce::Image& image, float angle) const
        {
            return probe::at (image, probe::onCircle (centre, ringRadius, angle));
        }

        // The tolerance of 40 ignores small shifts in antialiasing, so only a ring appearing or
        // vanishing counts as a difference.
        static bool differ (juce::Colour a, juce::Colour b) { return ! probe::near (a, b, 40); }
    };

    float degrees (float d) { return juce::degreesToRadians (d); }
}

TEST_F (KnobMacroTest, TheTimerPollsOnlyWithAMacroHost)
{
    auto knob = make ("fx.amount", 0);
    EXPECT_TRUE (knob->isTimerRunning());
    // In milliseconds, so the macros are polled about 30 times a second.
    EXPECT_EQ (knob->getTimerInterval(), 33);

    ControlTestProcessor plain;
    Knob withoutHost (plain.state, "fx.amount", "Amount", Palette::accent, false, 0, "Amount");
    EXPECT_FALSE (withoutHost.isTimerRunning());

    // A call by hand without a macro host must change nothing, neither the modulation state nor
    // the tooltip.
    withoutHost.timerCallback();
    EXPECT_FALSE (withoutHost.isModulationActive());
    EXPECT_EQ (withoutHost.getTooltip(), "Amount");
}

TEST_F (KnobMacroTest, TheRingRunsFromTheRawValueToWhereTheMacrosMoveIt)
{
    auto knob = make ("fx.amount", 0, 100, 100);
    processor.set ("fx.amount", 1.0f);
    // Macro index 1 with a depth of 4 units of the parameter. The macro is still at 0, so the
    // callback below finds the mapping but no movement.
    processor.assign ("fx.amount", 1, 4.0f);
    knob->timerCallback();
    ASSERT_FALSE (knob->isModulationActive());
    // The reference for the pixel checks: the same knob and raw value, only without a ring.
    const auto still = render (*knob);

    processor.setMacro (1, 0.5f); // 1 + 4 x 0.5 = 3: proportions 0.1 to 0.3
    knob->timerCallback();
    ASSERT_TRUE (knob->isModulationActive());
    const auto moved = render (*knob);

    EXPECT_TRUE (differ (ringPixel (moved, knobAngleFor (0.2f)), ringPixel (still, knobAngleFor (0.2f))));
    // 0.3 is the far end of the ring. The two checks below take points on either side of the span,
    // at 0.05 and 0.5, to show that it neither starts early nor runs on.
    EXPECT_TRUE (differ (ringPixel (moved, knobAngleFor (0.3f)), ringPixel (still, knobAngleFor (0.3f))));
    EXPECT_FALSE (differ (ringPixel (moved, knobAngleFor (0.05f)), ringPixel (still, knobAngleFor (0.05f))));
    EXPECT_FALSE (differ (ringPixel (moved, knobAngleFor (0.5f)), ringPixel (still, knobAngleFor (0.5f))));

    // The ring keeps its colour on a greyed knob.
    knob->setGreyedOut (true);
    // 0xe6 is an opacity of about 0.9, so the expected colour is the teal blended over the black
    // background.
    EXPECT_TRUE (probe::near (ringPixel (render (*knob), knobAngleFor (0.2f)), probe::over (modulatedTeal.withAlpha ((juce::uint8) 0xe6), black), 40));
}

TEST_F (KnobMacroTest, ABipolarRingIsMappedLikeTheBipolarDial)
{
    // Neutral -0.5 (proportion 0.25) is drawn at the top; 0.0 (0.5) lies a third of the
    // way from the top to the end of the arc: 45 degrees.
    auto knob = make ("fx.offset", 0, 100, 100, "Offset", {}, true);
    processor.set ("fx.offset", -0.5f);
    processor.assign ("fx.offset", 0, 1.0f);
    knob->timerCallback();
    const auto still = render (*knob);

    // Moves the value by 1.0 x 0.5 from -0.5 to 0.0. Past the neutral point the arc spreads 0.25
    // to 1 over 135 degrees, so 0.5 lands at (0.5 - 0.25) / 0.75 x 135 = 45.
    processor.setMacro (0, 0.5f);
    knob->timerCallback();
    ASSERT_TRUE (knob->isModulationActive());
    const auto moved = render (*knob);

    EXPECT_TRUE (differ (ringPixel (moved, degrees (22.0f)), ringPixel (still, degrees (22.0f))));
    // This tells the two mappings apart: a unipolar one would draw the same span from -67.5 to 0
    // degrees and light this point instead.
    EXPECT_FALSE (differ (ringPixel (moved, degrees (-22.0f)), ringPixel (still, degrees (-22.0f))));
    EXPECT_FALSE (differ (ringPixel (moved, degrees (90.0f)), ringPixel (still, degrees (90.0f))));
}

TEST_F (KnobMacroTest, AMacroAtRestShowsNoRingButTheTooltipNamesIt)
{
    processor.set ("fx.amount", 2.0f);
    auto unmapped = make ("fx.amount", 1);
    unmapped->timerCallback();
    // Taken before the assignment is made, so it shows a knob that has never seen a mapping.
    const auto before = render (*unmapped);

    processor.assign ("fx.amount", 2, 5.0f);
    auto mapped = make ("fx.amount", 1);
    mapped->timerCallback();

    EXPECT_FALSE (mapped->isModulationActive());
    EXPECT_EQ (mapped->getMappedMacro(), 2);
    // Macros are counted from 0 in the code and from 1 in the text shown to the user.
    EXPECT_EQ (mapped->getTooltip(), "Amount of effect - mapped to macro 3");
    EXPECT_EQ (probe::countDifferences (render (*mapped), before), 0);
}

TEST_F (KnobMacroTest, TheTooltipNamesTheMacroOfTheFirstSlotForTheParameter)
{
    struct Assignment
    {
        const char* id;
        int macro;
    };

    struct Case
    {
        std::vector<Assignment> slots;
        const char* base;
        const char* expected;
    };

    // The first slot for the parameter wins, whatever its macro number, and slots of other
    // parameters are passed over. An empty base text stays empty even with a mapping, so no
    // tooltip consists of the note alone.
    const Case cases[] = {
        { {}, "Amount of effect", "Amount of effect" },
        { { { "fx.amount", 1 } }, "Amount of effect", "Amount of effect - mapped to macro 2" },
        { { { "fx.amount", 2 }, { "fx.amount", 0 } }, "Amount of effect", "Amount of effect - mapped to macro 3" },
        { { { "fx.mode", 0 }, { "fx.amount", 3 } }, "Amount of effect", "Amount of effect - mapped to macro 4" },
        { { { "fx.amount", 1 } }, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // The processor is shared by all cases, and a slot left from the previous one would come
        // first.
        processor.clearAssignments();

        for (const auto& slot : c.slots)
            processor.assign (slot.id, slot.macro, 1.0f);

        auto knob = make ("fx.amount", 0, 80, 100, "Amount", c.base);
        knob->timerCallback();

        EXPECT_EQ (knob->getTooltip(), juce::String (c.expected));
        // The slider covers the dial, so it needs the same text for the tooltip to appear there
        // too.
        EXPECT_EQ (knob->slider.getTooltip(), juce::String (c.expected));
    }

    // A new base text keeps the macro note; removing the mapping drops it.
    processor.clearAssignments();
    processor.assign ("fx.amount", 0, 1.0f);
    auto knob = make ("fx.amount", 0);
    knob->timerCallback();
    // The note is added again at once, without waiting for the next timer callback.
    knob->setTooltip ("Wet amount");
    EXPECT_EQ (knob->getTooltip(), "Wet amount - mapped to macro 1");

    processor.clearAssignments();
    // The knob learns of a removed mapping only when it polls, so the note goes with this call and
    // leaves the new base text.
    knob->timerCallback();
    EXPECT_EQ (knob->getTooltip(), "Wet amount");
    EXPECT_EQ (knob->slider.getTooltip(), "Wet amount");
}

TEST_F (KnobMacroTest, AModulatedReadoutShowsWhereTheMacrosMoveTheValueInTeal)
{
    struct Case
    {
        float raw, macro;
        const char* shown;
    };

    // In the second case 9 + 4 x 1 = 13 lies beyond the range of 0 to 10 and is held at 10.
    const Case cases[] = {
        { 1.0f, 0.5f, "3.0 dB" },  // 1 + 4 x 0.5
        { 9.0f, 1.0f, "10.0 dB" }, // clamped to the range
    };

    processor.assign ("fx.amount", 0, 4.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        processor.set ("fx.amount", c.raw);
        processor.setMacro (0, c.macro);

        auto knob = make ("fx.amount", 1, 80, 100, "Rel");
        // Without this first poll the new knob would still show the raw value in its normal
        // colour.
        knob->timerCallback();

        const auto expected = probe::render (80, 100, [&] (juce::Graphics& g)
        {
            drawValueReadout (g, { 0, 70, 80, 15 }, splitValueAndUnit (c.shown), modulatedTeal);
            // Only the number turns teal; the caption keeps its usual colour.
            drawTextShrunkToFit (g, "Release", { 0, 86, 80, 14 }, getFont (TextStyles::body), Palette::text, 10.0f, juce::Justification::centred);
        });

        EXPECT_EQ (probe::countDifferences (renderOwnPaint (*knob), expected), 0);
    }
}

TEST_F (KnobMacroTest, TheTimerRepaintsOnlyWhenTheModulationMovesBeyondAFractionOfTheRange)
{
    HeadlessWindow window (80, 100);
    auto knob = make ("fx.amount", 1);
    window.show (*knob, { 0, 0, 80, 100 });

    processor.set ("fx.amount", 1.0f);
    processor.assign ("fx.amount", 0, 4.0f);
    processor.setMacro (0, 0.5f);
    // Makes 1 + 4 x 0.5 = 3 the shown value that the first step is measured against.
    knob->timerCallback();

    struct Step
    {
        float macro;
        bool repaints; // the threshold is 0.05 % of the 0..10 range: 0.005
    };

    // Movement is measured from the value last shown, not from the last poll, so slow drifts add
    // up. The third step moves only 0.002 from the second, but 0.006 from the shown 3.0, and
    // repaints. Losing the modulation altogether repaints once, and staying without it does not.
    const Step steps[] = {
        { 0.5f, false },     // nothing moved
        { 0.501f, false },   // 0.004 from what is shown
        { 0.5015f, true },   // 0.006
        { 0.5016f, false },  // 0.0004 from the new value
        { 0.0f, true },      // no longer moved at all
        { 0.0f, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.macro);
        window.resetRepaints();
        processor.setMacro (0, step.macro);
        knob->timerCallback();
        EXPECT_EQ (window.repaints() > 0, step.repaints);
    }
}

// Uses the real processor to check that its built-in assignment reaches a knob, which the test
// processor cannot show.
TEST (KnobOnTheProcessor, TheDefaultEnergyMacroMovesTheThresholdKnob)
{
    QuorvAudioProcessor processor;
    QuorvLookAndFeel lf;
    Knob knob (processor.parameters, "dyn.threshold", "Thr", Palette::accent, false, 1, "Compressor threshold");
    knob.setSize (80, 100);

    processor.parameters.getParameter ("dyn.threshold")->setValueNotifyingHost (0.5f);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), -30.0);
    // Takes the raw value to the top of the range, which leaves room below for the negative
    // assignment.
    processor.parameters.getParameter ("dyn.threshold")->setValueNotifyingHost (1.0f);

    knob.timerCallback();
    // The mapping exists from the start, but with the macro at rest it shows in the tooltip only.
    EXPECT_FALSE (knob.isModulationActive());
    EXPECT_EQ (knob.getTooltip(), "Compressor threshold - mapped to macro 1");

    auto* macro = processor.parameters.getParameter ("macro.1");
    macro->setValueNotifyingHost (0.5f);
    knob.timerCallback();

    EXPECT_TRUE (knob.isModulationActive());
    // The parameter ID counts macros from 1, while this index counts from 0.
    EXPECT_EQ (knob.getMappedMacro(), 0);

    // Half of the -18 dB assignment: the readout shows -9 dB in teal.
    const auto expected = probe::render (80, 100, [&] (juce::Graphics& g)
    {
        // The text comes from the processor's own formatting, so this comparison checks the value
        // and colour without fixing the number format.
        drawValueReadout (g, { 0, 70, 80, 15 }, splitValueAndUnit (processor.getParameterValueText ("dyn.threshold", -9.0f)), modulatedTeal);
        drawTextShrunkToFit (g, "Threshold", { 0, 86, 80, 14 }, getFont (TextStyles::body), Palette::text, 10.0f, juce::Justification::centred);
    });

    EXPECT_EQ (probe::countDifferences (probe::render (80, 100, [&] (juce::Graphics& g) { knob.paint (g); }), expected), 0);
    // The sign is a multi-byte UTF-8 character, not the ASCII hyphen. The literal is split before
    // the 9 because a hex escape would otherwise take that digit as part of itself.
    EXPECT_TRUE (splitValueAndUnit (processor.getParameterValueText ("dyn.threshold", -9.0f)).value.startsWith (juce::String::fromUTF8 ("\xe2\x88\x92" "9")));
}

/*
 * Checks the macro bar against a real processor: its child order, parameter binding, cell layout,
 * name updates, start-up hook and painted hint. The fixture builds one bar on one processor, and
 * tests change state from either end, then read the other. Name changes travel from the processor
 * to the components through refresh() or a new layout. Repaint checks clear or attach the log
 * after sizing, so that they see only what refresh() asks for.
 */
#include "editor/MacroBar.h"

#include "engine/QuorvAudioProcessor.h"
#include "look/ComponentKeys.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"
#include "look/TextStyles.h"

#include "support/PaintProbe.h"
#include "support/RepaintRecorder.h"
#include "support/TemporaryConfigHome.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int kBarHeight = 114; // the editor's control row

    // Members are built in the order written and destroyed in reverse, so the bar goes before the
    // log, the processor and the look and feel it uses, and the temporary home outlasts them all.
    struct MacroBarTest : ::testing::Test
    {
        MacroBarTest()
        {
            // The first refresh would open a call-out box, which needs a display.
            ::unsetenv ("QV_MACROMAP");
            bar.setLookAndFeel (&lf);
        }
        // Detaches the look and feel while both objects are still alive, since JUCE wants no
        // component to be using a LookAndFeel when it is destroyed.
        ~MacroBarTest() override { bar.setLookAndFeel (nullptr); }

        // Takes a zero-based macro index, while the parameter IDs count from one: knob (0) belongs
        // to "macro.1".
        Knob& knob (int i) { return *bar.macroKnobs[(size_t) i]; }
        juce::TextButton& button (int i) { return bar.mapButtons[(size_t) i]; }

        // Changes the name in the processor only; a test must refresh or lay out the bar to see it
        // on screen.
        void rename (int i, const juce::String& name) { processor.setMacroName (i, name); }

        TemporaryConfigHome home;
        QuorvLookAndFeel lf;
        QuorvAudioProcessor processor;
        RepaintLog repaints;
        MacroBar bar { processor };
    };
}

TEST_F (MacroBarTest, BuildsAKnobAndAMapButtonForEachMacroInChildOrder)
{
    // Four macros with a knob and a button each. The count is asserted because the loop below
    // reads the children by position: the macro at index 2 owns children 4 and 5.
    ASSERT_EQ (bar.getNumChildComponents(), 8);

    for (int i = 0; i < kNumMacros; ++i)
    {
        SCOPED_TRACE (i);
        auto& k = knob (i);
        auto& b = button (i);
        const auto id = "macro." + juce::String (i + 1);

        EXPECT_EQ (bar.getChildComponent (2 * i), &k);
        EXPECT_EQ (bar.getChildComponent (2 * i + 1), &b);
        EXPECT_TRUE (k.isVisible());
        EXPECT_TRUE (b.isVisible());

        EXPECT_EQ (k.getLabel(), processor.getMacroName (i));
        EXPECT_FALSE (k.isReadoutInside());
        // An absent property reads as false, so this holds whether the flag is cleared or was
        // never set.
        EXPECT_FALSE ((bool) k.slider.getProperties()[ComponentKeys::bipolar]);
        EXPECT_EQ (k.slider.findColour (juce::Slider::rotarySliderFillColourId), Palette::accent);
        EXPECT_EQ (k.getTooltip(), "One gesture, many controls - see MAP for what this macro reaches");

        EXPECT_EQ (b.getButtonText(), "MAP");
        EXPECT_EQ (b.getTooltip(), "Edit macro " + juce::String (i + 1)
                                       + " - name it and map it to any set of controls, each with its own range");
    }

    EXPECT_EQ (knob (0).getLabel(), "ENERGY");
    EXPECT_EQ (knob (3).getLabel(), "MACRO 4");
    EXPECT_EQ (bar.knobSize, 56);
}

TEST_F (MacroBarTest, KnobsAreBoundToTheirMacroParameters)
{
    for (int i = 0; i < kNumMacros; ++i)
    {
        auto* parameter = processor.parameters.getParameter ("macro." + juce::String (i + 1));
        // Gives the macros 0.2, 0.3, 0.4 and 0.5 in turn, so a knob bound to a neighbour's
        // parameter would show the wrong value.
        parameter->setValueNotifyingHost (0.1f * (float) (i + 2));
        EXPECT_NEAR (knob (i).slider.getValue(), 0.1 * (i + 2), 1.0e-6) << i;

        // The other direction. The synchronous notification lets the binding write the parameter
        // before the next line reads it.
        knob (i).slider.setValue (0.75, juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), 0.75f, 1.0e-6f) << i;
    }
}

TEST_F (MacroBarTest, LayoutPicksWideOrNarrowCellsFromTheWidth)
{
    struct Case
    {
        int width, knobSize;
        bool wide;
        // All four are listed because cells start at whole parts of multiples of the exact width.
        // At 350 px the cell is 326 / 4 = 81.5, so cells start at 12, 93, 175 and 256, and a 64 px
        // knob sits (81 - 64) / 2 = 8 px into each.
        int knobX[4];
        // At 500 px the cell is 476 / 4 = 119 and the knob 83 cut to 72. With a 2 px gap and the
        // 34 px button that makes 108, so the knob starts at 12 + 11 / 2 = 17 and the button at 17
        // + 72 + 2 = 91.
        juce::Rectangle<int> firstKnob, firstButton;
        int buttonX[4];
    };

    // Wide: cells (w - 24) / 4 of at least knobSize + 36, knobs min (cell - 36, 72) wide centred with
    // their 34 px button. Narrow: knobs min (knobSize + 8, cell) wide, buttons min (cell - 2, 60) under them.
    const Case cases[] = {
        { 500, 56, true, { 17, 136, 255, 374 }, { 17, 30, 72, 78 }, { 91, 93, 34, 16 }, { 91, 210, 329, 448 } },
        { 350, 56, false, { 20, 101, 183, 264 }, { 20, 30, 64, 62 }, { 22, 92, 60, 16 }, { 22, 103, 185, 266 } },
        { 392, 56, true, { 12, 104, 196, 288 }, { 12, 30, 56, 78 }, { 70, 93, 34, 16 }, { 70, 162, 254, 346 } },  // cell 92: just wide
        { 391, 56, false, { 25, 116, 208, 300 }, { 25, 30, 64, 62 }, { 27, 92, 60, 16 }, { 27, 118, 210, 302 } }, // cell 91
        { 200, 44, false, { 12, 56, 100, 144 }, { 12, 30, 44, 62 }, { 13, 92, 42, 16 }, { 13, 57, 101, 145 } },   // cell 44: knobs fill it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " px, knob size " + juce::String (c.knobSize));
        // Set before the size, because the layout compares the cell with knobSize + 36; assigning
        // the member lays nothing out by itself.
        bar.knobSize = c.knobSize;
        bar.setSize (c.width, kBarHeight);
        bar.resized();

        EXPECT_EQ (bar.hasWideCells(), c.wide);
        EXPECT_EQ (knob (0).getBounds(), c.firstKnob);
        EXPECT_EQ (button (0).getBounds(), c.firstButton);

        for (int i = 0; i < kNumMacros; ++i)
        {
            EXPECT_EQ (knob (i).getX(), c.knobX[i]) << i;
            // With x taken out, all four knobs must share one top, width and height.
            EXPECT_EQ (knob (i).getBounds().withX (0), c.firstKnob.withX (0)) << i;
            EXPECT_EQ (button (i).getX(), c.buttonX[i]) << i;
            EXPECT_EQ (button (i).getBounds().withX (0), c.firstButton.withX (0)) << i;
            EXPECT_TRUE ((bool) button (i).getProperties()[ComponentKeys::glassChip]) << i;
            EXPECT_EQ (button (i).getButtonText(), c.wide ? juce::String ("MAP") : processor.getMacroName (i)) << i;
        }

        // The caption goes from the knob to the button in narrow cells: the dial fills what it freed.
        EXPECT_EQ (knob (0).getDialSize(), knobDialSize (c.firstKnob.getWidth(), c.firstKnob.getHeight(), false, c.wide));
    }
}

TEST_F (MacroBarTest, RefreshShowsNewNamesOnTheKnobsAndOnNarrowButtons)
{
    bar.setSize (500, kBarHeight);
    // Attached after the bar has its size, so the repaints of that first layout are not logged.
    recordRepaints (bar, repaints);

    bar.refresh();
    EXPECT_FALSE (repaints.any()) << "nothing renamed";

    rename (1, "BLOOM");
    bar.refresh();
    EXPECT_EQ (knob (1).getLabel(), "BLOOM");
    EXPECT_EQ (button (1).getButtonText(), "MAP") << "wide cells keep MAP on the button";
    EXPECT_TRUE (repaints.any());
    // The button's text did not change, so a repaint reaching beyond the knob would be wasted
    // work.
    EXPECT_TRUE (repaints.onlyWithin (knob (1).getBounds()));

    // No refresh() here: the new layout alone must put the name on the button.
    bar.setSize (350, kBarHeight);
    EXPECT_EQ (button (1).getButtonText(), "BLOOM");

    rename (2, "SMASH");
    rename (0, "");
    // The switch to narrow cells has repainted the bar, so the log starts afresh before the
    // refresh under test.
    repaints.clear();
    bar.refresh();

    EXPECT_EQ (knob (2).getLabel(), "SMASH");
    EXPECT_EQ (button (2).getButtonText(), "SMASH");
    EXPECT_EQ (knob (0).getLabel(), "MACRO 1") << "the engine's default name for an empty one";
    EXPECT_EQ (button (0).getButtonText(), "MACRO 1");
    EXPECT_TRUE (repaints.any());

    repaints.clear();
    bar.refresh();
    EXPECT_FALSE (repaints.any());
}

TEST (MacroMapHook, OpensOneOfTheFourMacrosByNumber)
{
    // A leading number from 1 to 4 gives its index less one: leading space, a plus sign, zeros and
    // trailing text are accepted. Text before the digits, or a number out of range or too large
    // for an int, gives -1.
    const std::pair<const char*, int> cases[] = {
        { "1", 0 },  { "4", 3 },   { "2", 1 },    { " 3", 2 },  { "+2", 1 }, { "3x", 2 }, { "04", 3 },
        { "0", -1 }, { "5", -1 },  { "-1", -1 },  { "", -1 },   { "x3", -1 }, { "macro", -1 }, { "99999999999", -1 },
    };

    for (const auto& [text, index] : cases)
        EXPECT_EQ (macroMapHookIndex (text), index) << '"' << text << '"';
}

TEST_F (MacroBarTest, AHookValueThatNamesNoMacroOpensNothing)
{
    for (const auto* value : { "0", "5", "two" })
    {
        ::setenv ("QV_MACROMAP", value, 1);
        // A new bar for each value, built once the variable is set, because the hook belongs to a
        // bar's first refresh.
        MacroBar other (processor);
        other.refresh();
        EXPECT_EQ (other.getMapPanelBox(), nullptr) << value;
    }

    ::unsetenv ("QV_MACROMAP");
}

TEST_F (MacroBarTest, PaintsTheHintRightOfTheHeaderOnlyWithWideCells)
{
    // The hint is the only grey text in the header band; the caption and rule are teal.
    const auto hintBounds = [this] (int width)
    {
        bar.setSize (width, kBarHeight);
        // Calls paint() directly, which leaves out the child components, so knob and button text
        // cannot be taken for the hint.
        const auto image = probe::render (width, kBarHeight, [this] (juce::Graphics& g) { bar.paint (g); });
        juce::Rectangle<int> ink;

        // A pixel counts when its red is above 80 and its green is less than 16 above its red. A
        // grey of (120, 120, 120) passes, while a teal of (90, 200, 190) fails because 106 is
        // below 200.
        for (int y = 2; y < 26; ++y)
            for (int x = 0; x < width; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 0x50 && c.getRed() + 0x10 > c.getGreen())
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

        return ink;
    };

    // Measured in the hint's own font, so the expected width follows the font in use; the
    // tolerances below leave room for soft glyph edges.
    const auto hintWidth = getFont (TextStyles::hint).getStringWidthFloat ("MAP assigns targets");

    const auto wide = hintBounds (500);
    ASSERT_FALSE (wide.isEmpty());
    EXPECT_NEAR (wide.getRight(), 500 - 12, 2);
    EXPECT_NEAR (wide.getWidth(), hintWidth, 3);

    EXPECT_TRUE (hintBounds (350).isEmpty());
}

/*
 * Checks the panel that edits one macro's name and its list of mappings. Tests set up mappings in
 * the processor, open a panel on one macro, act through its controls and compare the processor's
 * table with the panel's rows. A panel reads the mappings when it is opened, so changes made
 * directly in the processor need a new open(). Clicks also need showInWindow() first. Parameter
 * moves made outside the panel reach the range texts through timerCallback(), which the tests call
 * by hand.
 */
#include "editor/MacroMapPanel.h"

#include "engine/ParameterIds.h"
#include "engine/QuorvAudioProcessor.h"
#include "look/ComponentKeys.h"
#include "look/Palette.h"
#include "look/QuorvLookAndFeel.h"

#include "support/HeadlessWindow.h"
#include "support/TemporaryConfigHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    using Row = MacroBar::MapPanel::Row;

    constexpr int kEnergy = 0; // the default macro, with six mappings
    constexpr int kEmpty = 1;  // a macro with none

    // The two tooltips go with the label's colour: this one with amber, the other with the dim
    // text colour.
    const char* const endStopTooltip = "The top of this leg is against the control's end stop";
    const char* const rangeTooltip = "Where this control starts and where full macro travel lands it";

    struct MapPanelTest : ::testing::Test
    {
        // Installed as the default, not on one component, so that panels opened later and the rows
        // they rebuild use it as well.
        MapPanelTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lf); }
        ~MapPanelTest() override
        {
            // The window goes before the panel it shows, and both go before the default look and
            // feel is withdrawn, so no component is left that draws with lf when the members are
            // destroyed.
            window.reset();
            panel.reset();
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        // Replaces the panel and drops any window that showed the old one, so references taken
        // from an earlier open() are no longer valid and showInWindow() must be called again.
        MacroBar::MapPanel& open (int macro)
        {
            window.reset();
            panel = std::make_unique<MacroBar::MapPanel> (processor, macro);
            return *panel;
        }

        // The panel in a window at its own size, so that clicks reach its controls.
        void showInWindow()
        {
            // 1000 px leaves room for the tallest panel used here: 18 rows need 72 + 18 * 26 =
            // 540.
            window = std::make_unique<HeadlessWindow> (MacroBar::MapPanel::width, 1000);
            window->addAndMakeVisible (*panel);
        }

        // Uses the component's bounds in its parent as window coordinates. That works for direct
        // children of the panel, because the panel sits at the window's origin.
        void click (juce::Component& c) { window->click (c.getBounds().getCentre().toFloat()); }

        // Takes the value in the parameter's own units, such as -6 for decibels or 3 for the
        // fourth choice, and converts it to the 0 to 1 that the host call expects. The ID must
        // exist.
        void setValue (const juce::String& id, float value)
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        // Sums over all macros, because they share one limit of kMaxMacroSlots.
        int totalMappings() const
        {
            int total = 0;

            for (int m = 0; m < kNumMacros; ++m)
                total += processor.getNumMacroMappings (m);

            return total;
        }

        // Item IDs count from one since 0 means "nothing selected" in a ComboBox. An ID that is
        // not in the list gives -1 + 1 = 0 and so selects nothing.
        int mappableItemId (const juce::String& id) const { return processor.getMappableParameterIds().indexOf (id) + 1; }

        // Adding or removing a mapping rebuilds the rows, so fetch the row again after either
        // instead of keeping the reference.
        Row& row (int k) { return *panel->rows[(size_t) k]; }

        // A band with a dynamic range of -24..+24 dB.
        static juce::String dynamicRangeId()
        {
            // The loop has no upper bound; it counts on at least one band having a Q.
            for (int band = 0;; ++band)
                if (eqBandHasQ (band))
                    return eqBandDynRangeParamId (band);
        }

        // First in the list, so the temporary home is in place before the processor is constructed
        // and is removed after it.
        TemporaryConfigHome home;
        QuorvLookAndFeel lf;
        QuorvAudioProcessor processor;
        std::unique_ptr<MacroBar::MapPanel> panel;
        std::unique_ptr<HeadlessWindow> window;
    };
}

TEST_F (MapPanelTest, OpensWithTheNameTheMappingsAndEveryMappableControl)
{
    auto& p = open (kEnergy);

    EXPECT_EQ (p.nameEditor.getText(), "ENERGY");
    EXPECT_EQ (p.getWidth(), 420);
    EXPECT_EQ (p.getHeight(), 72 + 6 * 26);
    // In milliseconds. The tests do not wait for it but call timerCallback() themselves.
    EXPECT_EQ (p.getTimerInterval(), 100);

    const char* const defaults[] { "dyn.threshold", "dyn.makeup", "dyn.stageInput", "sat.drive", "sat.color", "main.outGain" };
    // Asserted, because the loop below indexes the rows by the position of each default; row k
    // stands for mapping k.
    ASSERT_EQ (p.rows.size(), std::size (defaults));

    for (size_t k = 0; k < std::size (defaults); ++k)
    {
        EXPECT_EQ (row ((int) k).paramId, defaults[k]);
        EXPECT_EQ (row ((int) k).nameLabel.getText(), processor.getParameterDisplayName (defaults[k]));
        EXPECT_EQ (row ((int) k).removeButton.getButtonText(), "x");
    }

    const auto ids = processor.getMappableParameterIds();
    ASSERT_EQ (p.addBox.getNumItems(), ids.size());

    for (int k = 0; k < ids.size(); ++k)
    {
        EXPECT_EQ (p.addBox.getItemId (k), k + 1);
        EXPECT_EQ (p.addBox.getItemText (k), processor.getParameterDisplayName (ids[k]));
    }

    EXPECT_EQ (p.addBox.getSelectedId(), 0);
    EXPECT_EQ (p.addBox.getTextWhenNothingSelected(), "add a control...");
    EXPECT_EQ (p.addButton.getButtonText(), "ADD");
}

TEST_F (MapPanelTest, HeightFollowsTheNumberOfMappings)
{
    EXPECT_EQ (open (kEmpty).getHeight(), 72);
    EXPECT_TRUE (panel->rows.empty());

    // These go straight to the processor, so the panel has to be opened again to show them: 72 + 4
    // * 26 = 176.
    for (const auto* id : { "sat.mode", "flt.knob", "dly.mix", "rev.size" })
        processor.addMacroMapping (kEmpty, id);

    EXPECT_EQ (open (kEmpty).getHeight(), 176);
    EXPECT_EQ (panel->rows.size(), 4u);
}

TEST_F (MapPanelTest, AddMapsTheChosenControlWithTheEnginesDefaultAmount)
{
    auto& p = open (kEmpty);
    showInWindow();

    // Item 0 is still selected, so ADD has no control to map and must leave the macro as it is.
    click (p.addButton);
    EXPECT_EQ (processor.getNumMacroMappings (kEmpty), 0) << "nothing chosen";

    // A nine-way choice at its first entry: the full travel upward.
    p.addBox.setSelectedId (mappableItemId ("sat.mode"), juce::dontSendNotification);
    click (p.addButton);

    ASSERT_EQ (processor.getNumMacroMappings (kEmpty), 1);
    // Nine choices are the values 0 to 8, so from the first entry the full upward travel is 8.
    EXPECT_EQ (processor.getMacroMapping (kEmpty, 0), std::make_pair (juce::String ("sat.mode"), 8.0f));
    ASSERT_EQ (p.rows.size(), 1u);
    EXPECT_EQ (row (0).paramId, "sat.mode");
    EXPECT_DOUBLE_EQ (row (0).amountSlider.getValue(), 8.0);
    EXPECT_EQ (p.getHeight(), 98);

    // A parameter may be mapped twice; a quarter of its range this time.
    p.addBox.setSelectedId (mappableItemId ("sat.drive"), juce::dontSendNotification);
    // The box is not set again between the two clicks, so the choice has to survive an add.
    click (p.addButton);
    click (p.addButton);

    ASSERT_EQ (p.rows.size(), 3u);
    // Index 2 is the second copy of the control. Its range is 1.0 wide, which makes a quarter of
    // it 0.25.
    EXPECT_EQ (processor.getMacroMapping (kEmpty, 2), std::make_pair (juce::String ("sat.drive"), 0.25f));
    EXPECT_EQ (p.getHeight(), 72 + 3 * 26);
}

TEST_F (MapPanelTest, BeyondTwentyFourMappingsAddChangesNothingAndTheRowsStayLaidOut)
{
    const auto ids = processor.getMappableParameterIds();

    // The six default mappings of kEnergy count towards the limit, so the loop stops with six
    // fewer than kMaxMacroSlots on kEmpty.
    for (int k = 0; totalMappings() < kMaxMacroSlots; ++k)
        processor.addMacroMapping (kEmpty, ids[k]);

    auto& p = open (kEmpty);
    showInWindow();
    const auto mapped = processor.getNumMacroMappings (kEmpty);
    ASSERT_EQ (mapped, kMaxMacroSlots - 6);
    const auto height = p.getHeight();

    // This choice is refused by the first click, yet stays selected for the click that succeeds at
    // the end.
    p.addBox.setSelectedId (mappableItemId ("rev.mix"), juce::dontSendNotification);
    click (p.addButton);

    EXPECT_EQ (totalMappings(), kMaxMacroSlots);
    EXPECT_EQ ((int) p.rows.size(), mapped);
    EXPECT_EQ (p.getHeight(), height);

    // The rebuilt rows are laid out although the panel kept its size.
    for (int k = 0; k < mapped; ++k)
        EXPECT_EQ (row (k).amountSlider.getBounds(), juce::Rectangle<int> (294, 36 + 26 * k, 96, 22)) << k;

    // Removing one makes room for one more, on any macro.
    click (row (0).removeButton);
    // The freed slot shows in the total over all macros, which is what the next add is measured
    // against.
    EXPECT_EQ (totalMappings(), kMaxMacroSlots - 1);
    click (p.addButton);
    EXPECT_EQ (totalMappings(), kMaxMacroSlots);
    // After the removal there were mapped - 1 rows, so the new one, added at the end, has index
    // mapped - 1.
    EXPECT_EQ (row (mapped - 1).paramId, "rev.mix");
}

TEST_F (MapPanelTest, RemoveTakesOutThatMappingAndRebuildsTheRows)
{
    auto& p = open (kEnergy);
    showInWindow();

    // Row 1 is dyn.makeup; the mappings behind it each move up one place.
    click (row (1).removeButton);

    const char* const left[] { "dyn.threshold", "dyn.stageInput", "sat.drive", "sat.color", "main.outGain" };
    ASSERT_EQ (processor.getNumMacroMappings (kEnergy), 5);
    ASSERT_EQ (p.rows.size(), 5u);

    // Table and rows are compared at the same index, because a row's controls reach their mapping
    // by position.
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ (processor.getMacroMapping (kEnergy, k).first, left[k]);
        EXPECT_EQ (row (k).paramId, left[k]);
    }

    EXPECT_EQ (p.getHeight(), 72 + 5 * 26);

    // The rows' handlers now address the new positions.
    click (row (4).removeButton);
    // main.outGain began at index 5 and is now at 4. A handler that had kept its old index would
    // miss it.
    EXPECT_EQ (processor.getNumMacroMappings (kEnergy), 4);
    EXPECT_EQ (processor.getMacroMapping (kEnergy, 3).first, "sat.color");
}

TEST_F (MapPanelTest, AnAmountChangeSetsTheMappingAndRewritesOnlyItsRow)
{
    auto& p = open (kEnergy);
    // A copy of the text, to show later that this row was not rewritten.
    const auto threshold = row (0).rangeLabel.getText();
    ASSERT_EQ (threshold, "0.0 dB -> -18.0 dB");

    // Moved outside the panel: shown only when the timer next runs.
    setValue ("dyn.threshold", -6.0f);
    setValue ("sat.drive", 0.5f);

    // Row 3 is sat.drive. The synchronous notification runs the row's handler before the checks
    // below.
    row (3).amountSlider.setValue (0.3, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (processor.getMacroMapping (kEnergy, 3).second, 0.3f);
    // Rewriting the row also picks up the moved start: 0.5 + 0.3 = 0.8.
    EXPECT_EQ (row (3).rangeLabel.getText(), "50 % -> 80 %");
    // The parameter is at -6 dB by now, but the old text must stay until the timer runs.
    EXPECT_EQ (row (0).rangeLabel.getText(), threshold);

    // The engine's table follows at once, so sound and knob rings do.
    const auto* drive = processor.getRawParameterPointer ("sat.drive");
    // The first macro at full travel and the others at rest, so only the changed mapping acts on
    // the drive: 0.5 + 1.0 * 0.3 = 0.8.
    const float macroAtOne[kNumMacros] { 1.0f, 0.0f, 0.0f, 0.0f };
    EXPECT_FLOAT_EQ (macroModulatedValue (processor.getMacroSlots(), drive, macroAtOne), 0.8f);

    p.timerCallback();
    // The amount of -18 dB is unchanged and now starts from -6 dB, which lands at -24 dB.
    EXPECT_EQ (row (0).rangeLabel.getText(), "-6.0 dB -> -24.0 dB");
}

TEST_F (MapPanelTest, SliderRangeAndStepFollowTheParameter)
{
    struct Case
    {
        juce::String id;
        // The span is the parameter's maximum less its minimum. The slider runs from -span to
        // +span, because an amount may move the control either way.
        double span, step;
    };

    // Choices and switches step by 1, since nothing lies between their values. Others step by 0.01
    // unless the span is above 50: sat.color with 2 keeps the fine step, dyn.threshold with 60
    // does not. An unknown ID falls back to a span of 1.
    const Case cases[] = {
        { "sat.mode", 8.0, 1.0 },          // a choice
        { "util.bassMono", 1.0, 1.0 },     // a switch
        { "sat.drive", 1.0, 0.01 },
        { "sat.color", 2.0, 0.01 },
        { "dyn.threshold", 60.0, 1.0 },    // spans above 50 move in whole units
        { eqBandFreqParamId (0), 19980.0, 1.0 }, // 20 Hz .. 20 kHz
        { "gone.param", 1.0, 0.01 },       // no such parameter
    };

    // All are mapped before the panel is opened once, so row k shows case k.
    for (const auto& c : cases)
        processor.addMacroMapping (kEmpty, c.id);

    auto& p = open (kEmpty);
    ASSERT_EQ (p.rows.size(), std::size (cases));

    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        auto& slider = row ((int) k).amountSlider;
        SCOPED_TRACE (c.id);

        EXPECT_DOUBLE_EQ (slider.getMinimum(), -c.span);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.span);
        EXPECT_DOUBLE_EQ (slider.getInterval(), c.step);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_TRUE ((bool) slider.getProperties()[ComponentKeys::bipolar]);
        EXPECT_EQ (slider.getTooltip(), "How far full macro travel moves this control (signed)");
    }

    // A mapping to an unknown control is still listed, under its bare ID and with plain zeros, so
    // the user can see it and remove it.
    EXPECT_EQ (row (6).nameLabel.getText(), "gone.param");
    EXPECT_EQ (row (6).rangeLabel.getText(), "0.00 -> 0.00");
}

TEST_F (MapPanelTest, RangeTextsShowWhereTheControlStartsAndLandsAndMarkEndStops)
{
    struct Case
    {
        juce::String id;
        // Both in the parameter's own units; the control aims for start + amount.
        float start, amount;
        const char* text;
        // True when the control cannot land on start + amount, whether a limit or rounding to a
        // choice holds it back.
        bool atStop;
    };

    // The mark depends on how far the landing value is from the sum. For sat.drive 0.9 + 0.25 =
    // 1.15 is held at 1.0 and marked; for sat.mode 0 + 0.3 rounds back to 0 and is marked too. An
    // overshoot of 0.0005 dB counts, one of 0.00005 dB does not.
    const Case cases[] = {
        { "sat.mode", 0.0f, 0.3f, "Tape -> Tape", true },                 // rounding kept it on the same choice
        { "sat.mode", 3.0f, 2.0f, "Fuzz -> Console", false },
        { "sat.mode", 3.0f, 1.4f, "Fuzz -> Air", true },                  // 4.4 rounds to 4
        { "sat.mode", 7.0f, 3.0f, "Soft -> Hard", true },
        { dynamicRangeId(), -20.0f, -24.0f, "-20.0 dB -> -24.0 dB", true },
        { "dyn.threshold", 0.0f, -18.0f, "0.0 dB -> -18.0 dB", false },
        { "dyn.threshold", -10.0f, 10.0005f, "-10.0 dB -> 0.0 dB", true },
        { "dyn.threshold", -10.0f, 10.00005f, "-10.0 dB -> 0.0 dB", false }, // within the tolerance
        { "sat.drive", 0.2f, 0.25f, "20 % -> 45 %", false },
        { "sat.drive", 0.9f, 0.25f, "90 % -> 100 %", true },
        { "util.bassMono", 0.0f, 1.0f, "Off -> On", false },
        { "util.bassMono", 1.0f, 1.0f, "On -> On", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " at " + juce::String (c.start) + ", amount " + juce::String (c.amount));
        processor.addMacroMapping (kEmpty, c.id);
        // Replaces the default amount that adding the mapping gave it, so the case rests only on
        // its own numbers.
        processor.setMacroMappingAmount (kEmpty, 0, c.amount);
        // Set before the panel is opened, so the row's first text already shows this start.
        setValue (c.id, c.start);

        auto& p = open (kEmpty);
        ASSERT_EQ (p.rows.size(), 1u);
        auto& label = row (0).rangeLabel;

        EXPECT_EQ (label.getText(), c.text);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), c.atStop ? Palette::amber : Palette::textDim);
        EXPECT_EQ (label.getTooltip(), c.atStop ? endStopTooltip : rangeTooltip);

        // Leaves the macro empty, so the next case is again mapping 0 and the only row.
        processor.removeMacroMapping (kEmpty, 0);
    }
}

TEST_F (MapPanelTest, TheTimerFollowsTheParameterAndTheEndStop)
{
    processor.addMacroMapping (kEmpty, "sat.drive");
    auto& p = open (kEmpty);
    auto& label = row (0).rangeLabel;
    ASSERT_EQ (label.getText(), "0 % -> 25 %");

    setValue ("sat.drive", 0.9f);
    // Moving the parameter does not touch the label; the panel polls instead of listening.
    EXPECT_EQ (label.getText(), "0 % -> 25 %");

    p.timerCallback();
    EXPECT_EQ (label.getText(), "90 % -> 100 %");
    EXPECT_EQ (label.findColour (juce::Label::textColourId), Palette::amber);
    EXPECT_EQ (label.getTooltip(), endStopTooltip);

    // Away from the stop again: 0.5 + 0.25 = 0.75 fits, so colour and tooltip must both go back,
    // not only the text.
    setValue ("sat.drive", 0.5f);
    p.timerCallback();
    EXPECT_EQ (label.getText(), "50 % -> 75 %");
    EXPECT_EQ (label.findColour (juce::Label::textColourId), Palette::textDim);
    EXPECT_EQ (label.getTooltip(), rangeTooltip);

    // A row that is no longer in the panel is left alone.
    Row stray;
    stray.rangeLabel.setText ("kept", juce::dontSendNotification);
    p.updateRowTexts (stray);
    EXPECT_EQ (stray.rangeLabel.getText(), "kept");
}

TEST_F (MapPanelTest, TheNameIsStoredTrimmedInCapitalsOnReturnOrFocusLoss)
{
    auto& p = open (kEmpty);
    auto& editor = p.nameEditor;

    // Clears the editor and sends one key press for each character, so the text passes through the
    // editor's length limit as real typing does.
    const auto type = [&editor] (const juce::String& text)
    {
        editor.setText ({}, juce::dontSendNotification);

        for (auto c : text)
            editor.keyPressed (juce::KeyPress (0, {}, c));
    };

    // A TextEditor reports the return key and the loss of focus through posted messages, so the
    // message loop has to run briefly before the stored name can be read.
    const auto dispatch = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };

    type ("abcdefghijklm");
    EXPECT_EQ (editor.getText(), "abcdefghijkl") << "a 13th character cannot be typed";

    type ("  bass push ");
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    dispatch();
    EXPECT_EQ (processor.getMacroName (kEmpty), "BASS PUSH");

    type (" tape sat");
    editor.focusLost (juce::Component::focusChangedDirectly);
    dispatch();
    EXPECT_EQ (processor.getMacroName (kEmpty), "TAPE SAT");

    type ("   ");
    // Called directly, so no dispatch is needed. Three spaces trim to an empty name, and the
    // processor then supplies its default, numbered from one.
    p.commitName();
    EXPECT_EQ (processor.getMacroName (kEmpty), "MACRO 2") << "the engine names an empty macro";
}

TEST_F (MapPanelTest, LayoutTakesRowsFromTheHeightAndControlsFromTheRight)
{
    struct Case
    {
        const char* what;
        int w, h;
        juce::Rectangle<int> name, remove, slider, range, rowName, secondSlider, addButton, addBox;
    };

    // At its own size the first row starts at 8 + 22 + 6 = 36, and rows are 26 px apart, 22 px of
    // it used. From the right edge at 410 come a 20 px cell for the 16 px button, 96 px of slider
    // and 108 px of range; the name takes the rest. At 100 px wide only 60 px remain after the
    // button, so the slider gets 60 and the others nothing.
    const Case cases[] = {
        { "its own size", 420, 124, { 10, 8, 400, 22 }, { 392, 39, 16, 16 }, { 294, 36, 96, 22 }, { 186, 36, 108, 22 },
          { 10, 36, 176, 22 }, { 294, 62, 96, 22 }, { 366, 88, 44, 22 }, { 10, 88, 352, 22 } },
        { "too short: the last rows get what is left", 420, 60, { 10, 8, 400, 22 }, { 392, 34, 16, 16 },
          { 294, 36, 96, 12 }, { 186, 36, 108, 12 }, { 10, 36, 176, 12 }, { 294, 52, 96, 0 }, { 366, 52, 44, 0 },
          { 10, 52, 352, 0 } },
        { "narrow: the name goes first", 100, 124, { 10, 8, 80, 22 }, { 72, 39, 16, 16 }, { 10, 36, 60, 22 },
          { 10, 36, 0, 22 }, { 10, 36, 0, 22 }, { 10, 62, 60, 22 }, { 46, 88, 44, 22 }, { 10, 88, 32, 22 } },
    };

    // Two mappings, because the table also checks the second row: 72 + 2 * 26 = 124 is the panel's
    // own height.
    processor.addMacroMapping (kEmpty, "sat.drive");
    processor.addMacroMapping (kEmpty, "dly.mix");
    auto& p = open (kEmpty);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.setSize (c.w, c.h);

        EXPECT_EQ (p.nameEditor.getBounds(), c.name);
        EXPECT_EQ (row (0).removeButton.getBounds(), c.remove);
        EXPECT_EQ (row (0).amountSlider.getBounds(), c.slider);
        EXPECT_EQ (row (0).rangeLabel.getBounds(), c.range);
        EXPECT_EQ (row (0).nameLabel.getBounds(), c.rowName);
        EXPECT_EQ (row (1).amountSlider.getBounds(), c.secondSlider);
        EXPECT_EQ (p.addButton.getBounds(), c.addButton);
        EXPECT_EQ (p.addBox.getBounds(), c.addBox);
    }
}

// Call-out boxes are windows of their own: these tests need a display (they run under a
// virtual X server).

#include "editor/MacroBar.h"
#include "editor/MacroMapPanel.h"

#include "engine/QuorvAudioProcessor.h"
#include "look/QuorvLookAndFeel.h"

#include "support/TemporaryConfigHome.h"
#include "support/TolerantXErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
    // Registered while statics are initialised, before the tests run. The framework takes
    // ownership of the environment; the pointer exists just to have an initialiser.
    [[maybe_unused]] const auto* const xErrors = ::testing::AddGlobalTestEnvironment (new TolerantXErrors());

    // Lists the boxes now on the desktop in a separate vector, so callers can dismiss them while
    // looping over it. The pointers are borrowed and may dangle once the message loop runs.
    std::vector<juce::CallOutBox*> openBoxes()
    {
        std::vector<juce::CallOutBox*> boxes;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                boxes.push_back (box);

        return boxes;
    }

    // Gives null for a null box and for one whose first child is not a map panel, so a single
    // check covers both failures.
    MacroBar::MapPanel* panelIn (juce::CallOutBox* box)
    {
        return box != nullptr ? dynamic_cast<MacroBar::MapPanel*> (box->getChildComponent (0)) : nullptr;
    }

    // Posted clicks, timers and closing boxes make progress only while this runs, which lets the
    // tests look at the state before and after.
    void dispatch (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Members are destroyed in reverse order, so the look, the processor and the temporary
    // configuration home outlive the bar and the window that use them.
    struct MacroBarOnScreen : ::testing::Test
    {
        MacroBarOnScreen()
        {
            ::unsetenv ("QV_MACROMAP");
            juce::LookAndFeel::setDefaultLookAndFeel (&lf);
            bar = std::make_unique<MacroBar> (processor);
            bar->setSize (500, 114);
            window.addAndMakeVisible (*bar);
            window.setBounds (300, 300, 500, 114);
            // Puts the window on the desktop, so that the bar has real screen positions for the
            // boxes to point at.
            window.addToDesktop (0);
            window.setVisible (true);
        }

        ~MacroBarOnScreen() override
        {
            for (auto* box : openBoxes())
                box->dismiss();

            // Dismissed boxes go away on the message loop. Twenty rounds of 20 ms bound the wait,
            // so a stuck box cannot hang the run.
            for (int i = 0; i < 20 && ! openBoxes().empty(); ++i)
                dispatch (20);

            bar.reset();
            window.removeFromDesktop();
            // The default look is a plain pointer to a member of this fixture and has to be
            // cleared before that member goes.
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        TemporaryConfigHome home;
        QuorvLookAndFeel lf;
        QuorvAudioProcessor processor;
        juce::Component window;
        std::unique_ptr<MacroBar> bar;
    };
}

TEST_F (MacroBarOnScreen, AMapButtonOpensItsMacrosPanelInACallOutBoxBesideIt)
{
    // The click is posted, not run at once, so no box exists until the loop has been dispatched.
    bar->mapButtons[2].triggerClick();
    dispatch (50);

    const auto boxes = openBoxes();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (bar->getMapPanelBox(), boxes[0]);

    auto* panel = panelIn (boxes[0]);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getMacroIndex(), 2);
    EXPECT_EQ (panel->nameEditor.getText(), "MACRO 3");
    EXPECT_EQ (panel->getBounds().getWidth(), 420);
    EXPECT_EQ (panel->getHeight(), 72);

    // Pointed at the button where it is on screen, not at its place in the bar.
    const auto button = bar->mapButtons[2].getScreenBounds();
    EXPECT_TRUE (boxes[0]->getScreenBounds().expanded (24).intersects (button));
    // The window stands at (300, 300), so the button's place within its parent is far from its
    // place on screen. A box aimed at the former would land here.
    EXPECT_FALSE (boxes[0]->getScreenBounds().intersects (bar->mapButtons[2].getBounds()));
}

TEST_F (MacroBarOnScreen, EachCallOpensAPanelAndLeavesTheEarlierOneOpen)
{
    bar->showMapPanel (0);
    auto* first = bar->getMapPanelBox();
    ASSERT_NE (panelIn (first), nullptr);
    // Six steps of 26 px add 156 to the 72 px seen for macro 2, giving 228.
    EXPECT_EQ (panelIn (first)->getHeight(), 72 + 6 * 26);

    bar->showMapPanel (9);
    dispatch (20);

    EXPECT_EQ (openBoxes().size(), 2u);
    // The bar refers to the newest box, while the earlier one stays on the desktop.
    EXPECT_NE (bar->getMapPanelBox(), first);
    EXPECT_EQ (panelIn (bar->getMapPanelBox())->getMacroIndex(), 3) << "an index beyond the last is the last";
}

TEST_F (MacroBarOnScreen, TheStartUpHookOpensTheNamedPanelOnce)
{
    ::setenv ("QV_MACROMAP", "3", 1);

    // The variable counts from one, so "3" means index 2. It is set after the bar was built, so it
    // takes effect at this refresh.
    bar->refresh();
    ASSERT_EQ (openBoxes().size(), 1u);
    EXPECT_EQ (panelIn (bar->getMapPanelBox())->getMacroIndex(), 2);

    // The variable is still set, so it is the bar that must remember having opened the panel.
    bar->refresh();
    dispatch (20);
    EXPECT_EQ (openBoxes().size(), 1u);

    ::unsetenv ("QV_MACROMAP");
}

TEST_F (MacroBarOnScreen, AnOpenPanelRefreshesItsRowsFromItsOwnTimer)
{
    bar->showMapPanel (0);
    auto* panel = panelIn (bar->getMapPanelBox());
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->rows[0]->rangeLabel.getText(), "0.0 dB -> -18.0 dB");

    auto* threshold = processor.parameters.getParameter ("dyn.threshold");
    // The host call takes a value from 0 to 1, so the decibels are converted first.
    threshold->setValueNotifyingHost (threshold->convertTo0to1 (-50.0f));
    dispatch (250);

    // The range covered 18 dB downwards at first. From -50 that would reach -68, so the text stops
    // at -60.
    EXPECT_EQ (panel->rows[0]->rangeLabel.getText(), "-50.0 dB -> -60.0 dB");
}

TEST_F (MacroBarOnScreen, TheBarsEndClosesItsPanelWhichLetsGoOfTheEngineAtOnce)
{
    bar->showMapPanel (1);
    auto* panel = panelIn (bar->getMapPanelBox());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isTimerRunning());

    // Nothing may be dispatched between this and the checks below: the panel is still alive only
    // because its box waits for the message loop.
    bar.reset();

    // The box closes on the message loop, which may run after the engine is gone.
    EXPECT_FALSE (panel->isTimerRunning());
    EXPECT_FALSE (panel->isEnabled());
    // A closing editor can lose the focus, and a callback left in place would then run after the
    // bar is gone.
    EXPECT_FALSE (panel->nameEditor.onFocusLost);

    for (int i = 0; i < 20 && ! openBoxes().empty(); ++i)
        dispatch (20);

    EXPECT_TRUE (openBoxes().empty());
}

// Needs a display. The MAP call-out and the preset dialogs are desktop windows of their own,
// outside the editor's component tree. As in a host, no look-and-feel is the process-wide
// default here: each window has to be given the editor's.

#include "EditorFixture.h"

#include "editor/MacroMapPanel.h"
#include "look/Palette.h"

#include "support/PaintProbe.h"
#include "support/TolerantXErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <vector>

namespace
{
    [[maybe_unused]] const auto* const xErrors = ::testing::AddGlobalTestEnvironment (new TolerantXErrors());

    void runMessages (int milliseconds = 60)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::CallOutBox* openCallOut()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                return box;

        return nullptr;
    }

    // The window and everything in it, painted as the window would be.
    juce::Colour pixelOf (juce::Component& window, juce::Point<int> p)
    {
        return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f).getPixelAt (p.x, p.y);
    }

    // Whether the window and every component in it draw with `look`.
    ::testing::AssertionResult drawsWith (juce::Component& window, juce::LookAndFeel& look)
    {
        juce::StringArray strangers;
        std::function<void (juce::Component&, const juce::String&)> visit = [&] (juce::Component& c, const juce::String& path)
        {
            if (&c.getLookAndFeel() != &look)
                strangers.add (path);

            for (int i = 0; i < c.getNumChildComponents(); ++i)
            {
                auto& child = *c.getChildComponent (i);
                visit (child, path + " / " + typeid (child).name() + " " + child.getName());
            }
        };

        visit (window, typeid (window).name());

        if (strangers.isEmpty())
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << strangers.size() << " components draw with another look, the first: "
                                             << strangers[0];
    }

    // The editor on the display, as in a host that has its own look for its own windows.
    struct PopupWindowLookTest : ::testing::Test, EditorFixture
    {
        PopupWindowLookTest()
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            runMessages (20);
        }

        ~PopupWindowLookTest() override
        {
            if (auto* box = openCallOut())
                box->dismiss();

            while (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (0);

            for (int i = 0; i < 20 && openCallOut() != nullptr; ++i)
                runMessages (20);

            runMessages();
        }

        void SetUp() override
        {
            ASSERT_EQ (dynamic_cast<QuorvLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
                << "the glass look must not be the process-wide default here";
        }
    };
}

TEST_F (PopupWindowLookTest, TheMapCallOutAndEverythingInItDrawWithTheEditorsLook)
{
    editor->macroBar.mapButtons[0].triggerClick();
    runMessages (50);

    auto* box = openCallOut();
    ASSERT_NE (box, nullptr);
    auto* panel = dynamic_cast<MacroBar::MapPanel*> (box->getChildComponent (0));
    ASSERT_NE (panel, nullptr);
    ASSERT_FALSE (panel->rows.empty()) << "the first macro's mappings give the panel rows";

    auto& look = editor->lookAndFeel;
    EXPECT_EQ (&box->getLookAndFeel(), &look);
    EXPECT_EQ (&panel->addBox.getLookAndFeel(), &look);
    EXPECT_EQ (&panel->nameEditor.getLookAndFeel(), &look);
    EXPECT_EQ (&panel->rows[0]->amountSlider.getLookAndFeel(), &look);
    EXPECT_TRUE (drawsWith (*box, look));

    // Rows made after the box opened draw the same way.
    panel->addBox.setSelectedItemIndex (0);
    panel->addButton.triggerClick();
    runMessages (20);
    EXPECT_TRUE (drawsWith (*box, look));

    // The frame between the bubble's edge and the panel: the glass fill, not the stock one.
    const auto inFrame = panel->getBounds().getTopLeft() + juce::Point<int> (100, -2);
    EXPECT_TRUE (probe::near (pixelOf (*box, inFrame), Palette::background.withAlpha ((juce::uint8) 0xe6)));
}

TEST_F (PopupWindowLookTest, ThePresetDialogsDrawWithTheEditorsLookOnThePalettesBackground)
{
    writeUserPreset ("Bus");

    const struct { const char* what; std::function<void()> open; } dialogs[] = {
        { "save", [this] { editor->savePreset (false); } },
        { "rename", [this] { editor->showRenameDialog ("Bus"); } },
        { "delete", [this] { editor->confirmDeletePreset ("Bus"); } },
    };

    for (const auto& d : dialogs)
    {
        d.open();
        runMessages (20);
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr) << d.what;
        ASSERT_TRUE (dialog->isOnDesktop()) << d.what;

        EXPECT_EQ (&dialog->getLookAndFeel(), &editor->lookAndFeel) << d.what;
        EXPECT_TRUE (drawsWith (*dialog, editor->lookAndFeel)) << d.what;

        // Below the message and the field, beside the buttons.
        for (const auto corner : { juce::Point<int> (6, dialog->getHeight() - 6), { dialog->getWidth() - 6, dialog->getHeight() - 6 } })
            EXPECT_TRUE (probe::near (pixelOf (*dialog, corner), Palette::background)) << d.what << " at " << corner.toString();

        dialog->exitModalState (0);
        runMessages();
    }
}

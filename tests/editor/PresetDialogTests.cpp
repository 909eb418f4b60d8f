// Needs a display: the preset menu and the dialogs are windows of their own.

#include "EditorFixture.h"
#include "MenuProbe.h"

#include "engine/FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
    // Clicks, dialog callbacks and menus are delivered through the message loop, so a test has to
    // run it before looking at their effect.
    void runMessages (int milliseconds = 60)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Returns the front modal component, or null if there is none or it isn't an alert window. The
    // pointer is borrowed and must not be used once the dialog has been answered.
    juce::AlertWindow* openDialog()
    {
        runMessages (20);
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    juce::StringArray buttonTexts (juce::AlertWindow& dialog)
    {
        juce::StringArray texts;

        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());

        return texts;
    }

    // Clicks a dialog button as a user would, then lets the dialog close and call back.
    void press (juce::AlertWindow& dialog, const juce::String& text)
    {
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            {
                button->triggerClick();
                runMessages();
                // Leaves at once: the dialog may have been deleted while messages ran, and its
                // child list with it.
                return;
            }

        // FAIL ends this helper but not the test that called it.
        FAIL() << "no button " << text;
    }

    // The window shown on the display, as in a host.
    struct PresetDialogTest : ::testing::Test, EditorFixture
    {
        // The editor already exists here, because the EditorFixture base is constructed before
        // this body runs.
        PresetDialogTest()
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            runMessages (20);
        }

        ~PresetDialogTest() override
        {
            juce::PopupMenu::dismissAllActiveMenus();

            // A component stops being modal as soon as it exits, so each pass finds the next one.
            // The callbacks follow later, which is why messages run once more while the editor is
            // still alive.
            while (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (0);

            runMessages();
        }

        // Uses the name exactly as given, so finding the trimmed name on disk shows that the
        // spaces were removed before saving.
        juce::File presetFile (const juce::String& name) { return home.presetFolder().getChildFile (name + ".xml"); }
        juce::String current() { return editor->presetStore.getCurrentPresetName(); }
    };
}

TEST_F (PresetDialogTest, SaveWhileAFactoryPresetIsCurrentAsksForANameAndSavesItTrimmed)
{
    editor->savePresetButton.triggerClick();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (buttonTexts (*dialog), (juce::StringArray { "Save", "Cancel" }));
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    // A factory preset's name isn't offered, in contrast to a user preset's in the Save As test.
    EXPECT_EQ (field->getText(), "");

    field->setText ("  Night Bus  ");
    press (*dialog, "Save");

    EXPECT_TRUE (presetFile ("Night Bus").existsAsFile());
    EXPECT_EQ (current(), "Night Bus");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (PresetDialogTest, BlankNamesCancelAndEscapeSaveNothing)
{
    // Opens the save dialog, fills in the name and closes it in the given way. The assertion
    // returns from the lambda alone, so the answers after a failed one still run.
    const auto answer = [this] (const juce::String& text, const std::function<void (juce::AlertWindow&)>& close)
    {
        editor->savePreset (false);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (text);
        close (*dialog);
        // press already runs messages, but the answers given by a key don't, and their callbacks
        // would still be waiting.
        runMessages();
    };

    answer ("   ", [] (juce::AlertWindow& d) { press (d, "Save"); });
    // The call goes through the base class, where keyPressed is public; as a virtual function it
    // still reaches the alert window's handler.
    answer ("", [] (juce::AlertWindow& d) { static_cast<juce::Component&> (d).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); });
    // A name that could be saved, so an absent preset is due to the cancelling and not to a blank
    // field.
    answer ("Kept Out", [] (juce::AlertWindow& d) { press (d, "Cancel"); });
    answer ("Kept Out", [] (juce::AlertWindow& d) { static_cast<juce::Component&> (d).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); });

    EXPECT_TRUE (editor->presetStore.getUserPresetNames().isEmpty());
    EXPECT_EQ (current(), "Init");

    // The return key answers with the action button.
    answer ("By Return", [] (juce::AlertWindow& d) { static_cast<juce::Component&> (d).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); });
    // The return key saved nothing with an empty field above; this shows that the blank name was
    // the cause, not the key.
    EXPECT_TRUE (presetFile ("By Return").existsAsFile());
}

TEST_F (PresetDialogTest, SaveAsFromTheMenuOffersTheCurrentUserPresetsName)
{
    writeUserPreset ("Vocal");
    // Writing the file doesn't make the preset current. It has to be loaded for its name to be
    // offered in the field.
    editor->presetStore.loadUserPreset ("Vocal");

    menuprobe::choose (editor->createPresetMenu(), { "Save As..." });
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditor ("name")->getText(), "Vocal");

    dialog->getTextEditor ("name")->setText ("Vocal 2");
    press (*dialog, "Save");
    EXPECT_TRUE (presetFile ("Vocal 2").existsAsFile());
    // Save As adds a second file and leaves the one it started from in place.
    EXPECT_TRUE (presetFile ("Vocal").existsAsFile());
    EXPECT_EQ (current(), "Vocal 2");
}

TEST_F (PresetDialogTest, RenameFromTheManageSubmenuMovesTheFile)
{
    writeUserPreset ("Bus");
    editor->presetStore.loadUserPreset ("Bus");

    menuprobe::choose (editor->createPresetMenu(), { "Manage", "Bus", "Rename..." });
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Rename Preset");
    EXPECT_EQ (buttonTexts (*dialog), (juce::StringArray { "Rename", "Cancel" }));
    EXPECT_EQ (dialog->getTextEditor ("name")->getText(), "Bus");

    dialog->getTextEditor ("name")->setText (" Drum Bus ");
    press (*dialog, "Rename");
    EXPECT_FALSE (presetFile ("Bus").existsAsFile());
    EXPECT_TRUE (presetFile ("Drum Bus").existsAsFile());
    // The current name follows the rename, so the editor doesn't go on showing a preset whose file
    // is gone.
    EXPECT_EQ (current(), "Drum Bus");

    editor->showRenameDialog ("Drum Bus");
    // The first dialog has been answered, so the pointer is fetched again before it is used.
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("  ");
    press (*dialog, "Rename");
    // A blank new name leaves the file under its old one.
    EXPECT_TRUE (presetFile ("Drum Bus").existsAsFile());
}

TEST_F (PresetDialogTest, DeleteFromTheManageSubmenuAsksWithAWarningAndRemovesOnlyWhenConfirmed)
{
    writeUserPreset ("Bus");

    menuprobe::choose (editor->createPresetMenu(), { "Manage", "Bus", "Delete" });
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Delete Preset");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (buttonTexts (*dialog), (juce::StringArray { "Delete", "Cancel" }));
    EXPECT_EQ (dialog->getTextEditor ("name"), nullptr);

    press (*dialog, "Cancel");
    EXPECT_TRUE (presetFile ("Bus").existsAsFile());

    // Asks again without the menu, since the first part has already covered the way through it.
    editor->confirmDeletePreset ("Bus");
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    press (*dialog, "Delete");
    EXPECT_FALSE (presetFile ("Bus").existsAsFile());
}

TEST_F (PresetDialogTest, ADialogAnsweredAfterTheWindowClosedDoesNothing)
{
    writeUserPreset ("Bus");

    editor->savePreset (false);
    auto* save = openDialog();
    ASSERT_NE (save, nullptr);
    // With a usable name in the field, an answer that still reached the save code would leave a
    // file behind.
    save->getTextEditor ("name")->setText ("Orphan");

    editor->confirmDeletePreset ("Bus");
    runMessages (20);

    // openDialog returns just the front dialog, and both are needed here. They are collected
    // before any is answered, because the indices shift as soon as one stops being modal.
    juce::Array<juce::AlertWindow*> dialogs;

    for (int i = 0; i < juce::Component::getNumCurrentlyModalComponents(); ++i)
        if (auto* d = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent (i)))
            dialogs.add (d);

    ASSERT_EQ (dialogs.size(), 2);
    // Has to come before the answers: the test is about callbacks that run once the window has
    // closed.
    close();

    for (auto* d : dialogs)
        d->exitModalState (1);

    runMessages();
    EXPECT_FALSE (presetFile ("Orphan").existsAsFile());
    EXPECT_TRUE (presetFile ("Bus").existsAsFile());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (PresetDialogTest, PresetFieldOpensTheMenuAtTheFieldAndAChosenItemRunsWhenItCloses)
{
    const auto& factory = getFactoryPresets();
    // The count already includes the editor's own window, so an open menu has to raise it by
    // exactly one.
    const auto desktopBefore = juce::Desktop::getInstance().getNumComponents();

    editor->presetField.triggerClick();
    runMessages (200);

    juce::Component* menu = nullptr;

    // The menu offers no handle to the test, so it is found as a showing desktop window other than
    // the editor.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != editor.get() && c->isShowing())
            menu = c;

    ASSERT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore + 1);
    ASSERT_NE (menu, nullptr);

    // It opens against the field: level with its left edge, just below or above it.
    const auto field = editor->presetField.getScreenBounds();
    const auto shown = menu->getScreenBounds();
    // The few pixels of tolerance allow for the menu's border. Both vertical positions count,
    // because a menu opens upwards when there is too little room below.
    EXPECT_NEAR (shown.getX(), field.getX(), 8);
    EXPECT_TRUE (shown.getY() >= field.getBottom() - 4 || shown.getBottom() <= field.getY() + 4) << shown.toString();

    // Down twice picks the second factory preset; return chooses it.
    for (const auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
    {
        menu->keyPressed (juce::KeyPress (key));
        // Each key is handled before the next is sent. Return comes last, and the menu pointer
        // isn't used after it because the window closes.
        runMessages (30);
    }

    runMessages (200);
    // Index 1 is the second preset, so the factory list needs at least two entries for this test.
    EXPECT_EQ (current(), factory[1].name);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore);

    // Dismissed without a choice, it changes nothing.
    editor->presetField.triggerClick();
    runMessages (200);
    // The call returns true if a menu was open, which also proves that the second click opened
    // one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runMessages (200);
    EXPECT_EQ (current(), factory[1].name);
}

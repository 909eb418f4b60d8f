/*
 * Drives the editor's preset menu, stepping and saving, with user presets written by the fixture.
 * The menu is read back as a list of entries, or an entry is chosen by its text, and the outcome
 * is checked in the current preset's name, the module order and the parameters. A user preset has
 * to be written before the menu is created or the step is taken that should find it.
 */
#include "EditorFixture.h"
#include "MenuProbe.h"

#include "editor/EditorPresets.h"
#include "engine/FactoryPresets.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct EditorPresetsTest : ::testing::Test, EditorFixture
    {
        juce::String current() { return editor->presetStore.getCurrentPresetName(); }

        juce::StringArray factoryNames() const
        {
            juce::StringArray names;

            for (const auto& preset : getFactoryPresets())
                names.add (preset.name);

            return names;
        }
    };
}

TEST_F (EditorPresetsTest, MenuWithoutUserPresetsHoldsTheFactoryPresetsAndTheSaveItems)
{
    const auto menu = menuprobe::entries (editor->createPresetMenu());
    const auto factory = factoryNames();
    ASSERT_EQ (factory.size(), 11);
    ASSERT_EQ (menu.size(), 11u + 3u);

    for (int i = 0; i < factory.size(); ++i)
    {
        EXPECT_EQ (menu[(size_t) i].text, factory[i]);
        EXPECT_TRUE (menu[(size_t) i].enabled);
        EXPECT_EQ (menu[(size_t) i].ticked, i == 0) << factory[i]; // "Init" is current
    }

    EXPECT_TRUE (menu[11].separator);
    EXPECT_EQ (menu[12].text, "Save");
    EXPECT_EQ (menu[13].text, "Save As...");
    EXPECT_FALSE (menu[12].ticked || menu[13].ticked);
}

TEST_F (EditorPresetsTest, MenuListsUserPresetsAndTheirManageSubmenus)
{
    writeUserPreset ("Bus");
    writeUserPreset ("Init"); // named like a factory preset: both items are ticked
    const auto menu = menuprobe::entries (editor->createPresetMenu());

    // 11 factory presets, a separator, 2 user presets, a separator, 2 save items and Manage make
    // 18 entries, so Manage is at index 17. The ASSERT keeps the fixed indices below within the
    // list.
    ASSERT_EQ (menu.size(), 11u + 1u + 2u + 1u + 2u + 1u);
    EXPECT_TRUE (menu[0].ticked);
    EXPECT_TRUE (menu[11].separator);
    EXPECT_EQ (menu[12].text, "Bus");
    EXPECT_FALSE (menu[12].ticked);
    EXPECT_EQ (menu[13].text, "Init");
    EXPECT_TRUE (menu[13].ticked);
    EXPECT_TRUE (menu[14].separator);
    EXPECT_EQ (menu[15].text, "Save");
    EXPECT_EQ (menu[16].text, "Save As...");

    const auto& manage = menu[17];
    EXPECT_EQ (manage.text, "Manage");
    ASSERT_EQ (manage.submenu.size(), 2u);

    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (manage.submenu[i].text, i == 0 ? "Bus" : "Init");
        ASSERT_EQ (manage.submenu[i].submenu.size(), 2u);
        EXPECT_EQ (manage.submenu[i].submenu[0].text, "Rename...");
        EXPECT_EQ (manage.submenu[i].submenu[1].text, "Delete");
    }
}

TEST_F (EditorPresetsTest, MenuItemsLoadFactoryAndUserPresets)
{
    const auto& factory = getFactoryPresets();
    writeUserPreset ("Bus", "sat.drive", 0.35f);

    menuprobe::choose (editor->createPresetMenu(), { factory[2].name });
    EXPECT_EQ (current(), factory[2].name);
    EXPECT_EQ (processor.getModuleOrder(), factory[2].route);

    menuprobe::choose (editor->createPresetMenu(), { "Bus" });
    EXPECT_EQ (current(), "Bus");
    EXPECT_FLOAT_EQ (get ("sat.drive"), 0.35f);

    // "Save" while a user preset is current overwrites it at once.
    set ("sat.drive", 0.9f);
    menuprobe::choose (editor->createPresetMenu(), { "Save" });
    // Moved away after saving, so that the reload gives 0.9 only if the stored preset was really
    // overwritten.
    set ("sat.drive", 0.0f);
    editor->presetStore.loadUserPreset ("Bus");
    EXPECT_FLOAT_EQ (get ("sat.drive"), 0.9f);
}

TEST_F (EditorPresetsTest, StepsWrapAcrossFactoryAndUserPresets)
{
    writeUserPreset ("Alpha");
    writeUserPreset ("Beta");
    const auto factory = factoryNames();

    // The steps run round one ring of 13: the 11 factory presets, then Alpha and Beta. Back from
    // Init therefore lands on Beta, and back from Alpha on factory[10]. An unknown name steps
    // forward to the first entry or back to the last.
    const struct { const char* from; int direction; juce::String to; } cases[] = {
        { "Init", -1, "Beta" },          // the first factory preset back to the last user preset
        { "Init", +1, factory[1] },
        { "Beta", +1, "Init" },
        { "Alpha", +1, "Beta" },
        { "Alpha", -1, factory[10] },
        { "Gone", +1, "Init" },          // a name that matches nothing
        { "Gone", -1, "Beta" },
    };

    for (const auto& c : cases)
    {
        editor->presetStore.setCurrentPresetName (c.from);
        editor->stepPreset (c.direction);
        EXPECT_EQ (current(), c.to) << c.from << " " << c.direction;
    }

    // A user preset named like a factory preset steps as the factory preset.
    writeUserPreset (factory[3]);
    // The name now belongs to two presets, and the step to factory[4] shows that the factory one
    // is found. The duplicate is written after the table has run, because the neighbours expected
    // there assume just two user presets.
    editor->presetStore.setCurrentPresetName (factory[3]);
    editor->stepPreset (+1);
    EXPECT_EQ (current(), factory[4]);
}

TEST_F (EditorPresetsTest, StepsThroughFactoryPresetsApplyThem)
{
    const auto& factory = getFactoryPresets();

    // Starts at 1 because Init, entry 0, is current at first. Ten steps reach the last factory
    // preset, and one more wraps to Init, as this test writes no user presets.
    for (size_t i = 1; i < factory.size(); ++i)
    {
        editor->stepPreset (+1);
        EXPECT_EQ (current(), factory[i].name);
        EXPECT_EQ (processor.getModuleOrder(), factory[i].route) << factory[i].name;
    }

    editor->stepPreset (+1);
    EXPECT_EQ (current(), "Init");
}

TEST_F (EditorPresetsTest, SaveOverwritesTheCurrentUserPresetEvenWhenNamedLikeAFactoryOne)
{
    writeUserPreset ("Init", "sat.drive", 0.1f);
    set ("sat.drive", 0.55f);
    // With false, this saves under the current name. A user preset called Init exists, so it is
    // overwritten and no dialog opens, which the modal count at the end checks.
    editor->savePreset (false);

    set ("sat.drive", 0.0f);
    ASSERT_TRUE (editor->presetStore.loadUserPreset ("Init"));
    EXPECT_FLOAT_EQ (get ("sat.drive"), 0.55f);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST (EditorPresets, DeleteAsksAboutThePresetByItsQuotedName)
{
    EXPECT_EQ (deletePresetMessage ("Bus"), "Delete \"Bus\"? This cannot be undone.");
    EXPECT_EQ (deletePresetMessage ("Two  Spaces "), "Delete \"Two  Spaces \"? This cannot be undone.");
}

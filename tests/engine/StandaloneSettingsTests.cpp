/*
 * Checks where the settings file belongs and when an older file is copied there. settingsFile
 * follows XDG_CONFIG_HOME if that holds an absolute path and falls back to ~/.config otherwise,
 * while formerSettingsFile ignores the variable. adoptFormerSettings takes the new file first and
 * the former one second, and returns true only if it copied.
 */
#include "engine/StandaloneSettings.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryConfigHome.h"

#include <gtest/gtest.h>

TEST (StandaloneSettings, TheFileLivesInAFolderOfItsNameUnderTheApplicationDataFolder)
{
    {
        // Kept in a scope of its own, so the temporary folder is gone again before the fallback
        // cases set the variable themselves.
        TemporaryConfigHome home;
        EXPECT_EQ (standalonesettings::settingsFile(), home.folder.getChildFile ("Quorvel/Quorvel.settings"));
    }

    const auto besideHome = juce::File ("~/.config/Quorvel/Quorvel.settings");

    // Unset, empty and relative values all fall back, since the XDG rules have relative paths
    // ignored. The cast is needed because a bare nullptr would stop the list's type from being
    // deduced.
    for (const char* xdg : { static_cast<const char*> (nullptr), "", "relative/config" })
    {
        const ScopedEnvironment environment ("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ (standalonesettings::settingsFile(), besideHome) << (xdg != nullptr ? xdg : "unset");
    }

    // The framework's own former place, whatever XDG says.
    TemporaryConfigHome home;
    EXPECT_EQ (standalonesettings::formerSettingsFile(), juce::File ("~/.config/Quorvel.settings"));
}

TEST (StandaloneSettings, FormerSettingsAreCopiedOnlyWhileTheFileIsMissing)
{
    enum class Former { file, missing, folder };

    struct Case
    {
        const char* what;
        Former former;
        // An empty string is not the same as null: a file without content still counts as present
        // and must not be replaced.
        const char* existing;   // the new file's text, or null when it is missing
        bool copied;
    };

    const Case cases[] = {
        { "first start after the move", Former::file, nullptr, true },
        { "the file is there already", Former::file, "<PROPERTIES/>", false },
        { "an empty file is there already", Former::file, "", false },
        { "no former settings", Former::missing, nullptr, false },
        { "a folder in the former place", Former::folder, nullptr, false },
    };

    const juce::String formerText = "<PROPERTIES><VALUE name=\"audioSetup\" val=\"x\"/></PROPERTIES>";

    for (const auto& c : cases)
    {
        TemporaryConfigHome home;
        const auto file = standalonesettings::settingsFile();
        // Placed inside the temporary home, so the table never touches the real ~/.config.
        const auto former = home.folder.getChildFile ("old/Quorvel.settings");

        if (c.former == Former::file)
        {
            ASSERT_TRUE (former.getParentDirectory().createDirectory() && former.replaceWithText (formerText)) << c.what;
        }
        else if (c.former == Former::folder)
        {
            ASSERT_TRUE (former.createDirectory()) << c.what;
        }

        if (c.existing != nullptr)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText (c.existing)) << c.what;
        }

        // In the case that copies, the test has not made the new file's folder itself.
        EXPECT_EQ (standalonesettings::adoptFormerSettings (file, former), c.copied) << c.what;

        if (c.copied)
        {
            EXPECT_EQ (file.loadFileAsString(), formerText) << c.what;
        }
        else if (c.existing != nullptr)
        {
            EXPECT_EQ (file.loadFileAsString(), c.existing) << c.what;
        }
        else
        {
            // A refusal must not leave an empty file behind, since that would block the copy at a
            // later start.
            EXPECT_FALSE (file.exists()) << c.what;
        }

        // The former file is read, never moved or changed.
        if (c.former == Former::file)
        {
            EXPECT_EQ (former.loadFileAsString(), formerText) << c.what;
        }

        // Once there, the file is the program's own: a second start copies nothing over it.
        if (c.copied)
        {
            ASSERT_TRUE (file.replaceWithText ("<PROPERTIES/>")) << c.what;
            EXPECT_FALSE (standalonesettings::adoptFormerSettings (file, former)) << c.what;
            EXPECT_EQ (file.loadFileAsString(), "<PROPERTIES/>") << c.what;
        }
    }

    // With no path to copy to the answer is false, whether or not the real former file exists.
    EXPECT_FALSE (standalonesettings::adoptFormerSettings (juce::File(), juce::File ("~/.config/Quorvel.settings")));
}

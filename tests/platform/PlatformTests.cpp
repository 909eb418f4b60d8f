#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

TEST (Platform, ReadsEnvironmentVariables)
{
    ::setenv ("QUORVEL_TEST_VARIABLE", "a=1;b=\xc3\xa9", 1);
    // The value holds '=', ';' and a two-byte UTF-8 character, so cutting it at a separator or
    // decoding it as Latin-1 would fail here.
    EXPECT_EQ (platform::getEnvironmentVariable ("QUORVEL_TEST_VARIABLE"), juce::String::fromUTF8 ("a=1;b=\xc3\xa9"));

    ::unsetenv ("QUORVEL_TEST_VARIABLE");
    EXPECT_TRUE (platform::getEnvironmentVariable ("QUORVEL_TEST_VARIABLE").isEmpty());
}

TEST (Platform, ApplicationDataFollowsXdgConfigHome)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    const auto* previous = std::getenv ("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the text getenv points to; afterwards `previous` serves
    // only to tell unset from empty.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv ("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);

    // EXPECT rather than ASSERT from here on: a failed ASSERT would return before the variable is
    // restored.
    EXPECT_EQ (platform::getApplicationDataDirectory().getFullPathName(), folder.getFile().getFullPathName());
    EXPECT_TRUE (platform::isDirectory (platform::getApplicationDataDirectory()));
    EXPECT_FALSE (platform::isRegularFile (folder.getFile()));
    EXPECT_FALSE (platform::isDirectory (juce::File()));

    ::setenv ("XDG_CONFIG_HOME", "relative/path", 1);   // not absolute: ignored
    EXPECT_EQ (platform::getApplicationDataDirectory().getFullPathName(), juce::File ("~/.config").getFullPathName());

    if (previous != nullptr)
        ::setenv ("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv ("XDG_CONFIG_HOME");

    folder.getFile().deleteRecursively();
}

TEST (Platform, OnlyRegularFilesAndLinksToThemAreRegularFiles)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());

    const auto file = folder.getChildFile ("file");
    ASSERT_TRUE (file.replaceWithText ("x"));
    const auto path = [&] (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };

    // A pipe exists but is not regular, and opening one to read can block until a writer appears.
    ASSERT_EQ (::mkfifo (path ("pipe").c_str(), 0644), 0);
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), path ("link").c_str()), 0);
    // "missing" is never created, so this link has no target.
    ASSERT_EQ (::symlink (path ("missing").c_str(), path ("dangling").c_str()), 0);
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), path ("folderLink").c_str()), 0);

    struct Case { const char* name; bool regular; };
    const Case cases[] = {
        { "file", true }, { "link", true }, { "pipe", false }, { "dangling", false }, { "folderLink", false }, { "missing", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::isRegularFile (folder.getChildFile (c.name)), c.regular) << c.name;

    EXPECT_FALSE (platform::isRegularFile (folder));
    EXPECT_FALSE (platform::isRegularFile (juce::File()));
    folder.deleteRecursively();
}

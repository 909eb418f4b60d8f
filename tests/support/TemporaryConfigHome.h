#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Points XDG_CONFIG_HOME at a fresh temporary folder for the lifetime of the object, so
// that the user preset folder of a test never touches the real one.
class TemporaryConfigHome
{
public:
    TemporaryConfigHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quorvel-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();

        if (const auto* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;

        hadPrevious = std::getenv ("XDG_CONFIG_HOME") != nullptr;
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryConfigHome()
    {
        if (hadPrevious)
            ::setenv ("XDG_CONFIG_HOME", previous.c_str(), 1);
        else
            ::unsetenv ("XDG_CONFIG_HOME");

        folder.deleteRecursively();
    }

    juce::File presetFolder() const { return folder.getChildFile ("Kelvo Media/Quorv/Presets"); }

    const juce::File folder;

private:
    std::string previous;
    bool hadPrevious = false;
};

#pragma once

#include <juce_core/juce_core.h>

// The few operating-system services the engine and editor use directly.
namespace platform
{
    // The value of an environment variable; empty when it is not set.
    juce::String getEnvironmentVariable (const juce::String& name);

    // The per-user folder for application data: $XDG_CONFIG_HOME, else ~/.config on
    // Linux. An invalid File when the system cannot name one.
    juce::File getApplicationDataDirectory();

    // True when the path names an existing directory.
    bool isDirectory (const juce::File& file);

    // True when the path names an existing regular file (or a link to one).
    bool isRegularFile (const juce::File& file);
}

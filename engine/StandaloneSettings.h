#pragma once

#include <juce_core/juce_core.h>

// The standalone program's settings file (audio set-up, input muting, window position and
// the last state, written by the framework's frame): "Quorvel/Quorvel.settings" under the
// application-data folder that also holds the presets.
namespace standalonesettings
{
    // An invalid File when the system names no application-data folder.
    juce::File settingsFile();

    // Where the framework's frame kept the file before, ~/.config/Quorvel.settings on Linux;
    // an invalid File where it kept it in the place above already.
    juce::File formerSettingsFile();

    // Copies `former` to `file` when `file` is missing and `former` is a regular file, so that
    // the audio set-up survives the move; `former` is left where it is. True when copied.
    bool adoptFormerSettings (const juce::File& file, const juce::File& former);
}

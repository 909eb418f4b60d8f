/*
 * Builds the current and former paths of the settings file and copies an existing file from one to
 * the other.
 */
#include "engine/StandaloneSettings.h"

#include "platform/Platform.h"

namespace standalonesettings
{
    namespace
    {
        const char* const kFolderName = "Quorvel";
        const char* const kFileName = "Quorvel.settings";
    }

    juce::File settingsFile()
    {
        const auto base = platform::getApplicationDataDirectory();

        // Without this check the child paths would be built on an empty base instead of giving an
        // invalid File.
        if (base == juce::File())
            return {};

        return base.getChildFile (kFolderName).getChildFile (kFileName);
    }

    juce::File formerSettingsFile()
    {
       #if JUCE_LINUX || JUCE_BSD
        // The frame's own default there is the settings folder ~/.config, whatever XDG says.
        return juce::File ("~/.config").getChildFile (kFileName);
       #else
        return {};
       #endif
    }

    bool adoptFormerSettings (const juce::File& file, const juce::File& former)
    {
        if (file == juce::File() || former == juce::File() || file == former)
            return false;

        // Anything already at the destination, even a folder, blocks the copy, so later starts
        // never overwrite newer settings.
        if (file.exists() || ! platform::isRegularFile (former))
            return false;

        // The folder must exist before the copy; if creating it fails, the copy is skipped.
        return file.getParentDirectory().createDirectory() && former.copyFileTo (file);
    }
}

#include "platform/Platform.h"

#include <cstdlib>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace platform
{
    juce::String getEnvironmentVariable (const juce::String& name)
    {
        // The pointer belongs to the C runtime and a later change to the environment may
        // invalidate it, so the text is copied into a String at once.
        const auto* value = std::getenv (name.toRawUTF8());
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    juce::File getApplicationDataDirectory()
    {
        // JUCE 7 on Linux always answers ~/.config; the XDG rule puts $XDG_CONFIG_HOME
        // first when it holds an absolute path.
        const auto xdg = getEnvironmentVariable ("XDG_CONFIG_HOME");

        // A relative value such as "config" fails this test and falls through to JUCE's folder, as
        // juce::File expects an absolute path.
        if (xdg.startsWithChar ('/'))
            return juce::File (xdg);

        const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        return folder.getFullPathName().isNotEmpty() ? folder : juce::File();
    }

    bool isDirectory (const juce::File& file)
    {
        return file != juce::File() && file.isDirectory();
    }

    bool isRegularFile (const juce::File& file)
    {
        if (file == juce::File())
            return false;

       #if JUCE_WINDOWS
        return file.existsAsFile();
       #else
        // The framework counts anything that is not a directory as a file: a pipe among the
        // presets would block the first read of it for ever.
        struct stat info;
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
       #endif
    }
}

/*
 * Keeps each preset as one XML file of the processor's state and tracks its name in the live state
 * tree. Names to be written go through toFileName and then fileFor; names of files already there
 * go through existingName, which changes nothing and also ends in fileFor. An invalid folder makes
 * fileFor return nothing, so save, load, rename and delete then do nothing. The name in the state
 * changes only after the file operation has succeeded.
 */
#include "engine/PresetStore.h"

#include "engine/QuorvAudioProcessor.h"
#include "engine/StateKeys.h"
#include "engine/XmlText.h"

#include "platform/Platform.h"

namespace
{
    const char* const kExtension = ".xml";
    const char* const kInitName = "Init";
}

PresetStore::PresetStore (QuorvAudioProcessor& processorToUse)
    : processor (processorToUse), parameters (processorToUse.parameters), folder (defaultFolder())
{
    // A folder that can't be created becomes the invalid File, the one "no store" value that
    // fileFor tests for.
    if (folder != juce::File() && ! folder.isDirectory() && ! folder.createDirectory())
        folder = juce::File();
}

juce::File PresetStore::defaultFolder()
{
    const auto base = platform::getApplicationDataDirectory();

    if (base == juce::File())
        return {};

    return base.getChildFile ("Kelvo Media").getChildFile ("Quorv").getChildFile ("Presets");
}

// For example, " ../Bass " is trimmed to "../Bass", loses its slash to become "..Bass", and ends
// as "Bass". The last trim removes a space that stood behind a dot, as in ". Bass".
juce::String PresetStore::toFileName (const juce::String& name)
{
    // createLegalFileName drops separators and other reserved characters; leading dots would
    // make a hidden file or, alone, name the folder itself or its parent.
    return juce::File::createLegalFileName (name.trim()).trimCharactersAtStart (".").trim();
}

std::optional<juce::File> PresetStore::fileFor (const juce::String& fileName) const
{
    if (folder == juce::File() || fileName.isEmpty())
        return std::nullopt;

    // Joined by hand: getChildFile reads a leading '~' as the start of an absolute path.
    const juce::File file (juce::File::addTrailingSeparator (folder.getFullPathName()) + fileName + kExtension);

    // Compares the path as File resolved it: "a/b" would have the parent "a" and is refused.
    if (file.getParentDirectory() != folder || file.getFileName() != fileName + kExtension)
        return std::nullopt;

    return file;
}

std::optional<juce::File> PresetStore::existingName (const juce::String& name) const
{
    // Files copied in by hand may hold characters a save would strip; any name but one that
    // leaves the folder or names it is taken as it stands, never mapped onto another preset.
    if (name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return std::nullopt;

    return fileFor (name);
}

juce::StringArray PresetStore::getUserPresetNames() const
{
    juce::StringArray names;

    if (! platform::isDirectory (folder))
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kExtension))
    {
        // The same lookup as loading, so a name is listed only if it leads back to a regular file.
        const auto name = file.getFileNameWithoutExtension();
        const auto named = existingName (name);

        if (named.has_value() && platform::isRegularFile (*named))
            names.add (name);
    }

    names.sort (true);
    return names;
}

void PresetStore::saveUserPreset (const juce::String& name)
{
    const auto fileName = toFileName (name);
    const auto file = fileFor (fileName);

    if (! file.has_value())
        return;

    // The tree is a copy taken under the state lock, so the slower file write doesn't hold it. An
    // existing preset of that name is overwritten.
    const auto xml = processor.createStateTree().createXml();

    if (xml != nullptr && xml->writeTo (*file))
        setCurrentPresetName (fileName);
}

bool PresetStore::loadUserPreset (const juce::String& name)
{
    const auto file = existingName (name);

    if (! file.has_value() || ! platform::isRegularFile (*file))
        return false;

    juce::MemoryBlock text;
    file->loadFileAsData (text);
    const auto xml = parseStoredXml (static_cast<const char*> (text.getData()), text.getSize());

    // Checked before the live state is touched, so a failed load leaves the current sound as it
    // was.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (StateKeys::stateType.toString()))
        return false;

    processor.applyStateTree (juce::ValueTree::fromXml (*xml));
    // Must follow applyStateTree, which brings in the name stored in the file; that one dates from
    // before the save or a later rename.
    setCurrentPresetName (name);
    return true;
}

bool PresetStore::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const auto fileName = toFileName (newName);
    const auto source = existingName (oldName);
    const auto target = fileFor (fileName);

    if (! source.has_value() || ! target.has_value() || fileName == oldName)
        return false;

    // The exists test also catches a directory; moveFileTo would otherwise replace what is there.
    if (! platform::isRegularFile (*source) || platform::isRegularFile (*target) || target->exists())
        return false;

    if (! source->moveFileTo (*target))
        return false;

    if (getCurrentPresetName() == oldName)
        setCurrentPresetName (fileName);

    return true;
}

bool PresetStore::deleteUserPreset (const juce::String& name)
{
    const auto file = existingName (name);

    if (! file.has_value() || ! platform::isRegularFile (*file) || ! file->deleteFile())
        return false;

    // Only the name returns to the initial one; the parameters keep their values.
    if (getCurrentPresetName() == name)
        setCurrentPresetName (kInitName);

    return true;
}

juce::String PresetStore::getCurrentPresetName() const
{
    return parameters.state.getProperty (StateKeys::presetName, kInitName).toString();
}

void PresetStore::setCurrentPresetName (const juce::String& name)
{
    // Host threads may be copying the state tree while the name changes.
    const juce::ScopedLock lock (processor.stateLock);
    parameters.state.setProperty (StateKeys::presetName, name, nullptr);
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class QuorvAudioProcessor;

// The user's preset files: one XML state per preset in the shared preset folder, and the
// state's "presetName" kept in step with them. A name given to a save or a rename becomes a
// legal file name; a preset already in the folder keeps its file's name. Nothing outside the
// folder is ever read, written, moved or deleted.
class PresetStore
{
public:
    explicit PresetStore (QuorvAudioProcessor& processor);

    juce::StringArray getUserPresetNames() const;

    void saveUserPreset (const juce::String& name);
    bool loadUserPreset (const juce::String& name);
    bool renameUserPreset (const juce::String& oldName, const juce::String& newName);
    bool deleteUserPreset (const juce::String& name);

    juce::String getCurrentPresetName() const;
    void setCurrentPresetName (const juce::String& name);

    // Invalid when the application-data folder cannot be found: the store then holds nothing.
    const juce::File& getFolder() const noexcept { return folder; }

    // "Kelvo Media/Quorv/Presets" under the application-data folder, or an invalid File.
    static juce::File defaultFolder();

    // The trimmed name as a legal file name without leading dots; empty when nothing is left.
    static juce::String toFileName (const juce::String& name);

private:
    // The preset file of a listed name: nothing for a name holding a path separator, or "."
    // or "..".
    std::optional<juce::File> existingName (const juce::String& name) const;
    std::optional<juce::File> fileFor (const juce::String& fileName) const;

    QuorvAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    juce::File folder;
};

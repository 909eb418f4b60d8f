// Writes the fuzzer's seed corpus: real states of the processor, each once as host state
// (first byte 0) and once as a user preset file (first byte 1).
#include "engine/FactoryPresets.h"
#include "engine/QuorvAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    // Needs a valid tree, since the result of createXml is dereferenced unchecked. Existing files
    // of the same name are replaced.
    void writeSeeds (const juce::File& folder, const juce::String& name, const juce::ValueTree& tree)
    {
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), state);

        juce::MemoryBlock host;
        host.append ("\0", 1);
        host.append (state.getData(), state.getSize());
        folder.getChildFile (name + ".state").replaceWithData (host.getData(), host.getSize());

        const auto text = tree.toXmlString();
        juce::MemoryBlock preset;
        preset.append ("\1", 1);
        // The byte count leaves out the string's terminator, so the file ends with the XML text
        // itself.
        preset.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        folder.getChildFile (name + ".preset").replaceWithData (preset.getData(), preset.getSize());
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: WriteStateCorpus <folder>\n";
        return 2;
    }

    // Declared before the processor so that JUCE is running when it is built and still running
    // when it is destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;
    // getChildFile returns an absolute argument as it is, so both relative and absolute folders
    // work.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
        return 1;

    QuorvAudioProcessor processor;
    writeSeeds (folder, "default", processor.createStateTree());

    // One processor serves every seed, so each preset is applied over the state the previous one
    // left, and the edits below build on the last.
    for (const auto& preset : getFactoryPresets())
    {
        applyFactoryPreset (processor, preset);
        // Names that differ only in spaces would share a file, the later replacing the earlier.
        writeSeeds (folder, preset.name.removeCharacters (" "), processor.createStateTree());
    }

    processor.setMacroName (2, "SPREAD");
    processor.addMacroMapping (2, "util.width");
    processor.moduleRoute = encodeRouteWord ({ 3, 1, 4, 0, 5, 2 });
    processor.parameters.state.setProperty ("presetName", "Seed", nullptr);
    writeSeeds (folder, "macros", processor.createStateTree());

    // A state from before the current schema: no schema, old division index, bands without switches.
    auto old = processor.createStateTree();
    old.removeProperty ("stateSchema", nullptr);
    old.removeProperty ("dlyDivV", nullptr);
    // Counting down keeps the remaining indexes right: removing child 5 shifts only those after
    // it, which have already been visited.
    for (int i = old.getNumChildren(); --i >= 0;)
        if (old.getChild (i)["id"].toString().endsWith (".active"))
            old.removeChild (i, nullptr);

    writeSeeds (folder, "legacy", old);
    return 0;
}

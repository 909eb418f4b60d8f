#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

// Builders for raw plug-in state in the framework's binary XML frame.
namespace statedata
{
    inline juce::MemoryBlock frame (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto utf8 = xmlText.toStdString();
        const uint32_t length = (uint32_t) utf8.size();
        block.append ("VC2!", 4);
        const uint8_t lengthBytes[] = { (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16), (uint8_t) (length >> 24) };
        block.append (lengthBytes, 4);
        block.append (utf8.data(), utf8.size());
        block.append ("", 1);
        return block;
    }

    inline juce::MemoryBlock frame (const juce::ValueTree& tree)
    {
        return frame (tree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }

    inline juce::ValueTree parse (const juce::MemoryBlock& block)
    {
        if (block.getSize() <= 9)
            return {};

        const auto* data = static_cast<const char*> (block.getData());
        return juce::ValueTree::fromXml (juce::String::fromUTF8 (data + 8, (int) block.getSize() - 9));
    }

    inline juce::MemoryBlock save (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
}

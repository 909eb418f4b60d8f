/*
 * Builds and reads the binary frame around XML state, and supplies hostile documents to put in it.
 * A frame is a four-byte mark, a four-byte length, the UTF-8 text and one trailing byte. The tree
 * overload of frame serialises and hands over to the text overload; parse undoes both, and save
 * fetches a processor's own block in a form parse can take.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Builders for raw plug-in state in the framework's binary XML frame.
namespace statedata
{
    inline juce::MemoryBlock frame (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto utf8 = xmlText.toStdString();
        const uint32_t length = (uint32_t) utf8.size();
        block.append ("VC2!", 4);
        // Shifting writes the length lowest byte first on any machine: 300 becomes 2C 01 00 00. It
        // counts UTF-8 bytes, not characters, and leaves out the trailing byte.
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
        // Eight header bytes and one trailing byte make 9, so a block this small has no text and
        // yields an invalid tree. The mark and the stored length are not checked; the text size
        // comes from the block size.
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

    // Documents nested far past any stack, each dressed so that a depth count which takes the
    // text for markup (or the markup for text) sees them as shallow. Named for messages.
    inline std::vector<std::pair<const char*, juce::String>> deeplyNestedDocuments()
    {
        constexpr int levels = 50000;

        // Built as std::string: appending to a juce::String copies it each time.
        const auto repeat = [] (const std::string& piece, int times)
        {
            std::string text;
            text.reserve (piece.size() * (size_t) times);

            for (int i = 0; i < times; ++i)
                text += piece;

            return text;
        };

        // Each piece opens one real level and carries a decoy. With <A a="/>"> a naive count goes
        // up one and down one per level and stays flat, while the true depth reaches 50001 with
        // the root.
        const auto nested = [&] (const std::string& openLevel)
        {
            return juce::String ("<QUORV>" + repeat (openLevel, levels) + repeat ("</A>", levels) + "</QUORV>");
        };

        // The first document puts all its decoys ahead of the nesting, and the last shows its
        // depth only once the entity is expanded.
        return {
            { "empty-tag marks in one value", juce::String ("<QUORV a=\"" + repeat ("/>", levels) + "\">" + repeat ("<A>", levels)
                                                                + repeat ("</A>", levels) + "</QUORV>") },
            { "an empty-tag mark in each value", nested ("<A a=\"/>\">") },
            { "single-quoted values", nested ("<A a='/>'>") },
            { "empty-tag marks in text", nested ("<A>/>") },
            { "end tags in comments", nested ("<A><!-- </A></A> -->") },
            { "end tags in CDATA", nested ("<A><![CDATA[</A></A>]]>") },
            { "end tags in processing instructions", nested ("<A><?pi </A></A> ?>") },
            { "end tags inside a bare ampersand's name", nested ("<A>&x</A>;") },
            { "a doctype entity holding the tags", juce::String ("<!DOCTYPE QUORV [<!ENTITY e \"" + repeat ("<A>", levels)
                                                                     + repeat ("</A>", levels) + "\">]><QUORV>&e;</QUORV>") },
        };
    }
}

#include "engine/XmlText.h"

namespace
{
    constexpr uint32_t kFrameMagic = 0x21324356; // "VC2!"
    constexpr int kFrameHeaderBytes = 8;

    // Well-formed XML names each attribute once; the framework's parser keeps both copies,
    // and a value tree built from them would save differently from what it restored.
    bool hasUniqueAttributes (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        names.removeDuplicates (false);

        if (names.size() != element.getNumAttributes())
            return false;

        for (const auto* child : element.getChildIterator())
            if (! hasUniqueAttributes (*child))
                return false;

        return true;
    }
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    if (! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return nullptr;

    const auto document = juce::String::fromUTF8 (text, (int) numBytes);

    if (! document.trimEnd().endsWithChar ('>'))
        return nullptr;

    auto xml = juce::parseXML (document);
    return xml != nullptr && hasUniqueAttributes (*xml) ? std::move (xml) : nullptr;
}

std::unique_ptr<juce::XmlElement> parseStateFrame (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= kFrameHeaderBytes || juce::ByteOrder::littleEndianInt (data) != kFrameMagic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + kFrameHeaderBytes;
    return parseStoredXml (text, (size_t) std::min (sizeInBytes - kFrameHeaderBytes, length));
}

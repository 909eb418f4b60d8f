#include "engine/XmlText.h"

namespace
{
    constexpr uint32_t kFrameMagic = 0x21324356; // "VC2!"
    constexpr int kFrameHeaderBytes = 8;

    // Characters XML allows, in strict UTF-8 (no overlong forms, surrogates or code points
    // past U+10FFFF): the framework's own check lets through sequences its iterators then
    // disagree on, and its parser can loop on control characters.
    bool isXmlText (const unsigned char* text, size_t numBytes)
    {
        for (size_t i = 0; i < numBytes;)
        {
            const auto lead = text[i];

            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                return false;

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t length = 0;
            uint32_t codePoint = 0, minimum = 0;

            if ((lead & 0xe0) == 0xc0)      { length = 2; codePoint = lead & 0x1fu; minimum = 0x80; }
            else if ((lead & 0xf0) == 0xe0) { length = 3; codePoint = lead & 0x0fu; minimum = 0x800; }
            else if ((lead & 0xf8) == 0xf0) { length = 4; codePoint = lead & 0x07u; minimum = 0x10000; }
            else return false;

            if (numBytes - i < length)
                return false;

            for (size_t k = 1; k < length; ++k)
            {
                if ((text[i + k] & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (text[i + k] & 0x3fu);
            }

            if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)
                || codePoint == 0xfffe || codePoint == 0xffff)
                return false;

            i += length;
        }

        return true;
    }

    // Real states nest three levels deep; the framework's parser, the value tree and the
    // element destructor all recurse, so a deeply nested document would exhaust the stack.
    constexpr int kMaxNesting = 32;

    // Counts element nesting from the tags alone; text that confuses the count is refused,
    // which only errs towards refusing malformed documents.
    bool isShallow (const char* text, size_t numBytes)
    {
        int depth = 0;

        for (size_t i = 0; i + 1 < numBytes; ++i)
        {
            if (text[i] == '<' && text[i + 1] != '/' && text[i + 1] != '?' && text[i + 1] != '!')
            {
                if (++depth > kMaxNesting)
                    return false;
            }
            else if ((text[i] == '<' && text[i + 1] == '/') || (text[i] == '/' && text[i + 1] == '>'))
            {
                --depth;
            }
        }

        return true;
    }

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

    // The frame ends its text with a zero byte; files may too.
    while (numBytes > 0 && text[numBytes - 1] == 0)
        --numBytes;

    if (! isXmlText (reinterpret_cast<const unsigned char*> (text), numBytes))
        return nullptr;

    if (! isShallow (text, numBytes))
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

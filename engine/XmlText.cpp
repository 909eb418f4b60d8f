#include "engine/XmlText.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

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

    // Walks the markup as the framework's parser reads it, so that neither a quoted attribute
    // value nor a comment, CDATA section, processing instruction or doctype can hide a tag from
    // the depth count or the name checks. The grammar accepted is narrower than the parser's:
    // anything the parser might read differently is refused, which only ever refuses
    // malformed documents (and ones naming more names than any state). Every check runs in
    // one pass, in time linear in the text.
    class MarkupScanner
    {
    public:
        MarkupScanner (const char* textToScan, size_t numBytes) : text (textToScan), size (numBytes) {}

        // Shallow enough, naming few enough distinct names and no attribute twice in an element.
        bool isAcceptable()
        {
            int depth = 0;

            while (pos < size)
            {
                if (text[pos] == '&')
                {
                    if (! skipReference())
                        return false;
                }
                else if (text[pos] != '<')
                {
                    ++pos;
                }
                else if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast (9, "]]>"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    if (! skipPast (2, "?>"))
                        return false;
                }
                else if (startsWith ("<!DOCTYPE"))
                {
                    if (! skipDoctype())
                        return false;
                }
                else if (startsWith ("</"))
                {
                    // The parser closes the open element at any end tag, whatever its name.
                    if (--depth < 0 || ! skipPast (2, ">"))
                        return false;
                }
                else
                {
                    bool isEmpty = false;

                    if (! skipStartTag (isEmpty))
                        return false;

                    if (! isEmpty && ++depth > kMaxNesting)
                        return false;
                }
            }

            return depth == 0;
        }

    private:
        static bool isNameChar (char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';
        }

        static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

        static bool isDigit (char c, bool hex)
        {
            return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        }

        bool startsWith (const char* token) const
        {
            const auto length = std::strlen (token);
            return size - pos >= length && std::memcmp (text + pos, token, length) == 0;
        }

        bool startsWithIgnoringCase (const char* token) const
        {
            const auto length = std::strlen (token);

            if (size - pos < length)
                return false;

            for (size_t i = 0; i < length; ++i)
                if (std::tolower ((unsigned char) text[pos + i]) != token[i])
                    return false;

            return true;
        }

        // Moves past the first `terminator` found `offset` bytes on; false when there is none.
        bool skipPast (size_t offset, const char* terminator)
        {
            const auto length = std::strlen (terminator);

            for (auto i = pos + offset; i + length <= size; ++i)
            {
                if (std::memcmp (text + i, terminator, length) == 0)
                {
                    pos = i + length;
                    return true;
                }
            }

            return false;
        }

        void skipSpaces()
        {
            while (pos < size && isSpace (text[pos]))
                ++pos;
        }

        bool skipName()
        {
            const auto start = pos;

            while (pos < size && isNameChar (text[pos]))
                ++pos;

            return pos > start;
        }

        // A predefined or numeric character reference. The parser takes any other '&' as the
        // start of a name running to the next ';' wherever that is, across quotes and tags, and
        // expands a name a doctype declares into markup this scan would never see.
        bool skipReference()
        {
            ++pos;

            for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (startsWithIgnoringCase (name))
                {
                    pos += std::strlen (name);
                    return true;
                }
            }

            if (pos >= size || text[pos] != '#')
                return false;

            ++pos;
            const auto hex = pos < size && (text[pos] == 'x' || text[pos] == 'X');
            const auto maxDigits = hex ? 8 : 12;   // the parser's own limits

            if (hex)
                ++pos;

            int digits = 0;

            while (pos < size && isDigit (text[pos], hex) && digits <= maxDigits)
            {
                ++pos;
                ++digits;
            }

            if (digits == 0 || digits > maxDigits || pos >= size || text[pos] != ';')
                return false;

            ++pos;
            return true;
        }

        // Moves past a name and gives its index, counting it if it is new; nothing when there is
        // no name or it would be one distinct name too many.
        std::optional<size_t> skipCountedName()
        {
            const auto start = pos;

            if (! skipName())
                return std::nullopt;

            const auto name = std::string_view (text + start, pos - start);
            const auto found = nameIndex.find (name);

            if (found != nameIndex.end())
                return found->second;

            if (nameIndex.size() >= kMaxStoredXmlNames)
                return std::nullopt;

            lastElementNaming.push_back (0);
            return nameIndex.emplace (name, nameIndex.size()).first->second;
        }

        // The name, then attributes as name = quoted value, then "/>" or ">". The parser would
        // also take comments between attributes and a gap after '<': no stored text has them.
        bool skipStartTag (bool& isEmpty)
        {
            ++pos;
            ++elementNumber;

            if (! skipCountedName().has_value())
                return false;

            for (;;)
            {
                skipSpaces();

                if (startsWith ("/>") || startsWith (">"))
                {
                    isEmpty = text[pos] == '/';
                    pos += isEmpty ? 2 : 1;
                    return true;
                }

                // Well-formed XML names each attribute once; the framework's parser keeps both
                // copies, and a value tree built from them would save differently from what it
                // restored.
                const auto name = skipCountedName();

                if (! name.has_value() || lastElementNaming[*name] == elementNumber)
                    return false;

                lastElementNaming[*name] = elementNumber;
                skipSpaces();

                if (pos >= size || text[pos] != '=')
                    return false;

                ++pos;
                skipSpaces();

                if (pos >= size || (text[pos] != '"' && text[pos] != '\''))
                    return false;

                const auto quote = text[pos++];

                while (pos < size && text[pos] != quote)
                {
                    if (text[pos] == '&')
                    {
                        if (! skipReference())
                            return false;
                    }
                    else
                    {
                        ++pos;
                    }
                }

                if (pos >= size)
                    return false;

                ++pos;
            }
        }

        // The parser reads a doctype to its matching '>', counting nested '<' and '>'.
        bool skipDoctype()
        {
            pos += 9;

            for (int open = 1; open > 0; ++pos)
            {
                if (pos >= size)
                    return false;

                if (text[pos] == '<')
                    ++open;
                else if (text[pos] == '>')
                    --open;
            }

            return true;
        }

        const char* const text;
        const size_t size;
        size_t pos = 0;

        // Each distinct name's index, and the number of the last start tag that gave it as an
        // attribute (start tags count from 1).
        std::unordered_map<std::string_view, size_t> nameIndex;
        std::vector<size_t> lastElementNaming;
        size_t elementNumber = 0;
    };

    // A value tree has no text, and building one from an element holding some asserts; no
    // state or preset holds any, so text (CDATA included) is dropped. The children are taken
    // off the front and the kept ones put back at the front, in reverse: removing a child from
    // anywhere else walks the list from its start.
    void removeText (juce::XmlElement& element)
    {
        std::vector<std::unique_ptr<juce::XmlElement>> kept;

        while (auto* child = element.getFirstChildElement())
        {
            element.removeChildElement (child, false);
            std::unique_ptr<juce::XmlElement> owned (child);

            if (! owned->isTextElement())
            {
                removeText (*owned);
                kept.push_back (std::move (owned));
            }
        }

        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            element.prependChildElement (it->release());
    }

    constexpr unsigned char kByteOrderMark[] = { 0xef, 0xbb, 0xbf };
}

std::unique_ptr<juce::XmlElement> parseStoredXml (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    // The frame ends its text with a zero byte; files may too.
    while (numBytes > 0 && text[numBytes - 1] == 0)
        --numBytes;

    // Text editors start UTF-8 files with a byte-order mark, which the framework's file
    // reader skips. Any later one is a character of the text, and before the root element
    // that is not XML.
    if (numBytes >= sizeof (kByteOrderMark) && std::memcmp (text, kByteOrderMark, sizeof (kByteOrderMark)) == 0)
    {
        text += sizeof (kByteOrderMark);
        numBytes -= sizeof (kByteOrderMark);
    }

    if (! isXmlText (reinterpret_cast<const unsigned char*> (text), numBytes))
        return nullptr;

    if (! MarkupScanner (text, numBytes).isAcceptable())
        return nullptr;

    const auto document = juce::String::fromUTF8 (text, (int) numBytes);

    if (! document.trimEnd().endsWithChar ('>'))
        return nullptr;

    auto xml = juce::parseXML (document);

    if (xml == nullptr)
        return nullptr;

    removeText (*xml);
    return xml;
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

/*
 * Exercises parseStoredXml with documents held in strings, checking which it accepts and what tree
 * it returns. Refusal shows as a null pointer, so the table-driven tests compare the result
 * against null with an expected flag. Later tests go through the small parse wrapper, and the
 * attribute cases build their oversized input with manyAttributes. Several inputs are very large,
 * so a parser whose cost grows with the square of the input would show up as a stalled run.
 */
#include "engine/XmlText.h"

#include <gtest/gtest.h>

TEST (StoredXml, TextAndCdataAreDroppedAndTheElementsKept)
{
    // The CDATA holds a closing root tag, which would end the element before PARAM if it were read
    // as markup.
    const std::string text = R"(<QUORV a="1">loose &amp; text<![CDATA[</QUORV>]]><PARAM id="p" value="2">inner</PARAM></QUORV>)";
    const auto xml = parseStoredXml (text.data(), text.size());

    ASSERT_NE (xml, nullptr);
    // JUCE stores text as child elements, so any text left in the root would raise this count
    // above 1.
    EXPECT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getAllSubText().isEmpty());

    const auto* param = xml->getChildByName ("PARAM");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getStringAttribute ("value"), "2");
    EXPECT_EQ (param->getNumChildElements(), 0);
}

namespace
{
    // Callers pass temporaries and use the tree after they are gone, so the result must not point
    // into the text.
    std::unique_ptr<juce::XmlElement> parse (const std::string& text) { return parseStoredXml (text.data(), text.size()); }

    // One element holding `count` attributes: distinct names, or one name over and over.
    std::string manyAttributes (int count, bool distinct)
    {
        std::string text = "<QUORV";

        // Names in falling order: each is new to the start of a sorted table.
        for (int i = count; i > 0; --i)
            text += " n" + std::to_string (distinct ? i : 0) + "=\"1\"";

        // The big element below relies on these two closing characters being last.
        return text + "/>";
    }
}

TEST (StoredXml, ALeadingByteOrderMarkIsSkippedAndOneAnywhereElseRefused)
{
    const std::string bom = "\xef\xbb\xbf";
    const std::string state = R"(<QUORV a="1"/>)";
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

    struct Case { const char* what; std::string text; bool accepted; };
    // Inside an attribute value the mark is ordinary content, so that case is accepted.
    const Case cases[] = {
        { "before the root", bom + state, true },
        { "before the declaration", bom + header + state, true },
        { "after the declaration", header + bom + state, false },
        { "twice", bom + bom + state, false },
        { "inside a value", R"(<QUORV a=")" + bom + R"("/>)", true },
    };

    for (const auto& c : cases)
    {
        const auto xml = parse (c.text);
        EXPECT_EQ (xml != nullptr, c.accepted) << c.what;

        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getTagName(), "QUORV") << c.what;
        }
    }
}

TEST (StoredXml, AttributesAreUniquePerElementAndDistinctNamesFew)
{
    std::string atTheLimit = "<QUORV";
    // Starting at 1 leaves room for the tag: a limit of 4 would give n1 to n3 plus QUORV. The tag
    // stays open so that each case can finish it.
    for (size_t i = 1; i < kMaxStoredXmlNames; ++i)   // the root's tag is a name too
        atTheLimit += " n" + std::to_string (i) + "=\"1\"";

    // Reopened as a parent of n500 to n1. The accepted twin in the table shows that the refused
    // child fails for its repeated n1, not for the number of names.
    auto bigElement = manyAttributes (500, true);
    bigElement.replace (bigElement.size() - 2, 2, ">");

    struct Case { const char* what; std::string text; bool accepted; };
    const Case cases[] = {
        { "200 000 distinct attributes", manyAttributes (200000, true), false },
        { "200 000 copies of one attribute", manyAttributes (200000, false), false },
        { "as many names as allowed", atTheLimit + "/>", true },
        { "one name more", atTheLimit + " last=\"1\"/>", false },
        { "one name more as a child's tag", atTheLimit + "><LAST/></QUORV>", false },
        { "the same names in sibling elements", R"(<QUORV a="1" b="2"><P a="1" b="2"/><P b="2" a="1"/></QUORV>)", true },
        { "a tag named as its attribute", R"(<a a="1"><b a="1" b="2"/></a>)", true },
        { "a repeat in the second child", R"(<QUORV a="1"><P a="1"/><P a="1" b="2" a="3"/></QUORV>)", false },
        { "a repeat in a child of a big element", bigElement + "<P n1='1' n2='2' n1='3'/></QUORV>", false },
        { "the big element's names in a child", bigElement + "<P n1='1' n2='2'/></QUORV>", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text) != nullptr, c.accepted) << c.what;

    const auto limit = parse (atTheLimit + "/>");
    ASSERT_NE (limit, nullptr);
    EXPECT_EQ ((size_t) limit->getNumAttributes(), kMaxStoredXmlNames - 1);
}

TEST (StoredXml, TextBetweenManyChildrenIsDroppedKeepingTheirOrder)
{
    // Enough that removing each text child by a walk from the first would not end in time.
    constexpr int count = 300000;
    std::string text = "<QUORV>";

    for (int i = 0; i < count; ++i)
        text += "<PARAM id=\"p" + std::to_string (i) + "\"/>loose text";

    const auto xml = parse (text + "</QUORV>");
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), count);
    EXPECT_TRUE (xml->getAllSubText().isEmpty());

    int index = 0;
    // The iterator steps from sibling to sibling; fetching by index would walk from the first
    // child each time.
    for (const auto* child : xml->getChildIterator())
    {
        // One lost child would shift all those after it, so the loop stops at the first mismatch.
        if (child->getStringAttribute ("id") != "p" + juce::String (index))
        {
            ADD_FAILURE() << "child " << index << " is " << child->getStringAttribute ("id");
            break;
        }

        ++index;
    }
}

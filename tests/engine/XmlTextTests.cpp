/*
 * Checks that parseStoredXml keeps elements and attributes but drops loose text, references and
 * CDATA, even where the CDATA holds an end tag that looks like the end of the root.
 */
#include "engine/XmlText.h"

#include <gtest/gtest.h>

TEST (StoredXml, TextAndCdataAreDroppedAndTheElementsKept)
{
    const std::string text = R"(<QUORV a="1">loose &amp; text<![CDATA[</QUORV>]]><PARAM id="p" value="2">inner</PARAM></QUORV>)";
    const auto xml = parseStoredXml (text.data(), text.size());

    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getAllSubText().isEmpty());

    const auto* param = xml->getChildByName ("PARAM");
    ASSERT_NE (param, nullptr);
    EXPECT_EQ (param->getStringAttribute ("value"), "2");
    EXPECT_EQ (param->getNumChildElements(), 0);
}

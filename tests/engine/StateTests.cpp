/*
 * Saves a processor's whole state to bytes, restores it, and checks what happens when those bytes
 * are damaged, odd, huge or written while the state is being edited. A state is one XML document
 * in a small binary frame, and it carries the parameters, module route, macros, preset name and
 * editor size. Two levels of failure are kept apart: a document that cannot be read is refused
 * whole, while a bad field in a readable one is skipped or replaced on its own. snapshot and
 * changeEverything serve the tests that need all of this compared, or moved off its defaults, at
 * once.
 */
#include "engine/ParameterLayout.h"
#include "engine/PresetStore.h"
#include "engine/QuorvAudioProcessor.h"

#include "support/ProcessorHarness.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace
{
    // Every parameter's raw value, the route, macros and preset name of a processor.
    struct Snapshot
    {
        // In each parameter's own units and in the processor's order, so two snapshots can be
        // compared index by index.
        std::vector<float> values;
        RouteWord route;
        juce::String macros;
        juce::String presetName;
        int width, height;

        bool operator== (const Snapshot& other) const
        {
            // Floats are compared exactly on purpose: a refused load must not move a value at all.
            return values == other.values && route == other.route && macros == other.macros
                && presetName == other.presetName && width == other.width && height == other.height;
        }
    };

    Snapshot snapshot (QuorvAudioProcessor& p)
    {
        Snapshot s;
        // The cast's result is used unchecked, so each of the processor's parameters has to be a
        // RangedAudioParameter. One of another type would crash here.
        for (auto* parameter : p.getParameters())
            s.values.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (parameter->getValue()));
        s.route = p.moduleRoute.load();
        s.macros = p.getMacrosTree (false).toXmlString();
        // The property may be absent, and "Init" then stands in for it.
        s.presetName = p.parameters.state.getProperty ("presetName", "Init").toString();
        s.width = p.editorWidth.load();
        s.height = p.editorHeight.load();
        return s;
    }

    // Moves every parameter away from its default, deterministically.
    void changeEverything (ProcessorHarness& h)
    {
        // The seed is fixed and the generator local, so each call gives the same values in the
        // same order.
        juce::Random random (11);

        for (auto* parameter : h.processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        h.processor.moduleRoute = encodeRouteWord ({ 2, 0, 5, 3, 1, 4 });
        h.processor.setMacroName (1, "WIDE");
        h.processor.addMacroMapping (1, "util.width");
        h.processor.setMacroMappingAmount (1, 0, 37.5f);
        h.processor.parameters.state.setProperty ("presetName", "My Sound", nullptr);
        // Both sizes lie inside the limits applied on loading, 1000 to 3200 wide and 744 to 2000
        // high, so a round trip brings them back unchanged.
        h.processor.editorWidth = 1800;
        h.processor.editorHeight = 1100;
    }

    // The end tag takes only the part before the first space: "QUORV stateSchema=..." is closed by
    // "</QUORV>". A root without attributes has no space and is used whole.
    juce::String baseStateXml (const juce::String& rootAndAttributes, const juce::String& children)
    {
        return "<" + rootAndAttributes + ">" + children + "</" + rootAndAttributes.upToFirstOccurrenceOf (" ", false, false) + ">";
    }

    float valueOf (QuorvAudioProcessor& p, const juce::String& id) { return p.getParameterValue (id); }
}

TEST (State, ARoundTripRestoresEverythingIntoAFreshInstance)
{
    // The source has every part moved off its default, so a part the restore forgot would stay at
    // its default in the new instance and differ.
    ProcessorHarness source;
    changeEverything (source);
    const auto data = statedata::save (source.processor);

    QuorvAudioProcessor restored;
    restored.setStateInformation (data.getData(), (int) data.getSize());

    EXPECT_TRUE (snapshot (restored) == snapshot (source.processor));
    EXPECT_EQ (restored.getMacroName (1), "WIDE");
    EXPECT_EQ (restored.getModuleOrder(), (ModuleOrder { 2, 0, 5, 3, 1, 4 }));

    // Saving again gives the same bytes.
    EXPECT_EQ (statedata::save (restored), data);
}

TEST (State, TheBinaryFrameHoldsOneXmlDocumentWithTheStampedProperties)
{
    QuorvAudioProcessor p;
    const auto data = statedata::save (p);
    const auto* bytes = static_cast<const uint8_t*> (data.getData());

    // Nine bytes are the frame alone: four of magic, four of length and one closing zero. A whole
    // state has to be longer.
    ASSERT_GT (data.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length is stored lowest byte first and put together by shifts, so the test does not
    // depend on the machine's byte order. It counts the text only, without the header or the
    // closing zero.
    const auto length = (uint32_t) bytes[4] | (uint32_t) bytes[5] << 8 | (uint32_t) bytes[6] << 16 | (uint32_t) bytes[7] << 24;
    EXPECT_EQ (length, data.getSize() - 9);
    EXPECT_EQ (bytes[data.getSize() - 1], 0);

    const auto tree = statedata::parse (data);
    EXPECT_EQ (tree.getType().toString(), "QUORV");
    EXPECT_EQ ((int) tree["uiW"], 1440);
    EXPECT_EQ ((int) tree["uiH"], 940);
    // The route is written as one digit per position, so the default order 5, 4, 1, 2, 0, 3 reads
    // "541203".
    EXPECT_EQ (tree["moduleRoute"].toString(), "541203");
    EXPECT_EQ ((int) tree["dlyDivV"], 2);
    EXPECT_EQ ((int) tree["stateSchema"], 2);
    EXPECT_TRUE (tree.getChildWithName ("MACROS").isValid());

    int params = 0;
    for (const auto& child : tree)
        params += child.hasType ("PARAM") ? 1 : 0;
    EXPECT_EQ (params, kNumParameters);

    // The live state is not stamped.
    EXPECT_FALSE (p.parameters.state.hasProperty ("uiW"));
}

TEST (State, BadDataLeavesTheCurrentStateAsItWas)
{
    ProcessorHarness h;
    // Every part is off its default here, so a load that refused the data but reset something on
    // the way would be noticed.
    changeEverything (h);
    const auto before = snapshot (h.processor);
    const auto good = statedata::save (h.processor);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();                                                     // empty
    // A header that promises five bytes of text with none behind it.
    bad.emplace_back ("VC2!\x05\0\0\0", 8);                                 // 8 bytes only
    bad.push_back (good);
    static_cast<char*> (bad.back().getData())[0] = 'X';                     // wrong magic
    bad.push_back (statedata::frame (juce::String ("<QUORV")));             // not XML
    bad.push_back (statedata::frame (juce::String ("<QUORV uiW")));         // an unfinished tag
    // Naming one attribute twice on a tag is malformed XML. A lenient reader would have to pick
    // one of the two parameters, so the whole document is refused.
    bad.push_back (statedata::frame (juce::String (R"(<QUORV><PARAM id="sat.drive" id="rev.mix" value="1"/></QUORV>)")));
    bad.push_back (statedata::frame (juce::String ("<OTHER uiW=\"2000\"/>"))); // foreign root
    bad.push_back (statedata::frame ("<?xml version=\"1.0\"?>" + juce::String::fromUTF8 ("\xef\xbb\xbf")
                                     + "<QUORV uiW=\"2000\"/>"));                   // a byte-order mark not leading
    // Written on one line without a header, which makes the document start straight at its root
    // tag.
    auto invalidText = statedata::parse (good).toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    bad.push_back (statedata::frame (invalidText));
    // Offset 40 is the text's character 32, after the eight header bytes. The document was good
    // before this one byte was changed.
    static_cast<char*> (bad.back().getData())[40] = (char) 0x8a;           // not UTF-8 (the parser would hang)
    juce::String deep ("<QUORV>");
    for (int i = 0; i < 100000; ++i)
        deep << "<A>";
    bad.push_back (statedata::frame (deep + "</QUORV>"));                 // nested past any stack
    for (const auto& [name, document] : statedata::deeplyNestedDocuments())
        bad.push_back (statedata::frame (document));
    auto truncated = good;
    // The length field still claims the full size, but that is not what gets it refused, as a
    // longer length with whole text is accepted further down. The document itself now breaks off
    // with its tags open.
    truncated.setSize (good.getSize() / 2);                                 // cut in half
    bad.push_back (truncated);
    auto zeroLength = good;
    // Bytes 4 to 7 are the length, now 0, though the whole text still follows.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    bad.push_back (zeroLength);
    auto negativeLength = good;
    // Byte 7 is the highest byte of the length, so 0x80 sets the sign bit and the number is
    // negative when read as a 32-bit int.
    static_cast<uint8_t*> (negativeLength.getData())[7] = 0x80;
    bad.push_back (negativeLength);

    juce::Random random (3);
    for (int i = 0; i < 20; ++i)
    {
        // nextInt gives 0 to 399, so a block has between 1 and 400 bytes. The empty one is already
        // in the list.
        juce::MemoryBlock garbage ((size_t) random.nextInt (400) + 1);
        random.fillBitsRandomly (garbage.getData(), garbage.getSize());
        bad.push_back (garbage);
    }

    int caseIndex = 0;
    for (const auto& data : bad)
    {
        // The processor is not reset between cases. Once one of them does damage the later ones
        // fail too, so the lowest index printed is the one to look at.
        h.processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_TRUE (snapshot (h.processor) == before) << caseIndex;
        ++caseIndex;
    }

    // Nothing is checked about the output: the processor only has to get through a block after all
    // the refused data.
    h.run (std::vector<float> (1024, 0.1f));
}

TEST (State, MarkupInsideValuesCommentsAndReferencesStillLoads)
{
    const juce::String param = R"(<PARAM id="sat.drive" value="0.7"/>)";

    struct Case
    {
        const char* what;
        juce::String document;
        const char* presetName;
    };

    // Each document hides marks that look like tags where XML does not treat them as tags. In the
    // references case &#62; is '>' and &#x41; is 'A', so the name reads <&">A', and &APOS; is
    // accepted in capitals as well.
    const Case cases[] = {
        { "tag marks in values", R"(<QUORV presetName="a/>b</c>"><PARAM id='sat.drive' value='0.7'/></QUORV>)", "a/>b</c>" },
        { "a comment with end tags", "<QUORV presetName=\"c\"><!-- </QUORV></PARAM> -->" + param + "</QUORV>", "c" },
        { "header, doctype and instruction", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE QUORV>\r\n"
                                                 "<QUORV presetName=\"h\"><?note </QUORV> ?>" + param + "</QUORV>", "h" },
        { "references", "<QUORV presetName=\"&lt;&amp;&quot;&#62;&#x41;&APOS;\">" + param + "&amp;</QUORV>", "<&\">A'" },
        { "CDATA with end tags", "<QUORV presetName=\"d\"><![CDATA[</QUORV>]]>" + param + "</QUORV>", "d" },
        { "spaces around the equals", "<QUORV  presetName = \"s\"\n\t>" + param + "</QUORV >", "s" },
        { "a leading byte-order mark", juce::String::fromUTF8 ("\xef\xbb\xbf") + "<QUORV presetName=\"b\">" + param + "</QUORV>", "b" },
        { "a byte-order mark before the header", juce::String::fromUTF8 ("\xef\xbb\xbf") + "<?xml version=\"1.0\"?>\r\n"
                                                     "<QUORV presetName=\"m\">" + param + "</QUORV>", "m" },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so a value of 0.7 left by an earlier document cannot pass
        // for this one's.
        QuorvAudioProcessor p;
        const auto data = statedata::frame (c.document);
        p.setStateInformation (data.getData(), (int) data.getSize());

        EXPECT_FLOAT_EQ (valueOf (p, "sat.drive"), 0.7f) << c.what;
        EXPECT_EQ (p.parameters.state.getProperty ("presetName").toString(), juce::String::fromUTF8 (c.presetName)) << c.what;
    }
}

TEST (State, ALongerLengthFieldParsesOnlyTheBytesPresent)
{
    QuorvAudioProcessor p;
    auto data = statedata::frame (juce::String ("<QUORV moduleRoute=\"012345\"/>"));
    // Byte 5 counts in steps of 256, so 0x10 adds 16 * 256 = 4096 to the length. The reader has to
    // stop at the end of the block it was given, whatever the field says.
    static_cast<uint8_t*> (data.getData())[5] = 0x10;   // claims 4 kB more

    p.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (p.getModuleOrder(), (ModuleOrder { 0, 1, 2, 3, 4, 5 }));
}

TEST (State, RootTagIsAcceptedIgnoringCaseAndStoredBackExactly)
{
    QuorvAudioProcessor p;
    const auto data = statedata::frame (juce::String (R"(<quorv><PARAM id="sat.drive" value="0.5"/></quorv>)"));
    p.setStateInformation (data.getData(), (int) data.getSize());

    EXPECT_FLOAT_EQ (valueOf (p, "sat.drive"), 0.5f);
    // The tree keeps its own spelling of the root, so "quorv" from the outside does not find its
    // way into later saves.
    EXPECT_EQ (p.parameters.state.getType().toString(), "QUORV");
    EXPECT_EQ (statedata::parse (statedata::save (p)).getType().toString(), "QUORV");
}

TEST (State, MissingExtraAndBadFieldsAreSkippedOneByOne)
{
    ProcessorHarness h;
    auto& p = h.processor;
    // These four get values of their own first, so that keeping the current value can be told from
    // falling back to zero.
    h.set ("sat.drive", 0.3f);
    h.set ("rev.mix", 0.4f);
    h.set ("dly.feedback", 0.2f);
    h.set ("sat.mix", 0.9f);

    // The two root attributes hold what a save of today stamps, as the frame test shows, so only
    // the children are out of order here.
    const auto xml = baseStateXml ("QUORV stateSchema=\"2\" dlyDivV=\"2\"",
        R"(<PARAM id="sat.drive" value="nan"/>)"
        R"(<PARAM id="rev.mix" value="abc"/>)"
        R"(<PARAM id="dly.feedback" value="inf"/>)"
        R"(<PARAM id="sat.mix"/>)"
        R"(<PARAM id="dyn.threshold" value="-500"/>)"
        R"(<PARAM id="dly.time" value="1e999"/>)"
        R"(<PARAM id="rev.size" value=" 0.25 "/>)"
        R"(<PARAM id="no.such" value="1"/>)"
        R"(<UNKNOWN id="sat.color" value="0.9"><DEEPER/></UNKNOWN>)"
        R"(<PARAM id="flt.reso" value="0.2"/><PARAM id="flt.reso" value="0.6"/>)");
    const auto data = statedata::frame (xml);
    p.setStateInformation (data.getData(), (int) data.getSize());

    // Non-numbers and missing values keep the current value; out-of-range values land on the range's end.
    EXPECT_FLOAT_EQ (valueOf (p, "sat.drive"), 0.3f);
    EXPECT_FLOAT_EQ (valueOf (p, "rev.mix"), 0.4f);
    EXPECT_FLOAT_EQ (valueOf (p, "dly.feedback"), 0.2f);
    EXPECT_FLOAT_EQ (valueOf (p, "sat.mix"), 0.9f);
    // -500 is a real number, only too low, so it is moved to the bottom of the range instead of
    // being skipped.
    EXPECT_FLOAT_EQ (valueOf (p, "dyn.threshold"), -60.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "dly.time"), 375.0f);
    // The spaces around the number in the file do not make it a bad value.
    EXPECT_FLOAT_EQ (valueOf (p, "rev.size"), 0.25f);
    EXPECT_FLOAT_EQ (valueOf (p, "sat.color"), 0.0f);   // only "PARAM" children carry values
    EXPECT_FLOAT_EQ (valueOf (p, "flt.reso"), 0.6f);    // the last of two, as the tree would take

    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    // Every parameter still has its child, and the processor keeps working.
    int params = 0;
    // The child for "no.such" stays in the tree although no parameter has that ID, so it is left
    // out of the count.
    for (const auto& child : statedata::parse (statedata::save (p)))
        params += child.hasType ("PARAM") && child["id"].toString() != "no.such" ? 1 : 0;
    EXPECT_EQ (params, kNumParameters);

    const auto out = h.run (signals::sine (440.0, 48000.0, 2048, 0.5f));
    EXPECT_TRUE (std::isfinite (signals::rms (out[0])));
}

TEST (State, EditorSizeIsClampedAndRestoredOnlyFromHostState)
{
    struct Case { const char* attributes; int width, height; };
    // The limits are 1000 to 3200 for the width and 744 to 2000 for the height: 500 becomes 1000
    // and 5000 becomes 2000. Text that is no number ends up at the lower limit, and an absent
    // attribute gives the default of 1440 or 940.
    const Case cases[] = {
        { "uiW=\"500\" uiH=\"5000\"", 1000, 2000 },
        { "uiW=\"4000\"", 3200, 940 },
        { "uiW=\"1600\" uiH=\"900\"", 1600, 900 },
        { "uiW=\"wide\" uiH=\"-99999999999999999999\"", 1000, 744 },
        { "", 1440, 940 },
    };

    for (const auto& c : cases)
    {
        QuorvAudioProcessor p;
        // Not the default, so the cases without uiW show that the width goes back to 1440 instead
        // of staying as it was.
        p.editorWidth = 1234;
        const auto data = statedata::frame ("<QUORV " + juce::String (c.attributes) + "/>");
        p.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (p.editorWidth.load(), c.width) << c.attributes;
        EXPECT_EQ (p.editorHeight.load(), c.height) << c.attributes;
    }

    QuorvAudioProcessor p;
    p.editorWidth = 1234;
    // The same kind of document applied directly leaves the size alone: the width stays at 1234
    // and the height at its default. Loading a preset has to behave this way too, or the window
    // would change size with the sound.
    p.applyStateTree (juce::ValueTree::fromXml ("<QUORV uiW=\"2000\" uiH=\"1500\"/>"));
    EXPECT_EQ (p.editorWidth.load(), 1234);
    EXPECT_EQ (p.editorHeight.load(), 940);
}

TEST (State, RouteStringsOtherThanSixDistinctDigitsGiveTheDefault)
{
    // The two good strings map digit by digit, "350142" to 3, 5, 0, 1, 4, 2. The others fail for
    // one reason each: five digits, seven digits, a repeated 2, a 6 outside 0 to 5, and a letter.
    const std::pair<const char*, ModuleOrder> cases[] = {
        { "012345", { 0, 1, 2, 3, 4, 5 } }, { "350142", { 3, 5, 0, 1, 4, 2 } },
        { "01234", { 5, 4, 1, 2, 0, 3 } }, { "0123450", { 5, 4, 1, 2, 0, 3 } },
        { "012234", { 5, 4, 1, 2, 0, 3 } }, { "012346", { 5, 4, 1, 2, 0, 3 } },
        { "01234a", { 5, 4, 1, 2, 0, 3 } },
    };

    for (const auto& [route, order] : cases)
    {
        QuorvAudioProcessor p;
        // Starts from an order other than the default, so a bad string is seen to reset the route
        // and not merely to leave it.
        p.moduleRoute = encodeRouteWord ({ 0, 1, 2, 3, 4, 5 });
        const auto data = statedata::frame ("<QUORV moduleRoute=\"" + juce::String (route) + "\"/>");
        p.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_EQ (p.getModuleOrder(), order) << route;
    }
}

TEST (State, MacrosComeBackAndAStateWithoutThemGetsTheDefaults)
{
    QuorvAudioProcessor p;
    // The defaults are taken out and a foreign assignment put in, so the counts below can only
    // come from the load.
    p.getMacrosTree (false).removeAllChildren (nullptr);
    p.addMacroMapping (3, "rev.mix");

    auto data = statedata::frame (juce::String ("<QUORV/>"));
    p.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (p.getMacroName (0), "ENERGY");
    EXPECT_EQ (p.getNumMacroMappings (0), 6);
    EXPECT_EQ (p.getNumMacroMappings (3), 0);

    data = statedata::frame (juce::String (R"(<QUORV><MACROS name2="DRIVE"><MAP macro="2" param="sat.drive" amount="0.5"/></MACROS></QUORV>)"));
    p.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (p.getMacroName (2), "DRIVE");
    // A state that has a MACROS child is taken as it is: macro 0 gets no assignments, because the
    // defaults are not mixed in.
    EXPECT_EQ (p.getNumMacroMappings (0), 0);
    EXPECT_EQ (p.getMacroMapping (2, 0).first, "sat.drive");
    // The slots hold pointers to parameter values instead of IDs, so a load has to look them up
    // again. A slot left over from before would go on moving the old target.
    EXPECT_EQ (p.getMacroSlots()[0].target, p.getRawParameterPointer ("sat.drive"));
}

TEST (State, NoChildCanCarryANonFiniteValueIntoAParameter)
{
    // The parameter tree binds any child with an "id"; the "MACROS" child is kept, so its
    // own "id" and "value" must not reach a parameter.
    ProcessorHarness h;
    auto& p = h.processor;
    // With everything off the output equals the input exactly, which the sample check below relies
    // on.
    h.switchEverythingOff();
    const auto data = statedata::frame (juce::String (R"(<QUORV stateSchema="2" dlyDivV="2">)"
                                                      R"(<PARAM id="main.outGain" value="0"/>)"
                                                      R"(<MACROS id="main.outGain" value="nan" name0="ENERGY">)"
                                                      R"(<MAP macro="0" param="main.outGain" amount="-1.2"/></MACROS>)"
                                                      R"(<OTHER id="main.inGain" value="inf"/></QUORV>)"));
    p.setStateInformation (data.getData(), (int) data.getSize());

    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    // The PARAM child gives 0 and the MACROS child "nan" under the same ID, so 0 shows which of
    // the two reached the parameter.
    EXPECT_EQ (p.getParameterValue ("main.outGain"), 0.0f);
    EXPECT_EQ (p.getParameterValue ("main.inGain"), 0.0f);
    EXPECT_EQ (p.getMacroName (0), "ENERGY");
    EXPECT_EQ (h.run (std::vector<float> (512, 0.1f))[0].back(), 0.1f);
    // The child is kept but loses its "value", so the bad number does not come back with the next
    // save.
    EXPECT_FALSE (p.getMacrosTree (false).hasProperty ("value"));
}

// Hosts save the state for autosave from a thread of their own while the user edits macros,
// loads presets and switches slots on the message thread. Every saved state must be whole:
// a copy taken while the tree changes under it can tear, or crash the save outright.
// Probabilistic: a save lands inside an edit only some of the time. The thread-sanitized host
// run (ThreadedHostRun) is the reliable check for the race; this one shows what a torn save
// would break. Every state saved while the tree was edited must be one the edits could leave:
// MACROS present, each of its children an assignment of a parameter the edits use to a macro
// with no more assignments than the edits give it, and the bytes whole enough that a fresh
// processor restores them and saves them back unchanged.
TEST (State, SavingOnAnotherThreadWhileTheMessageThreadEditsTheTreeGivesWholeStates)
{
    QuorvAudioProcessor p;
    PresetStore presets (p);
    const auto saved = statedata::save (p);

    // The edits add "sat.drive" to one macro at a time and trim each macro to three
    // assignments; macro 0 starts with ENERGY's six. Between an add and its trim a macro
    // holds one more.
    const auto usable = [&] {
        juce::StringArray ids { "sat.drive" };

        for (int k = 0; k < p.getNumMacroMappings (0); ++k)
            ids.addIfNotAlreadyThere (p.getMacroMapping (0, k).first);

        return ids;
    }();
    // For macro 0 this is six defaults plus the one just added, so seven. For the others it is
    // three plus one.
    const int mostPerMacro[] = { p.getNumMacroMappings (0) + 1, 4, 4, 4 };

    constexpr int kKept = 400;
    // The slots are reused in turn, so the latest 400 states are kept. They belong to the saving
    // thread until it is joined, and so need no lock.
    std::vector<juce::MemoryBlock> states ((size_t) kKept);
    std::atomic<bool> editing { true };
    std::atomic<int> saves { 0 };

    std::thread autosave ([&] {
        // Goes on past the end of the edits if fewer than 50 saves were made, so a slow machine
        // still gives the checks enough to look at.
        while (editing || saves < 50)
        {
            auto block = statedata::save (p);
            states[(size_t) (saves % kKept)] = std::move (block);
            ++saves;
        }
    });

    for (int round = 0; round < 10000; ++round)
    {
        p.addMacroMapping (round % 4, "sat.drive");
        p.setMacroName (round % 4, "EDIT " + juce::String (round));
        p.setMacroMappingAmount (round % 4, 0, 0.1f * (float) (round % 7));
        presets.setCurrentPresetName ("Preset " + juce::String (round));

        // Right after a reload macro 0 has its six defaults, the add makes seven, and this loop
        // takes four of them away again.
        while (p.getNumMacroMappings (round % 4) > 3)
            p.removeMacroMapping (round % 4, 0);

        // Every 50 rounds the whole state is replaced while the other thread may be saving, which
        // is a larger change than the single edits above. It also gives macro 0 its six
        // assignments back.
        if (round % 50 == 0)
            p.setStateInformation (saved.getData(), (int) saved.getSize());
    }

    editing = false;
    // Has to come before the states are read, and before the ASSERTs below: these return early,
    // and destroying a thread that is still joinable ends the program.
    autosave.join();

    QuorvAudioProcessor fresh;
    int checked = 0;

    for (const auto& state : states)
    {
        // With fewer than 400 saves the remaining slots were never filled.
        if (state.isEmpty())
            continue;

        ++checked;
        const auto tree = statedata::parse (state);
        const auto macros = tree.getChildWithName ("MACROS");
        ASSERT_TRUE (macros.isValid()) << "of " << saves.load() << " saves: " << tree.toXmlString();
        int perMacro[4] = {};

        for (const auto& child : macros)
        {
            // The default of -1 makes a child without the property fail the range check instead of
            // counting for macro 0.
            const auto macro = (int) child.getProperty ("macro", -1);
            ASSERT_TRUE (child.hasType ("MAP") && macro >= 0 && macro < 4) << macros.toXmlString();
            EXPECT_TRUE (usable.contains (child.getProperty ("param").toString())) << macros.toXmlString();
            // The count goes up before the comparison, so the child at hand is included.
            EXPECT_LE (++perMacro[macro], mostPerMacro[macro]) << "macro " << macro << ": " << macros.toXmlString();
        }

        // One processor takes all the states in turn. Saving back the same bytes therefore also
        // shows that nothing of the state before is left over.
        fresh.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (statedata::save (fresh), state) << tree.toXmlString();
    }

    EXPECT_GE (checked, 50);
}

namespace
{
    // piece is given the index, so callers can build either the same text each time or a numbered
    // one.
    std::string repeated (int count, const std::function<std::string (int)>& piece)
    {
        std::string text;

        for (int i = 0; i < count; ++i)
            text += piece (i);

        return text;
    }

    // An empty prefix matches any ID and so counts every PARAM child.
    int countParamChildren (const juce::ValueTree& state, const juce::String& idPrefix)
    {
        int count = 0;

        for (const auto& child : state)
            count += child.hasType ("PARAM") && child["id"].toString().startsWith (idPrefix) ? 1 : 0;

        return count;
    }
}

TEST (State, HugeStatesAreRefusedOrReadByTheSameRulesAsSmallOnes)
{
    // Size alone is not what gets a document refused: 200000 attributes on one tag are too many,
    // while 50000 children under one root have to load.
    constexpr int attributes = 200000, children = 50000;
    const auto frameOf = [] (const std::string& text) { return statedata::frame (juce::String::fromUTF8 (text.data(), (int) text.size())); };

    ProcessorHarness h;
    changeEverything (h);
    const auto before = snapshot (h.processor);

    // Names fall, so that each is new to the start of a sorted table.
    const std::string refused[] = {
        "<QUORV" + repeated (attributes, [] (int i) { return " a" + std::to_string (attributes - i) + "=\"1\""; }) + "/>",
        "<QUORV" + repeated (attributes, [] (int) { return std::string (" uiW=\"2000\""); }) + "/>",
        "<QUORV><PARAM id=\"sat.drive\" value=\"1\""
            + repeated (attributes, [] (int i) { return " a" + std::to_string (attributes - i) + "=\"1\""; }) + "/></QUORV>",
    };

    // The three texts put the attributes on the root under different names, on the root under one
    // name, and on a child. The limit has to hold in each place.
    for (const auto& text : refused)
    {
        const auto data = frameOf (text);
        h.processor.setStateInformation (data.getData(), (int) data.getSize());
        // Only the first 40 characters are printed, since each text is more than a million
        // characters long.
        EXPECT_TRUE (snapshot (h.processor) == before) << text.substr (0, 40);
    }

    // One ID many times: the last counts, and one child per parameter is kept.
    auto data = frameOf ("<QUORV stateSchema=\"2\">"
                         + repeated (children, [] (int i) { return "<PARAM id=\"sat.drive\" value=\"" + std::to_string (i % 10) + "e-1\"/>"; })
                         + "<PARAM id=\"sat.drive\" value=\"0.25\"/></QUORV>");
    h.processor.setStateInformation (data.getData(), (int) data.getSize());
    // The repeats give tenths from 0 to 0.9 and the last child gives 0.25, so a value from any
    // earlier child would be recognised.
    EXPECT_FLOAT_EQ (valueOf (h.processor, "sat.drive"), 0.25f);
    // The repeats are folded into one child, otherwise the saved state would keep all 50001.
    EXPECT_EQ (countParamChildren (statedata::parse (statedata::save (h.processor)), "sat.drive"), 1);

    // IDs that name no parameter stay in the tree, among text, beside the parameters' own
    // children; of many "MACROS" children the first counts.
    const auto macros = R"(<MACROS name1="WIDE"><MAP macro="1" param="util.width" amount="20"/></MACROS>)";
    data = frameOf ("<QUORV stateSchema=\"2\">" + std::string (macros)
                    + repeated (children, [] (int i) { return "<PARAM id=\"no.such." + std::to_string (i) + "\" value=\"1\"/>text<MACROS/>"; })
                    + "<PARAM id=\"rev.mix\" value=\"0.3\"/></QUORV>");
    h.processor.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_FLOAT_EQ (valueOf (h.processor, "rev.mix"), 0.3f);
    // The load just before had no MACROS child and so put the default macros back, which means
    // this name comes from the present document. Had one of the empty MACROS children after it
    // won, the name and the assignment would be lost.
    EXPECT_EQ (h.processor.getMacroName (1), "WIDE");
    EXPECT_EQ (h.processor.getMacroMapping (1, 0).first, "util.width");

    const auto saved = statedata::parse (statedata::save (h.processor));
    EXPECT_EQ (countParamChildren (saved, "no.such."), children);
    // All 50000 unknown children are kept, and each real parameter has exactly one, including
    // those the document did not mention.
    EXPECT_EQ (countParamChildren (saved, ""), children + kNumParameters);
    EXPECT_EQ (saved.getChildWithName ("MACROS").getProperty ("name1").toString(), "WIDE");

    int macrosChildren = 0;
    for (const auto& child : saved)
        macrosChildren += child.hasType ("MACROS") ? 1 : 0;
    // The other MACROS children are dropped rather than saved again, so a later load has only one
    // to choose from.
    EXPECT_EQ (macrosChildren, 1);
}

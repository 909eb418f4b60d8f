/*
 * Loads the built VST3 bundle through JUCE's hosting classes and checks what a host sees of it:
 * description, parameters, latency, audio, state and editor. The fixture finds the plug-in's
 * description in SetUp, and the tests create their instances from it. The host puts a wrapper of
 * its own around the state, so wrapForHost and unwrapFromHost convert between the plug-in's XML
 * and the host's bytes. JUCE stays initialised for the whole run, because hosting and editors need
 * its message manager.
 */
#include "tests/support/TemporaryConfigHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Holds JUCE's initialiser from before the first test until after the last. TearDown releases
    // it explicitly, so JUCE shuts down before static objects are destroyed.
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { initialiser.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    };

    // GoogleTest takes ownership of the environment, so it must not be deleted here. As a
    // namespace-scope constant it is registered before the tests start.
    const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());

    // Gives the number under which the host sees a parameter id. Each character is added to 31
    // times the running value in wrapping 32-bit arithmetic, and the top bit is cleared at the end
    // so that the number is never negative when signed. For example, "ab" gives 31 x 97 + 98 =
    // 3105.
    uint32_t vst3ParameterHash (const juce::String& id)
    {
        uint32_t h = 0;

        for (auto p = id.getCharPointer(); ! p.isEmpty();)
            h = 31u * h + (uint32_t) p.getAndAdvance();

        return h & 0x7fffffffu;
    }

    // The hosting wraps the plug-in's own state, base64 encoded, in an XML document of its own.
    juce::MemoryBlock wrapForHost (const juce::String& pluginXml)
    {
        juce::MemoryBlock pluginState;
        // parseXML returns null for malformed text and the result is dereferenced at once, so
        // pluginXml must be well-formed.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (pluginXml), pluginState);

        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (head, wrapped);
        return wrapped;
    }

    std::unique_ptr<juce::XmlElement> unwrapFromHost (const juce::MemoryBlock& hostState)
    {
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        // Null means that the bytes are not a host state of this layout; callers assert on it
        // before they read attributes.
        if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
            return nullptr;

        juce::MemoryBlock pluginState;
        // fromBase64Encoding reads only what toBase64Encoding writes, which is JUCE's own form
        // with the byte count in front and not standard base64, so the two must be used as a pair.
        pluginState.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    }

    // A host loading the built bundle through JUCE's VST3 hosting.
    class Vst3HostTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The hosting code refuses paths with ".." in them.
            const auto bundle = juce::File (QUORVEL_VST3_BUNDLE).getFullPathName();
            ASSERT_TRUE (juce::File (bundle).isDirectory()) << bundle;

            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, bundle);
            // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
            // the description.
            ASSERT_EQ (types.size(), 1);
            // Copied, because the array deletes its entries when SetUp returns.
            description = *types[0];
        }

        std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = 48000.0, int block = 512)
        {
            juce::String error;
            auto instance = format.createInstanceFromDescription (description, rate, block, error);
            // ASSERT macros can't be used in a function that returns a value. This one records the
            // error and goes on, so callers must check the result for null.
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        // Sets the first parameter with exactly this name. FAIL leaves only this helper, so the
        // calling test carries on after a name that is not found.
        static void setByName (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
        {
            for (auto* parameter : instance.getParameters())
                if (parameter->getName (100) == name)
                {
                    parameter->setValueNotifyingHost (normalised);
                    return;
                }

            FAIL() << "no parameter named " << name;
        }

        juce::VST3PluginFormat format;
        juce::PluginDescription description;
    };
}

TEST_F (Vst3HostTest, DescribesAnEffectByKelvoMedia)
{
    EXPECT_EQ (description.name, "Quorvel");
    EXPECT_EQ (description.manufacturerName, "Kelvo Media");
    EXPECT_EQ (description.version, "1.1.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Fx"));
}

TEST_F (Vst3HostTest, Publishes138ParametersUnderTheirHashedIdsWithMainBypassAsTheHostBypass)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 138);   // no extra bypass from the wrapper

    auto* first = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[0]);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName (100), "Utility");
    // The host gives the id as the decimal text of the hash, so it is compared as a string.
    EXPECT_EQ (first->getParameterID(), juce::String (vst3ParameterHash ("util.on")));

    // The indices are positions in the published list, so a parameter inserted ahead of them fails
    // this test as well.
    const std::pair<int, const char*> spotChecks[] = {
        { 19, "main.bypass" }, { 34, "eq.band0.freq" }, { 46, "eq.band2.dynThr" }, { 137, "rev.shimmer" },
    };

    for (auto [index, id] : spotChecks)
    {
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), juce::String (vst3ParameterHash (id))) << id;
    }

    EXPECT_EQ (parameters[19]->getName (100), "Bypass");
    // The number in the name is not the band index: eq.band2 is published as EQ 1.
    EXPECT_EQ (parameters[46]->getName (100), "EQ 1 Dyn Threshold");

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    // The same object, so the host's bypass is parameter 19 itself and not an additional one.
    EXPECT_EQ (bypass, parameters[19]);
}

TEST_F (Vst3HostTest, ReportsTheLimiterLatencyAndProcessesABlock)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    instance->prepareToPlay (48000.0, 512);

    // The plug-in tells the host of its latency through a component restart.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    // The restart is handled on the message loop, so the latency can be read only after the loop
    // has run. 95 samples are about 2 ms at 48 kHz.
    EXPECT_EQ (instance->getLatencySamples(), 95);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));

    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    // Default settings: the chain delays the signal by the reported latency.
    EXPECT_EQ (buffer.getSample (0, 94), 0.0f);
    // Output sample 200 is input sample 200 - 95 = 105. Sample 94, checked above, is the last one
    // before the delayed signal begins.
    EXPECT_NEAR (buffer.getSample (0, 200), 0.25f * std::sin (0.05f * 105.0f), 1.0e-4f);

    instance->releaseResources();
}

TEST_F (Vst3HostTest, StateSavedByOneInstanceRestoresIntoAnother)
{
    auto first = createInstance();
    auto second = createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    setByName (*first, "Drive", 0.37f);
    setByName (*first, "Sat Mode", 1.0f);
    setByName (*first, "Reverb Mix", 0.5f);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    second->setStateInformation (state.getData(), (int) state.getSize());

    const auto& a = first->getParameters();
    const auto& b = second->getParameters();
    ASSERT_EQ (a.size(), b.size());

    // All parameters are compared and not just the three set above, so a restore that disturbs
    // another one fails too.
    for (int i = 0; i < a.size(); ++i)
        EXPECT_FLOAT_EQ (b[i]->getValue(), a[i]->getValue()) << a[i]->getName (100);

    // Parameter 31 is Drive. Checking it against 0.37 rules out that both instances simply still
    // hold the same default.
    EXPECT_NEAR (b[31]->getValue(), 0.37f, 1.0e-6f);
}

TEST_F (Vst3HostTest, RouteMacrosPresetNameAndEditorSizeTravelWithTheHostState)
{
    auto first = createInstance();
    auto second = createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Apart from sat.drive, these settings are not parameters, so the test hands them over in a
    // state. The route has to use each digit from 0 to 5 once to be accepted.
    const auto wrapped = wrapForHost (R"(<QUORV stateSchema="2" dlyDivV="2" moduleRoute="302514" uiW="1800" uiH="1000" presetName="Night Bus">)"
                                      R"(<PARAM id="sat.drive" value="0.42"/>)"
                                      R"(<MACROS name1="WIDTH"><MAP macro="1" param="util.width" amount="50"/></MACROS></QUORV>)");
    first->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto xml = unwrapFromHost (saved);
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "QUORV");
    EXPECT_EQ (xml->getStringAttribute ("moduleRoute"), "302514");
    EXPECT_EQ (xml->getIntAttribute ("uiW"), 1800);
    EXPECT_EQ (xml->getIntAttribute ("uiH"), 1000);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Night Bus");
    ASSERT_NE (xml->getChildByName ("MACROS"), nullptr);
    EXPECT_EQ (xml->getChildByName ("MACROS")->getStringAttribute ("name1"), "WIDTH");
    EXPECT_EQ (xml->getChildByName ("MACROS")->getChildByName ("MAP")->getStringAttribute ("param"), "util.width");
    EXPECT_NEAR (first->getParameters()[31]->getValue(), 0.42f, 1.0e-6f);

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    const auto again = unwrapFromHost (savedAgain);
    ASSERT_NE (again, nullptr);
    // With false the order of the attributes has to match as well, so the second save must repeat
    // the first one closely.
    EXPECT_TRUE (again->isEquivalentTo (xml.get(), false));
}

TEST_F (Vst3HostTest, OpensThePluginsOwnEditorAtTheStoredSizeAndClosesIt)
{
    // The editor makes the user preset folder; it goes into a temporary one.
    const TemporaryConfigHome home;
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    // Opens an editor, notes its size and deletes it again. createEditorIfNeeded returns an editor
    // that is still open, so the old one must be gone before the next call can show a new size.
    const auto sizeOfNewEditor = [&instance]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        EXPECT_EQ (instance->getActiveEditor(), editor.get());
        // EXPECT_NE does not leave the lambda, so a null editor is handled here; its empty
        // rectangle then fails the size check.
        const auto size = editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>();
        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        return size;
    };

    // The host's window takes the size the plug-in's view asks for: the window's default.
    EXPECT_EQ (sizeOfNewEditor(), juce::Rectangle<int> (1440, 940));
    EXPECT_TRUE (home.presetFolder().isDirectory());

    // A size from the host's state opens the next editor at that size, which the state keeps.
    const auto wrapped = wrapForHost (R"(<QUORV stateSchema="2" uiW="1800" uiH="1000"/>)");
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    // The same instance has already shown an editor at the default size, so the restored size must
    // win over the earlier one.
    EXPECT_EQ (sizeOfNewEditor(), juce::Rectangle<int> (1800, 1000));

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto xml = unwrapFromHost (saved);
    ASSERT_NE (xml, nullptr);
    // Read after the editor was closed, so opening and closing it has not overwritten the stored
    // size.
    EXPECT_EQ (xml->getIntAttribute ("uiW"), 1800);
    EXPECT_EQ (xml->getIntAttribute ("uiH"), 1000);
}

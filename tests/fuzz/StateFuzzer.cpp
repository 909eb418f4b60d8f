// Feeds arbitrary bytes to the state restore (first byte even) or to the user preset
// loader as a file (first byte odd), then processes a block and saves again. Any crash,
// hang, leak, non-finite output or unstable save/restore round trip is a finding.
#include "engine/PresetStore.h"
#include "engine/QuorvAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    struct Fixture
    {
        Fixture()
        {
            ::setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);
            processor = std::make_unique<QuorvAudioProcessor>();
            store = std::make_unique<PresetStore> (*processor);
            processor->prepareToPlay (48000.0, 256);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File home = juce::File::createTempFile ("quorvel-fuzz");
        std::unique_ptr<QuorvAudioProcessor> processor;
        std::unique_ptr<PresetStore> store;
        juce::AudioBuffer<float> buffer { 2, 256 };
        juce::MidiBuffer midi;
    };

    void require (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "property failed: %s\n", what);
            std::abort();
        }
    }

    juce::MemoryBlock saveState (QuorvAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Fixture fixture;
    auto& processor = *fixture.processor;

    if (size == 0 || size > 1 << 20)
        return 0;

    if ((data[0] & 1) != 0)
    {
        const auto file = fixture.store->getFolder().getChildFile ("Fuzz.xml");
        file.replaceWithData (data + 1, size - 1);
        fixture.store->loadUserPreset ("Fuzz");
    }
    else
    {
        processor.setStateInformation (data + 1, (int) size - 1);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < fixture.buffer.getNumSamples(); ++i)
            fixture.buffer.setSample (ch, i, 0.5f * std::sin (0.03f * (float) i + (float) ch));

    processor.processBlock (fixture.buffer, fixture.midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < fixture.buffer.getNumSamples(); ++i)
            require (std::isfinite (fixture.buffer.getSample (ch, i)), "finite output");

    for (auto* parameter : processor.getParameters())
        require (std::isfinite (parameter->getValue()), "finite parameters");

    // Whatever was restored, saving and restoring our own state must be exact.
    const auto saved = saveState (processor);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    require (saveState (processor) == saved, "a restored save saves the same bytes");
    return 0;
}

#include "engine/QuorvAudioProcessor.h"
#include "engine/XmlText.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <string>

namespace
{
    constexpr size_t kStateBytes = 1 << 20;

    // The framework's binary frame around the text, as a host hands it back.
    juce::MemoryBlock frameOf (const std::string& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.write ("VC2!", 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return block;
    }

    // A real saved state padded to 1 MiB with "PARAM" children whose IDs name no parameter:
    // they are parsed, checked and kept like the rest.
    std::string paddedState()
    {
        QuorvAudioProcessor processor;
        const auto saved = processor.createStateTree().toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        auto text = saved.toStdString();
        const auto close = text.rfind ("</QUORV>");
        std::string padding;

        for (int i = 0; text.size() + padding.size() < kStateBytes; ++i)
            padding += "<PARAM id=\"old.param" + std::to_string (i) + "\" value=\"0.5\"/>";

        return text.insert (close, padding);
    }

    // 1 MiB of distinct attribute names on one element: refused by the name count.
    std::string manyNames()
    {
        std::string text = "<QUORV";

        for (int i = 0; text.size() < kStateBytes; ++i)
            text += " n" + std::to_string (i) + "=\"1\"";

        return text + "/>";
    }

    void parseStoredXml1MiB (benchmark::State& state)
    {
        const auto text = state.range (0) == 0 ? paddedState() : manyNames();

        for (auto _ : state)
            benchmark::DoNotOptimize (parseStoredXml (text.data(), text.size()));

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    }

    void setStateInformation1MiB (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        const auto data = frameOf (state.range (0) == 0 ? paddedState() : manyNames());

        for (auto _ : state)
            processor.setStateInformation (data.getData(), (int) data.getSize());

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) data.getSize());
    }
}

// Argument 0: a saved state padded with children; 1: one element of distinct attributes.
BENCHMARK (parseStoredXml1MiB)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (setStateInformation1MiB)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

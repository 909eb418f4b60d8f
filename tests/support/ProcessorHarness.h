#pragma once

#include "engine/QuorvAudioProcessor.h"

#include "support/Signals.h"

#include <vector>

// A processor prepared for stereo at a given rate and block size, with helpers to set
// parameters in their own units and to run a whole signal through it block by block.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512)
        : rate (sampleRate), block (blockSize)
    {
        processor.prepareToPlay (rate, block);
    }

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Every routable module and the utility section off.
    void switchEverythingOff()
    {
        for (const auto* id : { "util.on", "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" })
            set (id, 0.0f);
    }

    // Runs the signal through in blocks; returns the output channels.
    std::vector<std::vector<float>> run (const juce::AudioBuffer<float>& input, int blockSize = -1)
    {
        if (blockSize < 0)
            blockSize = block;

        std::vector<std::vector<float>> out ((size_t) input.getNumChannels());
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, input.getNumSamples() - start);
            juce::AudioBuffer<float> part (input.getNumChannels(), n);

            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                part.copyFrom (ch, 0, input, ch, start, n);

            processor.processBlock (part, midi);

            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                signals::append (out[(size_t) ch], part, ch);
        }

        return out;
    }

    std::vector<std::vector<float>> run (const std::vector<float>& mono, int numChannels = 2, int blockSize = -1)
    {
        return run (signals::makeBuffer (mono, numChannels), blockSize);
    }

    QuorvAudioProcessor processor;
    double rate;
    int block;
};

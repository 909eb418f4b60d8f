#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <vector>

// Runs a module's process (buffer, settings) over a whole signal in blocks, in place.
namespace modules
{
    // Blocks of one size; the last may be shorter.
    template <typename Module, typename Settings>
    void runInBlocks (Module& module, juce::AudioBuffer<float>& signal, const Settings& settings, int blockSize)
    {
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
            module.process (view, settings);
        }
    }

    // Blocks of the given sizes in turn, repeated until the signal ends.
    template <typename Module, typename Settings>
    void runInBlocks (Module& module, juce::AudioBuffer<float>& signal, const Settings& settings,
                      const std::vector<int>& blockSizes)
    {
        size_t next = 0;

        for (int start = 0; start < signal.getNumSamples();)
        {
            const auto n = std::min (blockSizes[next], signal.getNumSamples() - start);
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
            module.process (view, settings);
            start += n;
            next = (next + 1) % blockSizes.size();
        }
    }

    // A processed copy of the signal.
    template <typename Module, typename Settings>
    juce::AudioBuffer<float> processed (Module& module, juce::AudioBuffer<float> signal, const Settings& settings,
                                        int blockSize)
    {
        runInBlocks (module, signal, settings, blockSize);
        return signal;
    }

    // True when every sample of every channel is finite.
    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    // Bit-identical buffers (same size, same bits in every sample).
    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    struct RateCheck
    {
        bool finite;           // the loud signal came out finite
        float peak;            // and peaked here
        bool recovered;        // a clean block after a non-finite one came out finite
    };

    // A fresh module prepared at the rate runs a loud signal in 512-sample blocks, then a block
    // of a non-finite value, then a clean block.
    template <typename Module, typename Settings>
    RateCheck checkAtRate (double rate, const Settings& settings, juce::AudioBuffer<float> loud, float nonFinite)
    {
        Module module;
        module.prepare (rate);
        runInBlocks (module, loud, settings, 512);

        juce::AudioBuffer<float> bad (loud.getNumChannels(), 512);
        for (int ch = 0; ch < bad.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (bad.getWritePointer (ch), nonFinite, 512);
        module.process (bad, settings);

        juce::AudioBuffer<float> after (loud.getNumChannels(), 512);
        for (int ch = 0; ch < after.getNumChannels(); ++ch)
            after.copyFrom (ch, 0, loud, ch, 0, 512);
        module.process (after, settings);

        return { allFinite (loud), loud.getMagnitude (0, loud.getNumSamples()), allFinite (after) };
    }

    constexpr double kSampleRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
}

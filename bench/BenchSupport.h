#pragma once

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Shared by every benchmark: 48 kHz stereo in 512-sample blocks unless a case says otherwise,
// and the real-time factor (seconds of audio per second of CPU) as the "rtf" counter.
namespace bench
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;

    inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 0.5f)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    }

    // Sets a parameter in its own unit, as the host would move it.
    inline void setParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value)
    {
        auto* parameter = parameters.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline void reportRealTimeFactor (benchmark::State& state, double sampleRate, int blockSize)
    {
        state.counters["rtf"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    }

    // Times `process (buffer)` block by block on a second of noise. Copying each block in
    // is timed too (a host copies as well); pausing the timer would cost more than the copy.
    template <typename Process>
    void runBlocks (benchmark::State& state, Process&& process, double sampleRate = kSampleRate,
                    int blockSize = kBlockSize, int numChannels = 2)
    {
        const auto numBlocks = std::max (1, (int) sampleRate / blockSize);
        juce::AudioBuffer<float> source (numChannels, numBlocks * blockSize);
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::Random random (1);
        fillNoise (source, random);
        int block = 0;

        for (auto _ : state)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.copyFrom (ch, 0, source, ch, block * blockSize, blockSize);

            block = (block + 1) % numBlocks;
            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        reportRealTimeFactor (state, sampleRate, blockSize);
    }
}

#pragma once

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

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

    inline void reportRealTimeFactor (benchmark::State& state, double sampleRate, int blockSize)
    {
        state.counters["rtf"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    }

    // Times `process (buffer)` on fresh noise each block; the refill is not timed.
    template <typename Process>
    void runBlocks (benchmark::State& state, Process&& process, double sampleRate = kSampleRate,
                    int blockSize = kBlockSize, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::Random random (1);

        for (auto _ : state)
        {
            state.PauseTiming();
            fillNoise (buffer, random);
            state.ResumeTiming();

            process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        reportRealTimeFactor (state, sampleRate, blockSize);
    }
}

#include "bench/BenchSupport.h"

#include "engine/QuorvAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <ctime>

namespace
{
    double threadSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    }

    // Every module running, with the longest tails the delay and the reverb allow short of
    // freezing, so that a minute of silence after the noise is a minute of decaying state.
    void setLongTails (QuorvAudioProcessor& processor)
    {
        const std::pair<const char*, float> settings[] = {
            { "util.width", 120.0f }, { "util.dcBlock", 1.0f }, { "sat.drive", 0.5f }, { "sat.color", 0.3f },
            { "eq.band3.gain", 6.0f }, { "eq.band3.q", 4.0f }, { "eq.band4.dynRange", -6.0f },
            { "eq.band6.gain", 3.0f }, { "flt.mode", 3.0f }, { "flt.knob", -0.3f }, { "flt.reso", 0.6f },
            { "dyn.threshold", -24.0f }, { "dyn.makeup", 6.0f }, { "dly.sync", 0.0f }, { "dly.time", 700.0f },
            { "dly.feedback", 0.9f }, { "dly.mix", 0.5f }, { "dly.diffusion", 0.5f }, { "dly.pingPong", 1.0f },
            { "rev.type", 2.0f }, { "rev.decay", 1.0f }, { "rev.size", 1.0f }, { "rev.mix", 0.5f },
            { "rev.freeze", 0.0f }, { "rev.shimmer", 0.3f }, { "rev.damping", 0.0f },
        };

        for (const auto& [id, value] : settings)
            bench::setParameter (processor.parameters, id, value);
    }

    // One second of full-scale noise, then a minute of silence: the cost of the last second of
    // silence against the first. Denormals or state that creeps would make the last dearer.
    void silenceSoak (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        constexpr int kBlocksPerSecond = (int) bench::kSampleRate / bench::kBlockSize;
        constexpr int kSilentSeconds = 60;
        double first = 0, last = 0;

        for (auto _ : state)
        {
            QuorvAudioProcessor processor;
            setLongTails (processor);
            processor.prepareToPlay (bench::kSampleRate, bench::kBlockSize);

            juce::AudioBuffer<float> buffer (2, bench::kBlockSize);
            juce::MidiBuffer midi;
            juce::Random random (1);

            for (int b = 0; b < kBlocksPerSecond; ++b)
            {
                bench::fillNoise (buffer, random, 1.0f);
                processor.processBlock (buffer, midi);
            }

            for (int second = 0; second < kSilentSeconds; ++second)
            {
                const auto start = threadSeconds();

                for (int b = 0; b < kBlocksPerSecond; ++b)
                {
                    buffer.clear();
                    processor.processBlock (buffer, midi);
                    benchmark::DoNotOptimize (buffer.getReadPointer (0));
                }

                const auto cost = threadSeconds() - start;
                first += second == 0 ? cost : 0.0;
                last += second == kSilentSeconds - 1 ? cost : 0.0;
            }
        }

        state.counters["lastToFirst"] = last / first;
        const auto audioSeconds = (double) state.iterations() * kBlocksPerSecond * bench::kBlockSize / bench::kSampleRate;
        state.counters["firstSecondRtf"] = audioSeconds / first;
        state.counters["lastSecondRtf"] = audioSeconds / last;
    }
}

BENCHMARK (silenceSoak)->Unit (benchmark::kSecond)->Iterations (3);

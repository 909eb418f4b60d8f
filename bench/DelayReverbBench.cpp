/*
 * Times the delay and the reverb on stereo noise, each module alone, without the rest of the
 * chain. Each case fills a settings struct, prepares its module and hands one processing lambda
 * first to warmUp, untimed, and then to bench::runBlocks, timed. The module lives through both
 * calls, so the timed part carries on from the state the warm-up left.
 */
#include "bench/BenchSupport.h"

#include "dsp/DelayModule.h"
#include "dsp/ReverbModule.h"

namespace
{
    // Two seconds of noise first, so the timed blocks see settled glides and a full tank.
    template <typename Process>
    void warmUp (Process&& process)
    {
        juce::AudioBuffer<float> buffer (2, bench::kBlockSize);
        juce::Random random (2);

        // The cast binds before the division: 96000 / 512 gives 187 whole blocks, or 95744
        // samples, just under the two seconds.
        for (int i = 0; i < (int) (2.0 * bench::kSampleRate) / bench::kBlockSize; ++i)
        {
            bench::fillNoise (buffer, random);
            process (buffer);
        }
    }

    void runDelay (benchmark::State& state, const DelaySettings& settings)
    {
        DelayModule delay;
        delay.prepare (bench::kSampleRate, bench::kBlockSize, 2);

        // Holds the module by reference, so the warm-up and the timed run work on the same one.
        const auto process = [&] (auto& buffer) { delay.process (buffer, settings, 0.0); };
        warmUp (process);
        bench::runBlocks (state, process);
    }

    // The common base of both delay cases, so their times differ only by the settings added on
    // top.
    DelaySettings pingPongSettings()
    {
        DelaySettings settings;
        settings.mix = 0.4f;
        settings.feedback = 0.6f;
        settings.pingPong = true;
        return settings;
    }

    void delayDiffusedPingPong (benchmark::State& state)
    {
        auto settings = pingPongSettings();
        settings.diffusion = 0.7f;
        settings.offsetMs = 12.0f;
        settings.width = 1.4f;
        settings.duck = 0.3f;
        runDelay (state, settings);
    }

    // The echoes alone with ping-pong, as a plain stereo delay plays them: no diffusion, offset,
    // width or ducking.
    void delayPingPong (benchmark::State& state)
    {
        runDelay (state, pingPongSettings());
    }

    // Argument 0: type (0 Plate, 1 Room, 2 Hall); argument 1: shimmer amount in percent.
    void reverbType (benchmark::State& state)
    {
        ReverbModule reverb;
        reverb.prepare (bench::kSampleRate, bench::kBlockSize);

        ReverbSettings settings;
        settings.type = (int) state.range (0);
        // Benchmark arguments are integers, hence the percent: 50 becomes 0.5.
        settings.shimmer = (float) state.range (1) * 0.01f;
        settings.mix = 0.3f;
        settings.color = 0.3f;
        settings.width = 1.2f;

        const auto process = [&] (auto& buffer) { reverb.process (buffer, settings); };
        warmUp (process);
        bench::runBlocks (state, process);
    }
}

BENCHMARK (delayDiffusedPingPong);
BENCHMARK (delayPingPong);

BENCHMARK (reverbType)
    ->ArgNames ({ "type", "shimmer" })
    ->Args ({ 0, 0 })
    ->Args ({ 1, 0 })
    ->Args ({ 2, 0 })
    ->Args ({ 0, 50 })
    ->Args ({ 1, 50 })
    ->Args ({ 2, 50 });

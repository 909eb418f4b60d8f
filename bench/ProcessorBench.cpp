/*
 * Times the whole plug-in through processBlock, as a host would call it: with default parameters,
 * with the modules switched off and with factory presets, at several rates and block sizes. Each
 * case creates a fresh processor, applies its parameters and passes it to runProcessor, which
 * prepares it and times it on noise. Parameters are therefore in place before prepareToPlay, and
 * no case inherits another's state.
 */
#include "bench/BenchSupport.h"

#include "engine/FactoryPresets.h"
#include "engine/QuorvAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <stdexcept>

namespace
{
    void runProcessor (benchmark::State& state, QuorvAudioProcessor& processor, double sampleRate, int blockSize)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        juce::MidiBuffer midi;
        // Rate and block size go to both prepareToPlay and runBlocks, so the real-time factor
        // matches what the processor was prepared for. At 96000 Hz with 64 samples, one iteration
        // counts as 64 / 96000 s, about 0.67 ms of audio.
        bench::runBlocks (state, [&] (auto& buffer) { processor.processBlock (buffer, midi); }, sampleRate, blockSize);
    }

    void wholeProcessorDefaults (benchmark::State& state)
    {
        // Declared before the processor so that JUCE is up before it is built and shut down after
        // it is gone.
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        runProcessor (state, processor, (double) state.range (0), (int) state.range (1));
    }

    void allModulesOff (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;

        for (const auto* id : { "util.on", "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" })
            bench::setParameter (processor.parameters, id, 0.0f);

        runProcessor (state, processor, bench::kSampleRate, bench::kBlockSize);
    }

    // Each factory preset runs the whole chain with settings a mix would use.
    void runFactoryPreset (benchmark::State& state, double sampleRate)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        const auto& preset = getFactoryPresets()[(size_t) state.range (0)];
        applyFactoryPreset (processor, preset);
        // Puts the preset's name beside the result, where the argument alone would show an index.
        state.SetLabel (preset.name.toStdString());
        runProcessor (state, processor, sampleRate, bench::kBlockSize);
    }

    void factoryPreset (benchmark::State& state)
    {
        runFactoryPreset (state, bench::kSampleRate);
    }

    // Every preset again at twice the rate, where the chain's cost per second doubles.
    void factoryPresetAt96k (benchmark::State& state)
    {
        runFactoryPreset (state, 96000.0);
    }

    // Looks a preset up by exact name, so the cases that use it survive a reordering of the list.
    // The result refers to the list's own entry.
    const FactoryPreset& factoryPresetNamed (const juce::String& name)
    {
        for (const auto& preset : getFactoryPresets())
            if (preset.name == name)
                return preset;

        // A renamed preset stops the run here instead of yielding a figure for some other sound.
        throw std::invalid_argument (name.toStdString());
    }

    // The two heaviest presets where a host asks the most of the chain: a high rate, or short
    // blocks in which the per-block work weighs more.
    template <const char* presetName>
    void presetAtRateAndBlock (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QuorvAudioProcessor processor;
        applyFactoryPreset (processor, factoryPresetNamed (presetName));
        runProcessor (state, processor, (double) state.range (0), (int) state.range (1));
    }

    // Named arrays because a template argument of type const char* can't be a string literal; it
    // needs an object with static storage.
    constexpr char vocalChain[] = "Vocal Chain";
    constexpr char spaceBus[] = "Space Bus";
}

BENCHMARK (wholeProcessorDefaults)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 44100, 64 })
    ->Args ({ 44100, 512 })
    ->Args ({ 48000, 64 })
    ->Args ({ 48000, 512 })
    ->Args ({ 96000, 64 })
    ->Args ({ 96000, 512 });

BENCHMARK (allModulesOff);

// Both ends of DenseRange count, so this runs indices 0 to 10 and the list must hold at least 11
// presets.
BENCHMARK (factoryPreset)->DenseRange (0, 10);
BENCHMARK (factoryPresetAt96k)->DenseRange (0, 10);

BENCHMARK_TEMPLATE (presetAtRateAndBlock, vocalChain)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 64 })
    ->Args ({ 96000, 64 })
    ->Args ({ 96000, 512 });

BENCHMARK_TEMPLATE (presetAtRateAndBlock, spaceBus)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 64 })
    ->Args ({ 96000, 64 })
    ->Args ({ 96000, 512 });

#pragma once

#include "engine/QuorvAudioProcessor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// What a host does around the audio callback: choose the bus layout and prepare, fill each
// block's input, call processBlock, and run all of that on an audio thread of its own.
namespace hostloop
{
    enum class Input
    {
        silence,
        noise,  // uniform noise of the given level (1 = full scale)
        square  // a 0 dBFS square wave, its phase kept across blocks
    };

    // Every parameter a host can automate, in the processor's order.
    std::vector<juce::RangedAudioParameter*> rangedParameters (QuorvAudioProcessor& processor);

    class BlockFeeder
    {
    public:
        explicit BlockFeeder (QuorvAudioProcessor& processorToFeed, std::uint32_t seed = 1);

        // Mono or stereo on both buses, then prepareToPlay; blocks may then be up to twice
        // the prepared size, as some hosts send.
        void prepare (double sampleRate, int maximumBlockSize, int numChannels);

        // The next block's input, in a buffer that refers to storage made by prepare.
        juce::AudioBuffer<float>& fill (int numSamples, Input input, float level = 1.0f);

        // processBlock on the block that fill wrote; returns it, now holding the output.
        juce::AudioBuffer<float>& process();

        QuorvAudioProcessor& processor;
        double sampleRate = 48000.0;
        int preparedBlockSize = 0;
        int numChannels = 2;

    private:
        juce::AudioBuffer<float> storage, block;
        juce::MidiBuffer midi;
        juce::Random random;
        int squarePhase = 0;
    };

    // The host's audio thread: blocks of a fixed size, each preceded by beforeBlock on the
    // same thread (where a host applies its automation), paced at `speed` times real time.
    class AudioThread
    {
    public:
        AudioThread (BlockFeeder& feederToRun, int blockSize, double speed,
                     std::function<void (BlockFeeder&)> beforeBlock = {});
        ~AudioThread();

        void start();
        void stop();

        std::int64_t blocksProcessed() const noexcept { return blocks.load(); }

    private:
        void run();

        BlockFeeder& feeder;
        const int blockSize;
        const double speed;
        const std::function<void (BlockFeeder&)> beforeBlock;
        std::atomic<bool> running { false };
        std::atomic<std::int64_t> blocks { 0 };
        std::thread thread;
    };
}

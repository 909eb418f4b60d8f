/*
 * Drives a processor as a host would, on the caller's thread or on a paced one of its own. A
 * feeder must be prepared before its first block; after that, each fill writes input into storage
 * it owns and process overwrites the same samples with the output. The audio thread repeats that
 * pair until stopped, so while it runs the feeder belongs to it.
 */
#include "support/HostLoop.h"

#include <chrono>

namespace hostloop
{
    namespace
    {
        constexpr int kSquarePeriod = 110; // samples: about 436 Hz at 48 kHz
    }

    std::vector<juce::RangedAudioParameter*> rangedParameters (QuorvAudioProcessor& processor)
    {
        std::vector<juce::RangedAudioParameter*> ranged;

        for (auto* parameter : processor.getParameters())
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ranged.push_back (r);

        return ranged;
    }

    BlockFeeder::BlockFeeder (QuorvAudioProcessor& processorToFeed, std::uint32_t seed)
        : processor (processorToFeed), random ((juce::int64) seed)
    {
    }

    void BlockFeeder::prepare (double rate, int maximumBlockSize, int channels)
    {
        sampleRate = rate;
        preparedBlockSize = maximumBlockSize;
        numChannels = channels;

        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        // The layout is settled before prepareToPlay, so that the processor prepares for the
        // channel count the blocks will have.
        const auto accepted = processor.setBusesLayout (layout);
        jassert (accepted);
        juce::ignoreUnused (accepted);

        // prepareToPlay does not store the rate and block size in the base class, so getSampleRate
        // and getBlockSize would be stale without this.
        processor.setRateAndBufferSizeDetails (rate, maximumBlockSize);
        processor.prepareToPlay (rate, maximumBlockSize);
        storage.setSize (channels, 2 * maximumBlockSize);
        block.setDataToReferTo (storage.getArrayOfWritePointers(), channels, maximumBlockSize);
    }

    juce::AudioBuffer<float>& BlockFeeder::fill (int numSamples, Input input, float level)
    {
        jassert (numSamples > 0 && numSamples <= storage.getNumSamples());
        block.setDataToReferTo (storage.getArrayOfWritePointers(), numChannels, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            auto left = 0.0f, right = 0.0f;

            if (input == Input::noise)
            {
                // Both values are drawn even in mono, so a seed gives the same left channel in
                // either layout.
                left = level * (2.0f * random.nextFloat() - 1.0f);
                right = level * (2.0f * random.nextFloat() - 1.0f);
            }
            else if (input == Input::square)
            {
                // The level is not applied here. The phase runs 0 to 109: 55 samples at 1, then 55
                // at -1.
                left = right = squarePhase < kSquarePeriod / 2 ? 1.0f : -1.0f;
                squarePhase = (squarePhase + 1) % kSquarePeriod;
            }

            block.setSample (0, i, left);

            if (numChannels > 1)
                block.setSample (1, i, right);
        }

        return block;
    }

    juce::AudioBuffer<float>& BlockFeeder::process()
    {
        // Works in place: a second call without a fill between would feed the output back in as
        // input.
        processor.processBlock (block, midi);
        return block;
    }

    AudioThread::AudioThread (BlockFeeder& feederToRun, int size, double speedToUse,
                              std::function<void (BlockFeeder&)> before)
        : feeder (feederToRun), blockSize (size), speed (speedToUse), beforeBlock (std::move (before))
    {
    }

    AudioThread::~AudioThread() { stop(); }

    void AudioThread::start()
    {
        jassert (! running);
        // Set before the thread exists, or its loop could read false and end at once.
        running = true;
        thread = std::thread ([this] { run(); });
    }

    void AudioThread::stop()
    {
        running = false;

        // Waits out the block in progress and its sleep. The check lets stop be called twice, or
        // without a start.
        if (thread.joinable())
            thread.join();
    }

    void AudioThread::run()
    {
        using Clock = std::chrono::steady_clock;
        // 512 samples at 48 kHz and speed 2 give 5.33 ms. The rate is read once, so a prepare from
        // beforeBlock leaves the pace as it was.
        const auto period = std::chrono::duration_cast<Clock::duration> (
            std::chrono::duration<double> ((double) blockSize / (feeder.sampleRate * speed)));
        auto due = Clock::now();

        while (running)
        {
            if (beforeBlock)
                beforeBlock (feeder);

            feeder.fill (blockSize, Input::noise, 0.5f);
            feeder.process();
            ++blocks;

            // A late block is not made up for: the next one is due one period after this.
            due = std::max (due + period, Clock::now() - period);
            std::this_thread::sleep_until (due);
        }
    }
}

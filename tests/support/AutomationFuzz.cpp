#include "support/AutomationFuzz.h"

#include "support/AllocationCounter.h"
#include "support/HostLoop.h"
#include "support/LockCounter.h"

#include <cmath>
#include <limits>
#include <vector>

namespace automationfuzz
{
    namespace
    {
        constexpr double kRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
        constexpr int kPreparedSizes[] = { 32, 64, 128, 256, 480, 512, 1024 };

        template <typename Array>
        auto pick (juce::Random& random, const Array& values)
        {
            return values[(size_t) random.nextInt ((int) std::size (values))];
        }

        // Half the changes land on an end of the range, where most faults live.
        void automate (juce::Random& random, juce::RangedAudioParameter& parameter)
        {
            const auto choice = random.nextInt (4);
            const auto normalised = choice == 0 ? 0.0f : choice == 1 ? 1.0f : random.nextFloat();
            parameter.setValueNotifyingHost (normalised);
        }

        // The settings a fault happened at: everything away from its default.
        std::string describe (const std::vector<juce::RangedAudioParameter*>& parameters,
                              const hostloop::BlockFeeder& feeder, int numSamples, std::int64_t blockIndex)
        {
            juce::String text;
            text << "block " << (juce::int64) blockIndex << " of " << numSamples << " samples at "
                 << feeder.sampleRate << " Hz, " << feeder.numChannels << " channel(s), prepared for "
                 << feeder.preparedBlockSize << ":";

            for (const auto* parameter : parameters)
                if (parameter->getValue() != parameter->getDefaultValue())
                    text << " " << parameter->getParameterID() << "="
                         << parameter->convertFrom0to1 (parameter->getValue());

            return text.toStdString();
        }

        struct BlockScan
        {
            float largest = 0;
            std::int64_t nonFinite = 0, aboveBound = 0;
        };

        BlockScan scan (const juce::AudioBuffer<float>& block)
        {
            BlockScan result;

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
            {
                const auto* samples = block.getReadPointer (ch);

                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    const auto x = samples[i];

                    if (! std::isfinite (x))
                    {
                        ++result.nonFinite;
                        continue;
                    }

                    result.largest = std::max (result.largest, std::abs (x));

                    if (std::abs (x) > kOutputBound)
                        ++result.aboveBound;
                }
            }

            return result;
        }

        struct Silence
        {
            double silentFrom = 0;  // seconds after the silence began
            double lastSound = 0;   // the end of the last sample above kSilence
            float loudest = 0;      // the largest magnitude before silentFrom
            float residual = 0;     // the largest magnitude from silentFrom on
            float allowed = 0;      // kSilence, or `drop` times loudest where that is more
        };

        // Blocks of silence until a quarter of a second past the tail, read after the first
        // block (`tail` gives it in seconds), plus the latency and one block. From there the
        // output must stay below `drop` times its loudest before, or kSilence.
        template <typename Tail>
        Silence playSilence (hostloop::BlockFeeder& feeder, Tail&& tail, float drop)
        {
            const auto block = feeder.preparedBlockSize;
            Silence result;
            std::int64_t silentFrom = std::numeric_limits<std::int64_t>::max(), end = silentFrom;

            for (std::int64_t done = 0; done < end; done += block)
            {
                feeder.fill (block, hostloop::Input::silence);
                const auto& output = feeder.process();

                if (done == 0)
                {
                    result.silentFrom = tail() + (feeder.processor.pendingLatency.load() + block) / feeder.sampleRate;
                    silentFrom = (std::int64_t) std::ceil (result.silentFrom * feeder.sampleRate);
                    end = silentFrom + (std::int64_t) (0.25 * feeder.sampleRate);
                }

                for (int ch = 0; ch < output.getNumChannels(); ++ch)
                {
                    for (int i = 0; i < block; ++i)
                    {
                        const auto x = output.getSample (ch, i);

                        if (! (std::abs (x) <= kSilence))
                            result.lastSound = std::max (result.lastSound, (double) (done + i + 1) / feeder.sampleRate);

                        if (done + i < silentFrom)
                            result.loudest = std::max (result.loudest, std::abs (x));
                        else
                            result.residual = std::isfinite (x) ? std::max (result.residual, std::abs (x))
                                                                : std::numeric_limits<float>::infinity();
                    }
                }
            }

            result.allowed = std::max (kSilence, drop * result.loudest);

            return result;
        }

        // The delay's estimate stops at 60 repeats and at 30 s, so a longer echo train outlasts
        // it by design: the feedback comes down to where neither limit binds.
        void limitDelayToItsEstimate (QuorvAudioProcessor& processor)
        {
            auto& feedback = *processor.parameters.getParameter ("dly.feedback");
            const auto timeSeconds = processor.getParameterValue ("dly.time") * 0.001;
            const auto echoes = processor.getParameterValue ("dly.pingPong") > 0.5f ? 2.0 : 1.0;
            const auto repeats = std::min (60.0, 30.0 / (timeSeconds * echoes));
            const auto largest = std::floor (100.0 * std::pow (10.0, -3.0 / repeats)) / 100.0;

            if (feedback.convertFrom0to1 (feedback.getValue()) > largest)
                feedback.setValueNotifyingHost (feedback.convertTo0to1 ((float) largest));
        }

        void chooseInput (juce::Random& random, hostloop::Input& input, float& level)
        {
            const auto choice = random.nextInt (10);
            input = choice < 2 ? hostloop::Input::silence : choice < 7 ? hostloop::Input::noise : hostloop::Input::square;
            level = random.nextBool() ? 1.0f : random.nextFloat();
        }
    }

    Report run (std::uint32_t seed, double audioSeconds)
    {
        QuorvAudioProcessor processor;
        hostloop::BlockFeeder feeder (processor, seed);
        juce::Random random ((juce::int64) seed);
        const auto parameters = hostloop::rangedParameters (processor);
        Report report;

        const auto note = [&] (const std::string& fault, int numSamples) {
            if (report.firstFault.empty())
                report.firstFault = fault + " at " + describe (parameters, feeder, numSamples, report.blocks);
        };

        auto input = hostloop::Input::noise;
        auto level = 1.0f;

        while (report.audioSeconds < audioSeconds)
        {
            feeder.prepare (pick (random, kRates), pick (random, kPreparedSizes), random.nextBool() ? 1 : 2);
            const auto segmentEnd = report.audioSeconds + 0.1 + 0.5 * random.nextDouble();

            while (report.audioSeconds < segmentEnd && report.audioSeconds < audioSeconds)
            {
                if (random.nextInt (50) == 0)
                {
                    for (auto* parameter : parameters)
                        automate (random, *parameter);
                }
                else if (random.nextInt (4) == 0)
                {
                    for (int n = 1 + random.nextInt (6); --n >= 0;)
                        automate (random, *parameters[(size_t) random.nextInt ((int) parameters.size())]);
                }

                if (random.nextInt (10) == 0)
                    chooseInput (random, input, level);

                const auto numSamples = 1 + random.nextInt (2 * feeder.preparedBlockSize);
                feeder.fill (numSamples, input, level);

                juce::AudioBuffer<float>* output = nullptr;

                {
                    const ScopedAllocationCounter allocations;
                    const ScopedLockCounter locks;
                    output = &feeder.process();
                    report.allocations += allocations.count();
                    report.locks += locks.count();

                    if (allocations.count() > 0 || locks.count() > 0)
                        note ("an allocation or lock", numSamples);
                }

                const auto found = scan (*output);
                report.largestOutput = std::max (report.largestOutput, found.largest);
                report.nonFinite += found.nonFinite;
                report.aboveBound += found.aboveBound;

                if (found.nonFinite > 0)
                    note ("a non-finite sample", numSamples);

                if (found.aboveBound > 0)
                    note ("a sample above the bound", numSamples);

                ++report.blocks;
                report.audioSeconds += numSamples / feeder.sampleRate;
            }
        }

        // The input stops with the settings as they are, but for four the tail leaves out by
        // design: the reverb's freeze (a frozen tail never ends), its shimmer (which feeds the
        // tank back, so that it rings past the decay law the tail counts), the dynamics'
        // upward compression (which lifts a decaying tail, so that it falls slower than any
        // module makes it) and a delay feedback beyond what the tail counts. A host plays on
        // for the reported tail plus the latency, and may stop there; one block more covers a
        // tail reported a block late, and kRingSeconds what the tail does not count.
        const auto block = feeder.preparedBlockSize;
        processor.parameters.getParameter ("rev.freeze")->setValueNotifyingHost (0.0f);
        for (const auto* id : { "rev.shimmer", "dyn.mbUpLow", "dyn.mbUpMid", "dyn.mbUpHigh" })
            processor.parameters.getParameter (id)->setValueNotifyingHost (0.0f);
        limitDelayToItsEstimate (processor);
        const auto settingsWhenStopped = describe (parameters, feeder, block, report.blocks);
        const auto kept = playSilence (feeder, [&] { return processor.getTailLengthSeconds() + kRingSeconds; }, kTailDrop);
        report.tailSeconds = kept.silentFrom;
        report.residual = kept.residual;
        report.allowedResidual = kept.allowed;
        report.lastSoundSeconds = kept.lastSound;

        if (! (report.residual <= report.allowedResidual) && report.firstFault.empty())
            report.firstFault = "sound after the reported tail, at " + settingsWhenStopped;

        // Then the defaults, which switch modules back on resuming from whatever state they kept.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        const auto atDefaults = playSilence (feeder, [&] { return processor.getTailLengthSeconds() + kSettleSeconds; }, 0.0f);
        report.residualAtDefaults = atDefaults.residual;

        if (report.residualAtDefaults > kSilence && report.firstFault.empty())
            report.firstFault = "sound after the defaults' tail, from " + settingsWhenStopped;

        return report;
    }
}

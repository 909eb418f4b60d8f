#include "support/AutomationFuzz.h"

#include "dsp/EqBandDesign.h"
#include "engine/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/HostLoop.h"
#include "support/LockCounter.h"

#include <array>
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

        // The largest value a gain took over the last kRecentSeconds of audio or more: the
        // larger of two buckets, the current one and the one before it.
        class RecentLargest
        {
        public:
            explicit RecentLargest (double seconds = kRecentSeconds) : span (seconds) {}

            float update (float value, double blockSeconds)
            {
                current = std::max (current, value);
                const auto largest = std::max (current, previous);
                elapsed += blockSeconds;

                if (elapsed >= span)
                {
                    previous = current;
                    current = 0.0f;
                    elapsed = 0.0;
                }

                return largest;
            }

        private:
            double span, elapsed = 0.0;
            float current = 0.0f, previous = 0.0f;
        };

        float gainOf (float dB) { return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f; }

        // The bound of the derivation in AutomationFuzz.h, block by block, from the raw values
        // (the factory macro targets only lower the gains counted here).
        class OutputBound
        {
        public:
            explicit OutputBound (QuorvAudioProcessor& p) : processor (p) {}

            // A prepare puts the utility's ramps back at unity, from where they move to the
            // gains set.
            void prepared()
            {
                utilityGain.update (1.0f, 0.0);
                utilityWidth.update (1.0f, 0.0);
            }

            float next (double blockSeconds)
            {
                const auto value = [this] (const juce::String& id) { return processor.getParameterValue (id); };
                const auto on = [&] (const juce::String& id) { return value (id) > 0.5f; };
                const auto pre = value ("util.prePost") < 0.5f;
                auto level = inputGain.update (gainOf (value ("main.inGain")), blockSeconds);

                if (pre)
                    level = utilityLevel (level, blockSeconds);

                for (const auto m : processor.getModuleOrder())
                {
                    auto& module = modules[(size_t) m];
                    const auto running = on (juce::String (kModulePrefixes[m]) + ".on");
                    const auto trim = running ? module.trim.update (gainOf (value (moduleTrimParamId (m))), blockSeconds) : 0.0f;

                    // The dynamics, the delay and the reverb are reset when they stop: what they
                    // held goes with it.
                    if (! running && m >= ModuleIndex::dynamicsModule)
                        module.input = 0.0f;

                    module.input = std::max (module.input, level);

                    if (! running)
                        continue;

                    const auto gain = m == ModuleIndex::eqModule ? module.gain.update (eqGain(), blockSeconds)
                                                                 : gainOf (kModuleGainsDb[m]);
                    level = m == ModuleIndex::dynamicsModule ? std::max (module.input, 1.0f) * trim
                                                             : gain * module.input * trim;
                }

                if (! pre)
                    level = utilityLevel (level, blockSeconds);

                return level * outputGain.update (gainOf (value ("main.outGain")), blockSeconds) + 1.0f;
            }

        private:
            // The utility keeps its DC blocker's and its bass-mono filter's state while off, and
            // its ramps move only while it runs (switched back on, it ramps from the gain it had).
            float utilityLevel (float level, double blockSeconds)
            {
                const auto value = [this] (const juce::String& id) { return processor.getParameterValue (id); };
                utilityInput = std::max (utilityInput, level);

                if (value ("util.on") < 0.5f)
                    return level;

                const auto width = utilityWidth.update (value ("util.width") / 100.0f, blockSeconds);
                widestEver = std::max (widestEver, width);
                const auto side = value ("util.bassMono") > 0.5f ? kBassMonoPeak * widestEver : width;
                return utilityInput * utilityGain.update (gainOf (value ("util.gain")), blockSeconds) * std::max (1.0f, side)
                       * (value ("util.dcBlock") > 0.5f ? kDcBlockPeak : 1.0f);
            }

            // Every band's peak gain: a cut's when it is not off; a shelf's or a bell's from the
            // gain furthest from unity it reaches (a dynamic bell's gain plus its range, clamped).
            float eqGain() const
            {
                auto gain = 1.0f;

                for (int band = 0; band < kNumEqBands; ++band)
                {
                    if (! eqBandHasGain (band))
                    {
                        EqBandSettings cut;
                        cut.frequency = processor.getParameterValue (eqBandFreqParamId (band));
                        gain *= isEqBandNeutral (band, cut) ? 1.0f : kCutPeak;
                        continue;
                    }

                    const auto dB = processor.getParameterValue (eqBandGainParamId (band));
                    const auto range = eqBandHasQ (band) ? processor.getParameterValue (eqBandDynRangeParamId (band)) : 0.0f;
                    const auto reached = juce::jlimit (-36.0f, 36.0f, dB + range);
                    gain *= 1.0f + kBandPassPeak * std::max (std::abs (gainOf (dB) - 1.0f), std::abs (gainOf (reached) - 1.0f));
                }

                return gain;
            }

            static constexpr const char* kModulePrefixes[] = { "sat", "eq", "flt", "dyn", "dly", "rev" };
            // HEAT, SCULPT (counted from its bands), SWEEP, PRESS (its own rule), RELAY, SPACE.
            static constexpr float kModuleGainsDb[] = { 70.0f, 0.0f, 30.0f, 0.0f, 32.0f, 80.0f };

            struct Module
            {
                float input = 0.0f;                  // the largest level it was fed since its last reset
                RecentLargest trim, gain { kRingSeconds };
            };

            QuorvAudioProcessor& processor;
            RecentLargest inputGain, utilityGain, utilityWidth, outputGain;
            float utilityInput = 0.0f, widestEver = 1.0f;
            std::array<Module, 6> modules;
        };

        struct BlockScan
        {
            float largest = 0;
            float largestOverBound = 0;
            std::int64_t nonFinite = 0, aboveBound = 0;
        };

        BlockScan scan (const juce::AudioBuffer<float>& block, float bound)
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
                    result.largestOverBound = std::max (result.largestOverBound, std::abs (x) / bound);

                    if (std::abs (x) > bound)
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
        OutputBound bound (processor);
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
            bound.prepared();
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
                const auto blockBound = bound.next (numSamples / feeder.sampleRate);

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

                const auto found = scan (*output, blockBound);
                report.largestOutput = std::max (report.largestOutput, found.largest);
                report.largestOverBound = std::max (report.largestOverBound, found.largestOverBound);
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

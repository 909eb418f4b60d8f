/*
 * Drives the processor's block callback with known signals and checks the samples, meters,
 * latency, tail and state flags that come out. Most tests share a fixture that starts with the
 * modules off, switch on what they measure, run audio through the harness and compare the result
 * with a value worked out by hand or with the input delayed by the reported latency. Settings and
 * solo changes are made between blocks. Where a comparison has to hold from the first sample, the
 * test calls prepareToPlay after its settings, because that clears old audio and starts fades at
 * their target.
 */
#include "engine/QuorvAudioProcessor.h"
#include "engine/SettingsReaders.h"

#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include <xmmintrin.h>

namespace
{
    // Delay in samples with the limiter stage on at 48 kHz. It depends on the rate: the latency
    // test below expects 87 at 44.1 kHz.
    constexpr int kLimiterLatency48k = 95;

    // A tone plus noise, so that a delay or a comb shows up at once.
    std::vector<float> testSignal (int n)
    {
        auto s = signals::sine (997.0, 48000.0, n, 0.3f);
        const auto noise = signals::noise (n, 0.2f, 7);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] += noise[i];
        return s;
    }

    // Keeps the length of the input: the first samples are zero and the end of the signal is
    // dropped. With a delay of 95, out[95] is signal[0]. A delay as long as the signal or longer
    // gives silence, as the loop never starts.
    std::vector<float> delayedBy (const std::vector<float>& signal, int samples)
    {
        std::vector<float> out (signal.size(), 0.0f);
        for (size_t i = (size_t) samples; i < signal.size(); ++i)
            out[i] = signal[i - (size_t) samples];
        return out;
    }

    // Compares only as far as the shorter vector reaches, starting at index from, and returns 0
    // when there is nothing to compare.
    double largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
    {
        double worst = 0.0;
        for (size_t i = from; i < std::min (a.size(), b.size()); ++i)
            worst = std::max (worst, (double) std::abs (a[i] - b[i]));
        return worst;
    }

    // The macro index counts from 0 while the parameter names count from 1, so index 1 belongs to
    // "macro.2". The amount is in the target parameter's own unit and is scaled by the macro's
    // value: -6 at a macro of 0.5 adds -3 dB to a trim.
    void addMacroMapping (QuorvAudioProcessor& p, int macro, const juce::String& id, double amount)
    {
        auto macros = p.parameters.state.getOrCreateChildWithName ("MACROS", nullptr);
        juce::ValueTree map ("MAP");
        map.setProperty ("macro", macro, nullptr);
        map.setProperty ("param", id, nullptr);
        map.setProperty ("amount", amount, nullptr);
        macros.appendChild (map, nullptr);
        // Comes after the child is appended, so that the slots are built from a tree that already
        // holds the new mapping.
        p.rebuildMacroSlots();
    }

    // Runs the message loop until the processor reports `expected` or two seconds pass; the
    // report comes from a message-thread timer, so a loaded machine may take a few periods.
    int latencyOnceReported (QuorvAudioProcessor& p, int expected)
    {
        // At most 200 turns of 10 ms. The loop ends as soon as the value matches, and on a timeout
        // the caller gets the last reported value, so the failed check prints it.
        for (int waited = 0; waited < 2000 && p.getLatencySamples() != expected; waited += 10)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return p.getLatencySamples();
    }

    // Gives a tempo and leaves the rest of the position unset. The processor keeps only a pointer
    // to its play head, so a test with a local one detaches it before the test ends; the fixture's
    // processor lives longer than the test body.
    class FixedTempo : public juce::AudioPlayHead
    {
    public:
        explicit FixedTempo (double bpmToUse) : bpm (bpmToUse) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }

        double bpm;
    };

    // Stages that only delay or scale the signal; the module DSP is not under test here.
    class CallbackTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            h.switchEverythingOff();
            h.set ("sat.mode", 8.0f);   // Hard at zero drive passes levels within +-1 unchanged
        }

        // GoogleTest builds a new fixture for each test, so settings, solo state and delay lines
        // don't carry over from one test to the next.
        ProcessorHarness h;
    };
}

TEST_F (CallbackTest, ModulesRunInRouteOrderAsTheirTapsShow)
{
    // Each module only trims; the tap after each position holds the product so far.
    const float trims[] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f };
    // The position in the list of ids is the module's index, and module m gets a trim of m + 1 dB.
    // All six together make 21 dB on every route, so only the taps in between can tell one order
    // from another.
    for (int m = 0; m < kNumModules; ++m)
    {
        h.set (moduleTrimParamId (m), trims[m]);
        h.set (juce::StringArray { "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" }[m], 1.0f);
    }
    h.set ("dyn.stage", 1.0f);   // no look-ahead delay

    const std::pair<RouteWord, ModuleOrder> routes[] = {
        { kDefaultRouteWord, { 5, 4, 1, 2, 0, 3 } },
        { encodeRouteWord ({ 0, 1, 2, 3, 4, 5 }), { 0, 1, 2, 3, 4, 5 } },
        { encodeRouteWord ({ 3, 0, 5, 1, 4, 2 }), { 3, 0, 5, 1, 4, 2 } },
        { 0u, { 5, 4, 1, 2, 0, 3 } },   // not six distinct modules: the default order
    };

    // For the default order the taps hold 6, 11, 13, 16, 17 and 21 dB above the input. The last is
    // about 0.112, still far below full scale.
    for (const auto& [word, order] : routes)
    {
        h.processor.moduleRoute = word;
        EXPECT_EQ (h.processor.getModuleOrder(), order);
        // Quiet enough that no compressor or clipper in the chain acts.
        h.run (std::vector<float> (512, 0.01f));

        float expected = 0.01f;
        for (auto m : order)
        {
            // The trim is multiplied in before the comparison because the tap is taken after the
            // module's trim.
            expected *= juce::Decibels::decibelsToGain (trims[m]);
            // copyLatest fills kCopyLength samples per channel, so both vectors need that size
            // first. The last element is the newest sample.
            std::vector<float> left (ModuleTap::kCopyLength), right (ModuleTap::kCopyLength);
            h.processor.moduleTaps[m].copyLatest (left.data(), right.data());
            EXPECT_NEAR (left.back(), expected, 1.0e-5f) << "module " << m;
            EXPECT_NEAR (right.back(), expected, 1.0e-5f) << "module " << m;
        }
    }
}

TEST_F (CallbackTest, AnOffModuleIsSkippedWithoutItsTrimButItsTapIsWritten)
{
    // The trim is set while the module is off. If it were still applied, the output would be about
    // 0.251 instead of exactly 0.5.
    h.set ("sat.trim", -6.0f);
    const auto out = h.run (std::vector<float> (512, 0.5f));
    EXPECT_EQ (out[0].back(), 0.5f);

    std::vector<float> left (ModuleTap::kCopyLength), right (ModuleTap::kCopyLength);
    h.processor.moduleTaps[saturationModule].copyLatest (left.data(), right.data());
    EXPECT_EQ (left.back(), 0.5f);
    // The position counts the samples written, and a single block of 512 has run so far, so the
    // off module has written its whole block.
    EXPECT_EQ (h.processor.moduleTaps[saturationModule].getWritePosition(), 512u);

    h.set ("sat.on", 1.0f);
    EXPECT_NEAR (h.run (std::vector<float> (512, 0.5f))[0].back(), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);
    EXPECT_NEAR (h.processor.moduleOutputPeaks[saturationModule].load(), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);
}

// Over 38400 samples, which is 0.8 s at 48 kHz, a held peak of 0.8 has to fall to 0.8 / e, about
// 0.294.
TEST_F (CallbackTest, ModulePeaksDecayWithAnEightTenthsSecondTimeConstant)
{
    h.set ("eq.on", 1.0f);
    h.run (std::vector<float> (512, 0.8f));
    EXPECT_FLOAT_EQ (h.processor.moduleOutputPeaks[eqModule].load(), 0.8f);

    h.set ("eq.on", 0.0f);   // no peak any more: it only decays
    h.run (std::vector<float> (38400, 0.0f));
    EXPECT_NEAR (h.processor.moduleOutputPeaks[eqModule].load(), 0.8 * std::exp (-1.0), 1.0e-3);
}

TEST_F (CallbackTest, SoloFadesOtherModulesOverTwelveMilliseconds)
{
    // Saturation silences its output through its trim; when another module is soloed it
    // fades to bypass, so the output rises from 0 to the input in steps of 1/576.
    h.set ("sat.on", 1.0f);
    h.set ("sat.trim", -12.0f);
    h.set ("flt.on", 1.0f);
    const auto trimGain = juce::Decibels::decibelsToGain (-12.0f);

    // Lets saturation run at full gain before the solo, so that the fade measured next starts at
    // its beginning.
    EXPECT_NEAR (h.run (std::vector<float> (512, 1.0f))[0].back(), trimGain, 1.0e-6f);

    h.processor.soloModule = filterModule;
    const auto out = h.run (std::vector<float> (1024, 1.0f))[0];

    // The fade mixes the module's output with its input. At sample 300 the gain g is 1 - 300/576 =
    // 0.479, which gives 1 - 0.749 * 0.479 = 0.641.
    for (const int i : { 0, 100, 300, 575 })
    {
        const auto g = 1.0f - (float) i / 576.0f;
        EXPECT_NEAR (out[(size_t) i], 1.0f + (trimGain - 1.0f) * g, 1.0e-4f) << i;
    }

    // Past sample 576 the comparison is exact: a module that is faded out hands its input on
    // unchanged and leaves no rounding from a mix.
    EXPECT_EQ (out[600], 1.0f);
    EXPECT_EQ (out.back(), 1.0f);

    // The soloed module itself keeps running at full gain, and unsoloing fades back.
    h.processor.soloModule = -1;
    const auto back = h.run (std::vector<float> (1024, 1.0f))[0];
    // Half way back, at 288 of 576 steps, the output lies in the middle between the input 1.0 and
    // the trimmed 0.251, at about 0.626.
    EXPECT_NEAR (back[288], 1.0f + (trimGain - 1.0f) * 0.5f, 1.0e-3f);
    EXPECT_NEAR (back.back(), trimGain, 1.0e-6f);
}

// The soloed reverb is itself off and so are the other modules, which leaves the output gain as
// the one thing that changes the level. If solo muted the master stage too, the last sample would
// be 1.0 instead of about 0.501.
TEST_F (CallbackTest, SoloLeavesTheUtilityAndMasterStagesAlone)
{
    h.set ("main.outGain", -6.0f);
    h.processor.soloModule = reverbModule;
    const auto out = h.run (std::vector<float> (2048, 1.0f))[0];
    EXPECT_NEAR (out.back(), juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);
}

// Without the jump to the target in prepareToPlay, the first sample would still carry the trim of
// saturation and be near 0.251.
TEST_F (CallbackTest, APrepareEndsASoloFade)
{
    h.set ("sat.on", 1.0f);
    h.set ("sat.trim", -12.0f);
    h.processor.soloModule = eqModule;
    h.processor.prepareToPlay (48000.0, 512);

    // Saturation starts fully faded out: no ramp in the first block.
    const auto out = h.run (std::vector<float> (512, 1.0f))[0];
    EXPECT_EQ (out.front(), 1.0f);
}

TEST_F (CallbackTest, ModulesThatStopRunningAreResetOnce)
{
    h.set ("dly.on", 1.0f);
    h.run (std::vector<float> (512, 0.0f));
    // The flag is false while the module runs and turns true in the first block in which it
    // doesn't.
    EXPECT_FALSE (h.processor.delay.idleResetDone);

    h.set ("dly.on", 0.0f);
    h.run (std::vector<float> (512, 0.0f));
    EXPECT_TRUE (h.processor.delay.idleResetDone);

    // Faded out by another module's solo counts as stopped too, once the fade is over.
    h.set ("dly.on", 1.0f);
    h.set ("rev.on", 1.0f);
    h.run (std::vector<float> (512, 0.0f));
    EXPECT_FALSE (h.processor.reverb.idleResetDone);
    h.processor.soloModule = delayModule;
    // The fade ends at sample 576, inside these 1024 samples. The block in which it ends still
    // runs the reverb, so the reset has to wait for the next one.
    h.run (std::vector<float> (1024, 0.0f));
    EXPECT_FALSE (h.processor.reverb.idleResetDone);  // faded out only by the end of this block
    h.run (std::vector<float> (512, 0.0f));
    EXPECT_TRUE (h.processor.reverb.idleResetDone);
    EXPECT_FALSE (h.processor.delay.idleResetDone);
}

TEST_F (CallbackTest, MixZeroAndBypassGiveTheInputDelayedByTheReportedLatency)
{
    h.set ("dyn.on", 1.0f);   // limiter stage: 95 samples
    const auto input = testSignal (4096);

    for (const auto* id : { "main.mix", "main.bypass" })
    {
        // Run again for each id, since the delay line would otherwise start the second round with
        // the last 95 samples of the first. The mix and the bypass are then put back to neutral,
        // so that only the one named by id silences the wet signal.
        h.processor.prepareToPlay (48000.0, 512);
        h.set ("main.mix", 1.0f);
        h.set ("main.bypass", 0.0f);
        h.set (id, juce::String (id) == "main.mix" ? 0.0f : 1.0f);

        const auto out = h.run (input);
        EXPECT_EQ (h.processor.getLatencySamples(), kLimiterLatency48k);
        // firstDifference gives -1 when the two vectors match, so this asks for a bit-exact copy
        // from sample 0, including the 95 leading zeros.
        EXPECT_EQ (signals::firstDifference (out[0], delayedBy (input, kLimiterLatency48k)), -1) << id;
        EXPECT_EQ (signals::firstDifference (out[1], delayedBy (input, kLimiterLatency48k)), -1) << id;
    }
}

TEST_F (CallbackTest, DeltaAtNeutralSettingsIsSilentAndMixHalfDoesNotComb)
{
    h.set ("dyn.on", 1.0f);
    h.set ("eq.on", 1.0f);
    const auto input = testSignal (4096);

    // Set before prepareToPlay so that the first block already plays the difference in full. The
    // peak covers the whole output, so a ramp from the normal signal would show up in it.
    h.processor.deltaMonitoring = true;
    h.processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (signals::peak (h.run (input)[0]), 0.0);

    h.set ("main.bypass", 1.0f);   // bypass changes nothing, so DELTA has nothing to play
    EXPECT_EQ (signals::peak (h.run (input)[0]), 0.0);

    h.set ("main.bypass", 0.0f);
    h.processor.deltaMonitoring = false;
    // Half wet plus half dry gives the input back only when both are equally late. The small
    // tolerance is for rounding in the sum.
    h.set ("main.mix", 0.5f);
    h.processor.prepareToPlay (48000.0, 512);
    EXPECT_LT (largestDifference (h.run (input)[0], delayedBy (input, kLimiterLatency48k)), 1.0e-6);
}

// Plays one signal in three parts of 8192 samples while the solo moves away from dynamics, back
// and away again. Each part is much longer than the fade of 576 samples, so it shows both the
// change and the settled state after it.
TEST_F (CallbackTest, SoloingAwayFromTheLimiterKeepsTheWetPathAsLateAsTheReportedLatency)
{
    h.set ("dyn.on", 1.0f);
    h.set ("dyn.mix", 0.5f);    // the module's own dry line must come back filled as well
    h.set ("flt.on", 1.0f);
    const auto input = testSignal (3 * 8192);
    const auto expected = delayedBy (input, kLimiterLatency48k);

    // Wherever the wet path runs early or late against the dry one, mix 0.5 combs and DELTA
    // at mix 1 leaves a residue.
    for (const auto delta : { false, true })
    {
        h.set ("main.mix", delta ? 1.0f : 0.5f);
        h.processor.deltaMonitoring = delta;
        h.processor.soloModule = -1;
        h.processor.prepareToPlay (48000.0, 512);

        // Before, during and after dynamics fades out, back in again, and out once more.
        std::vector<std::vector<float>> out (2);
        int start = 0;

        // The three parts follow each other without a prepareToPlay, so each solo change meets the
        // delay lines as the last part left them. The casts give the braced list a single element
        // type, which the loop needs to deduce it.
        for (const int solo : { (int) filterModule, -1, (int) filterModule })
        {
            h.processor.soloModule = solo;
            const auto part = h.run (std::vector<float> (input.begin() + start, input.begin() + start + 8192));
            start += 8192;

            for (size_t ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), part[ch].begin(), part[ch].end());

            // The reported latency stays at 95 while dynamics is soloed out: it follows the
            // settings and not the solo, so soloing doesn't make the host realign its tracks.
            EXPECT_EQ (h.processor.getLatencySamples(), kLimiterLatency48k);
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            if (delta)
                EXPECT_LT (signals::peak (out[ch]), 1.0e-6) << "channel " << ch;
            else
                EXPECT_LT (largestDifference (out[ch], expected), 1.0e-6) << "channel " << ch;
        }
    }
}

// prepareToPlay reports the new latency directly, while a change found inside a block is only
// stored in pendingLatency and passed on later by the message thread.
TEST_F (CallbackTest, LatencyChangesReachTheHostThroughTheAsynchronousUpdate)
{
    h.set ("dyn.on", 1.0f);
    h.processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (h.processor.getLatencySamples(), 87);

    h.set ("dyn.stage", 1.0f);
    h.run (std::vector<float> (512, 0.0f));
    EXPECT_EQ (h.processor.pendingLatency.load(), 0);
    // Has to be read before the message loop runs, as running it delivers the pending value.
    EXPECT_EQ (h.processor.getLatencySamples(), 87);   // not from the audio thread

    EXPECT_EQ (latencyOnceReported (h.processor, 0), 0);

    h.set ("dyn.stage", 0.0f);
    h.run (std::vector<float> (512, 0.0f));
    EXPECT_EQ (latencyOnceReported (h.processor, 87), 87);
}

TEST_F (CallbackTest, InputMeterFollowsTheInputGainButTheDryPathDoesNot)
{
    h.set ("main.inGain", 6.0f);
    h.set ("main.mix", 0.0f);
    const auto out = h.run (std::vector<float> (512, 0.25f));

    EXPECT_EQ (out[0].back(), 0.25f);
    // Taking the ratio of the two meters leaves just the input gain, about 1.995. The output meter
    // sees the dry 0.25, the input meter the raised level.
    EXPECT_NEAR (h.processor.inputAnalyser.getPeak (0) / h.processor.outputAnalyser.getPeak (0),
                 juce::Decibels::decibelsToGain (6.0f), 1.0e-5f);
}

// The input meter reads each block as it came in, after the input gain, whether it takes the
// block from the dry path's ring (at unity gain, while the chain changes the buffer) or from the
// buffer before the chain: blocks of several lengths wrap the ring, the gain leaves unity and
// comes back, mono and stereo.
TEST (CallbackInputMeter, ReadsEveryBlockAsItCameInAfterTheInputGain)
{
    for (const auto channels : { 2, 1 })
    {
        ProcessorHarness h;
        // The channel layout is set before prepareToPlay, so that the processor prepares for the
        // mono case as well as for stereo.
        h.processor.setPlayConfigDetails (channels, channels, 48000.0, 512);
        h.processor.prepareToPlay (48000.0, 512);
        h.set ("util.width", 150.0f);
        h.set ("main.mix", 0.5f);

        LevelAnalyser reference;
        reference.prepare (48000.0);
        const auto left = testSignal (30000), right = signals::noise (30000, 0.4f, 9);
        // Six blocks add up to 1845 samples. After 16 rounds 480 samples are left, so the last
        // block is cut from 512 to 480.
        const int lengths[] = { 512, 333, 7, 512, 1, 480 };
        juce::MidiBuffer midi;

        for (int start = 0, k = 0; start < 30000; ++k)
        {
            // The gain changes every 12 blocks: blocks 0 to 11 run at 0 dB, 12 to 23 at -6 dB, and
            // so on. The reference applies it to whole blocks, so a ramp in the metered signal
            // would break the match.
            const auto gainDb = (k / 12) % 2 == 0 ? 0.0f : -6.0f;
            h.set ("main.inGain", gainDb);
            const auto n = std::min (lengths[k % 6], 30000 - start);
            juce::AudioBuffer<float> block (channels, n);
            block.copyFrom (0, 0, left.data() + start, n);

            if (channels > 1)
                block.copyFrom (1, 0, right.data() + start, n);

            // Copied before processBlock, which overwrites the block in place.
            auto expected = block;

            if (gainDb != 0.0f)
                expected.applyGain (std::pow (10.0f, gainDb * 0.05f));

            reference.process (expected.getReadPointer (0), channels > 1 ? expected.getReadPointer (1) : nullptr, n);
            h.processor.processBlock (block, midi);
            const auto& meter = h.processor.inputAnalyser;

            for (int ch = 0; ch < 2; ++ch)
            {
                // Stops at the first mismatch, because the meters carry their state from block to
                // block and one wrong block would spoil those after it.
                ASSERT_EQ (meter.getPeak (ch), reference.getPeak (ch)) << channels << " block " << k;
                ASSERT_EQ (meter.getRms (ch), reference.getRms (ch)) << channels << " block " << k;
            }

            ASSERT_EQ (meter.getCorrelation(), reference.getCorrelation()) << channels << " block " << k;
            start += n;
        }
    }
}

TEST_F (CallbackTest, EveryParameterIsReadWithItsMacroContribution)
{
    h.set ("eq.on", 1.0f);
    addMacroMapping (h.processor, 1, "eq.trim", -6.0);

    // With the macro at its default the mapping adds nothing, and the output is exactly the input.
    EXPECT_EQ (h.run (std::vector<float> (512, 1.0f))[0].back(), 1.0f);

    // Half of -6 dB is -3 dB, so the output drops to about 0.708.
    h.set ("macro.2", 0.5f);
    EXPECT_NEAR (h.run (std::vector<float> (512, 1.0f))[0].back(), juce::Decibels::decibelsToGain (-3.0f), 1.0e-5f);
}

TEST_F (CallbackTest, TailFollowsTheDelayAndTheSyncedPreDelay)
{
    FixedTempo tempo (120.0);
    h.processor.setPlayHead (&tempo);

    h.set ("dly.on", 1.0f);
    h.set ("dly.mix", 0.5f);
    h.set ("dly.sync", 0.0f);
    h.set ("dly.time", 500.0f);
    h.set ("dly.feedback", 0.5f);
    h.run (std::vector<float> (512, 0.0f));
    // Each repeat at a feedback of 0.5 is 6.0206 dB quieter, so falling by 60 dB takes 9.97
    // repeats of 0.5 s, about 4.98 s.
    EXPECT_NEAR (h.processor.getTailLengthSeconds(), 0.5 * 60.0 / 6.0206, 2.0e-3);

    h.set ("dly.on", 0.0f);
    h.set ("rev.on", 1.0f);
    h.set ("rev.mix", 0.5f);
    h.set ("rev.pdSync", 1.0f);
    h.set ("rev.pdDiv", 10.0f);   // 1/8 at 120 BPM: 250 ms
    h.run (std::vector<float> (512, 0.0f));

    // Default settings stand for the parameters this test leaves alone, so the defaults that set
    // the decay must agree in both places.
    ReverbSettings reverb;
    EXPECT_NEAR (h.processor.getTailLengthSeconds(), reverbDecaySeconds (reverb) + 0.252 + 0.25, 1.0e-5);

    h.processor.setPlayHead (nullptr);
}

TEST (LockCounter, CountsTheLocksOfItsOwnThreadOnly)
{
    std::mutex mutex;
    juce::CriticalSection section;
    const ScopedLockCounter locks;

    { const std::lock_guard<std::mutex> held (mutex); }
    { const juce::ScopedLock held (section); }
    // The main thread has released the mutex by now, or this join would never return. Joining
    // first also makes sure the foreign lock has happened before the count is read.
    std::thread ([&] { const std::lock_guard<std::mutex> held (mutex); }).join();

    EXPECT_EQ (locks.count(), 2);
}

TEST (CallbackBlocks, NeverAllocateOrLock)
{
    // A change to the processor, which is not counted, followed by a number of blocks of one size,
    // which are.
    struct Step
    {
        std::function<void (ProcessorHarness&)> change;
        int blocks;
        int numSamples;
    };

    const auto nothing = [] (ProcessorHarness&) {};
    // These helpers return a function that holds its argument by copy, so it can still be called
    // once the table is built.
    const auto solo = [] (int module) { return [module] (ProcessorHarness& h) { h.processor.soloModule = module; }; };
    const auto delta = [] (bool on) { return [on] (ProcessorHarness& h) { h.processor.deltaMonitoring = on; }; };
    const auto stage = [] (float value) { return [value] (ProcessorHarness& h) { h.set ("dyn.stage", value); }; };

    // Each change is made between blocks, as the message thread would; the blocks after it
    // are counted. Solo fades last 576 samples, so three blocks see one through.
    const std::pair<const char*, std::vector<Step>> cases[] = {
        { "steady state", { { nothing, 20, 512 } } },
        { "limiter to clipper and back", { { stage (1.0f), 2, 512 }, { stage (0.0f), 2, 512 } } },
        { "a macro table republish", { { [] (ProcessorHarness& h) { addMacroMapping (h.processor, 1, "eq.trim", -3.0); }, 2, 512 },
                                       { [] (ProcessorHarness& h) { h.processor.setMacroMappingAmount (0, 0, 25.0f); }, 2, 512 } } },
        { "a solo fade in and out", { { solo (dynamicsModule), 3, 512 }, { solo (-1), 3, 512 },
                                      { solo (filterModule), 3, 512 }, { solo (-1), 3, 512 } } },
        { "a DELTA toggle", { { delta (true), 2, 512 }, { delta (false), 2, 512 } } },
        { "an oversized block", { { nothing, 1, 1536 } } },
    };

    // As long as the largest block in the table, since each step copies its samples from the start
    // of this buffer.
    const auto input = testSignal (1536);

    for (const auto& [what, steps] : cases)
    {
        ProcessorHarness h;

        for (const auto* id : { "util.on", "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" })
            h.set (id, 1.0f);

        h.set ("main.mix", 0.6f);
        h.set ("macro.1", 0.5f);
        addMacroMapping (h.processor, 0, "sat.drive", 0.5);

        juce::MidiBuffer midi;
        auto buffer = signals::makeBuffer (input, 2);
        // One uncounted call with everything switched on comes first. It works in place, so the
        // later blocks are fed with its output.
        h.processor.processBlock (buffer, midi);

        for (const auto& step : steps)
        {
            step.change (h);
            juce::AudioBuffer<float> block (2, step.numSamples);

            // The counters start after the change and after the block has its memory, so that
            // neither is charged to the callback.
            const ScopedAllocationCounter allocations;
            const ScopedLockCounter locks;

            for (int i = 0; i < step.blocks; ++i)
            {
                // Refilled each time because processBlock replaces the contents. The copy goes
                // into memory the block already owns and adds no allocation.
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, buffer, ch, 0, step.numSamples);

                h.processor.processBlock (block, midi);
            }

            EXPECT_EQ (allocations.count(), 0) << what;
            EXPECT_EQ (locks.count(), 0) << what;
        }
    }
}

TEST_F (CallbackTest, DenormalsAreFlushedDuringTheBlockAndTheModeIsRestoredAfter)
{
    // The gain forces a multiplication. The input is 2^-143, and about twice that is still
    // denormal, so without flushing the result would not be zero.
    h.set ("main.inGain", 6.0f);
    const auto before = _mm_getcsr();

    const auto denormal = std::numeric_limits<float>::denorm_min() * 64.0f;
    const auto out = h.run (std::vector<float> (512, denormal));

    EXPECT_EQ (out[0][100], 0.0f);
    // Compares the whole control register, so the rounding mode and the exception flags have to
    // come back as well as the flush bits.
    EXPECT_EQ (_mm_getcsr(), before);
}

TEST_F (CallbackTest, BlocksLargerThanPreparedAreProcessedInPreparedParts)
{
    h.set ("dyn.on", 1.0f);
    h.set ("main.mix", 0.0f);
    h.processor.prepareToPlay (48000.0, 64);
    const auto input = testSignal (6000);

    // Each host block of 3000 samples is far above the prepared 64. The delay of 95 is longer than
    // one part, so every delayed sample comes from an earlier part, and a slip at a seam would
    // show as a difference.
    const auto out = h.run (input, 3000);
    EXPECT_EQ (signals::firstDifference (out[0], delayedBy (input, kLimiterLatency48k)), -1);
}

TEST_F (CallbackTest, BadHostCallsNeverCrash)
{
    juce::MidiBuffer midi;

    // Not yet prepared: the block passes untouched.
    {
        QuorvAudioProcessor fresh;
        auto buffer = signals::makeBuffer (std::vector<float> (256, 0.5f), 2);
        fresh.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getSample (1, 100), 0.5f);
    }

    // A rate of 0 counts as 48 kHz; empty blocks change nothing, later blocks still line up.
    h.set ("dyn.on", 1.0f);
    h.processor.prepareToPlay (0.0, 0);
    EXPECT_EQ (h.processor.getLatencySamples(), kLimiterLatency48k);
    juce::AudioBuffer<float> empty (2, 0);
    h.processor.processBlock (empty, midi);

    h.set ("main.mix", 0.0f);
    const auto signal = testSignal (700);
    // A single channel goes to a processor prepared for more, in a block longer than the host
    // announced.
    auto mono = signals::makeBuffer (signal, 1);
    h.processor.processBlock (mono, midi);
    EXPECT_EQ (signals::firstDifference (signals::channel (mono, 0), delayedBy (signal, kLimiterLatency48k)), -1);
    h.set ("main.mix", 1.0f);

    juce::AudioBuffer<float> noChannels (0, 128);
    h.processor.processBlock (noChannels, midi);

    for (const auto id : { "util.on", "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" })
        h.set (id, 1.0f);

    h.processor.prepareToPlay (48000.0, 512);
    auto bad = signals::makeBuffer (std::vector<float> (512, std::numeric_limits<float>::quiet_NaN()), 2);
    h.processor.processBlock (bad, midi);

    // Once the non-finite input has left the dry path the output is clean again.
    const auto after = h.run (std::vector<float> (48000 / 10, 0.1f));
    EXPECT_TRUE (std::isfinite (after[0].back()));
}

TEST (CallbackNaNInput, NothingNonFiniteOutlastsTheDryPathAndTheSoundComesBack)
{
    // Tails that feed back are where a NaN could circulate for good.
    const std::pair<const char*, std::vector<std::pair<const char*, float>>> cases[] = {
        { "delay feedback 0.9", { { "dly.mix", 0.5f }, { "dly.feedback", 0.9f } } },
        { "reverb mix 0.3", { { "rev.mix", 0.3f } } },
        { "shimmer", { { "rev.mix", 0.3f }, { "rev.shimmer", 1.0f } } },
        { "freeze", { { "rev.mix", 0.3f }, { "rev.freeze", 1.0f } } },
    };

    juce::MidiBuffer midi;

    for (const auto& [what, settings] : cases)
    {
        ProcessorHarness h;

        for (const auto& [id, value] : settings)
            h.set (id, value);

        // Fills the delay and reverb tails first, so that the bad block meets live feedback and
        // not empty memory.
        h.run (testSignal (9600));

        auto bad = signals::makeBuffer (std::vector<float> (512, std::numeric_limits<float>::quiet_NaN()), 2);
        bad.setSample (1, 7, std::numeric_limits<float>::infinity());
        h.processor.processBlock (bad, midi);

        // The dry path still holds the bad block's last samples for its latency.
        const auto latency = (size_t) h.processor.getLatencySamples();
        const auto after = h.run (testSignal (48000));

        for (const auto& channel : after)
        {
            // Skips the latency, where bad samples may still leave the dry path. From there on a
            // single non-finite sample fails the test.
            const auto firstBad = std::find_if (channel.begin() + (long) latency, channel.end(),
                                                [] (float x) { return ! std::isfinite (x); });
            EXPECT_EQ (firstBad, channel.end()) << what << ": sample " << (firstBad - channel.begin());
            // The last 0.1 s must still carry sound, so a module that goes silent for good after
            // the bad block doesn't pass.
            EXPECT_GT (signals::rms (std::vector<float> (channel.end() - 4800, channel.end())), 0.05) << what;
        }
    }
}

TEST (SettingsReaders, ScaleUnitsAndFillParametersABandDoesNotHave)
{
    QuorvAudioProcessor processor;
    const ParameterPointers pointers (processor.parameters);
    // All macros are zero, so the readers return the plain parameter defaults.
    const float macros[kNumMacros] {};
    const ParameterReader read { processor.getMacroSlots(), macros };

    const auto utility = readUtilitySettings (read, pointers.utility);
    // The parameter is in percent, as the 150 set in the meter test shows, while the settings hold
    // a factor.
    EXPECT_FLOAT_EQ (utility.width, 1.0f);
    EXPECT_EQ (utility.channelMode, 0);

    const auto dynamics = readDynamicsSettings (read, pointers.dynamics);
    EXPECT_FLOAT_EQ (dynamics.mbUp[2], 1.0f);
    EXPECT_NEAR (dynamics.ceilingDb, -0.3f, 1.0e-5f);
    EXPECT_EQ (dynamics.mode, 1);

    const auto eq = readEqSettings (read, pointers.eq);
    EXPECT_FLOAT_EQ (eq.bands[0].frequency, 20.0f);
    EXPECT_FLOAT_EQ (eq.bands[0].gain, 0.0f);
    EXPECT_FLOAT_EQ (eq.bands[0].q, 1.0f);
    EXPECT_EQ (eq.bands[0].slope, 3);
    EXPECT_FLOAT_EQ (eq.bands[1].dynThreshold, 0.0f);     // no dynamic pair on a shelf
    EXPECT_FLOAT_EQ (eq.bands[2].dynThreshold, -30.0f);
    EXPECT_EQ (eq.bands[6].slope, 3);

    const auto reverb = readReverbSettings (read, pointers.reverb, 0.0);
    EXPECT_FLOAT_EQ (reverb.modulation, 1.0f);
    EXPECT_FLOAT_EQ (reverb.diffuse, 1.0f);

    const auto delay = readDelaySettings (read, pointers.delay);
    EXPECT_FLOAT_EQ (delay.width, 1.0f);
    EXPECT_TRUE (delay.sync);
    EXPECT_EQ (delay.division, 10);
}

TEST_F (CallbackTest, HostBypassPlaysTheDryInputLikeTheBypassParameter)
{
    h.set ("dyn.on", 1.0f);
    h.set ("eq.on", 1.0f);
    // Makes the wet signal 6 dB quieter than the dry one, so wet sound leaking into the bypassed
    // output would be seen.
    h.set ("eq.trim", -6.0f);
    const auto input = testSignal (4096);

    std::vector<float> out;
    juce::MidiBuffer midi;

    for (int start = 0; start < 4096; start += 512)
    {
        auto block = signals::makeBuffer ({ input.begin() + start, input.begin() + start + 512 }, 2);
        h.processor.processBlockBypassed (block, midi);
        signals::append (out, block, 0);
    }

    // The first block after prepare starts at the target without a ramp.
    EXPECT_EQ (signals::firstDifference (out, delayedBy (input, kLimiterLatency48k)), -1);

    // Once the host lets go, the wet signal ramps back in.
    EXPECT_NEAR (h.run (std::vector<float> (2048, 1.0f))[0].back(), juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);
}

TEST_F (CallbackTest, TheLastTempoStaysWhenThePlayHeadGivesNone)
{
    struct NoTempo : juce::AudioPlayHead
    {
        // Returns a position that exists but has no tempo in it, which is a different case from
        // having no play head.
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo {}; }
    };

    FixedTempo tempo (120.0);
    NoTempo noTempo;

    h.set ("rev.on", 1.0f);
    h.set ("rev.mix", 0.5f);
    h.set ("rev.pdSync", 1.0f);
    h.set ("rev.pdDiv", 13.0f);     // a quarter: 500 ms at 120 BPM
    h.set ("rev.preDelay", 40.0f);
    // The pre-delay counts with 2 ms on top, then 0.25 s is added: 40 ms adds 0.292 s to the
    // decay, 500 ms adds 0.752 s.
    const auto tailFor = [] (float preDelayMs) { return reverbDecaySeconds ({}) + (preDelayMs + 2.0f) * 0.001 + 0.25; };

    // No tempo seen yet: the free pre-delay.
    h.run (std::vector<float> (512, 0.0f));
    EXPECT_NEAR (h.processor.getTailLengthSeconds(), tailFor (40.0f), 1.0e-5);

    h.processor.setPlayHead (&tempo);
    h.run (std::vector<float> (512, 0.0f));
    EXPECT_NEAR (h.processor.getTailLengthSeconds(), tailFor (500.0f), 1.0e-5);

    h.processor.setPlayHead (&noTempo);
    h.run (std::vector<float> (512, 0.0f));
    EXPECT_NEAR (h.processor.getTailLengthSeconds(), tailFor (500.0f), 1.0e-5);

    h.processor.setPlayHead (nullptr);
}

TEST_F (CallbackTest, AnOffModuleStepsItsSoloGainPerBlockWithoutProcessing)
{
    h.set ("sat.trim", -12.0f);
    h.set ("flt.on", 1.0f);
    const auto trimGain = juce::Decibels::decibelsToGain (-12.0f);

    // Saturation is off while the solo fade runs for 512 samples...
    h.processor.soloModule = filterModule;
    EXPECT_EQ (h.run (std::vector<float> (512, 1.0f))[0].back(), 1.0f);

    // ...so when it comes on it is already 512 steps into its fade.
    h.set ("sat.on", 1.0f);
    const auto out = h.run (std::vector<float> (512, 1.0f))[0];
    // 64 of the 576 steps are left, so g is 0.111 and the first sample about 0.917. By sample 100
    // the fade is over and the input passes unchanged.
    const auto g = 1.0f - 512.0f / 576.0f;
    EXPECT_NEAR (out[0], 1.0f + (trimGain - 1.0f) * g, 1.0e-4f);
    EXPECT_EQ (out[100], 1.0f);
}

TEST_F (CallbackTest, TheSoloDelayNeverReplaysOldAudio)
{
    h.set ("dyn.on", 1.0f);
    h.set ("flt.on", 1.0f);
    h.processor.soloModule = filterModule;

    h.run (testSignal (4096));

    // The look-ahead goes away and comes back while dynamics stays faded out.
    h.set ("dyn.stage", 1.0f);
    h.run (std::vector<float> (512, 0.0f));
    h.set ("dyn.stage", 0.0f);

    // The input has been silent since before the look-ahead came back, so any sound here would be
    // left in the delay line from the test signal played earlier.
    EXPECT_EQ (signals::peak (h.run (std::vector<float> (1024, 0.0f))[0]), 0.0);
}

TEST_F (CallbackTest, AHostSendingNaNNeverReachesTheModules)
{
    // The framework passes a NaN normalised value straight into the raw value.
    for (const auto id : { "util.on", "sat.on", "eq.on", "flt.on", "dyn.on", "dly.on", "rev.on" })
        h.set (id, 1.0f);

    h.set ("rev.mix", 0.3f);
    h.set ("dly.mix", 0.3f);

    // Reaches the module switches set above too. The bypass is left out, so that it can't turn the
    // output into the plain dry signal.
    for (auto* parameter : h.processor.getParameters())
        if (parameter != h.processor.getBypassParameter())
            parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    const auto out = h.run (testSignal (4096));
    // The level is summed over the whole channel, so one NaN or infinity anywhere makes it
    // non-finite.
    EXPECT_TRUE (std::isfinite (signals::rms (out[0])));
    EXPECT_TRUE (std::isfinite (signals::rms (out[1])));
    EXPECT_TRUE (std::isfinite (h.processor.getTailLengthSeconds()));
}

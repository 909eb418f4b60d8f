#include "dsp/DelayModule.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;

    // Settings with the echoes alone at the output and the loop filters wide open.
    DelaySettings wetOnly (float timeMs, float feedback = 0.0f)
    {
        DelaySettings s;
        s.timeMs = timeMs;
        s.feedback = feedback;
        s.mix = 1.0f;
        s.highCutHz = 20000.0f;
        s.lowCutHz = 20.0f;
        return s;
    }

    // A 1 kHz tone burst under a Hann window: well inside the loop filters' pass band.
    std::vector<float> burst (int numSamples, int position, float amplitude = 1.0f, int length = 480)
    {
        std::vector<float> out ((size_t) numSamples, 0.0f);

        for (int i = 0; i < length && position + i < numSamples; ++i)
        {
            const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / length);
            out[(size_t) (position + i)] = amplitude * (float) (window * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / kRate));
        }

        return out;
    }

    int firstNonZero (const std::vector<float>& x, int from = 0)
    {
        for (int i = from; i < (int) x.size(); ++i)
            if (x[(size_t) i] != 0.0f)
                return i;

        return -1;
    }

    class DelayModuleTest : public ::testing::Test
    {
    protected:
        // A new module each time: a prepare keeps the previous mix and feedback targets.
        void prepare (double rate = kRate, int channels = 2)
        {
            delay = std::make_unique<DelayModule>();
            delay->prepare (rate, kBlock, channels);
        }

        // Silence long enough for the time, offset, width and diffusion glides to arrive.
        void settle (const DelaySettings& settings, double bpm = 0.0)
        {
            const std::vector<float> silence (9600, 0.0f);
            run (silence, silence, settings, bpm);
        }

        void SetUp() override { prepare(); }

        // Runs the two channels through in blocks and returns them processed.
        std::vector<std::vector<float>> run (std::vector<float> left, std::vector<float> right,
                                             const DelaySettings& settings, double bpm = 0.0, int blockSize = kBlock)
        {
            auto buffer = signals::makeStereo (left, right);
            process (buffer, settings, bpm, blockSize);
            return { signals::channel (buffer, 0), signals::channel (buffer, 1) };
        }

        void process (juce::AudioBuffer<float>& buffer, const DelaySettings& settings, double bpm = 0.0, int blockSize = kBlock)
        {
            for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            {
                const auto n = std::min (blockSize, buffer.getNumSamples() - start);
                juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
                delay->process (part, settings, bpm);
            }
        }

        std::unique_ptr<DelayModule> delay;
    };
}

TEST_F (DelayModuleTest, EchoLagFollowsTheDivisionAndTempoOrTheFreeTime)
{
    struct Case { bool sync; double bpm; int division; float timeMs; int lag; };
    const Case cases[] = {
        { true, 120.0, 10, 375.0f, 12000 },     // 1/8 at 120 BPM: 250 ms
        { true, 120.0, 15, 375.0f, 36000 },     // 1/4 dotted: 750 ms
        { true, 40.0, 17, 375.0f, 192000 },     // 1/2 dotted at 40 BPM is 4.5 s, limited to 4 s
        { true, 0.0, 10, 100.0f, 4800 },        // no tempo: the free time
        { false, 120.0, 10, 250.0f, 12000 },
        { false, 0.0, 10, 0.001f, 1 },          // below one sample
        { false, 0.0, 10, 9000.0f, 192000 },
        { true, 120.0, 99, 375.0f, 72000 },     // division clamped to 1/2 dotted: 1.5 s
    };

    // Silence first, so the time has finished gliding away from its 375 ms start.
    constexpr int impulseAt = 9600;

    for (const auto& c : cases)
    {
        SetUp();
        auto settings = wetOnly (c.timeMs);
        settings.sync = c.sync;
        settings.division = c.division;

        const auto input = signals::impulse (impulseAt + c.lag + 100, impulseAt);
        const auto out = run (input, input, settings, c.bpm);

        for (const auto& channel : out)
            EXPECT_EQ (firstNonZero (channel), impulseAt + c.lag) << c.bpm << " " << c.division << " " << c.timeMs;
    }

    // A rate that is not above 0 runs as 48 kHz.
    prepare (0.0);
    const auto input = signals::impulse (impulseAt + 5000, impulseAt);
    EXPECT_EQ (firstNonZero (run (input, input, wetOnly (100.0f))[0]), impulseAt + 4800);
}

TEST_F (DelayModuleTest, OffsetMovesTheChannelsApartByHalfEachWay)
{
    struct Case { float offsetMs; int leftLag, rightLag; };
    const Case cases[] = {
        { 20.0f, 4800 - 480, 4800 + 480 },
        { -20.0f, 4800 + 480, 4800 - 480 },
        { 80.0f, 4800 - 1200, 4800 + 1200 },    // limited to 50 ms
    };

    constexpr int impulseAt = 9600;

    for (const auto& c : cases)
    {
        SetUp();
        auto settings = wetOnly (100.0f);
        settings.offsetMs = c.offsetMs;

        const auto input = signals::impulse (impulseAt + 7000, impulseAt);
        const auto out = run (input, input, settings);

        EXPECT_EQ (firstNonZero (out[0]), impulseAt + c.leftLag) << c.offsetMs;
        EXPECT_EQ (firstNonZero (out[1]), impulseAt + c.rightLag) << c.offsetMs;
    }
}

TEST_F (DelayModuleTest, RepeatsFallByTheFeedbackWhichStopsAtNinetyFivePercent)
{
    const std::pair<float, double> cases[] = { { 0.5f, 0.5 }, { 0.8f, 0.8 }, { 1.5f, 0.95 } };
    constexpr int d = 4800;

    for (auto [feedback, ratio] : cases)
    {
        SetUp();
        settle (wetOnly (100.0f, feedback));
        const auto input = burst (6 * d, 0);
        const auto out = run (input, input, wetOnly (100.0f, feedback));

        for (int k = 1; k < 5; ++k)
            EXPECT_NEAR (signals::peak (out[0], (k + 1) * d, (k + 2) * d) / signals::peak (out[0], k * d, (k + 1) * d), ratio, 0.01)
                << feedback << " echo " << k;
    }
}

TEST_F (DelayModuleTest, PingPongAlternatesSidesFromTheAverageOfBothInputs)
{
    constexpr int d = 4800;
    const auto tone = burst (6 * d, 0);
    const std::vector<float> silence (tone.size(), 0.0f);

    // Echo k lands on the first channel for odd k, the second for even k; one round trip
    // carries the feedback once.
    const double expected[2][5] = { { 0.5, 0.0, 0.25, 0.0, 0.125 }, { 0.0, 0.5, 0.0, 0.25, 0.0 } };

    for (const auto fromFirst : { true, false })
    {
        SetUp();
        auto settings = wetOnly (100.0f, 0.5f);
        settings.pingPong = true;
        settle (settings);
        const auto out = run (fromFirst ? tone : silence, fromFirst ? silence : tone, settings);

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 1; k <= 5; ++k)
                EXPECT_NEAR (signals::peak (out[(size_t) ch], k * d, k * d + 600), expected[ch][k - 1], 0.01)
                    << "input on " << (fromFirst ? "first" : "second") << ", channel " << ch << ", echo " << k;
    }
}

TEST_F (DelayModuleTest, WidthScalesOnlyTheSidePartOfTheEchoes)
{
    constexpr int d = 4800;
    const auto tone = burst (2 * d, 0);
    const std::vector<float> silence (tone.size(), 0.0f);

    settle (wetOnly (100.0f));
    const auto reference = run (tone, silence, wetOnly (100.0f));

    for (const auto w : { 0.0f, 0.5f, 2.0f, 3.0f })
    {
        SetUp();
        auto settings = wetOnly (100.0f);
        settings.width = w;
        settle (settings);
        const auto out = run (tone, silence, settings);
        const auto clamped = std::min (w, 2.0f);

        // The echo is all on the first channel: mid and side are both half of it.
        for (int i = d; i < d + 600; ++i)
        {
            EXPECT_NEAR (out[0][(size_t) i], reference[0][(size_t) i] * 0.5f * (1.0f + clamped), 1.0e-6f) << w;
            EXPECT_NEAR (out[1][(size_t) i], reference[0][(size_t) i] * 0.5f * (1.0f - clamped), 1.0e-6f) << w;
        }
    }
}

TEST_F (DelayModuleTest, MixZeroPassesTheInputExactlyWhileTheLoopKeepsRunning)
{
    auto input = signals::noise (4800, 0.5f, 3);
    input.resize (48000, 0.0f);

    auto settings = wetOnly (100.0f, 0.6f);
    const auto reference = run (input, input, settings);

    SetUp();
    settings.mix = 0.0f;
    auto buffer = signals::makeStereo (input, input);
    juce::AudioBuffer<float> quiet (buffer.getArrayOfWritePointers(), 2, 0, 9600);
    process (quiet, settings);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (signals::firstDifference (signals::channel (quiet, ch), std::vector<float> (input.begin(), input.begin() + 9600)), -1);

    // Echoes already in the loop come in with the mix, exactly as if it had been up all along.
    settings.mix = 1.0f;
    juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2, 9600, 48000 - 9600);
    process (rest, settings);

    const auto afterRamp = 9600 + 960;
    const auto out = signals::channel (buffer, 0);
    EXPECT_EQ (signals::firstDifference (std::vector<float> (out.begin() + afterRamp, out.end()),
                                         std::vector<float> (reference[0].begin() + afterRamp, reference[0].end())), -1);
    EXPECT_GT (signals::peak (out, afterRamp), 0.05);
}

TEST_F (DelayModuleTest, DuckingSilencesEchoesWhileTheInputPlaysAndReleasesAfter)
{
    // A 12 kHz square of 0.5: its magnitude, and so the settled envelope, is exactly 0.5.
    constexpr int inputLength = 48000;
    std::vector<float> input (96000 + inputLength, 0.0f);

    for (int i = 0; i < inputLength; ++i)
        input[(size_t) i] = (i & 2) == 0 ? 0.5f : -0.5f;

    auto settings = wetOnly (100.0f, 0.5f);
    const auto free = run (input, input, settings);

    SetUp();
    settings.duck = 1.0f;
    const auto ducked = run (input, input, settings);

    // Past the duck ramp 4 x envelope stays above 1.
    EXPECT_GT (signals::peak (free[0], 4800, inputLength), 0.2);
    EXPECT_EQ (signals::peak (ducked[0], 4800, inputLength), 0.0);

    // After the input stops the loop is the same as without ducking, scaled by the released
    // gain: the envelope falls from 0.5 with a 250 ms time constant.
    for (const auto seconds : { 0.1, 0.3, 0.5, 1.0 })
    {
        const auto at = inputLength + (int) (seconds * kRate);
        const auto expectedGain = 1.0 - std::min (1.0, 4.0 * 0.5 * std::exp (-seconds / 0.25));
        double sumProducts = 0.0, sumSquares = 0.0;

        for (int i = at - 200; i < at + 200; ++i)
        {
            sumProducts += (double) ducked[0][(size_t) i] * free[0][(size_t) i];
            sumSquares += (double) free[0][(size_t) i] * free[0][(size_t) i];
        }

        ASSERT_GT (sumSquares, 1.0e-6) << seconds;
        EXPECT_NEAR (sumProducts / sumSquares, expectedGain, 0.01) << seconds;
    }
}

TEST_F (DelayModuleTest, DiffusionSmearsTheEchoAndComesBackWithoutOldContent)
{
    constexpr int d = 4800;
    auto settings = wetOnly (100.0f);
    settings.diffusion = 1.0f;

    // The diffusion ramps in over 80 ms; the impulse comes after it.
    const auto out = run (signals::impulse (3 * d, d), signals::impulse (3 * d, d), settings);
    const auto echoStart = 2 * d;
    const auto early = signals::rms (out[0], echoStart, echoStart + 100);
    const auto late = signals::rms (out[0], echoStart + 100, echoStart + 2400);
    EXPECT_GT (late * late * 2300.0, early * early * 100.0);

    // Fill the diffusers, let the echoes die with diffusion off, then bring it back on silence.
    SetUp();
    settings.feedback = 0.0f;
    const auto noise = signals::noise (9600, 0.5f, 5);
    run (noise, noise, settings);
    settings.diffusion = 0.0f;
    const std::vector<float> silence (24000, 0.0f);
    run (silence, silence, settings);
    settings.diffusion = 1.0f;
    const auto after = run (silence, silence, settings);

    // Only the loop filters' decayed ringing is left; stale diffuser content would be near 0.1.
    EXPECT_LT (signals::peak (after[0]), 1.0e-9);
    EXPECT_LT (signals::peak (after[1]), 1.0e-9);
}

TEST_F (DelayModuleTest, LoopStaysFiniteAndDecaysAtEveryRateWithTheCutsAtTheirEnds)
{
    struct Cuts
    {
        float highCutHz, lowCutHz;
    };

    // The high cut's top end lies above Nyquist at 22.05 and 32 kHz and near it at 44.1 kHz.
    for (const auto rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto cuts : { Cuts { 20000.0f, 20.0f }, Cuts { 20000.0f, 2000.0f }, Cuts { 200.0f, 20.0f }, Cuts { 200.0f, 2000.0f } })
            for (const auto pingPong : { false, true })
            {
                prepare (rate);
                auto settings = wetOnly (50.0f, 0.95f);
                settings.highCutHz = cuts.highCutHz;
                settings.lowCutHz = cuts.lowCutHz;
                settings.pingPong = pingPong;

                const auto second = (int) rate;
                auto input = signals::noise (second, 0.5f, 9);
                input.resize ((size_t) (3 * second), 0.0f);

                const auto out = run (input, input, settings);
                const auto quarter = second / 4;

                for (const auto& channel : out)
                {
                    const auto where = ::testing::Message() << rate << " Hz, cuts " << cuts.highCutHz << "/" << cuts.lowCutHz
                                                            << (pingPong ? ", ping-pong" : "");
                    EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); })) << where;
                    EXPECT_LT (signals::peak (channel), 20.0) << where;

                    // With the input gone the loop only loses: the last quarter second is
                    // quieter than the first one after the input stopped.
                    EXPECT_LT (signals::rms (channel, 3 * second - quarter, 3 * second),
                               0.7 * signals::rms (channel, second, second + quarter)) << where;
                }
            }
}

TEST_F (DelayModuleTest, TwentyKilohertzHighCutIsTheFrameworkFilterAtTwentyKilohertzAt44And48Kilohertz)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        prepare (rate);
        const auto settings = wetOnly (100.0f);
        settle (settings);

        // 100 ms is a whole number of samples at both rates, so the echo is the impulse itself.
        const auto delaySamples = 100.0f * 0.001f * (float) rate;
        ASSERT_EQ (std::floor (delaySamples), delaySamples) << rate;

        const auto length = (int) delaySamples + 256;
        const auto input = signals::impulse (length, 0);
        const auto out = run (input, input, settings);

        juce::dsp::StateVariableTPTFilter<float> highCut, lowCut;
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) kBlock, 1 };
        highCut.prepare (spec);
        highCut.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        highCut.setCutoffFrequency (20000.0f);
        lowCut.prepare (spec);
        lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        lowCut.setCutoffFrequency (20.0f);

        for (int i = 0; i < length; ++i)
        {
            const auto expected = lowCut.processSample (0, highCut.processSample (0, i == (int) delaySamples ? 1.0f : 0.0f));

            for (const auto& channel : out)
                ASSERT_NEAR (channel[(size_t) i], expected, 1.0e-6f) << rate << " Hz, sample " << i;
        }
    }
}

TEST_F (DelayModuleTest, ProcessesOnlyThePreparedChannels)
{
    const auto input = burst (9600, 0);
    const auto other = signals::noise (9600, 0.3f, 4);
    const auto settings = wetOnly (100.0f, 0.5f);

    // Prepared mono: a stereo buffer runs its first channel as mono and leaves the second.
    prepare (kRate, 1);
    auto wide = signals::makeStereo (input, other);
    process (wide, settings);

    prepare (kRate, 1);
    auto mono = signals::makeBuffer (input, 1);
    process (mono, settings);

    EXPECT_EQ (signals::firstDifference (signals::channel (wide, 0), signals::channel (mono, 0)), -1);
    EXPECT_EQ (signals::firstDifference (signals::channel (wide, 1), other), -1);

    // Prepared stereo: channels past the second are never touched.
    prepare (kRate, 2);
    juce::AudioBuffer<float> four (4, 9600);

    for (int ch = 0; ch < 4; ++ch)
        four.copyFrom (ch, 0, other.data(), 9600);

    process (four, settings);
    EXPECT_EQ (signals::firstDifference (signals::channel (four, 2), other), -1);
    EXPECT_EQ (signals::firstDifference (signals::channel (four, 3), other), -1);
    EXPECT_NE (signals::firstDifference (signals::channel (four, 0), other), -1);
}

TEST_F (DelayModuleTest, ResetEmptiesTheLoopAndEmptyBlocksChangeNothing)
{
    const auto settings = wetOnly (100.0f, 0.9f);
    const auto noise = signals::noise (4800, 0.5f, 2);
    run (noise, noise, settings);

    delay->idleResetDone = true;
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    delay->process (empty, settings, 0.0);
    delay->process (noChannels, settings, 0.0);
    EXPECT_TRUE (delay->idleResetDone);

    delay->reset();
    const std::vector<float> silence (19200, 0.0f);
    const auto out = run (silence, silence, settings);
    EXPECT_FALSE (delay->idleResetDone);
    EXPECT_EQ (signals::peak (out[0]), 0.0);
    EXPECT_EQ (signals::peak (out[1]), 0.0);
}

TEST_F (DelayModuleTest, NonFiniteInputPassesOnButNeverEntersTheLoop)
{
    const auto settings = wetOnly (10.0f, 0.9f);
    auto input = signals::noise (4800, 0.5f, 8);
    input[100] = std::numeric_limits<float>::quiet_NaN();
    input[200] = std::numeric_limits<float>::infinity();
    auto mixed = settings;
    mixed.mix = 0.5f;
    mixed.duck = 0.5f;

    const auto out = run (input, input, mixed);
    EXPECT_TRUE (std::isnan (out[0][100]));
    EXPECT_TRUE (std::isinf (out[0][200]));

    const std::vector<float> silence (4800, 0.0f);
    const auto after = run (silence, silence, mixed);
    EXPECT_TRUE (std::all_of (after[0].begin(), after[0].end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_GT (signals::peak (after[0]), 0.01);
}

TEST_F (DelayModuleTest, ProcessNeverAllocates)
{
    auto settings = wetOnly (300.0f, 0.7f);
    settings.diffusion = 0.5f;
    settings.pingPong = true;
    settings.duck = 0.5f;
    settings.width = 1.5f;
    settings.offsetMs = 10.0f;
    settings.sync = true;

    auto buffer = signals::makeBuffer (signals::noise (kBlock, 0.5f), 2);
    const ScopedAllocationCounter counter;

    for (int i = 0; i < 20; ++i)
        delay->process (buffer, settings, 100.0 + i);

    EXPECT_EQ (counter.count(), 0);
}

TEST_F (DelayModuleTest, NonFiniteSettingsReadAsTheirDefaultsOrDry)
{
    struct Field { const char* name; float DelaySettings::*member; float fallback; };
    const Field fields[] = {
        { "timeMs", &DelaySettings::timeMs, 375.0f },
        { "feedback", &DelaySettings::feedback, 0.3f },
        { "mix", &DelaySettings::mix, 0.0f },
        { "highCutHz", &DelaySettings::highCutHz, 8000.0f },
        { "lowCutHz", &DelaySettings::lowCutHz, 120.0f },
        { "duck", &DelaySettings::duck, 0.0f },
        { "width", &DelaySettings::width, 1.0f },
        { "offsetMs", &DelaySettings::offsetMs, 0.0f },
        { "diffusion", &DelaySettings::diffusion, 0.0f },
    };

    auto base = wetOnly (20.0f, 0.7f);
    base.mix = 0.6f;
    base.duck = 0.4f;
    base.width = 1.5f;
    base.offsetMs = 4.0f;
    base.diffusion = 0.5f;
    base.highCutHz = 5000.0f;
    base.lowCutHz = 300.0f;

    auto input = signals::noise (4800, 0.5f, 13);
    input.resize (9600, 0.0f);

    for (const auto& field : fields)
    {
        auto expectedSettings = base;
        expectedSettings.*field.member = field.fallback;
        SetUp();
        const auto expected = run (input, input, expectedSettings);

        for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity() })
        {
            auto settings = base;
            settings.*field.member = value;
            SetUp();
            const auto out = run (input, input, settings);

            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_TRUE (std::all_of (out[(size_t) ch].begin(), out[(size_t) ch].end(), [] (float x) { return std::isfinite (x); }))
                    << field.name << " = " << value;
                EXPECT_EQ (signals::firstDifference (out[(size_t) ch], expected[(size_t) ch]), -1) << field.name << " = " << value;
            }
        }
    }
}

TEST_F (DelayModuleTest, OffsetAndWidthGlidesWaitThroughMonoBlocks)
{
    auto before = wetOnly (50.0f, 0.4f);
    auto after = before;
    after.offsetMs = 20.0f;
    after.width = 0.3f;

    const auto noise = signals::noise (4 * kBlock, 0.5f, 17);
    const auto other = signals::noise (4 * kBlock, 0.5f, 18);

    // Mono blocks run with `monoSettings`, then stereo blocks with the changed settings; the
    // mono blocks use neither smoother, so either way the change glides from its start.
    const auto render = [&] (const DelaySettings& monoSettings)
    {
        SetUp();
        settle (before);
        auto mono = signals::makeBuffer (noise, 1);
        process (mono, monoSettings);
        return run (noise, other, after);
    };

    const auto paused = render (after);
    const auto reference = render (before);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (signals::firstDifference (paused[(size_t) ch], reference[(size_t) ch]), -1) << ch;

    // The glide does move in stereo: the changed settings differ from the old ones.
    SetUp();
    settle (before);
    auto mono = signals::makeBuffer (noise, 1);
    process (mono, before);
    EXPECT_NE (signals::firstDifference (run (noise, other, before)[1], reference[1]), -1);
}

// Settings held for a stretch and then changed: the module takes a faster path through blocks
// in which its glides have settled, or in which a settled mix of 0 leaves the output dry. Each
// block size switches between the paths at other samples, so any difference between them
// shows as a difference between block sizes.
TEST_F (DelayModuleTest, SettlingAndChangingSettingsGiveTheSameOutputInAnyBlockSize)
{
    constexpr int kStretch = 4800;

    std::vector<DelaySettings> stretches;
    auto s = wetOnly (100.0f, 0.6f);
    s.mix = 0.0f;
    stretches.push_back (s);                      // dry output over a running loop
    s.timeMs = 180.0f;
    s.pingPong = true;
    stretches.push_back (s);                      // the time glides while the output stays dry
    s.mix = 0.5f;
    s.duck = 0.5f;
    stretches.push_back (s);                      // echoes come in, ducked
    s.offsetMs = 10.0f;
    s.width = 1.5f;
    s.diffusion = 0.4f;
    stretches.push_back (s);
    s.offsetMs = 0.0f;
    s.timeMs = 1.2f;
    stretches.push_back (s);                      // diffused echoes glide below a block's length
    stretches.push_back (s);
    s.timeMs = 60.0f;
    s.offsetMs = -30.0f;
    stretches.push_back (s);                      // and back above it, with the channels apart
    s.diffusion = 0.0f;
    s.mix = 0.0f;
    s.pingPong = false;
    stretches.push_back (s);                      // back to dry while the glides run out
    s.mix = 0.3f;
    s.feedback = 0.9f;
    stretches.push_back (s);

    const auto total = kStretch * (int) stretches.size();
    const auto left = signals::noise (total, 0.5f, 11), right = signals::noise (total, 0.5f, 12);

    const auto render = [&] (int blockSize)
    {
        prepare();
        auto buffer = signals::makeStereo (left, right);

        for (size_t k = 0; k < stretches.size(); ++k)
        {
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), 2, (int) k * kStretch, kStretch);
            process (part, stretches[k], 0.0, blockSize);
        }

        return std::vector<std::vector<float>> { signals::channel (buffer, 0), signals::channel (buffer, 1) };
    };

    const auto reference = render (1);
    EXPECT_GT (signals::peak (reference[0], 2 * kStretch), 0.1);

    for (auto blockSize : { 7, 64, 512, 1000, kStretch })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (signals::firstDifference (render (blockSize)[(size_t) ch], reference[(size_t) ch]), -1)
                << "block " << blockSize << " channel " << ch;

    // The dry stretches are the input itself.
    EXPECT_EQ (signals::firstDifference (std::vector<float> (reference[0].begin(), reference[0].begin() + 2 * kStretch),
                                         std::vector<float> (left.begin(), left.begin() + 2 * kStretch)), -1);
}

// The runs against the same loop frame by frame. The stretches start and end every run's
// condition: settled settings, glides of time, offset, feedback, mix, duck, width and diffusion,
// diffusion switched on and off, echoes shorter than a run, a settled dry mix, ping-pong, the
// synced time at a tempo change; silences let the duck detector rise and fall, and non-finite
// input samples must stay out of the loop in both. Rates, mono and stereo and block sizes move
// the runs' edges.
TEST (DelayRuns, RunsGiveTheBitsOfTheLoopFrameByFrame)
{
    struct Stretch
    {
        DelaySettings settings;
        double bpm;
    };

    std::vector<Stretch> stretches;
    DelaySettings s;
    stretches.push_back ({ s, 0.0 });
    s.offsetMs = 8.0f;
    s.width = 1.56f;
    s.highCutHz = 3690.0f;
    s.lowCutHz = 406.0f;
    stretches.push_back ({ s, 0.0 });                 // settled, the channels apart and spread
    s.pingPong = true;
    s.feedback = 0.6f;
    s.mix = 0.4f;
    s.duck = 0.3f;
    stretches.push_back ({ s, 0.0 });
    s.timeMs = 30.0f;
    s.mix = 0.0f;
    stretches.push_back ({ s, 0.0 });                 // the time glides while the mix falls to dry
    s.mix = 0.5f;
    s.timeMs = 0.05f;
    s.offsetMs = 0.0f;
    stretches.push_back ({ s, 0.0 });                 // echoes shorter than a run
    s.timeMs = 50.0f;
    s.offsetMs = 10.0f;
    s.diffusion = 0.45f;
    stretches.push_back ({ s, 0.0 });                 // diffusion comes in while the time glides
    stretches.push_back ({ s, 0.0 });
    s.diffusion = 1.0f;
    s.feedback = 0.95f;
    s.width = 0.3f;
    stretches.push_back ({ s, 0.0 });
    s.sync = true;
    s.division = 13;
    s.diffusion = 0.3f;
    stretches.push_back ({ s, 120.0 });
    stretches.push_back ({ s, 97.0 });                // the synced time glides to the new tempo
    s.diffusion = 0.0f;
    stretches.push_back ({ s, 97.0 });                // diffusion glides out and switches off
    s.sync = false;
    s.diffusion = 0.2f;
    s.timeMs = 1.2f;
    stretches.push_back ({ s, 0.0 });                 // diffused echoes below a run's length
    s.pingPong = false;
    s.timeMs = 60.0f;
    s.offsetMs = -30.0f;
    s.duck = 0.8f;
    s.width = 2.0f;
    stretches.push_back ({ s, 0.0 });
    s.diffusion = 0.0f;
    s.width = 1.0f;
    s.mix = 0.0f;
    stretches.push_back ({ s, 0.0 });                 // a settled dry mix over the running loop
    s.mix = 0.3f;
    s.feedback = 0.9f;
    stretches.push_back ({ s, 0.0 });

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto channels : { 1, 2 })
            for (const auto blockSize : { 1, 7, 64, 333, 512 })
            {
                const auto stretch = (int) (0.12 * rate);
                const auto total = stretch * (int) stretches.size();
                auto left = signals::noise (total, 0.5f, 3), right = signals::noise (total, 0.35f, 4);

                for (int i = 0; i < total; ++i)
                    if ((i / 2000) % 3 == 0)
                        left[(size_t) i] = right[(size_t) i] = 0.0f;

                left[(size_t) (total / 3)] = std::numeric_limits<float>::quiet_NaN();
                right[(size_t) (total / 2)] = std::numeric_limits<float>::infinity();

                const auto render = [&] (bool inRuns)
                {
                    DelayModule delay;
                    delay.prepare (rate, blockSize, channels);
                    auto buffer = channels == 2 ? signals::makeStereo (left, right) : signals::makeBuffer (left, 1);

                    for (size_t k = 0; k < stretches.size(); ++k)
                        for (int start = (int) k * stretch; start < (int) (k + 1) * stretch; start += blockSize)
                        {
                            const auto n = std::min (blockSize, (int) (k + 1) * stretch - start);
                            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), channels, start, n);

                            if (inRuns)
                                delay.process (part, stretches[k].settings, stretches[k].bpm);
                            else
                                delay.processFrameByFrame (part, stretches[k].settings, stretches[k].bpm);
                        }

                    return buffer;
                };

                const auto runs = render (true), plain = render (false);

                for (int ch = 0; ch < channels; ++ch)
                {
                    const auto expected = signals::channel (plain, ch);
                    EXPECT_EQ (signals::firstDifference (signals::channel (runs, ch), expected), -1)
                        << rate << " Hz, " << channels << " channels, block " << blockSize << ", channel " << ch;

                    // Echoes are mixed in: the output before the non-finite samples is not the input.
                    const auto& input = ch == 0 ? left : right;
                    std::vector<float> echoes ((size_t) (total / 3));

                    for (size_t i = 0; i < echoes.size(); ++i)
                        echoes[i] = expected[i] - input[i];

                    EXPECT_GT (signals::rms (echoes), 0.01) << rate << " Hz, " << channels << " channels, channel " << ch;
                }
            }
}

#include "dsp/FilterModule.h"
#include "dsp/FilterMs20.h"

#include "support/Signals.h"
#include "support/TanhBound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double kRate = 48000.0;

    // The loops as written out, one sample and one channel at a time, with tanh itself.
    struct PlainMs20
    {
        float low[3] {}, high[3] {};

        static float onePole (float input, float& state, float gain)
        {
            const auto v = (input - state) * gain;
            const auto output = v + state;
            state = output + v;
            return output;
        }

        static float saturate (float u, float N) { return N > 0.03f ? std::tanh (N * u) / N : u; }

        float process (float x, const Ms20Tuning& t)
        {
            const auto A = t.A, B = t.B, K = t.feedback, N = t.saturation;
            const auto l1 = onePole (x, low[0], A);
            auto u = (l1 + K * (low[1] * (1.0f - A) * (1.0f - A) - low[2] * (1.0f - A))) / (1.0f - K * A * (1.0f - A)) - l1;
            const auto l2 = onePole (l1 + saturate (u, N), low[1], A);
            onePole (l2, low[2], A);

            const auto h1 = l2 - onePole (l2, high[0], B);
            u = (h1 + K * (high[2] * (1.0f - B) - high[1] * (1.0f - B) * B)) / (1.0f - K * B * (1.0f - B)) - h1;
            const auto w = h1 + saturate (u, N);
            const auto h2 = w - onePole (w, high[1], B);
            onePole (h2, high[2], B);
            return h2;
        }
    };

    // The character's settings for a knob side amount, resonance and drive, as the module
    // derives them (fully engaged).
    Ms20Tuning tuningFor (double lowCutoff, double highCutoff, float reso, float drive)
    {
        return { FilterModule::onePoleCoefficient (kRate, (float) lowCutoff), FilterModule::onePoleCoefficient (kRate, (float) highCutoff),
                 0.586f + 1.354f * std::sqrt (reso), 1.2f * reso * reso * reso + 6.0f * drive + 0.02f };
    }

    // Per-sample settings of a case: held, or swept from one end to the other and back.
    struct Case
    {
        const char* name;
        Ms20Tuning from, to;
        bool swept;
        float amplitude;
    };

    Ms20Tuning tuningAt (const Case& c, int i, int length)
    {
        if (! c.swept)
            return c.from;

        const auto phase = 2.0 * std::abs ((double) i / length - 0.5);   // 1 at both ends, 0 half way
        const auto lerp = [phase] (float a, float b) { return (float) (b + (a - b) * phase); };
        return { lerp (c.from.A, c.to.A), lerp (c.from.B, c.to.B), lerp (c.from.feedback, c.to.feedback),
                 lerp (c.from.saturation, c.to.saturation) };
    }

    std::vector<Case> cases()
    {
        return {
            { "low-pass, full resonance and drive", tuningFor (707.0, 12.0, 1.0f, 1.0f), {}, false, 0.9f },
            { "low-pass at 25 Hz, full resonance", tuningFor (25.0, 12.0, 1.0f, 0.0f), {}, false, 0.9f },
            { "linear loop", tuningFor (2000.0, 12.0, 0.1f, 0.0f), {}, false, 0.5f },
            { "high-pass, full resonance", tuningFor (20000.0, 2000.0, 1.0f, 0.5f), {}, false, 0.9f },
            { "loud, full resonance and drive", tuningFor (300.0, 12.0, 1.0f, 1.0f), {}, false, 4.0f },
            { "swept down, saturation crossing on", tuningFor (15000.0, 12.0, 0.05f, 0.0f), tuningFor (25.0, 12.0, 1.0f, 0.3f), true, 0.9f },
            { "swept up, high-pass", tuningFor (20000.0, 12.0, 0.0f, 0.0f), tuningFor (20000.0, 15000.0, 1.0f, 1.0f), true, 0.9f },
        };
    }

    // Runs both channels through the character in runs of `run` frames; engage 1, weight 1.
    std::vector<std::vector<float>> runCase (const Case& c, const std::vector<std::vector<float>>& input, int run)
    {
        const auto numChannels = (int) input.size();
        const auto length = (int) input[0].size();
        Ms20Channel channels[2];
        std::vector<std::vector<float>> output (input.size(), std::vector<float> ((size_t) length));
        const float* dry[2] = { input[0].data(), input.back().data() };
        float* out[2] = { output[0].data(), output.back().data() };
        Ms20Run settings;

        for (int start = 0; start < length; start += run)
        {
            const auto count = std::min (run, length - start);

            if (! c.swept)
            {
                processMs20Held (channels, numChannels, dry, out, start, count, c.from, 1.0f, 1.0f);
                continue;
            }

            for (int j = 0; j < count; ++j)
            {
                const auto t = tuningAt (c, start + j, length);
                settings.A[j] = t.A;
                settings.B[j] = t.B;
                settings.feedback[j] = t.feedback;
                settings.saturation[j] = t.saturation;
                settings.engage[j] = settings.weight[j] = 1.0f;
            }

            processMs20Moving (channels, numChannels, dry, out, start, count, settings);
        }

        return output;
    }
}

TEST (FilterMs20, Ms20TanhStaysWithinItsBoundOfTanh)
{
    expectWithinBoundOfTanh ([] (float x) { return ms20Tanh (x); }, 6.0e-7);
}

TEST (FilterMs20, TheLoopsStayWithinTheirBoundOfThePlainLoopsWithTanh)
{
    // Held and swept, at full resonance and drive, through the saturation threshold, on loud
    // input: the difference from the plain loops must stay within the bound relative to the
    // input's level, and must not build up over four seconds.
    constexpr int length = 4 * 48000;

    for (const auto& c : cases())
    {
        const std::vector<std::vector<float>> input { signals::noise (length, c.amplitude, 71), signals::noise (length, c.amplitude, 72) };
        const auto fast = runCase (c, input, 64);
        auto worst = 0.0, peak = 0.0;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            PlainMs20 plain;

            for (int i = 0; i < length; ++i)
            {
                const auto expected = plain.process (input[ch][(size_t) i], tuningAt (c, i, length));
                worst = std::max (worst, (double) std::abs (fast[ch][(size_t) i] - expected));
                peak = std::max (peak, (double) std::abs (expected));
            }
        }

        EXPECT_LT (worst, 5.0e-6 * c.amplitude) << c.name;
        EXPECT_GT (worst, 0.0) << c.name;
        EXPECT_GT (peak, 0.05 * c.amplitude) << c.name;
    }
}

TEST (FilterMs20, RunsOfAnyLengthAndEitherChannelAloneGiveTheSameBits)
{
    // Each frame's saturator input comes from the trail of the frame before, whichever run that
    // was in, and the lanes share nothing but their settings.
    constexpr int length = 6000;

    for (const auto& c : cases())
    {
        const std::vector<std::vector<float>> input { signals::noise (length, c.amplitude, 81), signals::noise (length, c.amplitude, 82) };
        const auto reference = runCase (c, input, 64);

        for (const auto run : { 1, 2, 3, 7, 33 })
        {
            const auto split = runCase (c, input, run);
            EXPECT_EQ (signals::firstDifference (split[0], reference[0]), -1) << c.name << ", runs of " << run;
            EXPECT_EQ (signals::firstDifference (split[1], reference[1]), -1) << c.name << ", runs of " << run;
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto alone = runCase (c, { input[ch] }, 64);
            EXPECT_EQ (signals::firstDifference (alone[0], reference[ch]), -1) << c.name << ", channel " << ch << " alone";
        }
    }
}

TEST (FilterMs20, TheLoopAloneEqualsTheRunsFrameByFrame)
{
    // The per-sample form, used while characters crossfade, against a held and a moving run.
    constexpr int length = 3000;

    for (const auto& c : cases())
    {
        const auto input = signals::noise (length, c.amplitude, 91);
        const auto runs = runCase (c, { input }, 64);
        Ms20Channel channel;

        for (int i = 0; i < length; ++i)
            ASSERT_EQ (processMs20Sample (channel, input[(size_t) i], tuningAt (c, i, length)), runs[0][(size_t) i]) << c.name << " at " << i;
    }
}

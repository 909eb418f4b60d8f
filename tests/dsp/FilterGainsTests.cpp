#include "dsp/FilterCoefficientsBlock.h"
#include "dsp/FilterGains.h"
#include "dsp/FilterModule.h"
#include "dsp/TptFilter.h"
#include "support/FloatBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <vector>

TEST (FilterGains, ThePolynomialTangentIsWellInsideTheMarginOfTheExactRounding)
{
    // The exact rounding rests on this: the polynomial within 1e-14 of std::tan up to 0.49 pi,
    // where the margin it is rounded from is 2^-36 (1.5e-11).
    auto worst = 0.0;

    for (int i = 1; i <= 1000000; ++i)
    {
        const auto x = 0.49 * 3.141592653589793 * std::pow ((double) i / 1000000.0, 3.0);
        const auto exact = std::tan (x);
        worst = std::max (worst, std::abs (filtergains::tangent (x) - exact) / exact);
    }

    EXPECT_LT (worst, 1.0e-14);
}

TEST (FilterGains, ThePolynomialOnePoleGainIsWellInsideTheMarginOfTheExactRounding)
{
    // The one-pole gains' exact rounding rests on this: within 1e-12 of std::tan's g / (1 + g)
    // up to the clamp at 0.45 pi, against the margin of 2^-36 (1.5e-11) around it.
    auto worst = 0.0;

    for (int i = 1; i <= 1000000; ++i)
    {
        const auto x = 0.45 * 3.141592653589793 * std::pow ((double) i / 1000000.0, 3.0);
        const auto g = std::tan (x);
        const auto exact = g / (1.0 + g);
        worst = std::max (worst, std::abs (filtergains::onePoleGainAt (x) - exact) / exact);
    }

    EXPECT_LT (worst, 1.0e-12);
}

TEST (FilterGains, BlocksOfGainsEqualTheirStdTanRoundingForEveryCutoff)
{
    // Every cutoff on a grid of 1/4096 octave from 1 Hz to 0.49 fs, at four rates, as the
    // state-variable filters and the MS-20 one-poles compute them one by one.
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 192000.0 })
    {
        std::vector<float> hz;

        for (auto f = 1.0; f <= 0.49 * rate; f *= std::pow (2.0, 1.0 / 4096.0))
            hz.push_back ((float) f);

        hz.push_back ((float) (0.49 * rate));
        std::vector<float> g (hz.size()), gain (hz.size());
        filtergains::stateVariable (hz.data(), (int) hz.size(), rate, g.data());
        filtergains::onePole (hz.data(), (int) hz.size(), rate, gain.data());
        auto differences = 0;

        for (size_t i = 0; i < hz.size(); ++i)
        {
            differences += g[i] != TptFilter::gainFor (hz[i], rate);
            differences += gain[i] != FilterModule::onePoleCoefficient (rate, hz[i]);
        }

        EXPECT_EQ (differences, 0) << rate;
        EXPECT_GT (hz.size(), 40000u);
    }
}

TEST (FilterGains, OnePoleGainsEqualTheExactPathForEveryFloatAroundTheClampsAndAcrossAnOctave)
{
    // Every float cutoff, in blocks as the MS-20 takes them, from 4 to 6 Hz (the lower clamp),
    // over the octave from 1 to 2 kHz and from 0.40 to 0.49 fs (the upper clamp), against
    // onePoleCoefficient's std::tan. The gain is rounded from both ends of its own margin.
    struct Window
    {
        double rate, low, high;
    };

    for (const auto& w : { Window { 44100.0, 4.0, 6.0 }, Window { 48000.0, 1000.0, 2000.0 },
                           Window { 96000.0, 0.40 * 96000.0, 0.49 * 96000.0 }, Window { 44100.0, 0.40 * 44100.0, 0.49 * 44100.0 } })
    {
        const auto first = floatBits::bitsOf ((float) w.low), last = floatBits::bitsOf ((float) w.high);
        float hz[64], gain[64];
        auto differences = 0;

        for (auto bits = first; bits <= last; bits += 64)
        {
            const auto count = (int) std::min<uint32_t> (64, last - bits + 1);

            for (int i = 0; i < count; ++i)
                hz[i] = floatBits::fromBits (bits + (uint32_t) i);

            filtergains::onePole (hz, count, w.rate, gain);

            for (int i = 0; i < count; ++i)
                differences += gain[i] != FilterModule::onePoleCoefficient (w.rate, hz[i]);
        }

        EXPECT_EQ (differences, 0) << w.rate << " Hz from " << w.low;
        EXPECT_GT (last - first, 1000000u);
    }
}

TEST (FilterGains, BlocksOfNotchCoefficientsEqualTheCombsOwn)
{
    // Comb frequencies on a grid of 1/2048 octave from 10 Hz to 0.49 fs, each with a Q of the
    // comb's range, through both the block and the channel's own setNotch.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        std::vector<float> hz, q;

        for (auto f = 10.0; f <= 0.49 * rate; f *= std::pow (2.0, 1.0 / 2048.0))
        {
            hz.push_back ((float) f);
            q.push_back (1.2f + 6.8f * (float) (hz.size() % 97) / 96.0f);
        }

        const auto count = hz.size();
        std::vector<float> a1 (count), a2 (count), a3 (count), k (count);
        filtergains::notch (hz.data(), q.data(), (int) count, rate, a1.data(), a2.data(), a3.data(), k.data());
        FilterDelayChannel channel;
        channel.prepare (rate);
        auto differences = 0;

        for (size_t i = 0; i < count; ++i)
        {
            channel.setNotch (hz[i], q[i]);
            differences += a1[i] != channel.a1 || a2[i] != channel.a2 || a3[i] != channel.a3 || k[i] != channel.k;
        }

        EXPECT_EQ (differences, 0) << rate;
        EXPECT_GT (count, 20000u);
    }
}

TEST (FilterGains, BothNotchBuildsGiveTheCombsOwnInRunsOfOneQAndOfMany)
{
    // Comb frequencies on a grid of 1/2048 octave from 10 Hz to 0.49 fs, in runs of every length
    // up to 64 whose Q alternates between held (the Q ramp at rest, below the clamp of 0.05 as
    // well) and moving within the run, through both builds against the channel's own setNotch.
    const float heldQs[] = { 1.2f, 8.0f, 4.6f, 0.03f, 0.05f, 2.71f };

    auto builds = std::vector<filtergains::NotchBuild> { filtergains::baselineNotch() };

    if (filtercoefficients::wideBuildRuns())
        builds.push_back (filtergains::wideNotch());
    else
        std::cout << "[          ] this processor has no AVX2: only the baseline build is compared\n";

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        std::vector<float> hz, q;
        std::vector<int> runs;
        auto held = true;

        for (auto f = 10.0; f <= 0.49 * rate;)
        {
            const auto length = (int) runs.size() % 64 + 1;
            const auto heldQ = heldQs[runs.size() % std::size (heldQs)];

            for (int j = 0; j < length && f <= 0.49 * rate; ++j, f *= std::pow (2.0, 1.0 / 2048.0))
            {
                hz.push_back ((float) f);
                q.push_back (held ? heldQ : 1.2f + 6.8f * (float) (hz.size() % 97) / 96.0f);
            }

            runs.push_back ((int) hz.size());
            held = ! held;
        }

        const auto count = hz.size();
        FilterDelayChannel channel;
        channel.prepare (rate);

        for (size_t b = 0; b < builds.size(); ++b)
        {
            std::vector<float> a1 (count), a2 (count), a3 (count), k (count);
            auto start = 0;

            for (const auto end : runs)
            {
                builds[b] (hz.data() + start, q.data() + start, end - start, rate, a1.data() + start, a2.data() + start,
                           a3.data() + start, k.data() + start);
                start = end;
            }

            auto differences = 0;

            for (size_t i = 0; i < count; ++i)
            {
                channel.setNotch (hz[i], q[i]);
                differences += a1[i] != channel.a1 || a2[i] != channel.a2 || a3[i] != channel.a3 || k[i] != channel.k;
            }

            EXPECT_EQ (differences, 0) << rate << (b == 0 ? " baseline" : " AVX2");
        }

        EXPECT_GT (count, 20000u);
    }
}

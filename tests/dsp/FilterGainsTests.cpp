#include "dsp/FilterCoefficientsBlock.h"
#include "dsp/FilterGains.h"
#include "dsp/FilterModule.h"
#include "dsp/TptFilter.h"

#include <gtest/gtest.h>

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

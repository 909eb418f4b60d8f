#include "dsp/FilterCoefficientsBlock.h"
#include "dsp/TptFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#if defined (__SSE2__)
TEST (FilterCoefficientsBlock, BothBuildsGiveTheFiltersOwnTuningAtEveryStep)
{
    // Cutoffs on a grid of 1/1024 octave from 5 Hz to 0.49 fs at three rates, each with a Q of
    // the characters' range (0.707 to 16, and the DJ band's 1.5), through both builds in runs
    // of every length up to 64 and every alignment, against a filter tuned one step at a time.
    std::vector<float> hz, g, q;

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (auto f = 5.0; f <= 0.49 * rate; f *= std::pow (2.0, 1.0 / 1024.0))
        {
            hz.push_back ((float) f);
            g.push_back (TptFilter::gainFor ((float) f, rate));
            const auto i = hz.size();
            q.push_back (i % 7 == 0 ? 0.707f : i % 7 == 1 ? 1.5f : 0.707f + 15.293f * (float) ((i * 7919) % 1000) / 999.0f);
        }
    }

    const auto count = g.size();
    std::vector<float> expectedH (count), expectedGR2 (count);
    TptFilter filter;
    filter.prepare (48000.0, TptFilter::Type::lowpass);

    for (size_t i = 0; i < count; ++i)
    {
        filter.setTuning (hz[i], g[i], q[i]);
        const auto tuning = TptStereo::tuningOf (filter);
        ASSERT_EQ (tuning.g, g[i]);
        expectedH[i] = tuning.h;
        expectedGR2[i] = tuning.gR2;
    }

    auto builds = std::vector<filtercoefficients::Build> { filtercoefficients::baselineBuild() };

    if (filtercoefficients::wideBuildRuns())
        builds.push_back (filtercoefficients::wideBuild());
    else
        std::cout << "[          ] this processor has no AVX2: only the baseline build is compared\n";

    for (size_t b = 0; b < builds.size(); ++b)
    {
        std::vector<float> r2 (count), h (count), gR2 (count);
        size_t start = 0;

        for (int run = 1; start < count; run = run % 64 + 1)
        {
            const auto n = std::min ((size_t) run, count - start);
            builds[b].damping (q.data() + start, (int) n, r2.data() + start);
            builds[b].stateVariable (g.data() + start, r2.data() + start, (int) n, h.data() + start, gR2.data() + start);
            start += n;
        }

        auto differences = 0;

        for (size_t i = 0; i < count; ++i)
            differences += h[i] != expectedH[i] || gR2[i] != expectedGR2[i];

        EXPECT_EQ (differences, 0) << (b == 0 ? "baseline" : "AVX2");
    }

    EXPECT_GT (count, 35000u);
}
#endif

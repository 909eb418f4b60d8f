#include "dsp/Diffuser.h"
#include "dsp/RingBuffer.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

TEST (RingBuffer, SizesArePowersOfTwoOfAtLeastEight)
{
    // A request that is already a power of two is kept and not doubled, and one above it goes to
    // the next: 16 stays 16, 17 becomes 32.
    const std::pair<int, int> cases[] = { { 0, 8 }, { 5, 8 }, { 8, 8 }, { 9, 16 }, { 16, 16 }, { 17, 32 }, { 9280, 16384 } };

    for (auto [request, size] : cases)
    {
        RingBuffer ring;
        ring.resize (request);
        EXPECT_EQ (ring.size(), size) << request;
    }
}

TEST (RingBuffer, FractionalReadsInterpolateBackFromTheNewestSample)
{
    RingBuffer ring;
    ring.resize (8);

    // A freshly resized ring reads as silence before anything is pushed.
    EXPECT_EQ (ring.readFractional (2.0f), 0.0f);

    for (auto x : { 1.0f, 2.0f, 3.0f })
        ring.push (x);

    EXPECT_FLOAT_EQ (ring.readFractional (0.0f), 3.0f);
    EXPECT_FLOAT_EQ (ring.readFractional (1.0f), 2.0f);
    EXPECT_FLOAT_EQ (ring.readFractional (0.5f), 2.5f);
    // 1.25 back lies a quarter of the way from 2 to 1, hence 1.75. Negative and NaN delays fall
    // back to the newest sample.
    EXPECT_FLOAT_EQ (ring.readFractional (1.25f), 1.75f);
    EXPECT_FLOAT_EQ (ring.readFractional (-4.0f), 3.0f);
    EXPECT_FLOAT_EQ (ring.readFractional (std::numeric_limits<float>::quiet_NaN()), 3.0f);

    // Beyond size - 3 the read stays at size - 3 samples back.
    for (int i = 4; i <= 8; ++i)
        ring.push ((float) i);

    // With 8 slots the limit is 5 samples back, where the ring now holds 3.
    EXPECT_FLOAT_EQ (ring.readFractional (100.0f), ring.readFractional (5.0f));

    ring.clear();
    EXPECT_EQ (ring.readFractional (0.0f), 0.0f);
    EXPECT_EQ (ring.readFractional (3.5f), 0.0f);
}

TEST (RingBuffer, ReadsBackAcrossTheEndOfTheStorage)
{
    RingBuffer ring;
    ring.resize (16);

    for (uint32_t i = 0; i < 40; ++i)
        ring.push ((float) i);

    // 13 is the furthest delay a 16-slot ring reads, so this stays within the limit while crossing
    // the wrap.
    for (int d = 0; d < 13; ++d)
        EXPECT_FLOAT_EQ (ring.readFractional ((float) d), 39.0f - (float) d);
}

TEST (RingBuffer, BlockPushesAndHistoryCopiesMatchSampleBySampleAcrossTheWrap)
{
    RingBuffer single, blocked;
    single.resize (16);
    blocked.resize (16);

    std::vector<float> x (40);

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) i + 0.5f;

    for (auto v : x)
        single.push (v);

    // Runs of 7 and 13 start and end at different offsets of the 16-slot storage.
    for (size_t start = 0; start < x.size(); start += 7)
        blocked.pushBlock (x.data() + start, (int) std::min<size_t> (7, x.size() - start));

    for (uint32_t age = 0; age < 16; ++age)
        EXPECT_EQ (blocked.sampleAt (age), single.sampleAt (age)) << age;

    for (uint32_t age = 0; age < 4; ++age)
    {
        float copied[13];
        blocked.copyHistory (age, 13, copied);

        // Copies run from oldest to newest and end at the sample of the given age: at age 0, the
        // first value is x[27] and the last x[39]. Age 3 with 13 samples reaches back to age 15,
        // the oldest one stored.
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ (copied[i], x[x.size() - 1 - age - (size_t) (12 - i)]) << age << " " << i;
    }
}

TEST (RingBuffer, WritesInPlaceAreOfferedOnlyUnwrappedAndMatchSampleBySamplePushes)
{
    RingBuffer single, direct;
    single.resize (16);
    direct.resize (16);
    auto next = 0.5f, offered = 0.0f, refused = 0.0f;

    // Runs of 5 start at every offset of the 16-slot storage over the 80 pushes; those that
    // would wrap are refused and pushed instead.
    for (int run = 0; run < 16; ++run)
    {
        if (auto* place = direct.nextWrites (5); place != nullptr)
        {
            for (int i = 0; i < 5; ++i)
                place[i] = next + (float) i;

            direct.skipWritten (5);
            ++offered;
        }
        else
        {
            const float x[5] = { next, next + 1.0f, next + 2.0f, next + 3.0f, next + 4.0f };
            direct.pushBlock (x, 5);
            ++refused;
        }

        for (int i = 0; i < 5; ++i)
            single.push (next + (float) i);

        next += 5.0f;

        for (uint32_t age = 0; age < 16; ++age)
            ASSERT_EQ (direct.sampleAt (age), single.sampleAt (age)) << run << " " << age;
    }

    // A run of 5 fits unwrapped from offsets 0..11 of every 16, so 12 of the 16 runs.
    EXPECT_EQ (offered, 12.0f);
    EXPECT_EQ (refused, 4.0f);
    EXPECT_NE (direct.nextWrites (16), nullptr);   // at offset 0 after 80 pushes
    EXPECT_EQ (direct.nextWrites (17), nullptr);
}

TEST (RingBuffer, DirectReadsMatchSampleBySampleReadsAcrossTheWrap)
{
    RingBuffer ring, held;
    ring.resize (16);
    held.resize (16);

    std::vector<float> x (45);

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) i * 0.25f - 3.0f;

    // The write position passes the end of the 16-slot storage several times on the way.
    for (size_t n = 1; n <= x.size(); ++n)
    {
        ring.push (x[n - 1]);

        for (uint32_t age = 0; age + 4 <= 16; ++age)
        {
            float four[4];
            ring.readFour (age, four);

            for (uint32_t t = 0; t < 4; ++t)
                ASSERT_EQ (four[t], ring.sampleAt (age + t)) << n << " " << age << " " << t;
        }

        for (int count = 1; count <= 13; count += 4)
        {
            float copied[13], scratch[13];
            ring.copyHistory (2, count, copied);
            // Results are read through the returned pointer, so it does not matter here whether
            // they lie in the storage or in `scratch`.
            const auto* inPlace = ring.history (2, count, scratch);

            for (int i = 0; i < count; ++i)
                ASSERT_EQ (inPlace[i], copied[i]) << n << " " << count << " " << i;
        }

        // A writer holding back its last `unpushed` samples reads what the ring would give
        // with them pushed.
        const auto unpushed = (uint32_t) std::min<size_t> (n - 1, 5);
        held.clear();
        held.pushBlock (x.data(), (int) (n - unpushed));

        // The full delay is clamped before the held-back samples are taken off: 20 becomes 13,
        // which with 5 unpushed is 8 behind the newest sample in `held`. Clamping afterwards would
        // give 15 - clamped to 13 - and a different sample.
        for (const auto delay : { 5.0f, 5.5f, 7.25f, 12.9f, 20.0f })
            ASSERT_EQ (held.readFractional (held.clampDelay (delay), unpushed), ring.readFractional (delay)) << n << " " << delay;
    }
}

TEST (Diffuser, ConfiguresItsDelayFromTheRate)
{
    struct Case { float rateScale; int delay, ringSize; };
    // 131 x 22050 / 48000 is about 60.2, giving a delay of 60. Its ring has 128 slots and not 64,
    // so the size is more than the delay rounded up to a power of two.
    const Case cases[] = { { 1.0f, 131, 256 }, { 2.0f, 262, 512 }, { 22050.0f / 48000.0f, 60, 128 } };

    for (const auto& c : cases)
    {
        Diffuser diffuser;
        diffuser.configure (131.0f, c.rateScale, 0.6f);
        EXPECT_EQ (diffuser.getDelay(), c.delay);
        EXPECT_EQ (diffuser.getRingSize(), c.ringSize);
    }
}

// Runs against the all-pass sample by sample, across the ring's wrap: a ring with room past the
// delay for a whole run, and one in which a run's later writes land on slots it read earlier.
TEST (Diffuser, RunsGiveTheBitsOfTheAllPassSampleBySample)
{
    for (const auto length : { 131.0f, 100.0f })
    {
        Diffuser plain, blocked;
        plain.configure (length, 1.0f, 0.6f);
        blocked.configure (length, 1.0f, 0.6f);
        const auto longestRun = std::min (Diffuser::kMaxBlock, blocked.getDelay());

        auto x = signals::noise (20000, 0.5f, 9);
        auto expected = x;

        for (auto& sample : expected)
            sample = plain.processSample (sample);

        // Run lengths from one to the longest, in a changing order.
        for (int start = 0, k = 0; start < (int) x.size(); ++k)
        {
            const auto n = std::min (1 + (k * 37) % longestRun, (int) x.size() - start);
            blocked.processBlock (x.data() + start, n);
            start += n;
        }

        EXPECT_EQ (signals::firstDifference (x, expected), -1) << length;
    }
}

TEST (Diffuser, AnImpulseGivesTheAllPassEchoes)
{
    constexpr float g = 0.6f;
    Diffuser diffuser;
    diffuser.configure (10.0f, 1.0f, g);

    std::vector<float> out;
    out.push_back (diffuser.processSample (1.0f));

    for (int i = 1; i < 35; ++i)
        out.push_back (diffuser.processSample (0.0f));

    // With g = 0.6 the echoes are -0.6, 0.64, 0.384 and 0.2304: the direct path is inverted, and
    // after the first echo each pass through the loop scales by g.
    EXPECT_FLOAT_EQ (out[0], -g);
    EXPECT_FLOAT_EQ (out[10], 1.0f - g * g);
    EXPECT_FLOAT_EQ (out[20], (1.0f - g * g) * g);
    EXPECT_FLOAT_EQ (out[30], (1.0f - g * g) * g * g);

    // The delay is a whole number of samples, so nothing spreads between the echoes and the gaps
    // are exactly zero.
    for (int i = 1; i < 35; ++i)
        if (i % 10 != 0)
        {
            EXPECT_EQ (out[(size_t) i], 0.0f) << i;
        }
}

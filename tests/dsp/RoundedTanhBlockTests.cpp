#include "dsp/RoundedTanh.h"
#include "dsp/RoundedTanhBlock.h"

#include "support/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    using floatBits::bitsOf;
    using floatBits::fromBits;
}

TEST (RoundedTanhBlock, GivesRoundedTanhBitForBitForEveryKindOfArgument)
{
    std::vector<float> in;

    // Every 61st float from 0 to 32 in both signs (a few million, across the series limit,
    // the whole curve and the saturated top), every float next to the limit, and the edges.
    for (uint32_t bits = 0; bits <= bitsOf (32.0f); bits += 61)
    {
        in.push_back (fromBits (bits));
        in.push_back (-fromBits (bits));
    }

    for (int step = -2000; step <= 2000; ++step)
        in.push_back (fromBits ((uint32_t) ((int64_t) bitsOf ((float) kTanhSeriesLimit) + step)));

    for (const auto edge : { 0.0f, -0.0f, 20.0f, -20.0f, 1.0e30f, -1.0e30f, std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::max(), std::numeric_limits<float>::quiet_NaN() })
        in.push_back (edge);

    // Blocks that do not fill the working chunk, and one sample.
    for (const auto length : { (int) in.size(), 1, 37 })
    {
        std::vector<float> out ((size_t) length);
        roundedTanhBlock (in.data(), out.data(), length);

        for (int i = 0; i < length; ++i)
        {
            const auto expected = roundedTanh (in[(size_t) i]);

            if (std::isnan (expected))
                ASSERT_TRUE (std::isnan (out[(size_t) i])) << i;
            else
                ASSERT_EQ (bitsOf (out[(size_t) i]), bitsOf (expected)) << "tanh (" << in[(size_t) i] << ")";
        }
    }
}

// Chunks whose magnitudes all lie below 1 take a polynomial in place of the exponential, with
// the results near a rounding boundary redone: a dense run of such chunks, and chunks that one
// value at 1 or beyond (or NaN) sends back through the exponential, at every place in them.
TEST (RoundedTanhBlock, GivesRoundedTanhBitForBitWhereChunksStartAndStopStayingBelowOne)
{
    const auto expectSame = [] (const std::vector<float>& in, const char* what)
    {
        std::vector<float> out (in.size());
        roundedTanhBlock (in.data(), out.data(), (int) in.size());

        for (size_t i = 0; i < in.size(); ++i)
        {
            const auto expected = roundedTanh (in[i]);

            if (std::isnan (expected))
                ASSERT_TRUE (std::isnan (out[i])) << what << " " << i;
            else
                ASSERT_EQ (bitsOf (out[i]), bitsOf (expected)) << what << " tanh (" << in[i] << ") at " << i;
        }
    };

    // Every 13th float from 1/32 to 1 in both signs, and the smallest magnitudes.
    std::vector<float> dense;

    for (uint32_t bits = bitsOf (1.0f / 32.0f); bits < bitsOf (1.0f); bits += 13)
    {
        dense.push_back (fromBits (bits));
        dense.push_back (-fromBits (bits));
    }

    for (uint32_t bits = 0; bits < 4096; ++bits)
        dense.push_back (fromBits (bits * 0x3F01u));

    // The only four floats below 1 whose polynomial double rounds to another float than
    // roundedTanh's does, so that only their redo gives them right.
    for (const auto hard : { 0x1.dc0accp-2f, 0x1.2e57ccp-1f, 0x1.416cfep-1f, 0x1.64ba76p-1f })
    {
        dense.push_back (hard);
        dense.push_back (-hard);
    }

    expectSame (dense, "below 1");

    for (const auto outsider : { 1.0f, -1.0f, 1.0000001f, 3.5f, -19.0f, 40.0f, std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN() })
        for (const auto length : { 1, 63, 64, 65, 130 })
            for (const auto at : { 0, 1, 31, 62, 63, 64, 65, 129 })
            {
                if (at >= length)
                    continue;

                std::vector<float> in ((size_t) length);

                for (int i = 0; i < length; ++i)
                    in[(size_t) i] = fromBits (bitsOf (0.999f) - (uint32_t) i * 104729u) * (i % 3 == 0 ? -1.0f : 1.0f);

                in[(size_t) at] = outsider;
                expectSame (in, "one outsider");
            }
}

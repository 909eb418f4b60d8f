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

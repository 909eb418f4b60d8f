#include "dsp/WideExpLogFloat.h"
#include "dsp/LibraryMatch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined (__GLIBC__)
 #include <gnu/libc-version.h>
#endif

namespace
{
    uint32_t bitsOf (float f)
    {
        uint32_t b;
        std::memcpy (&b, &f, sizeof b);
        return b;
    }

    float fromBits (uint32_t b)
    {
        float f;
        std::memcpy (&f, &b, sizeof f);
        return f;
    }

    using Function = void (*) (const float*, float*, int);
    using Reference = float (*) (float);

    float libraryExp (float x) { return std::exp (x); }
    float libraryLog (float x) { return std::log (x); }

    // The first argument among `in` whose result differs from the library's in any bit, as a
    // message, or an empty string. Runs the wide call over uneven lengths, in place every
    // other time, so that every tail length and the in-place use are covered.
    std::string firstMismatch (const std::vector<float>& in, Function wide, Reference reference)
    {
        std::vector<float> out (in.size());
        size_t done = 0;

        for (int length = 1; done < in.size(); length = length % 67 + 1)
        {
            const auto n = (int) std::min<size_t> ((size_t) length, in.size() - done);

            if (length % 2 == 0)
            {
                std::copy (in.begin() + (long) done, in.begin() + (long) done + n, out.begin() + (long) done);
                wide (out.data() + done, out.data() + done, n);
            }
            else
            {
                wide (in.data() + done, out.data() + done, n);
            }

            done += (size_t) n;
        }

        for (size_t i = 0; i < in.size(); ++i)
            if (bitsOf (out[i]) != bitsOf (reference (in[i])))
                return "argument bits 0x" + juce::String::toHexString ((int) bitsOf (in[i])).toStdString()
                       + ": got 0x" + juce::String::toHexString ((int) bitsOf (out[i])).toStdString();

        return {};
    }

    // Every float from `from` up to `to` (bit patterns, inclusive), in pieces.
    template <typename Check>
    void forEveryFloat (uint32_t from, uint32_t to, Check check)
    {
        std::vector<float> in;
        in.reserve (1 << 20);

        for (uint64_t b = from; b <= to; ++b)
        {
            in.push_back (fromBits ((uint32_t) b));

            if (in.size() == (1 << 20) || b == to)
            {
                check (in);
                in.clear();
            }
        }
    }

    // The edge arguments of both functions: zeros, the smallest subnormal and normal, 1 and its
    // neighbours, the ends of exp's ordinary range (88, the overflow and underflow limits),
    // infinities, NaNs of both signs and the largest float, each with its neighbours.
    std::vector<float> edgeArguments()
    {
        const auto inf = std::numeric_limits<float>::infinity();
        std::vector<float> values;

        for (const auto c : { 0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), 1.0f,
                              0x1.62e42ep6f, 88.0f, 0x1.9fe368p6f, 0x1.9d1d9ep6f, 103.0f, 0.5f, 2.0f, 0.69314718f,
                              std::numeric_limits<float>::max(), 1.0e-7f, 1.0e-10f })
        {
            for (const auto sign : { 1.0f, -1.0f })
            {
                auto up = sign * c, down = sign * c;

                for (int i = 0; i < 64; ++i)
                {
                    values.push_back (up);
                    values.push_back (down);
                    up = std::nextafter (up, inf);
                    down = std::nextafter (down, -inf);
                }
            }
        }

        for (const auto v : { inf, -inf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                              fromBits (0x7f800001u), fromBits (0xff800001u), fromBits (0x7fc12345u) })
            values.push_back (v);

        return values;
    }

    // every 251st bit pattern of all 2^32, so every exponent, sign and class of value.
    void addSpreadPatterns (std::vector<float>& values)
    {
        for (uint64_t b = 0; b < (1ull << 32); b += 251)
            values.push_back (fromBits ((uint32_t) b));
    }

    struct Case
    {
        const char* name;
        Function wide;
        Reference reference;
        uint32_t denseFrom, denseTo;    // every float between these bit patterns
    };

    class WideExpLogFloatTest : public ::testing::TestWithParam<Case>
    {
    protected:
        void SetUp() override
        {
            if (! wideExpLogFloat::enabled())
                GTEST_SKIP() << "the wide float exp and log do not run on this machine";
        }
    };
}

TEST_P (WideExpLogFloatTest, GivesTheLibrarysFloatsBitForBit)
{
    const auto& c = GetParam();
    auto values = edgeArguments();
    addSpreadPatterns (values);

    std::mt19937 random (23);
    for (int i = 0; i < 2000000; ++i)
        values.push_back (fromBits (random()));

    // With and without flushing subnormals, as the audio thread and a plain caller run.
    EXPECT_EQ (firstMismatch (values, c.wide, c.reference), "") << c.name;

    {
        const juce::ScopedNoDenormals noDenormals;
        EXPECT_EQ (firstMismatch (values, c.wide, c.reference), "") << c.name << " flushing subnormals";
    }

    forEveryFloat (c.denseFrom, c.denseTo, [&c] (const std::vector<float>& in)
    {
        const auto mismatch = firstMismatch (in, c.wide, c.reference);
        ASSERT_EQ (mismatch, "") << c.name;
    });
}

// exp: every float of magnitude from 1/8 to 128, both signs (every table entry, every exponent
// the kernel meets, the edge at 88); log: every float from 1/4 to 4 (both sides of the
// reduction's offset, and 1) and every subnormal.
INSTANTIATE_TEST_SUITE_P (Functions, WideExpLogFloatTest,
                          ::testing::Values (Case { "ExpPositive", wideExpLogFloat::exp, libraryExp, 0x3e000000u, 0x43000000u },
                                             Case { "ExpNegative", wideExpLogFloat::exp, libraryExp, 0xbe000000u, 0xc3000000u },
                                             Case { "LogQuarterToFour", wideExpLogFloat::log, libraryLog, 0x3e800000u, 0x40800000u },
                                             Case { "LogSubnormals", wideExpLogFloat::log, libraryLog, 0x00000000u, 0x00800000u }),
                          [] (const ::testing::TestParamInfo<Case>& caseInfo) { return std::string (caseInfo.param.name); });

// Switched off, both calls go through the library for every value, so a caller's result
// stays the same whichever road runs; switched back on, the kernels return.
TEST (WideExpLogFloat, SwitchedOffCallsTheLibrary)
{
    const auto wasOn = wideExpLogFloat::enabled();
    wideExpLogFloat::setEnabled (false);
    EXPECT_FALSE (wideExpLogFloat::enabled());

    auto values = edgeArguments();
    EXPECT_EQ (firstMismatch (values, wideExpLogFloat::exp, libraryExp), "");
    EXPECT_EQ (firstMismatch (values, wideExpLogFloat::log, libraryLog), "");

    wideExpLogFloat::setEnabled (true);
    EXPECT_EQ (wideExpLogFloat::enabled(), wasOn);
}

#if defined (__GLIBC__)
// Where the C library is the build the kernels repeat, they must be on: otherwise the tests
// above skip and the callers lose the speed without a sign.
TEST (WideExpLogFloat, RunsWhereTheLibraryIsTheOneItRepeats)
{
    if (! libraryMatch::fmaBuildsChosen() || std::string (gnu_get_libc_version()) != "2.36")
        GTEST_SKIP() << "another processor or C library";

    EXPECT_TRUE (wideExpLogFloat::enabled());
}
#endif

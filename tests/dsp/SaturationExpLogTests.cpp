/*
 * Checks that the wide exp and log, and the tanh curve points built on them, give the same bits as
 * the C library and the scalar kernels. Inputs are gathered into a vector, run through the wide
 * function in one call and compared one by one with the scalar result. The fixture skips its tests
 * where saturationExpLog::enabled() is false, and a separate test at the end insists that it is
 * true on a machine with the matching library and processor features.
 */
#include "dsp/SaturationExpLog.h"
#include "dsp/SaturationKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
    uint64_t bitsOf (double d)
    {
        uint64_t b;
        std::memcpy (&b, &d, sizeof b);
        return b;
    }

    double fromBits (uint64_t b)
    {
        double d;
        std::memcpy (&d, &b, sizeof d);
        return d;
    }

    // Every double within `reach` representable steps of each centre.
    void addNeighbours (std::vector<double>& values, std::initializer_list<double> centres, int reach)
    {
        // Both walks start at the centre itself, so it is added twice, and each then moves one
        // double at a time, which hits a branch limit from both sides.
        for (const auto c : centres)
        {
            auto up = c, down = c;

            for (int i = 0; i < reach; ++i)
            {
                values.push_back (up);
                values.push_back (down);
                up = std::nextafter (up, std::numeric_limits<double>::infinity());
                down = std::nextafter (down, -std::numeric_limits<double>::infinity());
            }
        }
    }

    // Index of the first value whose result differs from the reference in any bit, or -1.
    template <typename Wide, typename Reference>
    long firstMismatch (const std::vector<double>& in, Wide wide, Reference reference)
    {
        std::vector<double> out (in.size());
        wide (in.data(), out.data(), (int) in.size());

        for (size_t i = 0; i < in.size(); ++i)
            if (bitsOf (out[i]) != bitsOf (reference (in[i])))
                return (long) i;

        return -1;
    }

    class SaturationExpLogTest : public ::testing::Test
    {
    protected:
        // Skipping in SetUp keeps the test body from running, so the wide functions are not called
        // where they are disabled.
        void SetUp() override
        {
            if (! saturationExpLog::enabled())
                GTEST_SKIP() << "the wide exp and log do not run on this machine";
        }
    };
}

TEST_F (SaturationExpLogTest, ExpGivesTheLibrarysDoublesBitForBit)
{
    // A fixed seed gives the same inputs on each run, so a reported mismatch can be reproduced.
    std::mt19937_64 random (11);
    std::vector<double> in;

    // Every table entry many times over, the whole range the curves reach, the edges of the
    // main road (2^-54 and 512), tiny and huge arguments, zeros, infinities and a NaN.
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    // One random point in each of 256000 equal steps, from 0 down to about -1386, well past the
    // point near -745 where exp underflows to zero.
    for (int i = 0; i < 128 * 2000; ++i)
        in.push_back (-0.0054152123481245725 * (i + unit (random)));
    // The product of two uniform draws crowds towards 0, so small arguments are tried far more
    // often than those near -80.
    for (int i = 0; i < 2000000; ++i)
        in.push_back (-80.0 * unit (random) * unit (random));
    // From -750 to 750, which takes in overflow above about 709.8 as well as underflow.
    for (int i = 0; i < 200000; ++i)
        in.push_back ((unit (random) - 0.5) * 1500.0);
    // The mask clears the sign and the lowest exponent bit. The exponent can then never be all
    // ones, so these are finite numbers of widely varying size, made negative.
    for (int i = 0; i < 200000; ++i)
        in.push_back (-fromBits (random() & 0x7fefffffffffffffull));
    addNeighbours (in, { 0x1.0p-54, -0x1.0p-54, 512.0, -512.0, -0.0625, -0.125, -1.0, -40.0, -708.0 }, 2000);
    for (const auto v : { 0.0, -0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min() })
        in.push_back (v);

    const auto mismatch = firstMismatch (in, saturationExpLog::exp, [] (double a) { return std::exp (a); });
    EXPECT_EQ (mismatch, -1) << "exp (" << (mismatch >= 0 ? in[(size_t) mismatch] : 0.0) << ")";
}

TEST_F (SaturationExpLogTest, LogGivesTheLibrarysDoublesBitForBit)
{
    std::mt19937_64 random (12);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<double> in;

    // Every table entry, the road near 1 and its upper edge 1 + 0x1.09p-4, 1 and 2 themselves,
    // the ones and exponentials the curves meet, and some values outside [1, 2].
    for (int i = 0; i < 128 * 4000; ++i)
        in.push_back (1.0 + (i + unit (random)) / (128.0 * 4000.0));
    // 0x1.09p-4 is about 0.0647, so a width of 0.07 covers the road near 1 and runs a little past
    // its upper edge.
    for (int i = 0; i < 1000000; ++i)
        in.push_back (1.0 + 0.07 * unit (random));
    // The form 1 + exp (-2u) that log cosh needs. Once the exponential drops below 2^-53 the sum
    // rounds to exactly 1, which happens for over half of these draws.
    for (int i = 0; i < 1000000; ++i)
        in.push_back (1.0 + std::exp (-80.0 * unit (random)));
    for (int i = 0; i < 100000; ++i)
        in.push_back (1.0 + fromBits ((random() & 0x000fffffffffffffull) | 0x3c00000000000000ull));
    addNeighbours (in, { 1.0, 2.0, 1.0 + 0x1.09p-4, 1.0 + 0x1.0p-4 }, 20000);
    for (const auto v : { 0.5, 3.0, 1.0e300, 1.0e-300, 0.0 })
        in.push_back (v);

    const auto mismatch = firstMismatch (in, saturationExpLog::log, [] (double x) { return std::log (x); });
    EXPECT_EQ (mismatch, -1) << "log (" << (mismatch >= 0 ? in[(size_t) mismatch] : 0.0) << ")";
}

// The float exp and log on a sample of every float: one bit pattern in 1021 across the whole
// range of each sign, zeros, subnormals, infinities and NaN included, for counts with a partial
// group of four as well.
TEST_F (SaturationExpLogTest, FloatExpAndLogGiveTheLibrarysFloatsBitForBit)
{
    std::vector<float> in;

    // The counter is 64 bits wide because a 32-bit one would wrap before passing 0xffffffff and
    // never end the loop. The odd step makes the low mantissa bits vary too; about 4.2 million
    // floats result.
    for (uint64_t bits = 0; bits <= 0xffffffffull; bits += 1021)
    {
        float f;
        const auto b = (uint32_t) bits;
        std::memcpy (&f, &b, sizeof f);
        in.push_back (f);
    }

    // The limits of float exp: 88.72 is still finite and 88.73 overflows; -103.97 rounds to the
    // smallest subnormal and -104 to zero.
    for (const auto v : { 0.0f, -0.0f, 1.0f, 1.0e-40f, 88.72f, 88.73f, -87.33f, -103.97f, -104.0f,
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN() })
        in.push_back (v);

    const auto floatBits = [] (float f)
    {
        uint32_t b;
        std::memcpy (&b, &f, sizeof b);
        return b;
    };

    // The short counts see only the first few inputs, a zero and subnormals; they test how the end
    // of an array is handled, not the range of values.
    for (const auto count : { (int) in.size(), 1, 2, 3, 5 })
    {
        std::vector<float> e ((size_t) count), l ((size_t) count);
        saturationExpLog::expFloats (in.data(), e.data(), count);
        saturationExpLog::logFloats (in.data(), l.data(), count);

        for (size_t i = 0; i < (size_t) count; ++i)
        {
            ASSERT_EQ (floatBits (e[i]), floatBits (std::exp (in[i]))) << "exp (" << in[i] << ")";
            ASSERT_EQ (floatBits (l[i]), floatBits (std::log (in[i]))) << "log (" << in[i] << ")";
        }
    }
}

TEST_F (SaturationExpLogTest, CurvePointsGiveTheScalarCurvesBitForBit)
{
    // Curves across the drive range, inputs from silence through the series limit of the
    // tanh to far beyond full scale; every count up to 9 so that the last, partial group of
    // four is covered.
    std::mt19937 random (13);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    // Tape and transformer are plain tanh curves, while tube and air add a bias and an offset and
    // go through a separate kernel.
    for (const int mode : { saturationMode::tape, saturationMode::transformer, saturationMode::tube, saturationMode::air })
    {
        for (int n = 1; n <= 9; ++n)
        {
            for (int trial = 0; trial < 4000; ++trial)
            {
                std::vector<float> x ((size_t) n), k ((size_t) n), bias ((size_t) n), offset ((size_t) n), gain ((size_t) n);
                std::vector<SaturationCurve> curves ((size_t) n);

                for (size_t i = 0; i < (size_t) n; ++i)
                {
                    // Two trials in seven hold all inputs at zero or full drive; in the others
                    // each input draws its own, so one group of four mixes different curves.
                    const auto drive = trial % 7 == 0 ? 0.0f : trial % 7 == 1 ? 1.0f : unit (random);
                    curves[i] = makeSaturationCurve (mode, drive);
                    k[i] = curves[i].k;
                    bias[i] = curves[i].bias;
                    offset[i] = curves[i].offset;
                    gain[i] = curves[i].gain;

                    const auto pick = random() % 6;
                    // One case in six is silence and one lands within 2 percent of k * x = 0.0625,
                    // on either side of the series limit. One reaches up to 200, and the remaining
                    // three stay below 2 and crowd towards 0.
                    const auto magnitude = pick == 0 ? 0.0f
                                         : pick == 1 ? 0.0625f / k[i] * (0.98f + 0.04f * unit (random))
                                         : pick == 2 ? 200.0f * unit (random)
                                                     : 2.0f * unit (random) * unit (random);
                    // The sign is drawn separately, so silence appears as -0 as well as 0.
                    x[i] = random() % 2 == 0 ? magnitude : -magnitude;
                }

                std::vector<float> value ((size_t) n);
                std::vector<double> integral ((size_t) n);
                const auto biased = saturationKernels::isBiasedCurve (mode);

                if (biased)
                    saturationExpLog::biasedTanhCurvePoints (x.data(), k.data(), bias.data(), offset.data(), gain.data(), n,
                                                             value.data(), integral.data());
                else
                    saturationExpLog::tanhCurvePoints (x.data(), k.data(), gain.data(), n, value.data(), integral.data());

                for (size_t i = 0; i < (size_t) n; ++i)
                {
                    float expectedValue;
                    double expectedIntegral;

                    if (biased)
                    {
                        const auto point = saturationKernels::biasedCurvePoint (mode, x[i], curves[i]);
                        expectedValue = point.value;
                        expectedIntegral = point.integral;
                    }
                    else
                    {
                        // The scalar side forms the product in double and shares one exponential
                        // between value and antiderivative. Multiplying in float first would round
                        // kx differently and break the match in the last bits.
                        const auto kx = (double) curves[i].k * (double) x[i];
                        const auto e = std::exp (-2.0 * std::abs (kx));
                        expectedValue = saturationKernels::tanhCurveSample (kx, e, curves[i]);
                        expectedIntegral = saturationKernels::tanhCurveAntiderivative (kx, e, curves[i]);
                    }

                    uint32_t got, want;
                    std::memcpy (&got, &value[i], sizeof got);
                    std::memcpy (&want, &expectedValue, sizeof want);
                    ASSERT_EQ (got, want) << "mode " << mode << " x " << x[i] << " k " << k[i];
                    ASSERT_EQ (bitsOf (integral[i]), bitsOf (expectedIntegral)) << "mode " << mode << " x " << x[i] << " k " << k[i];
                }
            }
        }
    }
}

#if defined (__GLIBC__) && defined (__x86_64__)
 #include <gnu/libc-version.h>

// The check at load must not turn the kernels off where the library is the one they repeat.
TEST (SaturationExpLog, RunsWhereTheLibraryIsTheOneItRepeats)
{
    __builtin_cpu_init();

    // Only when AVX2, FMA and glibc 2.36 are all present is the result binding; elsewhere
    // enabled() may rightly be false.
    if (! __builtin_cpu_supports ("avx2") || ! __builtin_cpu_supports ("fma") || std::string (gnu_get_libc_version()) != "2.36")
        GTEST_SKIP() << "another processor or C library";

    EXPECT_TRUE (saturationExpLog::enabled());
}
#endif

#pragma once

#include "dsp/PhaseSine.h"
#include "dsp/RingBuffer.h"
#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined (__SSE__)
 #include <xmmintrin.h>
#endif

// Tells the vectoriser that a loop's iterations do not depend on one another through memory
// (its reads and writes never overlap), where it could not prove so itself.
#if defined (__GNUC__) && ! defined (__clang__)
 #define QUORVEL_INDEPENDENT_ITERATIONS _Pragma ("GCC ivdep")
#else
 #define QUORVEL_INDEPENDENT_ITERATIONS
#endif

// Inlines a lambda into its caller, as QUORVEL_INLINE_KERNEL does a function.
#if defined (__GNUC__)
 #define QUORVEL_INLINE_LAMBDA __attribute__ ((always_inline))
#else
 #define QUORVEL_INLINE_LAMBDA
#endif

// The tank's per-element arithmetic, shared by its frame-by-frame and block renders so both
// compute exactly the same values.
namespace tankKernels
{
    constexpr float kTwoPi = 6.2831853f;
    constexpr float kHalfPi = 1.5707964f;
    constexpr float kInvSqrt8 = 0.35355339f;
    constexpr int kNumLines = 16;

    // Output taps of the feedback lines into the two channels.
    constexpr float kTapFirst[kNumLines] = { 1, 1, -1, 1, 1, -1, 1, -1, 1, 1, -1, -1, 1, -1, -1, 1 };
    constexpr float kTapSecond[kNumLines] = { 1, -1, 1, 1, -1, -1, 1, 1, -1, 1, 1, -1, -1, -1, 1, 1 };

    // The two channels side by side as the lanes of one register, for the recursions that run
    // along the frames. Elementwise arithmetic in each lane, so each gives its channel's bits.
   #if defined (__GNUC__)
    using StereoLanes = float __attribute__ ((vector_size (8)));
   #else
    struct StereoLanes
    {
        float lane[2];

        float& operator[] (int i) noexcept { return lane[i]; }
        float operator[] (int i) const noexcept { return lane[i]; }
        friend StereoLanes operator+ (StereoLanes a, StereoLanes b) noexcept { return { a[0] + b[0], a[1] + b[1] }; }
        friend StereoLanes operator- (StereoLanes a, StereoLanes b) noexcept { return { a[0] - b[0], a[1] - b[1] }; }
        friend StereoLanes operator* (StereoLanes a, StereoLanes b) noexcept { return { a[0] * b[0], a[1] * b[1] }; }
        StereoLanes& operator+= (StereoLanes b) noexcept { return *this = *this + b; }
        StereoLanes& operator-= (StereoLanes b) noexcept { return *this = *this - b; }
    };
   #endif

    using phaseSine::exceeds;
    using phaseSine::sineOfPhase;

    // Minus 2 pi once above 2 pi.
    inline float advancePhase (float phase, float increment) noexcept
    {
        const auto next = phase + increment;
        return next - kTwoPi * exceeds (next, kTwoPi);
    }

    // Read delay of a feedback line: its length swung by the LFO's sine; `swing` is the
    // modulation depth held to the length minus 3.
    inline float lineReadDelay (float length, float phase, float swing) noexcept
    {
        return length + sineOfPhase (phase) * swing;
    }

    // Linear interpolation `whole + frac` samples behind the newest sample, `extraAge` further
    // back for a read made before that many newer samples were pushed.
    inline float interpolate (float newer, float older, float frac) noexcept
    {
        return newer + (older - newer) * frac;
    }

    inline float readLinearAt (const RingBuffer& ring, uint32_t whole, float frac, uint32_t extraAge) noexcept
    {
        return interpolate (ring.sampleAt (whole + extraAge), ring.sampleAt (whole + extraAge + 1u), frac);
    }

    inline float readLinear (const RingBuffer& ring, float delay) noexcept
    {
        const auto whole = (uint32_t) delay;
        return readLinearAt (ring, whole, delay - (float) whole, 0u);
    }

    // Catmull-Rom cubic between y1 and y2.
    inline float catmullRom (float y0, float y1, float y2, float y3, float t) noexcept
    {
        return y1 + t * ((y2 - y0) * 0.5f
                         + t * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3)
                                + t * (1.5f * (y1 - y2) + (y3 - y0) * 0.5f)));
    }

    // Splits a line's read at the damping corner and applies each band's loss for one pass.
    inline float decayedLineOutput (float v, float& dampState, float dampingCoefficient, float lowGain, float highGain) noexcept
    {
        dampState += (v - dampState) * dampingCoefficient;
        return lowGain * dampState + highGain * (v - dampState);
    }

    // Frozen lines keep their content without loss or damping.
    inline float frozenGain (float gain, float freezeAmount) noexcept
    {
        return gain + (1.0f - gain) * freezeAmount;
    }

    inline float modulationSwing (float length, float depth) noexcept
    {
        return std::min (length - 3.0f, depth);
    }

    struct LineMix
    {
        float mean, first, second;
    };

    // The lines' mean (for the Householder reflection) and their two output sums, each summed
    // in four lanes of lines l, l + 4, l + 8, l + 12; out (l) is line l's output.
    template <typename LineOutput>
    QUORVEL_INLINE_KERNEL LineMix mixLines (LineOutput&& out, float lateNorm) noexcept
    {
        float sum[4] {}, first[4] {}, second[4] {};

        for (int i = 0; i < kNumLines; i += 4)
            QUORVEL_VECTORISED_LOOP
            for (int lane = 0; lane < 4; ++lane)
            {
                const auto o = out (i + lane);
                sum[lane] += o;
                first[lane] += o * kTapFirst[i + lane];
                second[lane] += o * kTapSecond[i + lane];
            }

        return { 0.125f * ((sum[0] + sum[1]) + (sum[2] + sum[3])),
                 lateNorm * ((first[0] + first[1]) + (first[2] + first[3])),
                 lateNorm * ((second[0] + second[1]) + (second[2] + second[3])) };
    }

    // What a line receives: its output reflected about the mean, plus the diffused input with
    // the line's sign (+1 for lines 0..7, -1 for 8..15).
    inline float lineInput (float out, float mean, float diffused, float inputGain, float sign) noexcept
    {
        return (out - mean) + inputGain * diffused * sign;
    }

    inline float lineSign (int line) noexcept
    {
        return line < 8 ? 1.0f : -1.0f;
    }

    // The butterflies of an 8-point Hadamard transform: strides 1, 2 and 4, each pair (a, b)
    // becoming (a + b, a - b).
    constexpr int kHadamardPairs[12][2] = { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 },
                                            { 0, 2 }, { 1, 3 }, { 4, 6 }, { 5, 7 },
                                            { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };

    inline void butterfly (float& a, float& b) noexcept
    {
        const auto sum = a + b;
        b = a - b;
        a = sum;
    }

    inline void hadamard8 (float (&x)[8]) noexcept
    {
        for (const auto& pair : kHadamardPairs)
            butterfly (x[pair[0]], x[pair[1]]);
    }

    // The output's band limit: a one-pole low cut, then a one-pole high cut of what it leaves.
    // Sample is a float, or StereoLanes for both channels at once.
    template <typename Sample>
    inline Sample bandLimit (Sample y, Sample& low, Sample& high, Sample lowCut, Sample highCut, Sample gain) noexcept
    {
        low += (y - low) * lowCut;
        high += (y - low - high) * highCut;
        return high * gain;
    }

    // bandLimit as two stages for runStaggered: the low cut gives y - low, the high cut of that
    // the output.
    template <typename Sample>
    QUORVEL_INLINE_KERNEL Sample bandLimitLowStage (Sample y, Sample& low, Sample lowCut) noexcept
    {
        low += (y - low) * lowCut;
        return y - low;
    }

    template <typename Sample>
    QUORVEL_INLINE_KERNEL Sample bandLimitHighStage (Sample aboveLow, Sample& high, Sample highCut, Sample gain) noexcept
    {
        high += (aboveLow - high) * highCut;
        return high * gain;
    }

    template <int numStages, typename Function, int... I>
    QUORVEL_INLINE_KERNEL void forEachStageFromLast (Function&& function, std::integer_sequence<int, I...>) noexcept
    {
        (function (std::integral_constant<int, numStages - 1 - I> {}), ...);
    }

    // Runs a chain of recursions over numFrames frames as a pipeline: pass i runs stage s on
    // frame i - s, with what stage s - 1 gave that frame in the pass before. A pass's stages
    // then never wait on one another, so their loop-carried chains overlap instead of adding up
    // along each frame. Every stage still sees its frames in order, so every value is the one the
    // stages give one frame at a time. stage (std::integral_constant<int, s>, x) is stage s on x;
    // load (i) is frame i's input and store (i, y) takes its output.
    template <int numStages, typename Value, typename Load, typename Stage, typename Store>
    QUORVEL_INLINE_KERNEL void runStaggered (int numFrames, Load&& load, Stage&& stage, Store&& store) noexcept
    {
        Value pipe[(size_t) numStages] {};

        const auto pass = [&] (int i, auto guarded) QUORVEL_INLINE_LAMBDA
        {
            forEachStageFromLast<numStages> ([&] (auto s) QUORVEL_INLINE_LAMBDA
            {
                constexpr auto index = decltype (s)::value;
                const auto frame = i - index;

                if (decltype (guarded)::value && (frame < 0 || frame >= numFrames))
                    return;

                if constexpr (index == 0)
                    pipe[0] = stage (s, load (i));
                else
                    pipe[index] = stage (s, pipe[index - 1]);

                if constexpr (index == numStages - 1)
                    store (frame, pipe[index]);
            }, std::make_integer_sequence<int, numStages> {});
        };

        // Filling and draining the pipe, some stages have no frame; in between all have.
        const auto passes = numFrames + numStages - 1;
        auto i = 0;

        for (; i < std::min (numStages - 1, passes); ++i)
            pass (i, std::true_type {});

        for (; i < numFrames; ++i)
            pass (i, std::false_type {});

        for (; i < passes; ++i)
            pass (i, std::true_type {});
    }

    inline float earlySumFirst (const float (&io)[8]) noexcept
    {
        return io[0] + io[1] + io[2] + io[3] + io[4] + io[5] + io[6] + io[7];
    }

    inline float earlySumSecond (const float (&io)[8]) noexcept
    {
        return io[0] - io[1] + io[2] - io[3] + io[4] - io[5] + io[6] - io[7];
    }

    // dst[c][r] = src[r][c] for firstRow <= r < rows and c < cols: the passes that run along the
    // frames and those that run across the lines trade their arrays so.
    template <size_t srcRows, size_t srcCols, size_t dstRows, size_t dstCols>
    inline void transpose (const float (&src)[srcRows][srcCols], float (&dst)[dstRows][dstCols], int rows, int cols, int firstRow = 0) noexcept
    {
        auto r = firstRow;

       #if defined (__SSE__)
        // Four by four in registers; the rest one by one.
        for (; r + 4 <= rows; r += 4)
        {
            auto c = 0;

            for (; c + 4 <= cols; c += 4)
            {
                auto row0 = _mm_loadu_ps (&src[r + 0][c]);
                auto row1 = _mm_loadu_ps (&src[r + 1][c]);
                auto row2 = _mm_loadu_ps (&src[r + 2][c]);
                auto row3 = _mm_loadu_ps (&src[r + 3][c]);
                _MM_TRANSPOSE4_PS (row0, row1, row2, row3);
                _mm_storeu_ps (&dst[c + 0][r], row0);
                _mm_storeu_ps (&dst[c + 1][r], row1);
                _mm_storeu_ps (&dst[c + 2][r], row2);
                _mm_storeu_ps (&dst[c + 3][r], row3);
            }

            for (; c < cols; ++c)
                for (int k = r; k < r + 4; ++k)
                    dst[c][k] = src[k][c];
        }
       #endif

        for (; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                dst[c][r] = src[r][c];
    }
}

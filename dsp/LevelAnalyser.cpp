/*
 * Keeps one-pole averages of each channel's square and of the left-right product, plus peak
 * envelopes that jump up at once and decay exponentially. A block copies this state into a
 * Running, advances it sample by sample, and hands it to publish, which stores it back and derives
 * the readings. The plain members belong to whoever processes, so prepare must not overlap a
 * block; only the atomics are meant for concurrent readers. Each atomic is relaxed and
 * independent, so a reader may pair a new peak with an older RMS.
 */
#include "dsp/LevelAnalyser.h"

#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr double kRmsSeconds = 0.3;
    constexpr double kPeakReleaseSeconds = 0.4;
    // Compared with a mean-square quantity, not an amplitude: equal channels reach it at an RMS of
    // about 3.2e-5.
    constexpr float kCorrelationFloor = 1.0e-9f;
}

void LevelAnalyser::prepare (double sampleRate)
{
    // The comparison also sends a NaN rate to the fallback.
    const auto fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    // The weight of old input falls to 1/e after the time constant: at 48 kHz, 0.3 s is 14400
    // samples, giving about 0.99993.
    meanSquareCoefficient = (float) std::exp (-1.0 / (fs * kRmsSeconds));
    peakRelease = (float) std::exp (-1.0 / (fs * kPeakReleaseSeconds));

    for (int ch = 0; ch < 2; ++ch)
    {
        meanSquare[ch] = peakEnvelope[ch] = 0.0f;
        peak[ch].store (0.0f, std::memory_order_relaxed);
        rms[ch].store (0.0f, std::memory_order_relaxed);
    }

    productMean = 0.0f;
    correlation.store (0.0f, std::memory_order_relaxed);
}

LevelAnalyser::Running LevelAnalyser::running() const noexcept
{
    return { meanSquare[0], meanSquare[1], peakEnvelope[0], peakEnvelope[1], productMean };
}

// Weighting new input by 1 - c makes a steady signal settle at its own mean square. A NaN sample
// fails the peak comparison, so that envelope just decays, but it does enter the averages.
inline void LevelAnalyser::step (Running& v, float l, float rr) const noexcept
{
    const auto c = meanSquareCoefficient, r = peakRelease, input = 1.0f - c;
    const auto al = std::abs (l), ar = std::abs (rr);

    v.pkL = al > v.pkL ? al : v.pkL * r;
    v.pkR = ar > v.pkR ? ar : v.pkR * r;
    v.msL = v.msL * c + l * l * input;
    v.msR = v.msR * c + rr * rr * input;
    v.p = v.p * c + l * rr * input;
}

void LevelAnalyser::process (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples < 1)
        return;

    // Identical channels make the product equal the squares, so mono reads as correlation 1 once
    // above the floor.
    if (right == nullptr)
        right = left;

    auto v = running();

    for (int i = 0; i < numSamples; ++i)
        step (v, left[i], right[i]);

    publish (v);
}

#if defined (__SSE2__)
namespace
{
    // One analyser's running values in two registers, (msL, msR, p, -) and (pkL, pkR, 0, 0):
    // step's operations lane by lane, so the same bits, with no branch for the peaks.
    struct Lanes
    {
        __m128 meanSquares, peaks;
    };

    QUORVEL_INLINE_KERNEL void stepLanes (Lanes& v, float l, float r, __m128 c, __m128 input, __m128 release) noexcept
    {
        // lr is (l, r, 0, 0), x is (l, r, l, r) and y is (l, r, r, r), so x * y gives l², r² and
        // l·r; the fourth lane is never read.
        const auto lr = _mm_unpacklo_ps (_mm_set_ss (l), _mm_set_ss (r));
        const auto x = _mm_shuffle_ps (lr, lr, _MM_SHUFFLE (1, 0, 1, 0));
        const auto y = _mm_shuffle_ps (lr, lr, _MM_SHUFFLE (1, 1, 1, 0));
        v.meanSquares = _mm_add_ps (_mm_mul_ps (v.meanSquares, c), _mm_mul_ps (_mm_mul_ps (x, y), input));

        const auto magnitudes = _mm_and_ps (lr, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        // The mask picks the magnitude where it is higher and the decayed peak elsewhere, NaN
        // included.
        const auto rising = _mm_cmpgt_ps (magnitudes, v.peaks);
        v.peaks = _mm_or_ps (_mm_and_ps (rising, magnitudes), _mm_andnot_ps (rising, _mm_mul_ps (v.peaks, release)));
    }
}
#endif

void LevelAnalyser::processTogether (LevelAnalyser& a, const Runs& blockOfA, LevelAnalyser& b, const Runs& blockOfB,
                                     int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    // The analysers must be distinct objects, or the second publish would overwrite the first.
    // Left pointers are not checked here.
    auto va = a.running(), vb = b.running();

   #if defined (__SSE2__)
    Lanes la { _mm_setr_ps (va.msL, va.msR, va.p, 0.0f), _mm_setr_ps (va.pkL, va.pkR, 0.0f, 0.0f) };
    Lanes lb { _mm_setr_ps (vb.msL, vb.msR, vb.p, 0.0f), _mm_setr_ps (vb.pkL, vb.pkR, 0.0f, 0.0f) };
    const auto ca = _mm_set1_ps (a.meanSquareCoefficient), cb = _mm_set1_ps (b.meanSquareCoefficient);
    const auto ia = _mm_set1_ps (1.0f - a.meanSquareCoefficient), ib = _mm_set1_ps (1.0f - b.meanSquareCoefficient);
    const auto ra = _mm_set1_ps (a.peakRelease), rb = _mm_set1_ps (b.peakRelease);
   #endif

    // Stretches in which neither block changes run.
    for (int i = 0; i < numSamples;)
    {
        // With first lengths 100 and 300 in 512 frames, the stretches are 0-99, 100-299 and
        // 300-511. Second runs are indexed from their own start, hence the offsets.
        const auto inSecondA = i >= blockOfA.firstLength, inSecondB = i >= blockOfB.firstLength;
        const auto offsetA = inSecondA ? blockOfA.firstLength : 0, offsetB = inSecondB ? blockOfB.firstLength : 0;
        const auto runA = inSecondA ? 1 : 0, runB = inSecondB ? 1 : 0;
        const auto* leftA = blockOfA.left[runA];
        const auto* rightA = blockOfA.right[runA] != nullptr ? blockOfA.right[runA] : leftA;
        const auto* leftB = blockOfB.left[runB];
        const auto* rightB = blockOfB.right[runB] != nullptr ? blockOfB.right[runB] : leftB;

        auto end = numSamples;

        // Only a boundary still ahead may shorten the stretch, which keeps end above i and the
        // outer loop advancing.
        if (! inSecondA)
            end = std::min (end, blockOfA.firstLength);

        if (! inSecondB)
            end = std::min (end, blockOfB.firstLength);

        for (; i < end; ++i)
        {
           #if defined (__SSE2__)
            stepLanes (la, leftA[i - offsetA], rightA[i - offsetA], ca, ia, ra);
            stepLanes (lb, leftB[i - offsetB], rightB[i - offsetB], cb, ib, rb);
           #else
            a.step (va, leftA[i - offsetA], rightA[i - offsetA]);
            b.step (vb, leftB[i - offsetB], rightB[i - offsetB]);
           #endif
        }
    }

   #if defined (__SSE2__)
    const auto unpack = [] (const Lanes& lanes, Running& v)
    {
        float ms[4], pk[4];
        _mm_storeu_ps (ms, lanes.meanSquares);
        _mm_storeu_ps (pk, lanes.peaks);
        v = { ms[0], ms[1], pk[0], pk[1], ms[2] };
    };

    unpack (la, va);
    unpack (lb, vb);
   #endif

    a.publish (va);
    b.publish (vb);
}

void LevelAnalyser::publish (Running v) noexcept
{
    auto msL = v.msL, msR = v.msR, pkL = v.pkL, pkR = v.pkR, p = v.p;

    // Non-finite input would otherwise stick in the running state and freeze the meters.
    if (! std::isfinite (msL + msR + p + pkL + pkR))
        msL = msR = p = pkL = pkR = 0.0f;

    meanSquare[0] = msL; meanSquare[1] = msR;
    peakEnvelope[0] = pkL; peakEnvelope[1] = pkR;
    productMean = p;

    peak[0].store (pkL, std::memory_order_relaxed);
    peak[1].store (pkR, std::memory_order_relaxed);
    rms[0].store (std::sqrt (msL), std::memory_order_relaxed);
    rms[1].store (std::sqrt (msR), std::memory_order_relaxed);

    // The floor avoids dividing by zero when either channel is silent; the clamp absorbs rounding
    // that could push the ratio just past 1.
    const auto d = std::sqrt (msL * msR);
    correlation.store (d > kCorrelationFloor ? std::clamp (p / d, -1.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
}

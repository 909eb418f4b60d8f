/*
 * Measures a stereo stream block by block: each sample updates a decaying peak per channel and
 * one-pole averages of the two squares and of the left-right product. These running values are
 * plain members carried from block to block, and the results go out through relaxed atomics at the
 * end, so a reader can pair values from different blocks. prepare derives the decay factors from
 * the sample rate and has to come before process.
 */
#include "dsp/LevelAnalyser.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kRmsSeconds = 0.3;
    constexpr double kPeakReleaseSeconds = 0.4;
    constexpr float kCorrelationFloor = 1.0e-9f;
}

void LevelAnalyser::prepare (double sampleRate)
{
    const auto fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    // A factor of exp (-1 / (fs T)) shrinks old content to 1/e after T seconds, here 14400 samples
    // at 48 kHz.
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

void LevelAnalyser::process (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples < 1)
        return;

    if (right == nullptr)
        right = left;

    const auto c = meanSquareCoefficient, r = peakRelease, input = 1.0f - c;
    float msL = meanSquare[0], msR = meanSquare[1], pkL = peakEnvelope[0], pkR = peakEnvelope[1], p = productMean;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = left[i], rr = right[i];
        const auto al = std::abs (l), ar = std::abs (rr);

        pkL = al > pkL ? al : pkL * r;
        pkR = ar > pkR ? ar : pkR * r;
        msL = msL * c + l * l * input;
        msR = msR * c + rr * rr * input;
        p = p * c + l * rr * input;
    }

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

    const auto d = std::sqrt (msL * msR);
    // Dividing by the geometric mean of the two powers cancels the level: equal channels give 1,
    // inverted ones -1. Near silence gives 0, which avoids 0 / 0, and the clamp absorbs rounding.
    correlation.store (d > kCorrelationFloor ? std::clamp (p / d, -1.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
}

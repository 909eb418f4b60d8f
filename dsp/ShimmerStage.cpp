#include "dsp/ShimmerStage.h"

#include "dsp/FloatBits.h"
#include "dsp/OnePole.h"
#include "dsp/PhaseSine.h"
#include "dsp/ReverbTankKernels.h"
#include "dsp/ReverbWetFilter.h"
#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr uint32_t kRandomSeed = 0xB55A53B8u;
    constexpr float kDiffuserCoefficient = 0.62f;
    // One row per channel. The lengths differ between the rows, so left and right are smeared
    // differently.
    constexpr float kDiffuserLengths[2][4] = { { 211.0f, 431.0f, 823.0f, 1447.0f },      // samples at 48 kHz
                                               { 223.0f, 449.0f, 839.0f, 1481.0f } };
    constexpr double kJitterSeconds = 0.03;
    constexpr float kWindowSpread = 0.25f;   // windows vary by +-25 %
    constexpr float kFifthGroupLevel = 0.3f;
    constexpr float kMinWindowEnergy = 0.000001f;

    // Heads 0..2 play an octave up, 3 and 4 an octave and a fifth up.
    constexpr int kOctaveHeads = 3;
    constexpr double kBaseWindowSeconds[ShimmerStage::kNumHeads] = { 0.09, 0.09, 0.09, 0.13, 0.13 };
    constexpr float kSpeed[ShimmerStage::kNumHeads] = { 1.0f, 1.0f, 1.0f, 2.0f, 2.0f };
    // The largest start, 2/3, lies below the shortest possible window of 0.75, so each head begins
    // inside its window.
    constexpr float kInitialPhase[ShimmerStage::kNumHeads] = { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 0.0f, 0.5f };  // of the base window
    constexpr float kInitialWindowFactor[ShimmerStage::kNumHeads] = { 0.31659353f, 0.48330015f, 0.8992222f, 0.7271295f, 0.65927017f };
    constexpr float kInitialOffset[ShimmerStage::kNumHeads] = { 0.875707f, 0.005915165f, 0.9747592f, 0.9882191f, 0.7084095f };  // of jitterRange


    float spreadWindow (float factor, float base) noexcept
    {
        // Maps 0..1 to 0.75..1.25 times the base. A 0.09 s window at 48 kHz, 4320 samples, varies
        // from 3240 to 5400.
        return ((2.0f * factor - 1.0f) * kWindowSpread + 1.0f) * base;
    }
}

void ShimmerStage::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    rateScale = (float) (sampleRate / 48000.0);
    jitterRange = (float) (sampleRate * kJitterSeconds);

    for (int h = 0; h < kNumHeads; ++h)
    {
        baseWindow[h] = (float) (kBaseWindowSeconds[h] * sampleRate);
        speed[h] = kSpeed[h];
    }

    // The longest window at +25 % plus the largest offset, with room to spare.
    const auto inputLength = (int) (0.13 * 1.25 * sampleRate + kJitterSeconds * sampleRate) + 40;
    inputL.resize (inputLength);
    inputR.resize (inputLength);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kDiffusersPerChannel; ++i)
            diffusers[ch * kDiffusersPerChannel + i].configure (kDiffuserLengths[ch][i], rateScale, kDiffuserCoefficient);

    shortestDiffuserRun = Diffuser::kMaxBlock;

    for (const auto& diffuser : diffusers)
        shortestDiffuserRun = std::min (shortestDiffuserRun, diffuser.getDelay());

    setFilters (6000.0f, 250.0f);
    reset();
}

void ShimmerStage::reset()
{
    inputL.clear();
    inputR.clear();

    for (auto& diffuser : diffusers)
        diffuser.clear();

    for (int h = 0; h < kNumHeads; ++h)
    {
        // Phases are fractions of the base window, so baseWindow and jitterRange must be set
        // before reset.
        phase[h] = kInitialPhase[h] * baseWindow[h];
        window[h] = spreadWindow (kInitialWindowFactor[h], baseWindow[h]);
        offset[h] = kInitialOffset[h] * jitterRange;
    }

    for (int ch = 0; ch < 2; ++ch)
        lowPassState[ch] = highPassState[ch] = 0.0f;

    randomState = kRandomSeed;
}

void ShimmerStage::setFilters (float lowPassHz, float highPassHz)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        lowPassCoefficient[ch] = onePoleCoefficient (lowPassHz, sampleRate);
        highPassCoefficient[ch] = onePoleCoefficient (highPassHz, sampleRate);
    }
}

float ShimmerStage::nextRandom() noexcept
{
    // Xorshift: a non-zero state stays non-zero, while a zero state would return 0 for good, so
    // the seed must not be 0.
    auto x = randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState = x;
    // The upper 24 bits fit a float exactly, so the result is at least 0 and stays below 1 without
    // rounding up to it.
    return (float) (x >> 8) * 0x1p-24f;
}

QUORVEL_WIDE_VECTORS int ShimmerStage::advanceHeads() noexcept
{
    // Whole-vector steps over the lanes: scalar stores into the phases right before the vector
    // loads of them would stall every sample, while a head wraps only once per window.
    QUORVEL_VECTORISED_LOOP
    for (int h = 0; h < kLanes; ++h)
        phase[h] += speed[h];

    auto wraps = 0.0f;

    QUORVEL_VECTORISED_LOOP
    for (int h = 0; h < kLanes; ++h)
        wraps += 1.0f - phaseSine::exceeds (window[h], phase[h]);

    if (wraps > 0.0f)
    {
        for (int h = 0; h < kNumHeads; ++h)
        {
            if (phase[h] >= window[h])
            {
                phase[h] -= window[h];
                window[h] = spreadWindow (nextRandom(), baseWindow[h]);
                offset[h] = nextRandom() * jitterRange;
            }
        }
    }

    // Zero where the head jumps back by a window, so the jumps are silent.
    QUORVEL_VECTORISED_LOOP
    for (int h = 0; h < kLanes; ++h)
        headGain[h] = phaseSine::sineOfPhase (phase[h] * phaseSine::kPi / window[h]);

    auto nearest = std::numeric_limits<uint32_t>::max();

    // The delay shrinks by `speed` per sample, so the head plays at 1 + speed times real time.
    // Both input rings have the same size and write position.
    for (int h = 0; h < kNumHeads; ++h)
    {
        headDelay[h] = inputL.clampDelay (std::max (2.0f, window[h] - phase[h] + offset[h]));
        nearest = std::min (nearest, headDelay[h].whole);
    }

    return (int) nearest;
}

QUORVEL_WIDE_VECTORS void ShimmerStage::planHeads (int numSamples) noexcept
{
    // The phases in order, sample by sample, as advanceHeads steps them: all lanes as one vector,
    // a stretch of samples at a time into rows of the plan. A phase only rises between wraps, so
    // when no lane stands at its window after a stretch's last step, none wrapped on the way; a
    // stretch in which some head wraps is stepped again head by head, as advanceHeads does, for
    // its draws in the same order of samples and heads. The windows and offsets hold between
    // wraps, so they are filled in runs.
    constexpr int kStretch = 32;
    int filledTo[kNumHeads] {};

    const auto fillTo = [this, &filledTo] (int h, int end)
    {
        std::fill (plan.window[h] + filledTo[h], plan.window[h] + end, window[h]);
        std::fill (plan.offset[h] + filledTo[h], plan.offset[h] + end, offset[h]);
        filledTo[h] = end;
    };

    for (int start = 0; start < numSamples; start += kStretch)
    {
        const auto steps = std::min (kStretch, numSamples - start);
        float p[kLanes];

        for (int h = 0; h < kLanes; ++h)
            p[h] = phase[h];

        for (int k = start; k < start + steps; ++k)
        {
            QUORVEL_VECTORISED_LOOP
            for (int h = 0; h < kLanes; ++h)
            {
                p[h] += speed[h];
                plan.phaseRows[k][h] = p[h];
            }
        }

        // p >= window by the bit patterns of the non-negative floats, in integers, which may be
        // gathered in any order.
        uint32_t reached = 0;

        for (int h = 0; h < kLanes; ++h)
            reached |= ~(uint32_t) (bitsOf (p[h]) - bitsOf (window[h]));

        if ((reached >> 31) == 0)
        {
            for (int h = 0; h < kLanes; ++h)
                phase[h] = p[h];

            continue;
        }

        for (int k = start; k < start + steps; ++k)
        {
            for (int h = 0; h < kNumHeads; ++h)
            {
                phase[h] += speed[h];

                if (phase[h] >= window[h])
                {
                    fillTo (h, k);
                    phase[h] -= window[h];
                    window[h] = spreadWindow (nextRandom(), baseWindow[h]);
                    offset[h] = nextRandom() * jitterRange;
                }

                plan.phaseRows[k][h] = phase[h];
            }
        }
    }

    for (int h = 0; h < kNumHeads; ++h)
        fillTo (h, numSamples);

    tankKernels::transpose (plan.phaseRows, plan.phase, numSamples, kNumHeads);

    // The window values and read delays along the samples, head by head. The delays are
    // clampDelay (max (2, window - phase + offset)) with the comparisons made on bit patterns,
    // which order like the values for the non-negative sums here (a negative one would read
    // as 2 all the same), so that the loops vectorise.
    const auto twoBits = bitsOf (2.0f);
    const auto longestBits = bitsOf (inputL.longestDelay());

    for (int h = 0; h < kNumHeads; ++h)
    {
        const auto* ph = plan.phase[h];
        const auto* wh = plan.window[h];
        const auto* oh = plan.offset[h];
        auto* gain = plan.gain[h];
        auto* whole = plan.whole[h];
        auto* frac = plan.frac[h];

        for (int k = 0; k < numSamples; ++k)
            gain[k] = phaseSine::sineOfPhase (ph[k] * phaseSine::kPi / wh[k]);

        for (int k = 0; k < numSamples; ++k)
        {
            const auto delay = floatOfBits (std::min (std::max (bitsOf (wh[k] - ph[k] + oh[k]), twoBits), longestBits));
            const auto samples = (int32_t) delay;
            whole[k] = (uint32_t) samples;
            frac[k] = delay - (float) samples;
        }
    }

    const auto minEnergyBits = bitsOf (kMinWindowEnergy);

    for (int k = 0; k < numSamples; ++k)
    {
        float energy[2] {};

        for (int h = 0; h < kOctaveHeads; ++h)
            energy[0] += plan.gain[h][k] * plan.gain[h][k];

        for (int h = kOctaveHeads; h < kNumHeads; ++h)
            energy[1] += plan.gain[h][k] * plan.gain[h][k];

        // Sums of squares: never negative.
        plan.groupGain[0][k] = 1.0f / std::sqrt (floatOfBits (std::max (bitsOf (energy[0]), minEnergyBits)));
        plan.groupGain[1][k] = kFifthGroupLevel / std::sqrt (floatOfBits (std::max (bitsOf (energy[1]), minEnergyBits)));
    }

    for (int k = 0; k < numSamples; ++k)
    {
        auto nearest = plan.whole[0][k];

        for (int h = 1; h < kNumHeads; ++h)
            nearest = std::min (nearest, plan.whole[h][k]);

        plan.nearest[k] = (int) nearest;
    }
}

namespace
{
    // One head's terms over a run of samples whose reads advance by Stride places a sample
    // without passing the ring's end: each read takes places Stride * j and Stride * j + 1 from
    // the run's first, so they load in whole vectors and are sorted into lanes by shuffles
    // instead of being fetched one by one.
    template <int Stride>
    QUORVEL_INLINE_KERNEL void mixHeadRun (const float* __restrict left, const float* __restrict right, int n,
                                           const float* __restrict gain, const float* __restrict frac,
                                           float* __restrict sumL, float* __restrict sumR) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const auto olderL = left[Stride * j], newerL = left[Stride * j + 1];
            const auto olderR = right[Stride * j], newerR = right[Stride * j + 1];
            sumL[j] += gain[j] * (newerL + (olderL - newerL) * frac[j]);
            sumR[j] += gain[j] * (newerR + (olderR - newerR) * frac[j]);
        }
    }
}

QUORVEL_WIDE_VECTORS void ShimmerStage::mixPlanned (int from, int to, int heldFrom, float* outFirst, float* outSecond) noexcept
{
    // Both input rings have the same size and write position: each read's two places serve both,
    // as in the rings' readFractional. Head by head along the samples, each group's sums taking
    // its heads in the same order as sample by sample. Between a head's wraps its delay shrinks
    // by its speed a sample, so its reads advance by 1 + speed places; the runs where they do,
    // up to the ring's end, are read in vectors, any other sample on its own.
    const auto left = inputL.cursor(), right = inputR.cursor();
    float sums[2][2][kMaxPlan];   // [channel][group][sample]

    for (int g = 0; g < 2; ++g)
    {
        std::fill (sums[0][g] + from, sums[0][g] + to, 0.0f);
        std::fill (sums[1][g] + from, sums[1][g] + to, 0.0f);
    }

    for (int h = 0; h < kNumHeads; ++h)
    {
        const auto group = h < kOctaveHeads ? 0 : 1;
        const auto* whole = plan.whole[h];
        const auto* gain = plan.gain[h];
        const auto* frac = plan.frac[h];
        auto* sumL = sums[0][group];
        auto* sumR = sums[1][group];
        const auto wholeStep = (uint32_t) kSpeed[h];
        const auto stride = 1u + wholeStep;

        for (int k = from; k < to;)
        {
            const auto newest = left.writePosition + (uint32_t) (k - heldFrom) - 1u - whole[k];
            const auto older = (newest - 1u) & left.mask;

            // The run's last newer place must not pass the ring's end.
            auto end = k + 1;

            if (older < left.mask)
            {
                const auto last = std::min (to, k + 1 + (int) ((left.mask - 1u - older) / stride));

                // Eight steps at a time, then step by step to the run's end.
                while (end + 8 <= last)
                {
                    uint32_t off = 0;

                    QUORVEL_VECTORISED_LOOP
                    for (int j = 0; j < 8; ++j)
                        off |= (whole[end + j - 1] - whole[end + j]) ^ wholeStep;

                    if (off != 0)
                        break;

                    end += 8;
                }

                while (end < last && whole[end - 1] - whole[end] == wholeStep)
                    ++end;
            }

            if (end - k > 1)
            {
                if (stride == 2u)
                    mixHeadRun<2> (left.storage + older, right.storage + older, end - k, gain + k, frac + k, sumL + k, sumR + k);
                else
                    mixHeadRun<3> (left.storage + older, right.storage + older, end - k, gain + k, frac + k, sumL + k, sumR + k);
            }
            else
            {
                const auto a = (size_t) (newest & left.mask), b = (size_t) older;
                sumL[k] += gain[k] * (left.storage[a] + (left.storage[b] - left.storage[a]) * frac[k]);
                sumR[k] += gain[k] * (right.storage[a] + (right.storage[b] - right.storage[a]) * frac[k]);
            }

            k = end;
        }
    }

    for (int k = from; k < to; ++k)
    {
        outFirst[k] = plan.groupGain[0][k] * sums[0][0][k] + plan.groupGain[1][k] * sums[0][1][k];
        outSecond[k] = plan.groupGain[0][k] * sums[1][0][k] + plan.groupGain[1][k] * sums[1][1][k];
    }
}

QUORVEL_WIDE_VECTORS void ShimmerStage::mixHeads (uint32_t unpushed, float& outFirst, float& outSecond) noexcept
{
    float sumL[2] {}, sumR[2] {}, energy[2] {};

    for (int h = 0; h < kNumHeads; ++h)
    {
        const auto w = headGain[h];
        const auto group = h < kOctaveHeads ? 0 : 1;
        sumL[group] += w * inputL.readFractional (headDelay[h], unpushed);
        sumR[group] += w * inputR.readFractional (headDelay[h], unpushed);
        energy[group] += w * w;
    }

    // Power normalisation keeps the level steady while the windows overlap.
    const auto gainA = 1.0f / std::sqrt (std::max (energy[0], kMinWindowEnergy));
    const auto gainB = kFifthGroupLevel / std::sqrt (std::max (energy[1], kMinWindowEnergy));
    outFirst = gainA * sumL[0] + gainB * sumL[1];
    outSecond = gainA * sumR[0] + gainB * sumR[1];
}

void ShimmerStage::smearAndBandLimit (float* first, float* second, int numSamples) noexcept
{
    // Each all-pass takes runs shorter than its delay in one go.
    for (int start = 0; start < numSamples; start += shortestDiffuserRun)
    {
        const auto n = std::min (shortestDiffuserRun, numSamples - start);

        for (int i = 0; i < kDiffusersPerChannel; ++i)
        {
            diffusers[i].processBlock (first + start, n);
            diffusers[kDiffusersPerChannel + i].processBlock (second + start, n);
        }
    }

    // Both channels as the lanes of one register, the high-pass a frame behind the low-pass, so
    // that the two recursions overlap instead of running one after the other, channel by channel.
    using Lanes = ReverbWetFilter::Lanes;
    Lanes lowPass { lowPassState[0], lowPassState[1] }, highPass { highPassState[0], highPassState[1] };
    const Lanes lowPassC { lowPassCoefficient[0], lowPassCoefficient[1] };
    const Lanes highPassC { highPassCoefficient[0], highPassCoefficient[1] };

    tankKernels::runStaggered<2, Lanes> (
        numSamples,
        [&] (int i) { return Lanes { first[i], second[i] }; },
        [&] (auto stage, Lanes x)
        {
            if constexpr (decltype (stage)::value == 0)
            {
                lowPass += (x - lowPass) * lowPassC;
                return lowPass;
            }
            else
            {
                highPass += (x - highPass) * highPassC;
                return x - highPass;
            }
        },
        [&] (int i, Lanes y) { first[i] = y[0]; second[i] = y[1]; });

    for (int ch = 0; ch < 2; ++ch)
    {
        lowPassState[ch] = lowPass[ch];
        highPassState[ch] = highPass[ch];
    }
}

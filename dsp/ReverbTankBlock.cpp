#include "dsp/ReverbTank.h"

#include "dsp/ReverbModule.h"
#include "dsp/ReverbTankKernels.h"
#include "dsp/ReverbWetFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The tank's block render: the same arithmetic as renderFrame, frame for frame, in passes
// whose inner loops run over frames or lines instead of once per sample.

using namespace tankKernels;

namespace
{
    // Far above what a block's phase steps can round away (under 1e-4 radians for 128 steps).
    constexpr float kPhaseRoundingMargin = 1.0e-3f;
}

int ReverbTank::blockFramesAvailable (const FrameControls& controls) const noexcept
{
    if (! initialised || parametersGliding || groupLengthsGliding || lineLengthsGliding || crossfading
        || preDelayTargetSamples != currentPreDelay || freezeAmount != controls.freezeTarget)
        return 0;

    // Each line's read stays at least this many writes behind; two samples of slack cover the
    // sine's rounding.
    auto frames = kMaxBlockFrames;

    for (int i = 0; i < kNumLines; ++i)
    {
        const auto length = table.currentLength[i];
        frames = std::min (frames, (int) (length - std::min (length - 3.0f, controls.modulationDepth)) - 2);
    }

    return std::max (0, frames);
}

QUORVEL_WIDE_VECTORS void ReverbTank::readBlock (const RingBuffer& ring, float delay, int numFrames, float gain, float* out) noexcept
{
    // Read after the whole block was pushed, frame i sits numFrames - 1 - i samples further
    // back, between history[i + 1] and the next older history[i].
    const auto whole = (uint32_t) delay;
    const auto frac = delay - (float) whole;
    const auto* history = ring.history (whole, numFrames + 1, block.history);

    for (int i = 0; i < numFrames; ++i)
        out[i] = interpolate (history[i + 1], history[i], frac) * gain;
}

QUORVEL_WIDE_VECTORS void ReverbTank::renderBlock (float* first, float* second, int numFrames, const FrameControls& controls, ReverbWetFilter* wet,
                                                   float* unfilteredFirst, float* unfilteredSecond) noexcept
{
    const auto n = numFrames;
    float* const inputs[2] = { first, second };

    // The read times 1, then times the freeze's input gain, is the read times that gain.
    for (int ch = 0; ch < 2; ++ch)
    {
        preDelay[ch].pushBlock (inputs[ch], n);
        readBlock (preDelay[ch], currentPreDelay, n, 1.0f - freezeAmount, block.preDelayed[ch]);
    }

    diffuseBlock (n);
    runFeedbackNetworkBlock (n, controls.modulationDepth);

    const auto early = earlyLevel * earlyNorm * controls.density;

    // The band limit's states in locals for the block, where they stay in registers.
    float low[2] = { lowCutState[0], lowCutState[1] }, high[2] = { highCutState[0], highCutState[1] };

    // The sums along the frames first, then the band limit's recursion.
    for (int i = 0; i < n; ++i)
    {
        const float io[8] = { block.io[0][i], block.io[1][i], block.io[2][i], block.io[3][i],
                              block.io[4][i], block.io[5][i], block.io[6][i], block.io[7][i] };
        block.late[0][i] = lateLevel * block.late[0][i] + early * earlySumFirst (io);
        block.late[1][i] = lateLevel * block.late[1][i] + early * earlySumSecond (io);
    }

    // Both channels as lanes; with the wet filter, the lanes of its wider register, whose
    // last two lanes idle at 0, so that its many constants can stay in memory operands. The
    // band limit's two cuts and the wet filter's stages run as one staggered pipeline.
    using Lanes = ReverbWetFilter::Lanes;
    Lanes lowState = { low[0], low[1] }, highState = { high[0], high[1] };
    const Lanes lowCut = { smoothedLowCut, smoothedLowCut }, highCut = { smoothedHighCut, smoothedHighCut };
    const Lanes gain = { outputGain, outputGain };

    const auto limit = [&] (auto filterStages, auto&& filterStage) QUORVEL_INLINE_LAMBDA
    {
        constexpr auto stages = 2 + decltype (filterStages)::value;

        runStaggered<stages, Lanes> (
            n,
            [&] (int i) { return Lanes { block.late[0][i], block.late[1][i] }; },
            [&] (auto s, Lanes x)
            {
                constexpr auto index = decltype (s)::value;

                if constexpr (index == 0)
                    return bandLimitLowStage (x, lowState, lowCut);
                else if constexpr (index == 1)
                    return bandLimitHighStage (x, highState, highCut, gain);
                else
                    return filterStage (std::integral_constant<int, index - 2> {}, x);
            },
            [&] (int i, Lanes out) { first[i] = out[0]; second[i] = out[1]; });
    };

    if (wet == nullptr)
    {
        limit (std::integral_constant<int, 0> {}, [] (auto, Lanes x) { return x; });
    }
    else
    {
        auto filter = *wet;   // in registers for the loop

        // The first filter stage takes the frames in order, so it counts them to keep what it
        // is given, the band limit's output, where that is wanted.
        auto unfilteredFrame = 0;

        const auto filtered = [&] (auto keepUnfiltered) QUORVEL_INLINE_LAMBDA
        {
            const auto filterStage = [&] (auto s, Lanes x)
            {
                if constexpr (decltype (keepUnfiltered)::value && decltype (s)::value == 0)
                {
                    unfilteredFirst[unfilteredFrame] = x[0];
                    unfilteredSecond[unfilteredFrame] = x[1];
                    ++unfilteredFrame;
                }

                return filter.stage<decltype (s)::value> (x);
            };

            if (filter.tilted)
                limit (std::integral_constant<int, ReverbWetFilter::kStages<true>> {}, filterStage);
            else
                limit (std::integral_constant<int, ReverbWetFilter::kStages<false>> {}, filterStage);
        };

        if (unfilteredFirst != nullptr)
            filtered (std::true_type {});
        else
            filtered (std::false_type {});

        *wet = filter;
    }

    low[0] = lowState[0];
    low[1] = lowState[1];
    high[0] = highState[0];
    high[1] = highState[1];

    for (int ch = 0; ch < 2; ++ch)
    {
        lowCutState[ch] = low[ch];
        highCutState[ch] = high[ch];
    }
}

QUORVEL_WIDE_VECTORS void ReverbTank::diffuseBlock (int numFrames) noexcept
{
    // The first stage's inputs are the two pre-delayed channels, alternating.
    for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
        groups[0].rings[j].pushBlock (block.preDelayed[j & 1], numFrames);

    for (int g = 0; g < kNumGroups; ++g)
    {
        auto& group = groups[g];

        // readBlock of every line into its slot, the Hadamard mix and the scaling in one pass
        // along the frames, each slot's read as in readBlock.
        const float* history[8];
        float frac[8], gain[8];

        for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
        {
            const auto slot = group.outputIndex[j];
            const auto whole = (uint32_t) group.currentLength[j];
            frac[slot] = group.currentLength[j] - (float) whole;
            gain[slot] = group.sign[j];
            history[slot] = group.rings[j].history (whole, numFrames + 1, block.groupHistory[j]);
        }

        // A stage's outputs go straight into the next stage's rings where the block fits
        // there unwrapped, else through io; the last stage's stay in io.
        auto* const next = g + 1 < kNumGroups ? groups[g + 1].rings : nullptr;
        float* out[8];

        for (int j = 0; j < 8; ++j)
        {
            auto* const direct = next != nullptr ? next[j].nextWrites (numFrames) : nullptr;
            out[j] = direct != nullptr ? direct : block.io[j];
        }

        // The reads come from this stage's rings or the histories, the writes go to io or the
        // next stage's rings.
        QUORVEL_INDEPENDENT_ITERATIONS
        for (int i = 0; i < numFrames; ++i)
        {
            float x[8];

            for (int slot = 0; slot < 8; ++slot)
                x[slot] = interpolate (history[slot][i + 1], history[slot][i], frac[slot]) * gain[slot];

            hadamard8 (x);

            for (int j = 0; j < 8; ++j)
                out[j][i] = x[j] * kInvSqrt8;
        }

        if (next != nullptr)
            for (int j = 0; j < 8; ++j)
            {
                if (out[j] == block.io[j])
                    next[j].pushBlock (block.io[j], numFrames);
                else
                    next[j].skipWritten (numFrames);
            }
    }
}

QUORVEL_WIDE_VECTORS void ReverbTank::interpolateLineReads (int line, int numFrames, float lowestDelay, float highestDelay) noexcept
{
    // Frame i reads before any of the block is written, so its taps at delay k + frac are i
    // writes nearer: ages k - 1 - i .. k + 2 - i. The whole part k moves by a sample now and
    // then; between such moves the frames' taps slide through one stretch of the history.
    const auto& ring = lines[line];
    const auto* delay = block.lineDelays[line];
    auto* out = block.lineReads[line];
    const auto oneRun = (int) lowestDelay == (int) highestDelay;

    // When the whole part takes just two values over the block, each frame picks its four taps
    // and its whole part by a mask, from one stretch of the history that holds the taps of both,
    // and every frame runs the same cubic in full vectors, without the runs' ragged ends.
    if ((int) highestDelay == (int) lowestDelay + 1)
    {
        const auto low = (int) lowestDelay;

        // history[j + 1 .. j + 4] are frame j's taps at whole part low, history[j .. j + 3] those
        // at low + 1, oldest first.
        const auto* history = ring.history ((uint32_t) (low - numFrames), numFrames + 4, block.history);
        const auto lowWhole = (float) low, highWhole = (float) (low + 1);

        const auto pick = [] (float nearer, float further, int32_t takeNearer)
        {
            int32_t nearerBits, furtherBits;
            std::memcpy (&nearerBits, &nearer, sizeof nearerBits);
            std::memcpy (&furtherBits, &further, sizeof furtherBits);
            const auto bits = (nearerBits & takeNearer) | (furtherBits & ~takeNearer);
            float picked;
            std::memcpy (&picked, &bits, sizeof picked);
            return picked;
        };

        for (int j = 0; j < numFrames; ++j)
        {
            const auto takeNearer = -(int32_t) ((int) delay[j] == low);
            const auto whole = pick (lowWhole, highWhole, takeNearer);
            out[j] = catmullRom (pick (history[j + 4], history[j + 3], takeNearer), pick (history[j + 3], history[j + 2], takeNearer),
                                 pick (history[j + 2], history[j + 1], takeNearer), pick (history[j + 1], history[j], takeNearer),
                                 delay[j] - whole);
        }

        return;
    }

    for (int start = 0; start < numFrames;)
    {
        const auto k = (int) delay[start];
        auto end = oneRun ? numFrames : start + 1;

        // Eight frames at a time, then frame by frame to the run's end.
        while (end + 8 <= numFrames)
        {
            auto off = 0;

            QUORVEL_VECTORISED_LOOP
            for (int j = 0; j < 8; ++j)
                off |= (int) delay[end + j] ^ k;

            if (off != 0)
                break;

            end += 8;
        }

        while (end < numFrames && (int) delay[end] == k)
            ++end;

        // history[0] is the oldest tap of the first frame, age k + 2 - start; history[j + 3]
        // the newest tap of frame start + j.
        const auto* history = ring.history ((uint32_t) (k - end), end - start + 3, block.history);
        const auto whole = (float) k;

        for (int j = 0; j < end - start; ++j)
            out[start + j] = catmullRom (history[j + 3], history[j + 2], history[j + 1], history[j], delay[start + j] - whole);

        start = end;
    }
}

QUORVEL_WIDE_VECTORS void ReverbTank::runFeedbackNetworkBlock (int numFrames, float modulationDepth) noexcept
{
    float swing[kNumLines], lowGain[kNumLines], highGain[kNumLines], phase[kNumLines], damp[kNumLines];
    float lowest[kNumLines], highest[kNumLines];

    for (int l = 0; l < kNumLines; ++l)
    {
        swing[l] = modulationSwing (table.currentLength[l], modulationDepth);
        lowGain[l] = frozenGain (smoothedFeedbackGain[l], freezeAmount);
        highGain[l] = frozenGain (smoothedHighGain[l], freezeAmount);
        phase[l] = table.lfoPhase[l];
        damp[l] = table.dampState[l];
        lowest[l] = std::numeric_limits<float>::max();
        highest[l] = std::numeric_limits<float>::lowest();
    }

    // The phases only rise, so when none can pass 2 pi by the block's last frame, even with
    // every step's rounding, none wraps and each step is the plain sum: the sines then need not
    // wait on the wrap test of the frame before. A phase that comes near takes the wrapping steps.
    auto mayWrap = 0.0f;

    QUORVEL_VECTORISED_LOOP
    for (int l = 0; l < kNumLines; ++l)
        mayWrap += exceeds (phase[l] + (float) numFrames * lfoIncrement[l] + kPhaseRoundingMargin, kTwoPi);

    if (mayWrap == 0.0f)
    {
        for (int i = 0; i < numFrames; ++i)
            QUORVEL_VECTORISED_LOOP
            for (int l = 0; l < kNumLines; ++l)
            {
                phase[l] += lfoIncrement[l];
                const auto d = lineReadDelay (table.currentLength[l], phase[l], swing[l]);
                block.delays[i][l] = d;
                lowest[l] = std::min (lowest[l], d);
                highest[l] = std::max (highest[l], d);
            }
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
            for (int l = 0; l < kNumLines; ++l)
            {
                phase[l] = advancePhase (phase[l], lfoIncrement[l]);
                const auto d = lineReadDelay (table.currentLength[l], phase[l], swing[l]);
                block.delays[i][l] = d;
                lowest[l] = std::min (lowest[l], d);
                highest[l] = std::max (highest[l], d);
            }
    }

    // The reads run along each line's frames; the decay frame by frame across the lines, for
    // its damping state; the mix along the frames again.
    transpose (block.delays, block.lineDelays, numFrames, kNumLines);

    for (int l = 0; l < kNumLines; ++l)
        interpolateLineReads (l, numFrames, lowest[l], highest[l]);

    transpose (block.lineReads, block.reads, kNumLines, numFrames);

    const auto damping = smoothedDamping;

    // Four frames' decay at a time, while the four before go back along the lines: their
    // transposition fills the waits of the decay's recursion. (The frames coming across from the
    // lines stay a pass of their own: the decay's wide loads would wait on their narrow stores.)
    constexpr auto group = 4;
    auto transposed = 0;

    for (int start = 0; start < numFrames; start += group)
    {
        for (int i = start; i < std::min (start + group, numFrames); ++i)
            QUORVEL_VECTORISED_LOOP
            for (int l = 0; l < kNumLines; ++l)
                block.reads[i][l] = decayedLineOutput (block.reads[i][l], damp[l], damping, lowGain[l], highGain[l]);

        if (start >= group)
        {
            transpose (block.reads, block.lineReads, start, kNumLines, start - group);
            transposed = start;
        }
    }

    transpose (block.reads, block.lineReads, numFrames, kNumLines, transposed);
    mixLinesAcrossFrames (numFrames);

    for (int l = 0; l < kNumLines; ++l)
    {
        table.lfoPhase[l] = phase[l];
        table.dampState[l] = damp[l];
    }
}

QUORVEL_WIDE_VECTORS void ReverbTank::mixLinesAcrossFrames (int numFrames) noexcept
{
    // mixLines and lineInput frame by frame, with the lines' outputs in block.lineReads; each
    // sum starts from 0 and runs in the same order, so every bit agrees.
    // The feeds go straight into the lines where the block fits there unwrapped, else
    // through lineFeeds. Every read of the block has been made.
    const auto& out = block.lineReads;
    float* feeds[kNumLines];

    for (int l = 0; l < kNumLines; ++l)
    {
        auto* const direct = lines[l].nextWrites (numFrames);
        feeds[l] = direct != nullptr ? direct : block.lineFeeds[l];
    }

    QUORVEL_INDEPENDENT_ITERATIONS

    for (int i = 0; i < numFrames; ++i)
    {
        float sum[4], first[4], second[4];

        for (int lane = 0; lane < 4; ++lane)
        {
            sum[lane] = 0.0f + out[lane][i];
            first[lane] = 0.0f + out[lane][i] * kTapFirst[lane];
            second[lane] = 0.0f + out[lane][i] * kTapSecond[lane];
        }

        for (int l = 4; l < kNumLines; ++l)
        {
            sum[l & 3] += out[l][i];
            first[l & 3] += out[l][i] * kTapFirst[l];
            second[l & 3] += out[l][i] * kTapSecond[l];
        }

        const auto mean = 0.125f * ((sum[0] + sum[1]) + (sum[2] + sum[3]));
        block.late[0][i] = lateNorm * ((first[0] + first[1]) + (first[2] + first[3]));
        block.late[1][i] = lateNorm * ((second[0] + second[1]) + (second[2] + second[3]));

        for (int l = 0; l < kNumLines; ++l)
            feeds[l][i] = lineInput (out[l][i], mean, block.io[l & 7][i], inputGain, lineSign (l));
    }

    for (int l = 0; l < kNumLines; ++l)
    {
        if (feeds[l] == block.lineFeeds[l])
            lines[l].pushBlock (block.lineFeeds[l], numFrames);
        else
            lines[l].skipWritten (numFrames);
    }
}

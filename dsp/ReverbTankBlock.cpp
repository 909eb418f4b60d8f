#include "dsp/ReverbTank.h"

#include "dsp/ReverbModule.h"
#include "dsp/ReverbTankKernels.h"

#include <algorithm>
#include <cmath>

// The tank's block render: the same arithmetic as renderFrame, frame for frame, in passes
// whose inner loops run over frames or lines instead of once per sample.

using namespace tankKernels;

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

void ReverbTank::readBlock (const RingBuffer& ring, float delay, int numFrames, float gain, float* out) noexcept
{
    // Read after the whole block was pushed, frame i sits numFrames - 1 - i samples further
    // back, between history[i + 1] and the next older history[i].
    const auto whole = (uint32_t) delay;
    const auto frac = delay - (float) whole;
    ring.copyHistory (whole, numFrames + 1, block.history);

    for (int i = 0; i < numFrames; ++i)
        out[i] = interpolate (block.history[i + 1], block.history[i], frac) * gain;
}

void ReverbTank::renderBlock (float* first, float* second, int numFrames, const FrameControls& controls) noexcept
{
    const auto n = numFrames;
    float* const inputs[2] = { first, second };

    for (int ch = 0; ch < 2; ++ch)
    {
        preDelay[ch].pushBlock (inputs[ch], n);
        readBlock (preDelay[ch], currentPreDelay, n, 1.0f, block.preDelayed[ch]);

        for (int i = 0; i < n; ++i)
            block.preDelayed[ch][i] *= 1.0f - freezeAmount;
    }

    for (int j = 0; j < 8; ++j)
        std::copy (block.preDelayed[j & 1], block.preDelayed[j & 1] + n, block.io[j]);

    diffuseBlock (n);
    runFeedbackNetworkBlock (n, controls.modulationDepth);

    const auto early = earlyLevel * earlyNorm * controls.density;

    for (int i = 0; i < n; ++i)
    {
        const float io[8] = { block.io[0][i], block.io[1][i], block.io[2][i], block.io[3][i],
                              block.io[4][i], block.io[5][i], block.io[6][i], block.io[7][i] };
        const auto e1 = early * earlySumFirst (io);
        const auto e2 = early * earlySumSecond (io);
        first[i] = bandLimit (0, lateLevel * block.late[0][i] + e1);
        second[i] = bandLimit (1, lateLevel * block.late[1][i] + e2);
    }
}

void ReverbTank::diffuseBlock (int numFrames) noexcept
{
    for (auto& group : groups)
    {
        for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
        {
            group.rings[j].pushBlock (block.io[j], numFrames);
            readBlock (group.rings[j], group.currentLength[j], numFrames, group.sign[j], block.slots[group.outputIndex[j]]);
        }

        for (const auto& pair : kHadamardPairs)
        {
            auto* a = block.slots[pair[0]];
            auto* b = block.slots[pair[1]];

            for (int i = 0; i < numFrames; ++i)
                butterfly (a[i], b[i]);
        }

        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < numFrames; ++i)
                block.io[j][i] = block.slots[j][i] * kInvSqrt8;
    }
}

void ReverbTank::gatherLineReads (int line, int numFrames) noexcept
{
    // Frame i reads before any of the block is written, so its taps are i writes nearer:
    // ages k - 1 - i .. k + 2 - i, all inside one stretch of the line's history.
    auto newest = block.whole[0][line] - 1, oldest = newest;

    for (int i = 0; i < numFrames; ++i)
    {
        newest = std::min (newest, block.whole[i][line] - 1 - i);
        oldest = std::max (oldest, block.whole[i][line] - 1 - i);
    }

    oldest += 3;
    const auto count = oldest - newest + 1;

    if (count > kMaxHistory)
    {
        for (int i = 0; i < numFrames; ++i)
            for (int tap = 0; tap < 4; ++tap)
                block.read[tap][i][line] = lines[line].sampleAt ((uint32_t) (block.whole[i][line] - 1 - i + tap));

        return;
    }

    // history[oldest - age] holds the sample at that age.
    lines[line].copyHistory ((uint32_t) newest, count, block.history);

    for (int i = 0; i < numFrames; ++i)
    {
        const auto* y = block.history + (oldest - block.whole[i][line] + 1 + i);

        for (int tap = 0; tap < 4; ++tap)
            block.read[tap][i][line] = y[-tap];
    }
}

void ReverbTank::runFeedbackNetworkBlock (int numFrames, float modulationDepth) noexcept
{
    float swing[kNumLines], lowGain[kNumLines], highGain[kNumLines];

    for (int l = 0; l < kNumLines; ++l)
    {
        swing[l] = modulationSwing (table.currentLength[l], modulationDepth);
        lowGain[l] = frozenGain (smoothedFeedbackGain[l], freezeAmount);
        highGain[l] = frozenGain (smoothedHighGain[l], freezeAmount);
    }

    for (int i = 0; i < numFrames; ++i)
        for (int l = 0; l < kNumLines; ++l)
        {
            table.lfoPhase[l] = advancePhase (table.lfoPhase[l], lfoIncrement[l]);
            const auto d = lineReadDelay (table.currentLength[l], table.lfoPhase[l], swing[l]);
            block.whole[i][l] = (int) d;
            block.frac[i][l] = d - (float) block.whole[i][l];
        }

    for (int l = 0; l < kNumLines; ++l)
        gatherLineReads (l, numFrames);

    for (int i = 0; i < numFrames; ++i)
    {
        float out[kNumLines];

        for (int l = 0; l < kNumLines; ++l)
            out[l] = decayedLineOutput (catmullRom (block.read[0][i][l], block.read[1][i][l], block.read[2][i][l], block.read[3][i][l],
                                                    block.frac[i][l]),
                                        table.dampState[l], smoothedDamping, lowGain[l], highGain[l]);

        const auto mix = mixLines (out, lateNorm);
        block.late[0][i] = mix.first;
        block.late[1][i] = mix.second;

        for (int l = 0; l < kNumLines; ++l)
            block.lineInputs[l][i] = lineInput (out[l], mix.mean, block.io[l & 7][i], inputGain, l);
    }

    for (int l = 0; l < kNumLines; ++l)
        lines[l].pushBlock (block.lineInputs[l], numFrames);
}

#include "dsp/DelayModule.h"

#include "dsp/BeatDivisions.h"
#include "dsp/FiniteSample.h"
#include "dsp/FloatBits.h"
#include "dsp/OnePole.h"
#include "dsp/SmoothedTarget.h"
#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kMaxDelaySeconds = 4.0;
    constexpr double kDefaultTimeSeconds = 0.375;
    constexpr float kMaxFeedback = 0.95f;
    constexpr float kMaxOffsetMs = 50.0f;
    constexpr float kDiffuserLengths[] = { 131.0f, 293.0f, 433.0f, 617.0f };    // samples at 48 kHz
    constexpr float kDiffuserCoefficient = 0.6f;

    // What a non-finite setting reads as.
    constexpr DelaySettings kDefaults {};

    // The detector runs in float, so its coefficients are computed in float too.
    constexpr double kDuckAttackSeconds = 0.008, kDuckReleaseSeconds = 0.25;

    // The loop filters must stay below Nyquist or the feedback diverges at low sample rates;
    // 0.49 x fs leaves the full 20 kHz high cut at 44.1 kHz and above.
    constexpr double kMaxCutoffOverRate = 0.49;

}

void DelayModule::prepare (double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    preparedChannels = std::max (1, numChannels);

    juce::ignoreUnused (maximumBlockSize);

    // The longest delay, four seconds, is read one sample behind the newest, with its
    // interpolation partner and the ring's margin of three.
    for (auto& line : delayLines)
        line.resize (4 * (int) sampleRate + 8);

    highCut.prepare (sampleRate, TptFilter::Type::lowpass);
    lowCut.prepare (sampleRate, TptFilter::Type::highpass);

    delaySamples.reset (sampleRate, 0.15);
    delaySamples.setCurrentAndTargetValue ((float) (kDefaultTimeSeconds * sampleRate));
    mix.reset (sampleRate, 0.02);
    feedback.reset (sampleRate, 0.05);
    offsetSamples.reset (sampleRate, 0.15);
    offsetSamples.setCurrentAndTargetValue (0.0f);
    width.reset (sampleRate, 0.05);
    width.setCurrentAndTargetValue (1.0f);
    duck.reset (sampleRate, 0.05);
    duck.setCurrentAndTargetValue (0.0f);
    diffusion.reset (sampleRate, 0.08);
    diffusion.setCurrentAndTargetValue (0.0f);

    duckAttack = onePoleCoefficientForSecondsSingle (kDuckAttackSeconds, sampleRate);
    duckRelease = onePoleCoefficientForSecondsSingle (kDuckReleaseSeconds, sampleRate);

    const auto rateScale = (float) (sampleRate / 48000.0);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kDiffusersPerChannel; ++i)
            diffusers[ch * kDiffusersPerChannel + i].configure (kDiffuserLengths[i], rateScale, kDiffuserCoefficient);

    shortestDiffuserDelay = Diffuser::kMaxBlock;

    for (const auto& diffuser : diffusers)
        shortestDiffuserDelay = std::min (shortestDiffuserDelay, diffuser.getDelay());

    reset();
}

void DelayModule::reset()
{
    for (auto& line : delayLines)
        line.clear();

    highCut.reset();
    lowCut.reset();

    for (auto& diffuser : diffusers)
        diffuser.clear();

    duckEnvelope = 0.0f;
}

void DelayModule::updateTargets (const DelaySettings& settings, double hostBpm)
{
    const auto division = std::clamp (settings.division, 0, kNumBeatDivisions - 1);
    const auto timeMs = settings.sync && hostBpm > 0.0 ? (float) ((double) beatDivisions[division] * 60000.0 / hostBpm)
                                                       : (std::isfinite (settings.timeMs) ? settings.timeMs : kDefaults.timeMs);
    const auto samples = timeMs * 0.001f * (float) sampleRate;
    setTargetUnlessNearlyEqual (delaySamples, samples < 1.0f ? 1.0f : std::min ((float) (kMaxDelaySeconds * sampleRate), samples));

    // A mix that is not a number plays dry.
    setTargetUnlessNearlyEqual (mix, clampFinite (settings.mix, 0.0f, 1.0f, 0.0f));
    setTargetUnlessNearlyEqual (feedback, clampFinite (settings.feedback, 0.0f, kMaxFeedback, kDefaults.feedback));
    // Each channel moves by half the offset, in opposite directions.
    setTargetUnlessNearlyEqual (offsetSamples, clampFinite (settings.offsetMs, -kMaxOffsetMs, kMaxOffsetMs, kDefaults.offsetMs) * 0.0005f * (float) sampleRate);
    setTargetUnlessNearlyEqual (width, clampFinite (settings.width, 0.0f, 2.0f, kDefaults.width));
    setTargetUnlessNearlyEqual (duck, clampFinite (settings.duck, 0.0f, 1.0f, kDefaults.duck));
    setTargetUnlessNearlyEqual (diffusion, clampFinite (settings.diffusion, 0.0f, 1.0f, kDefaults.diffusion));
}

void DelayModule::updateDiffusionSwitch()
{
    const auto active = diffusion.getTargetValue() > 0.0f || diffusion.getCurrentValue() > 0.0f;

    // Old content would burst out of the chain when it comes back in.
    if (active && ! diffusionActive)
        for (auto& diffuser : diffusers)
            diffuser.clear();

    diffusionActive = active;
}

void DelayModule::updateFilters (const DelaySettings& settings)
{
    const auto maxCutoff = (float) (kMaxCutoffOverRate * sampleRate);
    const auto high = std::min (clampFinite (settings.highCutHz, 200.0f, 20000.0f, kDefaults.highCutHz), maxCutoff);
    const auto low = std::min (clampFinite (settings.lowCutHz, 20.0f, 2000.0f, kDefaults.lowCutHz), maxCutoff);

    // A filter keeps the coefficients of its cutoff at the prepared rate: each tangent is
    // taken only when its cutoff moves.
    if (high != highCut.getCutoffFrequency())
        highCut.setCutoffFrequency (high);

    if (low != lowCut.getCutoffFrequency())
        lowCut.setCutoffFrequency (low);
}

float DelayModule::diffuse (int channel, float x) noexcept
{
    for (int i = 0; i < kDiffusersPerChannel; ++i)
        x = diffusers[channel * kDiffusersPerChannel + i].processSample (x);

    return x;
}

QUORVEL_INLINE_KERNEL void DelayModule::trackDuckLevel (float inL, float inR) noexcept
{
    const auto level = std::max (std::abs (inL), std::abs (inR));
    duckEnvelope += (level - duckEnvelope) * (level > duckEnvelope ? duckAttack : duckRelease);
}

QUORVEL_INLINE_KERNEL void DelayModule::feedLoop (float inL, float inR, float wetL, float wetR, float fb, bool stereo, bool pingPong) noexcept
{
    if (pingPong)
    {
        // The return leg carries no feedback factor, so one round trip applies fb once.
        delayLines[0].push ((inL + inR) * 0.5f + fb * wetR);
        delayLines[1].push (wetL);
    }
    else
    {
        delayLines[0].push (inL + fb * wetL);

        if (stereo)
            delayLines[1].push (inR + fb * wetR);
    }
}

QUORVEL_INLINE_KERNEL void DelayModule::writeOutput (float* left, float* right, int i, float wetL, float wetR, float m, float envelope) noexcept
{
    // Ducking acts on the output only; the loop keeps running underneath.
    const auto g = 1.0f - std::min (4.0f * envelope, 1.0f) * duck.getNextValue();
    wetL *= g;
    wetR *= g;

    if (right != nullptr)
    {
        const auto w = width.getNextValue();

        if (w != 1.0f)
        {
            const auto mid = (wetL + wetR) * 0.5f;
            const auto side = (wetL - wetR) * 0.5f * w;
            wetL = mid + side;
            wetR = mid - side;
        }

        right[i] = m * wetR + (1.0f - m) * right[i];
    }

    left[i] = m * wetL + (1.0f - m) * left[i];
}

// The loop filters in a pass of their own, where their states stay in registers; both
// channels side by side in vector lanes, the same arithmetic lane by lane. alongside (k) runs
// in the same loop, frame by frame.
template <typename Alongside>
QUORVEL_INLINE_KERNEL void DelayModule::runLoopFilters (float* wetL, float* wetR, int numFrames, TptFilter& loopHigh,
                                                        TptFilter& loopLow, Alongside&& alongside) noexcept
{
    if (wetR != nullptr)
    {
#if defined (__SSE2__)
        TptStereo high (loopHigh), low (loopLow);

        for (int k = 0; k < numFrames; ++k)
        {
            const auto y = low.process (high.process (_mm_setr_ps (wetL[k], wetR[k], 0.0f, 0.0f)));
            wetL[k] = _mm_cvtss_f32 (y);
            wetR[k] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, 1));
            alongside (k);
        }

        high.store();
        low.store();
#else
        auto high = loopHigh, low = loopLow;

        for (int k = 0; k < numFrames; ++k)
        {
            wetL[k] = low.processSample (0, high.processSample (0, wetL[k]));
            wetR[k] = low.processSample (1, high.processSample (1, wetR[k]));
            alongside (k);
        }

        loopHigh = high;
        loopLow = low;
#endif
        return;
    }

    auto high = loopHigh, low = loopLow;

    for (int k = 0; k < numFrames; ++k)
    {
        wetL[k] = low.processSample (0, high.processSample (0, wetL[k]));
        alongside (k);
    }

    loopHigh = high;
    loopLow = low;
}

int DelayModule::glidingRunFrames (int remaining, bool stereo) const noexcept
{
    // Every read of the run must reach back past the run's own writes, which are held
    // back until its end, and so must the diffusers' while they run; the glides move
    // linearly between their current and target values.
    const auto shortestDelay = std::min (delaySamples.getCurrentValue(), delaySamples.getTargetValue());
    const auto largestOffset = stereo ? std::max (std::abs (offsetSamples.getCurrentValue()), std::abs (offsetSamples.getTargetValue())) : 0.0f;
    const auto reach = (int) std::max (0.0f, shortestDelay - largestOffset) - 3;

    return std::min ({ remaining, kMaxRunFrames, diffusionActive ? shortestDiffuserDelay : kMaxRunFrames, reach });
}

namespace
{
    constexpr int kMaxRun = Diffuser::kMaxBlock;

    // The glide's values over the next n frames, as n calls of getNextValue give them.
    QUORVEL_INLINE_KERNEL void stepsOf (juce::SmoothedValue<float>& smoothed, float* out, int n) noexcept
    {
        if (! smoothed.isSmoothing())
            std::fill (out, out + n, smoothed.getTargetValue());
        else
            for (int k = 0; k < n; ++k)
                out[k] = smoothed.getNextValue();
    }

    // finiteOrZero over a run, on the exponent bits, so that the loop vectorises.
    QUORVEL_INLINE_KERNEL void finiteOrZeroRun (const float* in, float* out, int n) noexcept
    {
        constexpr int32_t exponent = 0x7f800000;

        for (int k = 0; k < n; ++k)
            out[k] = (bitsOf (in[k]) & exponent) != exponent ? in[k] : 0.0f;
    }

    // ring.readFractional (delay, k) for the frames k of a run whose k predecessors are not in
    // the ring yet: consecutive samples, taken from one stretch of it. The delay reaches back
    // past the run: delay.whole + 1 >= n.
    QUORVEL_INLINE_KERNEL void readRun (const RingBuffer& ring, RingBuffer::FractionalDelay delay, int n, float* out) noexcept
    {
        float scratch[kMaxRun + 1];
        const auto* h = ring.history (delay.whole + 1u - (uint32_t) n, n + 1, scratch);

        for (int k = 0; k < n; ++k)
            out[k] = h[k + 1] + (h[k] - h[k + 1]) * delay.frac;
    }

    // Pushes value (k) for k = 0..n-1, straight into the ring where the run does not wrap.
    template <typename Value>
    QUORVEL_INLINE_KERNEL void pushRun (RingBuffer& ring, int n, Value&& value) noexcept
    {
        if (auto* direct = ring.nextWrites (n))
        {
            for (int k = 0; k < n; ++k)
                direct[k] = value (k);

            ring.skipWritten (n);
            return;
        }

        float run[kMaxRun];

        for (int k = 0; k < n; ++k)
            run[k] = value (k);

        ring.pushBlock (run, n);
    }
}

QUORVEL_WIDE_VECTORS void DelayModule::processRun (float* left, float* right, int numFrames, bool pingPong, bool outputIsDry,
                                                   TptFilter& loopHigh, TptFilter& loopLow) noexcept
{
    // The per-frame steps in passes, each along the run: the reads (frame k holds back the k
    // before it), the loop filters with the duck detector, the all-pass chains, the writes into
    // the loop, then the output. The glides' steps are taken per pass; each glide is stepped
    // as often as frame by frame.
    const auto stereo = right != nullptr;
    const auto n = numFrames;
    const auto maxDelay = (float) (kMaxDelaySeconds * sampleRate);
    float inL[kMaxRun], inR[kMaxRun], wetL[kMaxRun], wetR[kMaxRun], envelopes[kMaxRun], steps[kMaxRun];

    finiteOrZeroRun (left, inL, n);

    if (stereo)
        finiteOrZeroRun (right, inR, n);
    else
        std::fill (inR, inR + kMaxRun, 0.0f);

    const auto readFor = [maxDelay] (const RingBuffer& line, float delay) noexcept { return line.clampDelay (std::clamp (delay, 1.0f, maxDelay) - 1.0f); };

    if (! delaySamples.isSmoothing() && ! (stereo && offsetSamples.isSmoothing()))
    {
        const auto d = delaySamples.getTargetValue();
        const auto o = stereo ? offsetSamples.getTargetValue() : 0.0f;
        readRun (delayLines[0], readFor (delayLines[0], d - o), n, wetL);

        if (stereo)
            readRun (delayLines[1], readFor (delayLines[1], d + o), n, wetR);
        else
            std::fill (wetR, wetR + kMaxRun, 0.0f);
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            const auto d = delaySamples.getNextValue();
            const auto o = stereo ? offsetSamples.getNextValue() : 0.0f;
            wetL[k] = delayLines[0].readFractional (readFor (delayLines[0], d - o), (uint32_t) k);
            wetR[k] = stereo ? delayLines[1].readFractional (readFor (delayLines[1], d + o), (uint32_t) k) : 0.0f;
        }
    }

    // The duck detector's recursion runs alongside the loop filters' recursions, so that they
    // overlap; its step goes without a branch on which way it moves: levels and envelope are
    // never negative, so their bit patterns order like their values.
    auto envelope = duckEnvelope;
    const auto attackBits = bitsOf (duckAttack), releaseBits = bitsOf (duckRelease);

    const auto trackDuck = [&] (int k) noexcept
    {
        const auto level = std::max (std::abs (inL[k]), std::abs (inR[k]));
        const auto rising = -(int32_t) (bitsOf (level) > bitsOf (envelope));
        envelope += (level - envelope) * floatOfBits ((attackBits & rising) | (releaseBits & ~rising));
        envelopes[k] = envelope;
    };

    runLoopFilters (wetL, stereo ? wetR : nullptr, n, loopHigh, loopLow, trackDuck);
    duckEnvelope = envelope;

    if (diffusionActive)
    {
        // The diffusers' delays all exceed the run, so each takes its frames in one go.
        float diffL[kMaxRun], diffR[kMaxRun];
        std::copy (wetL, wetL + n, diffL);
        std::copy (wetR, wetR + n, diffR);

        for (int j = 0; j < kDiffusersPerChannel; ++j)
        {
            diffusers[j].processBlock (diffL, n);
            diffusers[kDiffusersPerChannel + j].processBlock (diffR, n);
        }

        const auto* amount = steps;
        stepsOf (diffusion, steps, n);

        for (int k = 0; k < n; ++k)
        {
            wetL[k] += (diffL[k] - wetL[k]) * amount[k];
            wetR[k] += (diffR[k] - wetR[k]) * amount[k];
        }
    }

    const auto* fb = steps;
    stepsOf (feedback, steps, n);

    if (pingPong)
    {
        // The return leg carries no feedback factor, so one round trip applies fb once.
        pushRun (delayLines[0], n, [&] (int k) noexcept { return (inL[k] + inR[k]) * 0.5f + fb[k] * wetR[k]; });
        pushRun (delayLines[1], n, [&] (int k) noexcept { return wetL[k]; });
    }
    else
    {
        pushRun (delayLines[0], n, [&] (int k) noexcept { return inL[k] + fb[k] * wetL[k]; });

        if (stereo)
            pushRun (delayLines[1], n, [&] (int k) noexcept { return inR[k] + fb[k] * wetR[k]; });
    }

    if (! outputIsDry)
        writeOutputRun (left, right, n, wetL, wetR, envelopes);
}

QUORVEL_WIDE_VECTORS void DelayModule::writeOutputRun (float* left, float* right, int n, const float* wetL, const float* wetR,
                                                       const float* envelopes) noexcept
{
    // writeOutput along the run, its glides' steps taken first.
    float mixes[kMaxRun], ducks[kMaxRun], widths[kMaxRun];
    stepsOf (mix, mixes, n);
    stepsOf (duck, ducks, n);

    if (right == nullptr)
    {
        for (int k = 0; k < n; ++k)
        {
            const auto g = 1.0f - std::min (4.0f * envelopes[k], 1.0f) * ducks[k];
            left[k] = mixes[k] * (wetL[k] * g) + (1.0f - mixes[k]) * left[k];
        }

        return;
    }

    stepsOf (width, widths, n);
    const auto unitBits = bitsOf (1.0f);

    for (int k = 0; k < n; ++k)
    {
        const auto g = 1.0f - std::min (4.0f * envelopes[k], 1.0f) * ducks[k];
        const auto l = wetL[k] * g, r = wetR[k] * g;
        const auto w = widths[k];
        const auto mid = (l + r) * 0.5f;
        const auto side = (l - r) * 0.5f * w;
        const auto wideL = mid + side, wideR = mid - side;
        // w != 1 chooses the spread pair, on bit patterns, which vectorise.
        const auto spread = -(int32_t) (bitsOf (w) != unitBits);
        const auto spreadL = floatOfBits ((bitsOf (wideL) & spread) | (bitsOf (l) & ~spread));
        const auto spreadR = floatOfBits ((bitsOf (wideR) & spread) | (bitsOf (r) & ~spread));
        const auto m = mixes[k];
        right[k] = m * spreadR + (1.0f - m) * right[k];
        left[k] = m * spreadL + (1.0f - m) * left[k];
    }
}

void DelayModule::process (juce::AudioBuffer<float>& buffer, const DelaySettings& settings, double hostBpm)
{
    render (buffer, settings, hostBpm, true);
}

void DelayModule::processFrameByFrame (juce::AudioBuffer<float>& buffer, const DelaySettings& settings, double hostBpm)
{
    render (buffer, settings, hostBpm, false);
}

void DelayModule::render (juce::AudioBuffer<float>& buffer, const DelaySettings& settings, double hostBpm, bool inRuns)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (buffer.getNumChannels(), preparedChannels);

    if (numSamples == 0 || numChannels == 0)
        return;

    idleResetDone = false;

    updateTargets (settings, hostBpm);
    updateDiffusionSwitch();
    updateFilters (settings);

    const auto stereo = numChannels >= 2;
    const auto pingPong = settings.pingPong && stereo;
    const auto maxDelay = (float) (kMaxDelaySeconds * sampleRate);

    auto* left = buffer.getWritePointer (0);
    auto* right = stereo ? buffer.getWritePointer (1) : nullptr;

    // The loop filters run on copies for the block, whose states stay in registers instead of
    // going through memory around every write into the rings.
    auto high = highCut, low = lowCut;
    const auto loopFilter = [&high, &low] (int channel, float x) noexcept { return low.processSample (channel, high.processSample (channel, x)); };

    // With the time, offset and feedback settled and no diffusion, the read positions and the
    // feedback gain hold for the whole block.
    const auto steady = inRuns && ! delaySamples.isSmoothing() && ! feedback.isSmoothing() && ! diffusionActive
                        && ! (stereo && offsetSamples.isSmoothing());

    // At a settled mix of 0 the output is the input: the echoes are computed, fed back and
    // ducked underneath, but never mixed in. Duck and width hold still, so skipping their
    // steps leaves them where stepping would.
    const auto outputIsDry = ! mix.isSmoothing() && mix.getTargetValue() == 0.0f && ! duck.isSmoothing()
                             && ! (stereo && width.isSmoothing());

    if (steady)
    {
        const auto d = delaySamples.getTargetValue();
        const auto o = stereo ? offsetSamples.getTargetValue() : 0.0f;
        const auto fb = feedback.getTargetValue();
        const auto readL = delayLines[0].clampDelay (std::clamp (d - o, 1.0f, maxDelay) - 1.0f);
        const auto readR = delayLines[1].clampDelay (std::clamp (d + o, 1.0f, maxDelay) - 1.0f);

        // Echoes at least a stretch long read only what was written before it: the stretch
        // goes in passes.
        const auto reach = (int) std::min (readL.whole, stereo ? readR.whole : readL.whole) + 1;
        const auto stretch = std::min (kMaxRunFrames, reach);
        auto i = 0;

        if (stretch >= kMinRunFrames)
        {
            for (; i < numSamples; i += stretch)
            {
                const auto n = std::min (stretch, numSamples - i);
                processRun (left + i, stereo ? right + i : nullptr, n, pingPong, outputIsDry, high, low);
            }
        }

        for (; i < numSamples; ++i)
        {
            const auto dryL = left[i];
            const auto dryR = stereo ? right[i] : 0.0f;
            const auto inL = finiteOrZero (dryL);
            const auto inR = finiteOrZero (dryR);
            trackDuckLevel (inL, inR);

            const auto wetL = loopFilter (0, delayLines[0].readFractional (readL, 0u));
            const auto wetR = stereo ? loopFilter (1, delayLines[1].readFractional (readR, 0u)) : 0.0f;
            feedLoop (inL, inR, wetL, wetR, fb, stereo, pingPong);

            if (! outputIsDry)
                writeOutput (left, right, i, wetL, wetR, mix.getNextValue(), duckEnvelope);
        }

        highCut = high;
        lowCut = low;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (inRuns)
        {
            const auto frames = glidingRunFrames (numSamples - i, stereo);

            if (frames >= kMinRunFrames)
            {
                processRun (left + i, stereo ? right + i : nullptr, frames, pingPong, outputIsDry, high, low);
                i += frames - 1;
                continue;
            }
        }

        const auto d = delaySamples.getNextValue();
        const auto m = mix.getNextValue();
        const auto fb = feedback.getNextValue();
        const auto o = stereo ? offsetSamples.getNextValue() : 0.0f;

        const auto dryL = left[i];
        const auto dryR = stereo ? right[i] : 0.0f;
        const auto inL = finiteOrZero (dryL);
        const auto inR = finiteOrZero (dryR);
        trackDuckLevel (inL, inR);

        // Read before this sample's write: a delay of d returns the input of d samples ago,
        // which is d - 1 samples before the newest one in the ring.
        auto wetL = loopFilter (0, delayLines[0].readFractional (std::clamp (d - o, 1.0f, maxDelay) - 1.0f));
        auto wetR = stereo ? loopFilter (1, delayLines[1].readFractional (std::clamp (d + o, 1.0f, maxDelay) - 1.0f)) : 0.0f;

        if (diffusionActive)
        {
            const auto a = diffusion.getNextValue();
            const auto diffL = diffuse (0, wetL);
            const auto diffR = diffuse (1, wetR);
            wetL += (diffL - wetL) * a;
            wetR += (diffR - wetR) * a;
        }

        feedLoop (inL, inR, wetL, wetR, fb, stereo, pingPong);

        if (! outputIsDry)
            writeOutput (left, right, i, wetL, wetR, m, duckEnvelope);
    }

    highCut = high;
    lowCut = low;
}

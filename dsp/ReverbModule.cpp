/*
 * Turns one block's settings into tank parameters, wet filter coefficients and smoothed gains,
 * then renders and blends the reverb in chunks no longer than the prepared size. In each chunk the
 * input is copied to a scratch pair, the tank overwrites that pair with wet sound, and the wet is
 * mixed with the dry signal still in the caller's buffer. With the shimmer active, a chunk is
 * rendered in stretches, because the tank's input then depends on its own recent output. The free
 * functions are pure maps from settings to numbers; the module holds the filter states, ramps and
 * flags that carry over between blocks. Until prepare has run, process returns without touching
 * the buffer.
 */
#include "dsp/ReverbModule.h"

#include "dsp/FiniteSample.h"
#include "dsp/OnePole.h"
#include "dsp/ReverbTankKernels.h"
#include "dsp/RoundedTanhBlock.h"
#include "dsp/SmoothedTarget.h"
#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kMaxHeardPreDelayMs = 600.0f;
    constexpr float kTiltHz = 700.0f;
    // Reached at color 1 or -1, on both sides of the tilt: color 1 gives the lows -14 dB (gain
    // 0.2) and the highs +14 dB (gain 5.0).
    constexpr float kTiltRangeDb = 14.0f;
    constexpr float kShimmerHighPassHz = 250.0f;
    constexpr float kSilentDb = -100.0f;

    // What a non-finite setting reads as.
    constexpr ReverbSettings kDefaults {};

    // One reading of damping for the decay, the level match, the shimmer low-pass and the tank
    // parameters, so a non-finite value falls back to the same default in each of them.
    float dampingOf (const ReverbSettings& settings) noexcept
    {
        return clampFinite (settings.damping, 0.0f, 1.0f, kDefaults.damping);
    }

    // Level-match law per type: gain a at decay b seconds, c dB less per doubling of the
    // decay, e dB more per unit of damping above the middle.
    struct LevelMatch
    {
        float a, b, c, e;
    };

    // Type 0 at default settings decays in 1.972 s, so the law gives 1.8 - 2.0 * log2 (1.972 /
    // 2.24), about 2.17 dB, and the damping term adds nothing at 0.5.
    LevelMatch levelMatchFor (int type)
    {
        switch (type)
        {
            case 0:  return { 1.8f, 2.24f, 2.0f, 1.2f };
            case 1:  return { 4.6f, 0.63f, 1.9f, 2.0f };
            default: return { -3.6f, 4.33f, 2.8f, 2.5f };
        }
    }
}

// Values are positional, in the order of the struct's fields. Any type but 0 and 1 takes the last
// row, as in the other per-type choices here. The fourth value exceeds the fifth in every row,
// which is what makes the shimmer low-pass fall as damping rises.
ReverbVoicing reverbVoicing (int type)
{
    switch (type)
    {
        case 0:  return { 2.0f, 0.8f, 5.0f, 14000.0f, 3500.0f };
        case 1:  return { 10.0f, 0.25f, 1.2f, 9000.0f, 2200.0f };
        default: return { 32.0f, 1.2f, 6.0f, 6500.0f, 1400.0f };
    }
}

// Positional rows again, so a field inserted in the struct shifts every number after it. Two rules
// tie the rows to other code: the first value stays at or below the same type's pre-delay offset,
// so the subtraction in deriveReverbParams does not cut into the user's pre-delay, and the last
// value must not be zero, as process divides by it.
ReverbGeometry reverbGeometry (int type)
{
    switch (type)
    {
        case 0:  return { 0.0f, 10.0f, 28.0f, 18.0f, 40.0f, 0.7f, 4.0f, 0.55f, 4500.0f, 0.9f, 0.25f, 1.0f, 140.0f, 13000.0f, 1.0f };
        case 1:  return { 1.5f, 14.0f, 42.0f, 22.0f, 55.0f, 0.25f, 1.5f, 0.5f, 3200.0f, 0.6f, 0.55f, 1.0f, 120.0f, 10000.0f, 1.27f };
        default: return { 14.0f, 35.0f, 95.0f, 45.0f, 110.0f, 1.0f, 5.5f, 0.55f, 3000.0f, 1.2f, 0.3f, 1.0f, 100.0f, 9000.0f, 2.02f };
    }
}

// Interpolates linearly between the type's shortest and longest decay, then scales by a factor per
// type. Type 0 at decay 0.5 and damping 0.5 gives (0.8 + 4.2 * 0.5) * 0.68 = 1.972 s. The result
// stays above zero for every type, which the logarithm in reverbLevelMatchDb needs.
float reverbDecaySeconds (const ReverbSettings& settings)
{
    const auto d = clampFinite (settings.decay, 0.0f, 1.0f, kDefaults.decay);
    const auto p = dampingOf (settings) - 0.5f;
    const auto voicing = reverbVoicing (settings.type);

    // p runs from -0.5 to 0.5, so damping 0.5 leaves the factor unchanged. Types 0 and 1 get
    // shorter as damping rises; for the others damping has no effect at this point.
    const auto factor = settings.type == 0 ? (0.71f - 0.06f * d) * (1.0f - 0.25f * p)
                      : settings.type == 1 ? 0.77f * (1.0f - 0.16f * p)
                                           : 0.95f;

    return (voicing.minDecaySeconds + (voicing.maxDecaySeconds - voicing.minDecaySeconds) * d) * factor;
}

ReverbParams deriveReverbParams (const ReverbSettings& settings)
{
    ReverbParams params;
    params.type = settings.type;
    params.size = clampFinite (settings.size, 0.0f, 1.0f, kDefaults.size);
    params.damping = dampingOf (settings);

    // The tank decays faster with more damping than the nominal time says; the divisor
    // stretches it back.
    const auto x = 4.0f * params.damping;
    // Capped at 3 because entry i + 1 is read as well. Damping 1 gives x = 4, i = 3 and a fraction
    // of 1, which lands on the last entry; damping 0.6 gives x = 2.4 and a divisor of 0.87 - 0.02
    // * 0.4 = 0.862.
    const auto i = std::min ((int) x, 3);
    const auto divisor = dampingDivisors[i] + (dampingDivisors[i + 1] - dampingDivisors[i]) * (x - (float) i);
    params.effectiveDecaySeconds = reverbDecaySeconds (settings) / divisor;

    // The tank adds the base back, so the heard pre-delay is the user's plus the type's offset.
    const auto voicing = reverbVoicing (settings.type);
    const auto userMs = clampFinite (settings.preDelayMs, 0.0f, kMaxHeardPreDelayMs, kDefaults.preDelayMs);
    // The cap applies to the sum, not to the user's share. Type 2 with 0 ms from the user is heard
    // at 32 ms and passes 18 ms on; with 590 ms the sum of 622 is cut to 600 and 586 ms are passed
    // on.
    const auto heard = std::min (kMaxHeardPreDelayMs, userMs + voicing.preDelayOffsetMs);
    params.preDelayMs = std::max (0.0f, heard - reverbGeometry (settings.type).preDelayBaseMs);

    params.freeze = settings.freeze;
    params.density = clampFinite (settings.density, 0.0f, 2.0f, kDefaults.density);
    params.modulation = clampFinite (settings.modulation, 0.25f, 2.0f, kDefaults.modulation);
    // An exponential scale from 2^-1.5 (about 0.35) to 2^1.5 (about 2.83). The middle setting
    // gives exactly 1, the value for which the tank skips its scaling.
    params.diffuseScale = std::exp2 ((clampFinite (settings.diffuse, 0.0f, 2.0f, kDefaults.diffuse) - 1.0f) * 1.5f);
    return params;
}

float reverbLevelMatchDb (const ReverbSettings& settings)
{
    const auto law = levelMatchFor (settings.type);
    return law.a - law.c * std::log2 (reverbDecaySeconds (settings) / law.b)
         + (dampingOf (settings) - 0.5f) * law.e;
}

// Damping moves the cutoff geometrically between the two voicing frequencies. Type 0 at damping
// 0.5 gives 0.75 * 7000 = 5250 Hz. The clamp does work at the ends: type 0 at damping 0 would
// reach 10500 Hz, and type 2 at damping 1 would fall to 1050 Hz.
float reverbShimmerLowPassHz (const ReverbSettings& settings)
{
    const auto v = reverbVoicing (settings.type);
    const auto hz = 0.75f * v.hfDampingHz * std::pow (v.lfDampingHz / v.hfDampingHz, dampingOf (settings));
    return std::clamp (hz, 1200.0f, 8000.0f);
}

void ReverbModule::prepare (double newSampleRate, int maximumBlockSize)
{
    // The comparison is also false for NaN, so that falls back to 48000 like zero and negative
    // rates.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    tank.prepare (sampleRate);
    shimmer.prepare (sampleRate);

    // At least one frame, since process advances by this size and would not move forward with
    // zero. The buffers are resized only when their shape differs.
    const auto blockSize = std::max (1, maximumBlockSize);

    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != blockSize)
        scratch.setSize (2, blockSize);

    if (shimmerFeed.getNumChannels() != 6 || shimmerFeed.getNumSamples() != blockSize)
        shimmerFeed.setSize (6, blockSize);

    // The mix starts from zero, so the first block after prepare fades the wet sound in over 20
    // ms. The level starts at 1 but is overwritten without a ramp in the first processed block.
    mix.reset (sampleRate, 0.02);
    mix.setCurrentAndTargetValue (0.0f);
    width.reset (sampleRate, 0.05);
    width.setCurrentAndTargetValue (1.0f);
    freeze.reset (sampleRate, 0.12);
    freeze.setCurrentAndTargetValue (0.0f);
    shimmerAmount.reset (sampleRate, 0.06);
    shimmerAmount.setCurrentAndTargetValue (0.0f);
    wetGain.reset (sampleRate, 0.05);
    wetGain.setCurrentAndTargetValue (1.0f);

    reset();
}

// Clears what sounds: the tank, the shimmer and the filter memories. Coefficients and ramps keep
// their values; coefficients are recomputed in every processed block anyway.
void ReverbModule::reset()
{
    tank.reset();
    shimmer.reset();

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int stage = 0; stage < kCutStages; ++stage)
            lowCut[ch][stage].state = highCut[ch][stage].state = 0.0f;

        tiltState[ch] = 0.0f;
    }

    // Makes the next process call configure and reset the tank and set the wet level without a
    // ramp.
    tankConfigured = false;
}

// Filter coefficients and tilt gains take effect with the block. The level is only stored as a
// target here, because process decides whether to jump or ramp to it.
void ReverbModule::updateParameters (const ReverbSettings& settings)
{
    shimmer.setFilters (reverbShimmerLowPassHz (settings), kShimmerHighPassHz);

    color = clampFinite (settings.color, -1.0f, 1.0f, kDefaults.color);
    tiltCoefficient = onePoleCoefficient (kTiltHz, sampleRate);
    // The two gains are reciprocal: color 0.5 gives -7 dB (0.45) below and +7 dB (2.24) above.
    // Color 0 gives 1 for both, and the tilt can be left out.
    lowGain = std::pow (10.0f, -kTiltRangeDb * color / 20.0f);
    highGain = std::pow (10.0f, kTiltRangeDb * color / 20.0f);

    const auto lowCutCoefficient = onePoleCoefficient (clampFinite (settings.lowCutHz, 20.0f, 2000.0f, kDefaults.lowCutHz), sampleRate);
    const auto highCutCoefficient = onePoleCoefficient (clampFinite (settings.highCutHz, 500.0f, 20000.0f, kDefaults.highCutHz), sampleRate);

    for (int ch = 0; ch < 2; ++ch)
        for (int stage = 0; stage < kCutStages; ++stage)
        {
            lowCut[ch][stage].coefficient = lowCutCoefficient;
            highCut[ch][stage].coefficient = highCutCoefficient;
        }

    const auto gainDb = reverbLevelMatchDb (settings);
    wetGainTarget = gainDb <= kSilentDb ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
}

void ReverbModule::process (juce::AudioBuffer<float>& buffer, const ReverbSettings& settings)
{
    const auto numSamples = buffer.getNumSamples();

    // Before prepare there is no scratch for the tank to run in.
    if (numSamples == 0 || buffer.getNumChannels() == 0 || scratch.getNumSamples() == 0)
        return;

    idleResetDone = false;
    const auto params = deriveReverbParams (settings);

    // After a reset the tank adopts this block's parameters without gliding toward them.
    const auto firstBlock = ! tankConfigured;

    if (firstBlock)
    {
        // Configure comes before reset: the reset marks the tank's glides as not started, and its
        // next frame then starts them from the values configured here.
        tank.configure (params);
        tank.reset();
        tankConfigured = true;
    }

    updateParameters (settings);

    // Relies on updateParameters having just stored the target. A ramp in the first block would
    // start from the level of whatever ran before the reset.
    if (firstBlock)
        wetGain.setCurrentAndTargetValue (wetGainTarget);
    else
        setTargetUnlessNearlyEqual (wetGain, wetGainTarget);

    setTargetUnlessNearlyEqual (mix, clampFinite (settings.mix, 0.0f, 1.0f, kDefaults.mix));
    setTargetUnlessNearlyEqual (width, clampFinite (settings.width, 0.0f, 2.0f, kDefaults.width));
    // This ramp closes the shimmer feed; the tank ramps its own freeze from params.freeze.
    setTargetUnlessNearlyEqual (freeze, settings.freeze ? 1.0f : 0.0f);

    // Scaled so that the feed into the tank is the same whatever the type's output gain.
    setTargetUnlessNearlyEqual (shimmerAmount, clampFinite (settings.shimmer, 0.0f, 1.0f, kDefaults.shimmer) * 0.5f / reverbGeometry (settings.type).outputGain);
    // The current value keeps the shimmer path running after the amount is set to zero, until the
    // 60 ms ramp has faded out. Testing the target alone would cut the feed off.
    const auto active = shimmerAmount.getTargetValue() > 0.0f || shimmerAmount.getCurrentValue() > 0.0f;

    // While inactive the shimmer is given none of the tank's output, so what it still holds dates
    // from its last use.
    if (active && ! shimmerActive)
        shimmer.reset();

    shimmerActive = active;

    const auto stereo = buffer.getNumChannels() >= 2;
    const auto chunkSize = scratch.getNumSamples();

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        // With 512 prepared frames, a block of 1200 runs as 512, 512 and 176. Smoothers and filter
        // states carry on across the boundaries.
        const auto n = std::min (chunkSize, numSamples - start);
        copyTankInput (buffer, start, n, stereo);

        // The tank runs the wet filters along with its own output band limit; the shimmer feeds
        // on its output before them.
        auto filter = wetFilter();

        if (shimmerActive)
        {
            renderWet (scratch.getWritePointer (0), scratch.getWritePointer (1), n, params, filter);
        }
        else
        {
            // Wraps the scratch pointers without copying, so the tank renders in place and
            // mixChunk finds the wet sound in scratch.
            juce::AudioBuffer<float> chunk (scratch.getArrayOfWritePointers(), 2, n);
            tank.process (chunk, params, &filter);
        }

        // The filter object is rebuilt for each chunk, so its end states must be stored before the
        // next one is built.
        keepWetFilterStates (filter);
        mixChunk (buffer, start, n, stereo);
    }
}

// A mono buffer supplies its one channel to both tank inputs. Samples go through finiteOrZero on
// the way, because a NaN entering the feedback lines would keep circulating.
void ReverbModule::copyTankInput (const juce::AudioBuffer<float>& buffer, int start, int numSamples, bool stereo) noexcept
{
    const auto* first = buffer.getReadPointer (0, start);
    const auto* second = buffer.getReadPointer (stereo ? 1 : 0, start);
    auto* tankFirst = scratch.getWritePointer (0);
    auto* tankSecond = scratch.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        tankFirst[i] = finiteOrZero (first[i]);
        tankSecond[i] = finiteOrZero (second[i]);
    }
}

// Frames from heldFrom up to the current one are held: their heads may be mixed, but the tank has
// not rendered them. Each flush mixes, adds the feed, renders, and moves heldFrom up to the
// current frame.
void ReverbModule::renderWet (float* first, float* second, int numSamples, const ReverbParams& params, ReverbWetFilter& filter)
{
    // The shimmer feeds the tank's output back into its input, but its heads read at least
    // two samples back: the tank renders the frames held back so far only when a head is
    // about to reach them. The shimmer's all-passes, band limit and soft saturation and its
    // addition to the tank's input wait as well, to run over each held stretch at once just
    // before the tank renders it.
    int heldFrom = 0;
    auto* feedL = shimmerFeed.getWritePointer (0);
    auto* feedR = shimmerFeed.getWritePointer (1);
    auto* feedAmount = shimmerFeed.getWritePointer (2);

    // Settled, both smoothers give their targets at every step.
    if (! shimmerAmount.isSmoothing() && ! freeze.isSmoothing())
    {
        // Freeze at 1 brings the feed to zero, so a frozen tank receives nothing from the shimmer.
        std::fill (feedAmount, feedAmount + numSamples, (1.0f - freeze.getTargetValue()) * shimmerAmount.getTargetValue());
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = shimmerAmount.getNextValue();
            const auto f = freeze.getNextValue();
            feedAmount[i] = (1.0f - f) * s;
        }
    }

    // The heads' course does not depend on the signal: it is planned a stretch ahead, and the
    // heads' mixes of the samples held back are taken just before the tank renders them.
    for (int planStart = 0; planStart < numSamples; planStart += ShimmerStage::kMaxPlan)
    {
        const auto planned = std::min (ShimmerStage::kMaxPlan, numSamples - planStart);
        shimmer.planHeads (planned);
        auto mixedTo = 0;

        for (int k = 0; k < planned; ++k)
        {
            const auto i = planStart + k;

            // With 30 frames held, a nearest head at 25 needs a frame that is still unrendered, so
            // the stretch is flushed; at 30 or more holding goes on.
            if (shimmer.plannedNearest (k) < i - heldFrom)
            {
                // Must come before renderTank, which pushes new frames and so shifts what the
                // heads' distances refer to. The third argument is negative when the held stretch
                // began in an earlier plan.
                shimmer.mixPlanned (mixedTo, k, heldFrom - planStart, feedL + planStart, feedR + planStart);
                addShimmerFeed (first, second, heldFrom, i);
                renderTank (first, second, heldFrom, i, params, filter);
                heldFrom = i;
                mixedTo = k;
            }
        }

        // The plan's index starts at 0 again in the next round, so its remaining mixes are taken
        // now. The frames themselves may stay held across the plan boundary.
        shimmer.mixPlanned (mixedTo, planned, heldFrom - planStart, feedL + planStart, feedR + planStart);
    }

    // Renders the last stretch, so no frame stays held when the chunk ends.
    addShimmerFeed (first, second, heldFrom, numSamples);
    renderTank (first, second, heldFrom, numSamples, params, filter);
}

// Works on frames whose head mixes are already in the feed rows. Both channels share one row for
// the saturated signal, so the first must be added before the second is computed.
void ReverbModule::addShimmerFeed (float* first, float* second, int start, int end) noexcept
{
    auto* feedL = shimmerFeed.getWritePointer (0);
    auto* feedR = shimmerFeed.getWritePointer (1);
    const auto* feedAmount = shimmerFeed.getReadPointer (2);
    auto* saturated = shimmerFeed.getWritePointer (3);
    const auto n = end - start;

    shimmer.smearAndBandLimit (feedL + start, feedR + start, n);
    roundedTanhBlock (feedL + start, saturated + start, n);

    for (int i = start; i < end; ++i)
        first[i] += saturated[i] * feedAmount[i];

    roundedTanhBlock (feedR + start, saturated + start, n);

    for (int i = start; i < end; ++i)
        second[i] += saturated[i] * feedAmount[i];
}

// The tank overwrites its input with the filtered output and writes the pair before the wet
// filters to rows 4 and 5. That second pair goes to the shimmer, which keeps the cuts and the tilt
// from being applied again on every trip round the loop.
void ReverbModule::renderTank (float* first, float* second, int start, int end, const ReverbParams& params, ReverbWetFilter& filter)
{
    float* const channels[2] = { first + start, second + start };
    float* const unfiltered[2] = { shimmerFeed.getWritePointer (4, start), shimmerFeed.getWritePointer (5, start) };
    juce::AudioBuffer<float> frames (channels, 2, end - start);
    tank.process (frames, params, &filter, unfiltered);
    shimmer.pushInputBlock (unfiltered[0], unfiltered[1], end - start);
}

// Width scales half the channel difference: 0 gives both channels the mid, 1 restores the pair, 2
// doubles the side. Wet 0.6 and 0.2 have mid 0.4 and side 0.2, so width 2 yields 0.8 and 0. A mono
// buffer gets the first channel's result.
QUORVEL_WIDE_VECTORS void ReverbModule::mixChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool stereo)
{
    const auto* wetFirst = scratch.getReadPointer (0);
    const auto* wetSecond = scratch.getReadPointer (1);

    auto* first = buffer.getWritePointer (0, start);
    auto* second = stereo ? buffer.getWritePointer (1, start) : nullptr;

    // Settled width, level and mix hold for the chunk: the same sums without the steps.
    if (! width.isSmoothing() && ! wetGain.isSmoothing() && ! mix.isSmoothing())
    {
        const auto w = width.getTargetValue();
        const auto g = wetGain.getTargetValue();
        const auto m = mix.getTargetValue();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto mid = (wetFirst[i] + wetSecond[i]) * 0.5f;
            const auto side = (wetFirst[i] - wetSecond[i]) * 0.5f * w;
            first[i] = (mid + side) * g * m + (1.0f - m) * first[i];
        }

        if (second != nullptr)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto mid = (wetFirst[i] + wetSecond[i]) * 0.5f;
                const auto side = (wetFirst[i] - wetSecond[i]) * 0.5f * w;
                second[i] = (mid - side) * g * m + (1.0f - m) * second[i];
            }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mid = (wetFirst[i] + wetSecond[i]) * 0.5f;
        // Each smoother advances once per frame and serves both channels; stepping it per channel
        // would run the ramps at twice their speed.
        const auto side = (wetFirst[i] - wetSecond[i]) * 0.5f * width.getNextValue();
        const auto g = wetGain.getNextValue();
        const auto m = mix.getNextValue();

        first[i] = (mid + side) * g * m + (1.0f - m) * first[i];

        if (second != nullptr)
            second[i] = (mid - side) * g * m + (1.0f - m) * second[i];
    }
}

// Packs both channels side by side, lane 0 for the first and lane 1 for the second, so one filter
// step handles the pair. The result is a copy: the module's states stay as they were until
// keepWetFilterStates writes them back.
ReverbWetFilter ReverbModule::wetFilter() const noexcept
{
    using Lanes = ReverbWetFilter::Lanes;
    ReverbWetFilter filter;

    for (int stage = 0; stage < kCutStages; ++stage)
    {
        filter.low[stage] = Lanes { lowCut[0][stage].state, lowCut[1][stage].state };
        filter.high[stage] = Lanes { highCut[0][stage].state, highCut[1][stage].state };
        filter.lowCoefficient[stage] = Lanes { lowCut[0][stage].coefficient, lowCut[1][stage].coefficient };
        filter.highCoefficient[stage] = Lanes { highCut[0][stage].coefficient, highCut[1][stage].coefficient };
    }

    filter.tilt = Lanes { tiltState[0], tiltState[1] };
    filter.tiltCoefficient = Lanes { tiltCoefficient, tiltCoefficient };
    filter.highGain = Lanes { highGain, highGain };
    filter.lowGain = Lanes { lowGain, lowGain };
    filter.tilted = color != 0.0f;
    return filter;
}

// Mirrors the lane order of wetFilter. Coefficients are not copied back, since the run changes
// only the states.
void ReverbModule::keepWetFilterStates (const ReverbWetFilter& filter) noexcept
{
    for (int stage = 0; stage < kCutStages; ++stage)
        for (int ch = 0; ch < 2; ++ch)
        {
            lowCut[ch][stage].state = filter.low[stage][ch];
            highCut[ch][stage].state = filter.high[stage][ch];
        }

    tiltState[0] = filter.tilt[0];
    tiltState[1] = filter.tilt[1];
}

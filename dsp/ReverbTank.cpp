/*
 * Renders a stereo reverb tail: a pre-delay feeds a chain of eight-line diffusion groups, whose
 * output drives a network of modulated feedback lines and also supplies the early sound. Both are
 * summed and band-limited. prepare draws the random tables and sizes the rings, configure turns
 * parameters into targets, and the frames glide toward them. The first frame after a reset starts
 * most glides from the configured values instead of from old ones. process configures first, then
 * renders in blocks where enough frames are available and frame by frame otherwise.
 */
#include "dsp/ReverbTank.h"

#include "dsp/FiniteSample.h"
#include "dsp/OnePole.h"
#include "dsp/ReverbModule.h"
#include "dsp/ReverbTankKernels.h"
#include "dsp/ReverbWetFilter.h"

#include <algorithm>
#include <cmath>

using namespace tankKernels;

namespace
{
    constexpr float kMinDecaySeconds = 0.1f, kMaxDecaySeconds = 30.0f;
    constexpr float kMaxPreDelayMs = 1000.0f;
    // Covers the remaining distance with a time constant of 2500 samples, about 52 ms at 48 kHz.
    // Unlike the other glides it is not derived from the sample rate.
    constexpr float kLineGlidePerSample = 0.0004f;

    // What a non-finite parameter reads as.
    constexpr ReverbParams kDefaults {};

    // 48-bit linear congruential generator of the drand48 family, seeded so that every
    // prepare draws the same tables.
    class TankRandom
    {
    public:
        // Keeps 48 bits of state and returns the upper 32, as the low bits of such a generator
        // repeat after short periods.
        uint32_t next() noexcept
        {
            state = (state * 0x5DEECE66Dull + 0xBull) & ((1ull << 48) - 1);
            return (uint32_t) (state >> 16);
        }

        // Draws near the top of the range round up to 2^32 as floats and would give exactly 1; the
        // cap keeps the result below it.
        float unit() noexcept { return std::min ((float) next() * 0x1p-32f, 0.9999999f); }

    private:
        uint64_t state = 0x5EED5EEDull;
    };

    // One step of a one-pole glide over an array; false once no element moves any more,
    // which stays so until the targets change.
    template <size_t N>
    bool glide (float (&current)[N], const float (&target)[N], float coefficient) noexcept
    {
        int moved = 0;

        for (size_t i = 0; i < N; ++i)
        {
            const auto next = current[i] + (target[i] - current[i]) * coefficient;
            // A glide ends when the step is too small to change the float, which can be slightly
            // short of the target. Comparing with the target instead might never report an end.
            moved |= next != current[i] ? 1 : 0;
            current[i] = next;
        }

        return moved != 0;
    }
}

void ReverbTank::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const auto sr = sampleRate;

    // Holds the longest pre-delay configure can ask for: 1000 ms plus the largest base of 14 ms is
    // 1.014 s, within 1.04 s.
    for (auto& ring : preDelay)
        ring.resize ((int) std::ceil (1.04 * sr) + 12);

    for (auto& group : groups)
        for (auto& ring : group.rings)
            ring.resize ((int) std::ceil (0.06 * sr) + 12);

    for (auto& ring : lines)
        ring.resize ((int) std::ceil (0.016 * sr) + (int) std::ceil (0.26 * sr) + 20);

    // A fresh generator per call gives the same tables every time. The draws are consumed in a
    // fixed order, so adding or moving one changes every table value drawn after it.
    TankRandom random;

    for (auto& group : groups)
    {
        for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
        {
            // Lies between 0.15 and 1, so after j is added in configure each line falls in its own
            // eighth of the group's span and the lengths rise with j.
            group.jitter[j] = random.unit() * 0.85f + 0.15f;
            group.sign[j] = (random.next() & (1u << 30)) != 0 ? -1.0f : 1.0f;
        }

        // Refilled in order before the shuffle, so a repeated prepare ends in the same permutation
        // instead of shuffling the previous one.
        for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
            group.outputIndex[j] = j;

        for (int i = ReverbDelayGroup::kNumLines - 1; i > 0; --i)
        {
            // Scales a 32-bit draw to 0..i by taking the high half of the product: with i = 7, a
            // draw of 2^31 gives 4.
            const auto k = (int) (((uint64_t) random.next() * (uint64_t) (i + 1)) >> 32);
            std::swap (group.outputIndex[i], group.outputIndex[k]);
        }
    }

    for (int i = 0; i < kNumLines; ++i)
    {
        table.lengthFactor[i] = random.unit() * 0.16f + 0.92f;
        table.lfoRate[i] = random.unit() * 0.07f + 0.11f * (float) i + 0.13f;
        initialLfoPhase[i] = random.unit() * tankKernels::kTwoPi;
        lfoIncrement[i] = (float) ((double) table.lfoRate[i] * juce::MathConstants<double>::twoPi / sr);
    }

    groupGlide = onePoleCoefficientForSeconds (0.06, sr);
    parameterGlide = onePoleCoefficientForSeconds (0.02, sr);
    // Linear ramps: at 48 kHz a freeze takes 2400 frames and a pre-delay crossfade 960.
    freezeStep = (float) (1.0 / (sr * 0.05));
    crossfadeStep = (float) (1.0 / (sr * 0.02));
    // Everything configure computes depends on the sample rate, so its early return for unchanged
    // parameters must not apply after this.
    configured = false;

    reset();
}

// Silences the tank but keeps the configuration and its targets. The modulation phases go back to
// their drawn start values, and clearing initialised makes the next frame restart the glides.
void ReverbTank::reset()
{
    for (auto& ring : preDelay)
        ring.clear();

    for (auto& group : groups)
        for (auto& ring : group.rings)
            ring.clear();

    for (auto& ring : lines)
        ring.clear();

    std::fill (std::begin (table.dampState), std::end (table.dampState), 0.0f);
    std::copy (std::begin (initialLfoPhase), std::end (initialLfoPhase), std::begin (table.lfoPhase));

    for (int ch = 0; ch < 2; ++ch)
        lowCutState[ch] = highCutState[ch] = 0.0f;

    freezeAmount = 0.0f;
    crossfading = false;
    crossfadePhase = 0.0f;
    initialised = false;
}

// Cheap to call for every block: it returns when no relevant value has changed. Otherwise it
// computes new targets and raises the glide flags, and the audio moves there frame by frame.
void ReverbTank::configure (const ReverbParams& params)
{
    const auto g = reverbGeometry (params.type);
    const auto fallbackT60 = g.fallbackDecayLowSeconds + (g.fallbackDecayHighSeconds - g.fallbackDecayLowSeconds) * 0.5f;
    // Zero, negative and NaN decays fail the comparison and take the middle of the type's fallback
    // range, 2.35 s for type 0; an infinite one passes it and is caught by clampFinite.
    const auto t60 = params.effectiveDecaySeconds > 0.0f
                         ? clampFinite (params.effectiveDecaySeconds, kMinDecaySeconds, kMaxDecaySeconds, fallbackT60)
                         : fallbackT60;
    const auto size = clampFinite (params.size, 0.0f, 1.0f, kDefaults.size);
    const auto damping = clampFinite (params.damping, 0.0f, 1.0f, kDefaults.damping);
    const auto preDelayMs = clampFinite (params.preDelayMs, 0.0f, kMaxPreDelayMs, kDefaults.preDelayMs);
    const auto diffuse = std::isfinite (params.diffuseScale) ? params.diffuseScale : kDefaults.diffuseScale;

    // Compares cleaned values: a raw NaN is unequal to itself and would force a full recomputation
    // in each block. Freeze, density and modulation are absent because frameControls reads them
    // afresh.
    if (configured && params.type == last.type && size == last.size && t60 == last.decaySeconds
        && damping == last.damping && preDelayMs == last.preDelayMs && diffuse == last.diffuse)
        return;

    last = { params.type, size, t60, damping, preDelayMs, diffuse };
    const auto firstConfiguration = ! configured;
    configured = true;
    parametersGliding = groupLengthsGliding = lineLengthsGliding = true;

    const auto sr = sampleRate;
    // Runs from -1 to 1 around the middle setting. At damping 1 type 0 gets a high-frequency ratio
    // of 0.55 * 2^-1.3, about 0.22; at 0.5 the type's own constants apply.
    const auto dn = 2.0f * (damping - 0.5f);
    const auto hfRatio = std::exp2 (-1.3f * dn) * g.highDecayRatio;
    const auto dampHz = std::clamp (std::exp2 (-dn) * g.dampingHz, 1200.0f, 9000.0f);
    const auto highHz = std::clamp (std::exp2 (-1.5f * dn) * g.tankHighCutHz, 3000.0f, 18000.0f);

    const auto p = ((double) preDelayMs + (double) g.preDelayBaseMs) * 0.001 * sr;
    preDelaySamples = std::max (0, (int) p);
    preDelayTargetSamples = (float) std::max (p, 0.0);

    // The first group spans half the type's diffusion time and each later one half of the one
    // before: type 0 at size 0.5 has 19 ms, giving 9.5 ms, then 4.75 ms.
    auto base = ((double) g.diffusionMsAtSize0 + (double) (g.diffusionMsAtSize1 - g.diffusionMsAtSize0) * size) * 0.001 * sr * 0.5;

    // The longest line must fit its ring.
    if (diffuse != 1.0f)
        base = std::min (sr * 0.056, (double) std::clamp (diffuse, 0.25f, 4.0f) * base);

    for (auto& group : groups)
    {
        for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
        {
            const auto len = ((double) group.jitter[j] + j) * base * 0.125;
            // Both forms are at least one sample. The whole number is where the first frame
            // starts; the fractional one is what the length glides to.
            group.length[j] = std::max (1, (int) len);
            group.targetLength[j] = (float) std::max (len, 1.0);
        }

        base *= 0.5;
    }

    const auto lineMs = (double) g.lineMsAtSize0 + (double) (g.lineMsAtSize1 - g.lineMsAtSize0) * size;
    // The ratio is at most 1 and t60 is above the 0.05 s floor, so highs do not outlast lows.
    const auto highT60 = std::max ((double) std::clamp (hfRatio, 0.15f, 1.0f) * t60, 0.05);

    for (int i = 0; i < kNumLines; ++i)
    {
        // Lengths grow by a constant ratio, doubling over 16 steps, and the drawn factor shifts
        // each by up to 8 percent.
        const auto len = std::exp2 (i / 16.0) * lineMs * 0.001 * sr * (double) table.lengthFactor[i];
        table.targetLength[i] = (float) len;

        // Jumps only the first time; later changes of size glide, so the read position moves
        // gradually instead of skipping.
        if (firstConfiguration)
            table.currentLength[i] = (float) len;

        const auto seconds = len / sr;
        // The loss per pass that adds up to 60 dB after t60. A 50 ms line with a 2 s decay gets
        // 10^-0.075 = 0.84, or -1.5 dB, and makes 40 passes in that time.
        table.feedbackGain[i] = (float) std::pow (10.0, -3.0 * seconds / (double) t60);
        table.highGain[i] = (float) std::pow (10.0, -3.0 * seconds / highT60);
    }

    dampingCoefficient = onePoleCoefficient (dampHz, sr);
    modulationDepthSamples = (float) ((double) g.modulationDepthMs * 0.001 * sr);
    lowCutCoefficient = onePoleCoefficient (g.tankLowCutHz, sr);
    highCutCoefficient = onePoleCoefficient (highHz, sr);
    earlyLevel = g.earlyLevel;
    lateLevel = g.lateLevel;
    outputGain = g.outputGain;
}

// Depends on the modulation depth set by configure, so process calls it afterwards.
ReverbTank::FrameControls ReverbTank::frameControls (const ReverbParams& params) const noexcept
{
    return { params.freeze ? 1.0f : 0.0f, clampFinite (params.density, 0.0f, 2.0f, kDefaults.density),
             clampFinite (params.modulation, 0.0f, 2.0f, kDefaults.modulation) * modulationDepthSamples };
}

void ReverbTank::process (juce::AudioBuffer<float>& buffer, const ReverbParams& params, ReverbWetFilter* wet, float* const* unfiltered)
{
    configure (params);

    if (buffer.getNumChannels() == 0)
        return;

    const auto controls = frameControls (params);
    auto* first = buffer.getWritePointer (0);
    auto* second = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto numSamples = buffer.getNumSamples();

    for (int i = 0; i < numSamples;)
    {
        // Asked again for each stretch, since the answer can change as frames are rendered. Short
        // stretches go through renderFrame one frame at a time.
        const auto frames = std::min (numSamples - i, blockFramesAvailable (controls));

        if (frames >= kMinBlockFrames)
        {
            auto* const unfilteredFirst = unfiltered != nullptr ? unfiltered[0] + i : nullptr;
            auto* const unfilteredSecond = unfiltered != nullptr ? unfiltered[1] + i : nullptr;

            if (second != nullptr)
            {
                renderBlock (first + i, second + i, frames, controls, wet, unfilteredFirst, unfilteredSecond);
            }
            else
            {
                // Block rendering works in place on two channels, so a mono buffer lends its input
                // to a temporary second one, whose output is dropped. The array's size requires
                // that a block not exceed kMaxBlockFrames.
                float mirror[kMaxBlockFrames];
                std::copy (first + i, first + i + frames, mirror);
                renderBlock (first + i, mirror, frames, controls, wet, unfilteredFirst, unfilteredSecond);
            }

            i += frames;
            continue;
        }

        auto x1 = first[i];
        auto x2 = second != nullptr ? second[i] : x1;
        renderFrame (x1, x2, controls);

        if (unfiltered != nullptr)
        {
            // Taken before the wet filters run, as the caller may feed this pair back into the
            // tank.
            unfiltered[0][i] = x1;
            unfiltered[1][i] = x2;
        }

        if (wet != nullptr)
        {
            const auto filtered = wet->step (ReverbWetFilter::Lanes { x1, x2 });
            x1 = filtered[0];
            x2 = filtered[1];
        }

        first[i] = x1;

        if (second != nullptr)
            second[i] = x2;

        ++i;
    }
}

// Does not configure and applies no wet filters: configure must have run before, and a change in
// the parameters it covers has no effect here until it runs again.
void ReverbTank::processSample (float& first, float& second, const ReverbParams& params) noexcept
{
    renderFrame (first, second, frameControls (params));
}

// Puts the gliding values at the configured ones, so a reset tank does not sweep in from old
// settings. Group lengths start at whole samples, for example 57 for a target of 57.6, hence their
// glide stays on while that of the parameters is switched off.
void ReverbTank::initialiseGlides() noexcept
{
    currentPreDelay = nextPreDelay = (float) preDelaySamples;

    for (auto& group : groups)
        for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
            group.currentLength[j] = (float) group.length[j];

    std::copy (std::begin (table.feedbackGain), std::end (table.feedbackGain), std::begin (smoothedFeedbackGain));
    std::copy (std::begin (table.highGain), std::end (table.highGain), std::begin (smoothedHighGain));
    smoothedDamping = dampingCoefficient;
    smoothedLowCut = lowCutCoefficient;
    smoothedHighCut = highCutCoefficient;
    parametersGliding = false;
    groupLengthsGliding = true;
    initialised = true;
}

// The compound assignment evaluates every glide, where a short-circuiting || would skip the later
// ones as soon as one had moved. The three single coefficients pass through an array to use the
// same function.
void ReverbTank::glideParameters() noexcept
{
    auto moved = glide (smoothedFeedbackGain, table.feedbackGain, parameterGlide);
    moved |= glide (smoothedHighGain, table.highGain, parameterGlide);

    float coefficients[3] = { smoothedDamping, smoothedLowCut, smoothedHighCut };
    moved |= glide (coefficients, { dampingCoefficient, lowCutCoefficient, highCutCoefficient }, parameterGlide);
    smoothedDamping = coefficients[0];
    smoothedLowCut = coefficients[1];
    smoothedHighCut = coefficients[2];

    parametersGliding = moved;
}

void ReverbTank::readPreDelay (float& first, float& second) noexcept
{
    // A new target arriving during a crossfade waits until it has finished; the two read positions
    // stay fixed meanwhile.
    if (! crossfading && preDelayTargetSamples != currentPreDelay)
    {
        nextPreDelay = preDelayTargetSamples;
        crossfadePhase = 0.0f;
        crossfading = true;
    }

    first = readLinear (preDelay[0], currentPreDelay);
    second = readLinear (preDelay[1], currentPreDelay);

    if (crossfading)
    {
        // Equal power, so a jump in pre-delay neither clicks nor dips.
        const auto oldGain = std::cos (crossfadePhase * kHalfPi);
        // The squares of the two gains add up to 1; halfway, both are 0.707.
        const auto newGain = std::sin (crossfadePhase * kHalfPi);
        first = oldGain * first + newGain * readLinear (preDelay[0], nextPreDelay);
        second = oldGain * second + newGain * readLinear (preDelay[1], nextPreDelay);

        crossfadePhase += crossfadeStep;

        if (crossfadePhase >= 1.0f)
        {
            currentPreDelay = nextPreDelay;
            crossfading = false;
        }
    }
}

// Each group delays eight channels, flips some signs, permutes them and mixes them, and its output
// is the next group's input. The glide flag is cleared only after a frame in which no group's
// length moved.
QUORVEL_WIDE_VECTORS void ReverbTank::diffuse (float (&io)[8]) noexcept
{
    auto moved = false;

    for (auto& group : groups)
    {
        for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
            group.rings[j].push (io[j]);

        if (groupLengthsGliding)
            moved |= glide (group.currentLength, group.targetLength, groupGlide);

        float slots[8];

        // Fills every slot exactly once because outputIndex is a permutation; the array is not
        // initialised beforehand.
        for (int j = 0; j < ReverbDelayGroup::kNumLines; ++j)
            slots[group.outputIndex[j]] = readLinear (group.rings[j], group.currentLength[j]) * group.sign[j];

        hadamard8 (slots);

        // An eight-point Hadamard sum raises the level by sqrt 8; this scaling undoes that, so the
        // chain of groups does not gain energy.
        for (int j = 0; j < 8; ++j)
            io[j] = slots[j] * kInvSqrt8;
    }

    groupLengthsGliding = moved;
}

// Reads all lines, damps them, mixes them, and only then writes. Every write contains the mean
// over all lines, so none can happen before the last output is known.
QUORVEL_WIDE_VECTORS void ReverbTank::runFeedbackNetwork (const float (&io)[8], float modulationDepth, float& outFirst, float& outSecond) noexcept
{
    if (lineLengthsGliding)
        lineLengthsGliding = glide (table.currentLength, table.targetLength, kLineGlidePerSample);

    int k[kNumLines];
    float frac[kNumLines];

    for (int l = 0; l < kNumLines; ++l)
    {
        table.lfoPhase[l] = advancePhase (table.lfoPhase[l], lfoIncrement[l]);
        const auto length = table.currentLength[l];
        const auto d = lineReadDelay (length, table.lfoPhase[l], modulationSwing (length, modulationDepth));
        // Splits the delay for a four-point interpolation: 300.25 gives k = 300 and a fraction of
        // 0.25, using taps 299 to 302. k must be at least 1, or the unsigned tap index would wrap
        // around.
        k[l] = (int) d;
        frac[l] = d - (float) k[l];
    }

    // Read before this sample's write: the samples written k - 1 .. k + 2 writes ago.
    float y[4][kNumLines];

    for (int l = 0; l < kNumLines; ++l)
        for (int tap = 0; tap < 4; ++tap)
            y[tap][l] = lines[l].sampleAt ((uint32_t) (k[l] - 1 + tap));

    float out[kNumLines];

    for (int l = 0; l < kNumLines; ++l)
        out[l] = decayedLineOutput (catmullRom (y[0][l], y[1][l], y[2][l], y[3][l], frac[l]), table.dampState[l], smoothedDamping,
                                    frozenGain (smoothedFeedbackGain[l], freezeAmount), frozenGain (smoothedHighGain[l], freezeAmount));

    const auto mix = mixLines ([&out] (int l) { return out[l]; }, lateNorm);
    outFirst = mix.first;
    outSecond = mix.second;

    for (int l = 0; l < kNumLines; ++l)
        lines[l].push (lineInput (out[l], mix.mean, io[l & 7], inputGain, lineSign (l)));
}

// Keeps separate filter states per channel, while the gliding coefficients are shared.
float ReverbTank::bandLimit (int channel, float y) noexcept
{
    return tankKernels::bandLimit<float> (y, lowCutState[channel], highCutState[channel], smoothedLowCut, smoothedHighCut, outputGain);
}

QUORVEL_WIDE_VECTORS void ReverbTank::renderFrame (float& first, float& second, const FrameControls& controls) noexcept
{
    if (! initialised)
        initialiseGlides();

    // Moves by a fixed step and lands exactly on the target: once less than a step above it, the
    // second branch's minimum returns the target itself.
    if (freezeAmount - freezeStep > controls.freezeTarget)
        freezeAmount -= freezeStep;
    else
        freezeAmount = std::min (freezeAmount + freezeStep, controls.freezeTarget);

    if (parametersGliding)
        glideParameters();

    preDelay[0].push (first);
    preDelay[1].push (second);

    float p1, p2;
    readPreDelay (p1, p2);
    // Fades the input after the pre-delay, whose ring is still written while frozen. Early sound
    // is taken from the same faded signal, so only the feedback lines go on sounding.
    p1 *= 1.0f - freezeAmount;
    p2 *= 1.0f - freezeAmount;

    float io[8] = { p1, p2, p1, p2, p1, p2, p1, p2 };
    diffuse (io);

    const auto early = earlyLevel * earlyNorm * controls.density;
    const auto e1 = early * earlySumFirst (io);
    const auto e2 = early * earlySumSecond (io);

    float l1, l2;
    runFeedbackNetwork (io, controls.modulationDepth, l1, l2);

    // Overwrites the input, which was pushed into the pre-delay at the start of the frame. Density
    // scales the early part alone.
    first = bandLimit (0, lateLevel * l1 + e1);
    second = bandLimit (1, lateLevel * l2 + e2);
}

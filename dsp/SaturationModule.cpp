#include "dsp/SaturationModule.h"

#include "dsp/SaturationKernels.h"
#include "dsp/SaturationVoicing.h"
#include "dsp/VectorisedLoop.h"
#include "dsp/SmoothedTarget.h"

#include <limits>

namespace
{
    constexpr double kRampSeconds = 0.02;
    constexpr double kFastSettleSeconds = 0.04;
    constexpr float kRedesignThreshold = 1.0e-5f;
    constexpr float kActiveDrive = 0.0001f;
    constexpr float kTiltDb = 9.0f;
    constexpr float kColourDepthScale = 0.55f;
    constexpr float kHeldLevelHysteresis = 0.004f;
    constexpr float kHeldBandMargin = 0.0001f;       // far above the float error of the level's logarithm
    constexpr float kFloorDb = -100.0f;
    constexpr float kDecibelsPerNeper = 8.6858896f;     // 20 / ln 10: the natural logarithm is the faster one
    constexpr float kNepersPerDecibel = 0.11512925f;    // ln 10 / 20

    // One-pole coefficient 1 - exp(-2 pi f / fs), in single precision.
    float onePole (float frequency, double sampleRate) noexcept
    {
        return 1.0f - std::exp (-2.0f * juce::MathConstants<float>::pi * frequency / (float) sampleRate);
    }

    float lowpass (float& state, float x, float coefficient) noexcept
    {
        state += (x - state) * coefficient;
        return state;
    }

    float decibelsToGain (float dB) noexcept
    {
        return dB > kFloorDb ? std::exp (dB * kNepersPerDecibel) : 0.0f;
    }

    bool allFinite (std::initializer_list<float> values) noexcept
    {
        for (auto v : values)
            if (! std::isfinite (v))
                return false;

        return true;
    }
}

void SaturationModule::VoicingBiquad::setCoefficients (const double (&c)[5]) noexcept
{
    b0 = c[0];
    b1 = c[1];
    b2 = c[2];
    a1 = c[3];
    a2 = c[4];
    identity = b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0;
}

void SaturationModule::VoicingBiquad::clearState() noexcept
{
    z1[0] = z1[1] = z2[0] = z2[1] = 0.0;
}

bool SaturationModule::VoicingBiquad::isFinite() const noexcept
{
    return std::isfinite (z1[0]) && std::isfinite (z1[1]) && std::isfinite (z2[0]) && std::isfinite (z2[1]);
}

SaturationModule::SaturationModule()
{
    prepare (48000.0);
}

void SaturationModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    tiltCoefficient = onePole (700.0f, sampleRate);
    airSplitCoefficient = onePole (3500.0f, sampleRate);
    transformerSplitCoefficient = onePole (200.0f, sampleRate);
    driveLowSplitCoefficient = onePole (300.0f, sampleRate);
    driveBandUpperCoefficient = onePole (1500.0f, sampleRate);
    driveBandLowerCoefficient = onePole (350.0f, sampleRate);
    drivePostLowpassCoefficient = onePole (4000.0f, sampleRate);
    slowResidualCoefficient = onePole (5.0f, sampleRate);
    fastResidualCoefficient = onePole (120.0f, sampleRate);
    envelopeSmoothingCoefficient = onePole (40.0f, sampleRate);
    gainSmoothingCoefficient = onePole (16.0f, sampleRate);
    compressorSplitCoefficient = onePole (5.0f, sampleRate);

    for (int m = 0; m < saturationMode::count; ++m)
    {
        const auto& dynamics = characterDynamics (m);
        const auto fs = (float) sampleRate;
        attackCoefficients[m] = std::exp (-1.0f / std::max (dynamics.attackMs * 0.001f * fs, 0.001f));
        releaseCoefficients[m] = std::exp (-1.0f / std::max (dynamics.releaseMs * 0.001f * fs, 0.001f));
    }

    fastSettleLength = (int) (sampleRate * kFastSettleSeconds);
    fastSettleCountdown = fastSettleLength;

    const auto rampSteps = (int) std::floor (sampleRate * kRampSeconds);

    for (auto* s : { &driveSmoother, &lowGainSmoother, &highGainSmoother, &mixSmoother })
        s->reset (rampSteps);

    driveSmoother.setCurrentAndTargetValue (0.0f);
    lowGainSmoother.setCurrentAndTargetValue (1.0f);
    highGainSmoother.setCurrentAndTargetValue (1.0f);
    mixSmoother.setCurrentAndTargetValue (1.0f);

    clearSignalState();

    for (auto& biquad : voicing)
        biquad = {};

    redesignCountdown = 0;
    lastDesignDrive = -1.0f;
}

void SaturationModule::clearSignalState() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        channels[c] = {};
        residualOffset[c] = 0.0f;
        compressorSplit[c] = 0.0f;
    }

    voicing[0].clearState();
    voicing[1].clearState();
    envelope = smoothedEnvelope = heldLevel = 0.0f;
    gainTarget = compressorGain = 1.0f;
}

// A change of character clears only that character's state and settles the offset
// remover fast, so the switch leaves no slowly decaying offset.
void SaturationModule::startCharacter (int mode) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        auto& s = channels[c];
        s.airSplit = s.transformerSplit = 0.0f;
        s.driveLowSplit = s.driveBandUpper = s.driveBandLower = s.drivePostLowpass = 0.0f;
        s.previousInput = 0.0f;
        s.previousAntiderivative.valid = false;
        residualOffset[c] = 0.0f;
    }

    fastSettleCountdown = fastSettleLength;
    voicing[0].clearState();
    voicing[1].clearState();
    lastDesignDrive = -1.0f;
    redesignCountdown = 0;
    currentMode = mode;
    curveDrive = -1.0f;
}

void SaturationModule::process (juce::AudioBuffer<float>& buffer, const SaturationSettings& settings)
{
    const auto numChannels = std::min (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    const auto colour = juce::jlimit (-1.0f, 1.0f, settings.colour);
    setTargetUnlessNearlyEqual (driveSmoother, juce::jlimit (0.0f, 1.0f, settings.drive));
    setTargetUnlessNearlyEqual (mixSmoother, juce::jlimit (0.0f, 1.0f, settings.mix));
    colourDepth = colour * kColourDepthScale;
    setTargetUnlessNearlyEqual (lowGainSmoother, decibelsToGain (-kTiltDb * colour));
    setTargetUnlessNearlyEqual (highGainSmoother, decibelsToGain (kTiltDb * colour));

    const auto mode = juce::jlimit (0, saturationMode::count - 1, settings.mode);

    if (mode != currentMode)
        startCharacter (mode);

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // With every ramp at rest the targets hold for the whole block.
    const auto rampsAtRest = ! driveSmoother.isSmoothing() && ! lowGainSmoother.isSmoothing()
                             && ! highGainSmoother.isSmoothing() && ! mixSmoother.isSmoothing();

    switch (mode)
    {
        case saturationMode::tape:        processFrames<saturationMode::tape> (left, right, numSamples, rampsAtRest); break;
        case saturationMode::tube:        processFrames<saturationMode::tube> (left, right, numSamples, rampsAtRest); break;
        case saturationMode::drive:       processFrames<saturationMode::drive> (left, right, numSamples, rampsAtRest); break;
        case saturationMode::fuzz:        processFrames<saturationMode::fuzz> (left, right, numSamples, rampsAtRest); break;
        case saturationMode::air:         processFrames<saturationMode::air> (left, right, numSamples, rampsAtRest); break;
        case saturationMode::console:     processFrames<saturationMode::console> (left, right, numSamples, rampsAtRest); break;
        case saturationMode::transformer: processFrames<saturationMode::transformer> (left, right, numSamples, rampsAtRest); break;
        case saturationMode::soft:        processFrames<saturationMode::soft> (left, right, numSamples, rampsAtRest); break;
        case saturationMode::hard:
        default:                          processFrames<saturationMode::hard> (left, right, numSamples, rampsAtRest); break;
    }

    clearNonFiniteState();
}

// The frames of one block in one character, the character known to the compiler. The frames
// go in chunks that a voicing redesign can only start: first the values of each frame of the
// chunk, then each channel's path stage by stage over the chunk. Every state belongs to one
// stage and sees its samples in order, so the results are those of a frame-by-frame walk,
// while the work of neighbouring frames, most of all their curves' exponentials and
// logarithms, can overlap.
template <int Mode>
void SaturationModule::processFrames (float* left, float* right, int numSamples, bool rampsAtRest) noexcept
{
    const auto& dynamics = characterDynamics (Mode);

    for (int start = 0; start < numSamples;)
    {
        FrameValues frames[kRedesignInterval];
        SaturationCurve curves[kRedesignInterval];
        int count = 0;
        auto anyCurveChange = false;

        // A frame that redesigns the voicing starts the next chunk.
        while (start + count < numSamples && ! (count > 0 && redesignCountdown <= 1))
        {
            const auto i = start + count;
            auto& frame = frames[count];

            if (rampsAtRest)
            {
                frame.drive = driveSmoother.getTargetValue();
                frame.lowGain = lowGainSmoother.getTargetValue();
                frame.highGain = highGainSmoother.getTargetValue();
                frame.mix = mixSmoother.getTargetValue();
            }
            else
            {
                frame.drive = driveSmoother.getNextValue();
                frame.lowGain = lowGainSmoother.getNextValue();
                frame.highGain = highGainSmoother.getNextValue();
                frame.mix = mixSmoother.getNextValue();
            }

            const auto detectorInput = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
            const auto compressing = dynamics.ratio > 1.0f && frame.drive > kActiveDrive;
            const auto levelDb = advanceDetector (detectorInput, compressing);

            // Loud material gets the full drive, quiet material the drive reduced by the character's depth.
            frame.effectiveDrive = std::max (frame.drive * (1.0f - dynamics.depth * (1.0f - heldLevel)), 0.0f);

            if (compressing)
            {
                const auto threshold = dynamics.thresholdDb;
                const auto gainDb = frame.drive * (1.0f - 1.0f / dynamics.ratio)
                                    * (std::max (-6.0f - threshold, 0.0f) - std::max (levelDb - threshold, 0.0f));
                gainTarget = decibelsToGain (gainDb);
            }
            else
            {
                gainTarget = 1.0f;
            }

            compressorGain += (gainTarget - compressorGain) * gainSmoothingCoefficient;
            frame.compressorGain = compressorGain;
            frame.curveChanged = frame.effectiveDrive != curveDrive;

            if (frame.curveChanged)
            {
                curve = makeSaturationCurve (Mode, frame.effectiveDrive);
                curveDrive = frame.effectiveDrive;
                anyCurveChange = true;
            }

            curves[count] = curve;
            frame.residualCoefficient = fastSettleCountdown > 0 ? fastResidualCoefficient : slowResidualCoefficient;

            if (fastSettleCountdown > 0)
                --fastSettleCountdown;

            const auto voicingDrive = frame.drive > kActiveDrive ? std::sqrt (frame.drive) : 0.0f;
            frame.voiced = voicingDrive > 0.0f;

            if (--redesignCountdown <= 0)
            {
                redesignCountdown = kRedesignInterval;

                if (std::abs (voicingDrive - lastDesignDrive) > kRedesignThreshold)
                {
                    designVoicing (voicingDrive);
                    lastDesignDrive = voicingDrive;
                }
            }

            ++count;
        }

        processChannel<Mode> (0, left + start, count, frames, curves);

        if (right != nullptr)
            processChannel<Mode> (1, right + start, count, frames, curves);
        else if (anyCurveChange)
            channels[1].previousAntiderivative.valid = false;

        start += count;
    }
}

// The envelopes whose level lies within the hysteresis, less a margin, of the held level.
void SaturationModule::updateHeldBand() noexcept
{
    const auto envelopeAt = [] (float v) { return std::exp ((v * 24.0f - 30.0f) / kDecibelsPerNeper); };
    const auto reach = kHeldLevelHysteresis - kHeldBandMargin;

    heldBandLow = heldLevel - reach > 0.0f ? envelopeAt (heldLevel - reach) : 0.0f;
    heldBandHigh = heldLevel + reach < 1.0f ? envelopeAt (heldLevel + reach) : std::numeric_limits<float>::infinity();
    heldBandFor = heldLevel;
}

// Returns the smoothed level in dB and updates the held level that scales the drive. When the
// caller does not need the level and the envelope cannot move the held level, the level is
// not computed and the floor is returned.
float SaturationModule::advanceDetector (float e, bool levelNeeded) noexcept
{
    const auto coefficient = e > envelope ? attackCoefficients[currentMode] : releaseCoefficients[currentMode];
    envelope = coefficient * (envelope - e) + e;
    smoothedEnvelope += (envelope - smoothedEnvelope) * envelopeSmoothingCoefficient;

    if (! levelNeeded)
    {
        if (heldBandFor != heldLevel)
            updateHeldBand();

        if (smoothedEnvelope > heldBandLow && smoothedEnvelope < heldBandHigh)
            return kFloorDb;
    }

    const auto levelDb = smoothedEnvelope > 0.0f ? std::max (kDecibelsPerNeper * std::log (smoothedEnvelope), kFloorDb) : kFloorDb;

    // 0 at -30 dB, 1 at -6 dB; held against small wobbles.
    const auto v = juce::jlimit (0.0f, 1.0f, (levelDb + 30.0f) / 24.0f);

    if (std::abs (v - heldLevel) > kHeldLevelHysteresis)
        heldLevel = v;

    return levelDb;
}

void SaturationModule::designVoicing (float voicingDrive) noexcept
{
    const auto& v = characterVoicing (currentMode);
    double coefficients[5];

    designBiquad (coefficients, v.first.type, v.first.frequency, v.first.gainDb * voicingDrive, v.first.q, sampleRate);
    voicing[0].setCoefficients (coefficients);

    designBiquad (coefficients, v.second.type, v.second.frequency, v.second.gainDb * voicingDrive, v.second.q, sampleRate);
    voicing[1].setCoefficients (coefficients);
}

template <int Mode>
QUORVEL_INLINE_KERNEL void SaturationModule::processChannel (int channel, float* data, int count, const FrameValues* frames,
                                                             const SaturationCurve* curves) noexcept
{
    auto& s = channels[channel];
    const auto a = tiltCoefficient;
    float u[kRedesignInterval], shaperIn[kRedesignInterval], low[kRedesignInterval], out[kRedesignInterval];

    // Tilt, and the character's band split in front of the curve.
    {
        auto tilt = s.inputTilt;

        for (int i = 0; i < count; ++i)
        {
            const auto x = data[i];
            const auto& frame = frames[i];
            const auto tiltLow = lowpass (tilt, x, a);
            u[i] = frame.lowGain * tiltLow + frame.highGain * (x - tiltLow);
        }

        s.inputTilt = tilt;
    }

    switch (Mode)
    {
        case saturationMode::air:
        {
            auto split = s.airSplit;

            for (int i = 0; i < count; ++i)
                shaperIn[i] = u[i] - lowpass (split, u[i], airSplitCoefficient);

            s.airSplit = split;
            break;
        }

        case saturationMode::drive:
        {
            // Lows below 300 Hz pass clean; a mid band is pushed harder into the curve.
            auto lowSplit = s.driveLowSplit, upper = s.driveBandUpper, lower = s.driveBandLower;

            for (int i = 0; i < count; ++i)
            {
                low[i] = lowpass (lowSplit, u[i], driveLowSplitCoefficient);
                const auto h = u[i] - low[i];
                const auto band = lowpass (upper, h, driveBandUpperCoefficient) - lowpass (lower, h, driveBandLowerCoefficient);
                shaperIn[i] = h + band * 1.6f * frames[i].effectiveDrive;
            }

            s.driveLowSplit = lowSplit;
            s.driveBandUpper = upper;
            s.driveBandLower = lower;
            break;
        }

        case saturationMode::transformer:
        {
            // Only the lows are saturated.
            auto split = s.transformerSplit;

            for (int i = 0; i < count; ++i)
                shaperIn[i] = low[i] = lowpass (split, u[i], transformerSplitCoefficient);

            s.transformerSplit = split;
            break;
        }

        default:
            std::copy (u, u + count, shaperIn);
            break;
    }

    // The anti-aliased curve; a new curve makes the carried antiderivative stale.
    {
        auto previous = s.previousInput;
        auto memo = s.previousAntiderivative;

        for (int i = 0; i < count; ++i)
        {
            if (frames[i].curveChanged)
                memo.valid = false;

            out[i] = saturationKernels::saturateAntialiased (Mode, shaperIn[i], previous, curves[i], frames[i].effectiveDrive, memo);
            previous = shaperIn[i];
        }

        s.previousInput = previous;
        s.previousAntiderivative = memo;
    }

    // The character's recombination, the offset remover, the de-emphasis and the output tilt.
    {
        auto postLowpass = s.drivePostLowpass, deEmphasis = s.deEmphasis, outputTilt = s.outputTilt;
        auto offset = residualOffset[channel];

        for (int i = 0; i < count; ++i)
        {
            const auto& frame = frames[i];
            const auto ed = frame.effectiveDrive;
            const auto shaped = out[i];
            float y;

            switch (Mode)
            {
                case saturationMode::air:
                    // Only the harmonics generated from the highs are added.
                    y = u[i] + (0.5f * ed + 0.2f) * (shaped - shaperIn[i]);
                    break;

                case saturationMode::drive:
                    y = shaped + (lowpass (postLowpass, shaped, drivePostLowpassCoefficient) - shaped) * ed + low[i];
                    break;

                case saturationMode::transformer:
                    y = u[i] - low[i] + shaped;
                    break;

                default:
                    y = shaped;
                    break;
            }

            if (frame.drive > kActiveDrive)
            {
                const auto generated = y - u[i];
                offset += (generated - offset) * frame.residualCoefficient;
                y = generated - offset + u[i];
            }
            else
            {
                offset = 0.0f;
            }

            // The exact inverse of the input tilt.
            const auto delta = frame.lowGain - frame.highGain;
            auto o = (y - (1.0f - a) * delta * deEmphasis) / (a * delta + frame.highGain);
            deEmphasis += (o - deEmphasis) * a;

            if (colourDepth != 0.0f && frame.drive > kActiveDrive)
            {
                const auto lp = lowpass (outputTilt, o, a);
                const auto t = frame.drive * colourDepth;
                o = (o - lp) * (1.0f + t) + (1.0f - t) * lp;
            }

            out[i] = o;
        }

        s.drivePostLowpass = postLowpass;
        s.deEmphasis = deEmphasis;
        s.outputTilt = outputTilt;
        residualOffset[channel] = offset;
    }

    // The voicing pair, designed for the whole chunk.
    for (int i = 0; i < count; ++i)
    {
        if (frames[i].voiced)
        {
            for (auto& biquad : voicing)
                if (biquad.mustRun (channel))
                    out[i] = (float) biquad.process (channel, (double) out[i]);
        }
    }

    // The compressor leaves the part below 5 Hz unscaled; then the mix.
    {
        auto split = compressorSplit[channel];

        for (int i = 0; i < count; ++i)
        {
            auto o = out[i];
            const auto gain = frames[i].compressorGain;

            if (gain != 1.0f)
            {
                const auto l = lowpass (split, o, compressorSplitCoefficient);
                o = (o - l) * gain + l;
            }

            data[i] = data[i] + (o - data[i]) * frames[i].mix;
        }

        compressorSplit[channel] = split;
    }
}

// A non-finite input would otherwise stay in the recursive states for good.
void SaturationModule::clearNonFiniteState() noexcept
{
    auto finite = allFinite ({ envelope, smoothedEnvelope, compressorGain, gainTarget })
                  && voicing[0].isFinite() && voicing[1].isFinite();

    for (int c = 0; c < 2 && finite; ++c)
    {
        const auto& s = channels[c];
        finite = allFinite ({ s.inputTilt, s.deEmphasis, s.outputTilt, s.airSplit, s.transformerSplit, s.driveLowSplit,
                              s.driveBandUpper, s.driveBandLower, s.drivePostLowpass, s.previousInput,
                              residualOffset[c], compressorSplit[c] });
    }

    if (! finite)
        clearSignalState();
}

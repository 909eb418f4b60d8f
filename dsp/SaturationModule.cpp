#include "dsp/SaturationModule.h"

#include "dsp/ChannelPair.h"
#include "dsp/OnePole.h"
#include "dsp/SaturationExpLog.h"
#include "dsp/SaturationKernels.h"
#include "dsp/SaturationVoicing.h"
#include "dsp/SmoothedTarget.h"
#include "dsp/VectorisedLoop.h"
#include "dsp/WideExpLogFloat.h"

#include <limits>

// The per-frame steps written as lambdas must inline into their loops, whose states they share.
#if defined (__GNUC__)
 #define QUORVEL_INLINE_STEP __attribute__ ((always_inline))
#else
 #define QUORVEL_INLINE_STEP
#endif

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

    template <typename Lanes>
    Lanes lowpass (Lanes& state, Lanes x, Lanes coefficient) noexcept
    {
        state += (x - state) * coefficient;
        return state;
    }

    // The channels a lane type covers: the first alone, or the first and second side by side.
    // Stage buffers hold the lanes of each frame one after the other.
    template <typename Lanes> struct LaneAccess;

    template <> struct LaneAccess<float>
    {
        static constexpr int width = 1;
        using Wide = double;

        static double widen (float v) noexcept { return (double) v; }
        static float narrow (double v) noexcept { return (float) v; }
        static double loadWide (const double* p) noexcept { return *p; }
        static void storeWide (double v, double* p) noexcept { *p = v; }

        static float gather (float first, float) noexcept { return first; }
        static void scatter (float v, float& first, float&) noexcept { first = v; }
        static float load (const float* p) noexcept { return *p; }
        static void store (float v, float* p) noexcept { *p = v; }
    };

    template <> struct LaneAccess<FloatPair>
    {
        static constexpr int width = 2;
        using Wide = DoublePair;

        static DoublePair widen (FloatPair v) noexcept { return DoublePair (v); }
        static FloatPair narrow (DoublePair v) noexcept { return v.rounded(); }
        static DoublePair loadWide (const double* p) noexcept { return DoublePair::load (p); }
        static void storeWide (DoublePair v, double* p) noexcept { v.store (p); }

        static FloatPair gather (float first, float second) noexcept { return { first, second }; }
        static void scatter (FloatPair v, float& first, float& second) noexcept { first = v.first(); second = v.second(); }
        static FloatPair load (const float* p) noexcept { return FloatPair::load (p); }
        static void store (FloatPair v, float* p) noexcept { v.store (p); }
    };

    // One voicing biquad over a chunk with its coefficients and the states of the lanes'
    // channels in registers; each step is the biquad's own.
    template <typename Lanes, typename Biquad>
    struct VoicingLanes
    {
        using Access = LaneAccess<Lanes>;
        using Wide = typename Access::Wide;

        explicit VoicingLanes (const Biquad& q) noexcept
            : b0 (q.b0), b1 (q.b1), b2 (q.b2), a1 (q.a1), a2 (q.a2), z1 (Access::loadWide (q.z1)), z2 (Access::loadWide (q.z2))
        {
        }

        Lanes step (Lanes x) noexcept
        {
            const auto in = Access::widen (x);
            const auto out = b0 * in + z1;
            z1 = b1 * in - a1 * out + z2;
            z2 = b2 * in - a2 * out;
            return Access::narrow (out);
        }

        void storeState (Biquad& q) const noexcept
        {
            Access::storeWide (z1, q.z1);
            Access::storeWide (z2, q.z2);
        }

        Wide b0, b1, b2, a1, a2, z1, z2;
    };

    // a > b ? ifGreater : otherwise, by a mask rather than a jump.
    float chooseIfGreater (float a, float b, float ifGreater, float otherwise) noexcept
    {
       #if defined (__SSE2__)
        const auto greater = _mm_cmpgt_ss (_mm_set_ss (a), _mm_set_ss (b));
        return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (greater, _mm_set_ss (ifGreater)), _mm_andnot_ps (greater, _mm_set_ss (otherwise))));
       #else
        return a > b ? ifGreater : otherwise;
       #endif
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
    // The comparison is exact, so a nearly flat filter still runs. The delay states are not
    // touched here, so a redesign in mid-signal carries on from the running state.
    identity = b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0;
}

void SaturationModule::VoicingBiquad::processPair (float* io) noexcept
{
    const DoublePair in (FloatPair::load (io));
    const auto out = DoublePair (b0) * in + DoublePair::load (z1);
    (DoublePair (b1) * in - DoublePair (a1) * out + DoublePair::load (z2)).store (z1);
    (DoublePair (b2) * in - DoublePair (a2) * out).store (z2);
    out.rounded().store (io);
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

    tiltCoefficient = onePoleCoefficientSingle (700.0f, sampleRate);
    airSplitCoefficient = onePoleCoefficientSingle (3500.0f, sampleRate);
    transformerSplitCoefficient = onePoleCoefficientSingle (200.0f, sampleRate);
    driveLowSplitCoefficient = onePoleCoefficientSingle (300.0f, sampleRate);
    driveBandUpperCoefficient = onePoleCoefficientSingle (1500.0f, sampleRate);
    driveBandLowerCoefficient = onePoleCoefficientSingle (350.0f, sampleRate);
    drivePostLowpassCoefficient = onePoleCoefficientSingle (4000.0f, sampleRate);
    slowResidualCoefficient = onePoleCoefficientSingle (5.0f, sampleRate);
    fastResidualCoefficient = onePoleCoefficientSingle (120.0f, sampleRate);
    envelopeSmoothingCoefficient = onePoleCoefficientSingle (40.0f, sampleRate);
    gainSmoothingCoefficient = onePoleCoefficientSingle (16.0f, sampleRate);
    compressorSplitCoefficient = onePoleCoefficientSingle (5.0f, sampleRate);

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

// Zeroes the input tilt and de-emphasis states together, since the inverse in processSample relies
// on them matching. Coefficients, ramps and the current character are left alone.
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
        // The input tilt and de-emphasis states are left running because every character uses
        // them; clearing one without the other would break the inverse.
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
    // The effective drive is never negative, so -1 forces the next frame to build this character's
    // curve. process compares the drive alone, so without this an unchanged drive would keep the
    // old character's constants.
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
    const auto compressingCharacter = dynamics.ratio > 1.0f;

    for (int start = 0; start < numSamples;)
    {
        FrameValues frames[kRedesignInterval];
        SaturationCurve curves[kRedesignInterval];
        float envelopes[kRedesignInterval], levels[kRedesignInterval], gainTargets[kRedesignInterval];
        auto anyCurveChange = false;

        // A frame that redesigns the voicing starts the next chunk, so a chunk holds at most
        // one redesign interval: the first frame's countdown step restarts it when it runs out.
        const auto countdownAfterFirst = redesignCountdown - 1 > 0 ? redesignCountdown - 1 : kRedesignInterval;
        const auto count = std::min ({ numSamples - start, kRedesignInterval, countdownAfterFirst });

        // The ramps and the detector's envelope, whose states stay in registers over the chunk.
        auto env = envelope, smoothed = smoothedEnvelope;
        const auto attack = attackCoefficients[currentMode], release = releaseCoefficients[currentMode];

        // The input tilt's lowpass reads only the input, so its recursion runs beside the
        // detector's rather than after it.
        float tiltLows[2 * kRedesignInterval];
        auto tiltLeft = channels[0].inputTilt, tiltRight = channels[1].inputTilt;
        const auto tilt = tiltCoefficient;

        const auto detect = [&] (int n) QUORVEL_INLINE_STEP
        {
            const auto i = start + n;
            auto& frame = frames[n];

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

            if (right != nullptr)
            {
                tiltLows[2 * n] = lowpass (tiltLeft, left[i], tilt);
                tiltLows[2 * n + 1] = lowpass (tiltRight, right[i], tilt);
            }
            else
            {
                tiltLows[n] = lowpass (tiltLeft, left[i], tilt);
            }

            const auto detectorInput = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
            envelopes[n] = advanceEnvelope (detectorInput, env, smoothed, attack, release);
        };

        // Then each frame's held level, drive, compressor gain, curve and voicing in order.
        auto gain = compressorGain;

        const auto settle = [&] (int n) QUORVEL_INLINE_STEP
        {
            auto& frame = frames[n];
            const auto compressing = compressingCharacter && frame.drive > kActiveDrive;

            if (compressing)
                holdLevel (levels[n]);
            else
                holdLevelOutsideTheBand (envelopes[n]);

            // Loud material gets the full drive, quiet material the drive reduced by the character's depth.
            frame.effectiveDrive = std::max (frame.drive * (1.0f - dynamics.depth * (1.0f - heldLevel)), 0.0f);

            gainTarget = compressing ? gainTargets[n] : 1.0f;
            gain += (gainTarget - gain) * gainSmoothingCoefficient;
            frame.compressorGain = gain;
            frame.curveChanged = frame.effectiveDrive != curveDrive;

            if (frame.curveChanged)
            {
                curve = makeSaturationCurve (Mode, frame.effectiveDrive);
                curveDrive = frame.effectiveDrive;
                anyCurveChange = true;
            }

            curves[n] = curve;
            frame.residualCoefficient = fastSettleCountdown > 0 ? fastResidualCoefficient : slowResidualCoefficient;

            if (fastSettleCountdown > 0)
                --fastSettleCountdown;

            if (frame.drive != driveRootFor)
            {
                driveRoot = frame.drive > kActiveDrive ? std::sqrt (frame.drive) : 0.0f;
                driveRootFor = frame.drive;
            }

            frame.voiced = driveRoot > 0.0f;

            if (--redesignCountdown <= 0)
            {
                redesignCountdown = kRedesignInterval;

                if (std::abs (driveRoot - lastDesignDrive) > kRedesignThreshold)
                {
                    designVoicing (driveRoot);
                    lastDesignDrive = driveRoot;
                }
            }
        };

        if (compressingCharacter)
        {
            for (int n = 0; n < count; ++n)
                detect (n);

            // A compressing frame needs its level and gain target whatever the held level does;
            // they depend on nothing else, so the frames' logarithms and exponentials overlap.
            const auto threshold = dynamics.thresholdDb;
            const auto slope = 1.0f - 1.0f / dynamics.ratio;
            const auto headroom = std::max (-6.0f - threshold, 0.0f);
            const auto gainDbFor = [=] (float drive, float levelDb)
            {
                return drive * slope * (headroom - std::max (levelDb - threshold, 0.0f));
            };

            if (wideExpLogFloat::enabled())
            {
                // The logarithms of the chunk, then its exponentials, in lanes; an envelope
                // of 0 has no logarithm to take.
                float arguments[kRedesignInterval], results[kRedesignInterval];

                for (int n = 0; n < count; ++n)
                    arguments[n] = envelopes[n] > 0.0f ? envelopes[n] : 1.0f;

                wideExpLogFloat::log (arguments, results, count);

                for (int n = 0; n < count; ++n)
                {
                    levels[n] = levelFromLogarithm (envelopes[n], results[n]);
                    gainTargets[n] = gainDbFor (frames[n].drive, levels[n]);
                    arguments[n] = gainTargets[n] > kFloorDb ? gainTargets[n] * kNepersPerDecibel : 0.0f;
                }

                wideExpLogFloat::exp (arguments, results, count);

                for (int n = 0; n < count; ++n)
                    gainTargets[n] = gainTargets[n] > kFloorDb ? results[n] : 0.0f;
            }
            else
            {
                for (int n = 0; n < count; ++n)
                {
                    if (frames[n].drive > kActiveDrive)
                    {
                        levels[n] = levelOf (envelopes[n]);
                        gainTargets[n] = decibelsToGain (gainDbFor (frames[n].drive, levels[n]));
                    }
                }
            }

            for (int n = 0; n < count; ++n)
                settle (n);
        }
        else
        {
            // Without a compressor nothing stands between the two, so one loop overlaps their recursions.
            for (int n = 0; n < count; ++n)
            {
                detect (n);
                settle (n);
            }
        }

        envelope = env;
        smoothedEnvelope = smoothed;
        compressorGain = gain;
        channels[0].inputTilt = tiltLeft;
        channels[1].inputTilt = tiltRight;

        if (right != nullptr)
        {
            processChannels<Mode, FloatPair> (left + start, right + start, count, frames, curves, tiltLows);
        }
        else
        {
            processChannels<Mode, float> (left + start, nullptr, count, frames, curves, tiltLows);

            if (anyCurveChange)
                channels[1].previousAntiderivative.valid = false;
        }

        start += count;
    }
}

// The envelopes whose level lies within the hysteresis, less a margin, of the held level.
void SaturationModule::updateHeldBand() noexcept
{
    // Inverts the detector's map v = (dB + 30) / 24. A held level of 0.5 is -18 dB, and the reach
    // of 0.0039 gives a band of about 0.1245 to 0.1273.
    const auto envelopeAt = [] (float v) { return std::exp ((v * 24.0f - 30.0f) / kDecibelsPerNeper); };
    const auto reach = kHeldLevelHysteresis - kHeldBandMargin;

    // The level is clamped to 0..1, so near either end no envelope further out can differ from the
    // held level by more than the hysteresis. The band is then opened to 0 or to infinity.
    heldBandLow = heldLevel - reach > 0.0f ? envelopeAt (heldLevel - reach) : 0.0f;
    heldBandHigh = heldLevel + reach < 1.0f ? envelopeAt (heldLevel + reach) : std::numeric_limits<float>::infinity();
    heldBandFor = heldLevel;
}

// Returns the smoothed envelope after this frame's detector input. Noise picks attack or release
// at random, so the choice is made without a branch.
float SaturationModule::advanceEnvelope (float e, float& env, float& smoothed, float attack, float release) const noexcept
{
    const auto coefficient = chooseIfGreater (e, env, attack, release);
    env = coefficient * (env - e) + e;
    smoothed += (env - smoothed) * envelopeSmoothingCoefficient;
    return smoothed;
}

// The smoothed level in dB.
float SaturationModule::levelOf (float smoothed) noexcept
{
    return smoothed > 0.0f ? levelFromLogarithm (smoothed, std::log (smoothed)) : kFloorDb;
}

// The same from the natural logarithm of the smoothed level, which is not used where that level is 0.
float SaturationModule::levelFromLogarithm (float smoothed, float logarithm) noexcept
{
    return smoothed > 0.0f ? std::max (kDecibelsPerNeper * logarithm, kFloorDb) : kFloorDb;
}

// Updates the held level that scales the drive: 0 at -30 dB, 1 at -6 dB; held against small wobbles.
void SaturationModule::holdLevel (float levelDb) noexcept
{
    const auto v = juce::jlimit (0.0f, 1.0f, (levelDb + 30.0f) / 24.0f);

    if (std::abs (v - heldLevel) > kHeldLevelHysteresis)
        heldLevel = v;
}

// The same for a frame that does not need its level: inside the band that cannot move the
// held level the logarithm is skipped. The usual frame, inside the band of the held level,
// returns at once without a call, so the frame loop keeps its states in registers.
QUORVEL_INLINE_KERNEL void SaturationModule::holdLevelOutsideTheBand (float smoothed) noexcept
{
    if (heldBandFor == heldLevel && smoothed > heldBandLow && smoothed < heldBandHigh)
        return;

    holdLevelOutsideTheBandOrNewBand (smoothed);
}

void SaturationModule::holdLevelOutsideTheBandOrNewBand (float smoothed) noexcept
{
    if (heldBandFor != heldLevel)
        updateHeldBand();

    if (smoothed > heldBandLow && smoothed < heldBandHigh)
        return;

    holdLevel (levelOf (smoothed));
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

// The channel path over a chunk, for the first channel or for both side by side.
template <int Mode, typename Lanes>
QUORVEL_INLINE_KERNEL void SaturationModule::processChannels (float* left, float* right, int count, const FrameValues* frames,
                                                              const SaturationCurve* curves, const float* tiltLows) noexcept
{
    using Access = LaneAccess<Lanes>;
    constexpr int width = Access::width;
    auto& first = channels[0];
    auto& second = channels[1];
    const auto a = tiltCoefficient;
    const auto input = [&] (int i) { return Access::gather (left[i], width > 1 ? right[i] : 0.0f); };

    constexpr auto length = (size_t) (width * kRedesignInterval);
    // The curve's inputs and antiderivatives follow each channel's predecessor from the last
    // chunk, so that the blend reads every input's predecessor in place.
    float u[length], shaperInAfterPrevious[width + length], low[length], out[length];
    auto* const shaperIn = shaperInAfterPrevious + width;

    // Tilt, its lowpass already run, and the character's band split in front of the curve.
    {
        auto airSplit = Access::gather (first.airSplit, second.airSplit);
        auto transformerSplit = Access::gather (first.transformerSplit, second.transformerSplit);
        auto lowSplit = Access::gather (first.driveLowSplit, second.driveLowSplit);
        auto upper = Access::gather (first.driveBandUpper, second.driveBandUpper);
        auto lower = Access::gather (first.driveBandLower, second.driveBandLower);

        for (int i = 0; i < count; ++i)
        {
            const auto x = input (i);
            const auto& frame = frames[i];
            const auto tiltLow = Access::load (tiltLows + width * i);
            const auto v = Lanes (frame.lowGain) * tiltLow + Lanes (frame.highGain) * (x - tiltLow);
            Access::store (v, u + width * i);

            switch (Mode)
            {
                case saturationMode::air:
                    Access::store (v - lowpass (airSplit, v, Lanes (airSplitCoefficient)), shaperIn + width * i);
                    break;

                case saturationMode::drive:
                {
                    // Lows below 300 Hz pass clean; a mid band is pushed harder into the curve.
                    const auto l = lowpass (lowSplit, v, Lanes (driveLowSplitCoefficient));
                    const auto h = v - l;
                    const auto band = lowpass (upper, h, Lanes (driveBandUpperCoefficient))
                                      - lowpass (lower, h, Lanes (driveBandLowerCoefficient));
                    Access::store (l, low + width * i);
                    Access::store (h + band * Lanes (1.6f) * Lanes (frame.effectiveDrive), shaperIn + width * i);
                    break;
                }

                case saturationMode::transformer:
                {
                    // Only the lows are saturated.
                    const auto l = lowpass (transformerSplit, v, Lanes (transformerSplitCoefficient));
                    Access::store (l, low + width * i);
                    Access::store (l, shaperIn + width * i);
                    break;
                }

                default:
                    Access::store (v, shaperIn + width * i);
                    break;
            }
        }

        Access::scatter (airSplit, first.airSplit, second.airSplit);
        Access::scatter (transformerSplit, first.transformerSplit, second.transformerSplit);
        Access::scatter (lowSplit, first.driveLowSplit, second.driveLowSplit);
        Access::scatter (upper, first.driveBandUpper, second.driveBandUpper);
        Access::scatter (lower, first.driveBandLower, second.driveBandLower);
    }

    // The exponential curves and the polynomial clippers take f and F of every input of the chunk
    // four at a time.
    constexpr auto tanhCurve = Mode == saturationMode::tape || Mode == saturationMode::transformer;
    constexpr auto biasedTanhCurve = Mode == saturationMode::tube || Mode == saturationMode::air;
    float pointValue[length];
    double pointIntegralAfterPrevious[width + length];
    auto* const pointIntegral = pointIntegralAfterPrevious + width;
    auto pointsGiven = false;

    if constexpr (Mode == saturationMode::drive || Mode == saturationMode::soft || Mode == saturationMode::hard)
    {
        float k[length], gain[length];

        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < width; ++c)
            {
                k[width * i + c] = curves[i].k;
                gain[width * i + c] = curves[i].gain;
            }
        }

        clipperCurvePoints (Mode, shaperIn, k, gain, width * count, pointValue, pointIntegral);
        pointsGiven = true;
    }

    if constexpr (tanhCurve || biasedTanhCurve)
    {
        if (saturationExpLog::enabled())
        {
            float k[length], bias[length], offset[length], gain[length];

            for (int i = 0; i < count; ++i)
            {
                for (int c = 0; c < width; ++c)
                {
                    k[width * i + c] = curves[i].k;
                    bias[width * i + c] = curves[i].bias;
                    offset[width * i + c] = curves[i].offset;
                    gain[width * i + c] = curves[i].gain;
                }
            }

            if constexpr (tanhCurve)
                saturationExpLog::tanhCurvePoints (shaperIn, k, gain, width * count, pointValue, pointIntegral);
            else
                saturationExpLog::biasedTanhCurvePoints (shaperIn, k, bias, offset, gain, width * count, pointValue, pointIntegral);

            pointsGiven = true;
        }
    }

    // With the points given, every input is first blended as though it took the quotient with its
    // predecessor's antiderivative carried, several at a time.
    int taken[length];
    auto allTaken = false;

    if (pointsGiven)
    {
        float amounts[length];

        for (int c = 0; c < width; ++c)
        {
            shaperInAfterPrevious[c] = channels[c].previousInput;
            pointIntegralAfterPrevious[c] = channels[c].previousAntiderivative.value;
        }

        for (int i = 0; i < count; ++i)
            for (int c = 0; c < width; ++c)
                amounts[width * i + c] = frames[i].effectiveDrive;

        const auto numberTaken = blendAntialiasedPoints (shaperIn, shaperInAfterPrevious, pointValue, pointIntegral,
                                                         pointIntegralAfterPrevious, amounts, width * count, out, taken);
        allTaken = numberTaken == width * count;

        for (int i = 0; i < count && allTaken; ++i)
            allTaken = ! frames[i].curveChanged;
    }

    // The anti-aliased curve, channel by channel; a new curve makes the carried antiderivative stale.
    // Inputs that took the quotient with a valid carried antiderivative keep their blend.
    for (int c = 0; c < width; ++c)
    {
        auto& s = channels[c];

        if (allTaken && s.previousAntiderivative.valid)
        {
            s.previousInput = shaperIn[width * (count - 1) + c];
            s.previousAntiderivative = { pointIntegral[width * (count - 1) + c], true };
            continue;
        }

        auto previous = s.previousInput;
        auto memo = s.previousAntiderivative;

        for (int i = 0; i < count; ++i)
        {
            if (frames[i].curveChanged)
                memo.valid = false;

            const auto j = width * i + c;
            const auto in = shaperIn[j];
            const auto amount = frames[i].effectiveDrive;

            if (! pointsGiven)
                out[j] = saturationKernels::saturateAntialiased (Mode, in, previous, curves[i], amount, memo);
            else if (taken[j] != 0 && memo.valid)
                memo.value = pointIntegral[j];
            else
                out[j] = saturationKernels::saturateAntialiasedAt (Mode, in, previous, curves[i], amount, memo,
                                                                   { pointValue[j], pointIntegral[j] });

            previous = in;
        }

        s.previousInput = previous;
        s.previousAntiderivative = memo;
    }

    // The character's recombination, the offset remover, the de-emphasis, the output tilt, the
    // voicing pair, the compressor and the mix, in one pass so that their recursions overlap.
    {
        auto postLowpass = Access::gather (first.drivePostLowpass, second.drivePostLowpass);
        auto deEmphasis = Access::gather (first.deEmphasis, second.deEmphasis);
        auto outputTilt = Access::gather (first.outputTilt, second.outputTilt);
        auto offset = Access::gather (residualOffset[0], residualOffset[1]);
        auto split = Access::gather (compressorSplit[0], compressorSplit[1]);

        // A filter with coefficients runs on every voiced frame of the chunk, an identity with
        // no state on none: then the pair keeps its states in registers. An identity still
        // draining earlier state takes the general path below.
        bool runs[2];
        auto voicingInRegisters = true;

        for (int b = 0; b < 2; ++b)
        {
            auto draining = false;

            for (int c = 0; c < width; ++c)
                draining = draining || (voicing[b].identity && voicing[b].mustRun (c));

            runs[b] = ! voicing[b].identity;
            voicingInRegisters = voicingInRegisters && ! draining;
        }

        VoicingLanes<Lanes, VoicingBiquad> voicingLanes[2] { VoicingLanes<Lanes, VoicingBiquad> (voicing[0]),
                                                             VoicingLanes<Lanes, VoicingBiquad> (voicing[1]) };

        // Up to the output tilt: the frame's value ahead of the voicing.
        const auto throughTilt = [&] (int i) QUORVEL_INLINE_STEP
        {
            const auto& frame = frames[i];
            const auto ed = frame.effectiveDrive;
            const auto shaped = Access::load (out + width * i);
            const auto v = Access::load (u + width * i);
            Lanes y;

            switch (Mode)
            {
                case saturationMode::air:
                    // Only the harmonics generated from the highs are added.
                    y = v + Lanes (0.5f * ed + 0.2f) * (shaped - Access::load (shaperIn + width * i));
                    break;

                case saturationMode::drive:
                    y = shaped + (lowpass (postLowpass, shaped, Lanes (drivePostLowpassCoefficient)) - shaped) * Lanes (ed)
                        + Access::load (low + width * i);
                    break;

                case saturationMode::transformer:
                    y = v - Access::load (low + width * i) + shaped;
                    break;

                default:
                    y = shaped;
                    break;
            }

            if (frame.drive > kActiveDrive)
            {
                const auto generated = y - v;
                offset += (generated - offset) * Lanes (frame.residualCoefficient);
                y = generated - offset + v;
            }
            else
            {
                offset = Lanes (0.0f);
            }

            // The exact inverse of the input tilt.
            const auto delta = frame.lowGain - frame.highGain;
            auto o = (y - Lanes ((1.0f - a) * delta) * deEmphasis) / Lanes (a * delta + frame.highGain);
            deEmphasis += (o - deEmphasis) * Lanes (a);

            if (colourDepth != 0.0f && frame.drive > kActiveDrive)
            {
                const auto lp = lowpass (outputTilt, o, Lanes (a));
                const auto t = frame.drive * colourDepth;
                o = (o - lp) * Lanes (1.0f + t) + Lanes (1.0f - t) * lp;
            }

            return o;
        };

        // The rest of the frame's path from there.
        const auto fromVoicing = [&] (int i, Lanes o) QUORVEL_INLINE_STEP
        {
            const auto& frame = frames[i];

            // The voicing pair, designed for the whole chunk; the channels side by side while
            // both filters must run on both.
            if (frame.voiced && voicingInRegisters)
            {
                if (runs[0])
                    o = voicingLanes[0].step (o);

                if (runs[1])
                    o = voicingLanes[1].step (o);
            }
            else if (frame.voiced)
            {
                auto* io = out + width * i;
                Access::store (o, io);

                for (auto& biquad : voicing)
                {
                    if constexpr (width == 2)
                    {
                        if (biquad.mustRun (0) && biquad.mustRun (1))
                        {
                            biquad.processPair (io);
                            continue;
                        }
                    }

                    for (int c = 0; c < width; ++c)
                        if (biquad.mustRun (c))
                            io[c] = (float) biquad.process (c, (double) io[c]);
                }

                o = Access::load (io);
            }

            // The compressor leaves the part below 5 Hz unscaled; then the mix.
            const auto gain = frame.compressorGain;

            if (gain != 1.0f)
            {
                const auto l = lowpass (split, o, Lanes (compressorSplitCoefficient));
                o = (o - l) * Lanes (gain) + l;
            }

            const auto x = input (i);
            Access::scatter (x + (o - x) * Lanes (frame.mix), left[i], width > 1 ? right[i] : left[i]);
        };

        // With voicing filters to run, each frame's voicing, compressor and mix run a frame behind
        // its de-emphasis: in frame order the next frame's recursions would wait behind the whole
        // of this frame's chain, more of it than the processor keeps in flight.
        if (! (voicingInRegisters && (runs[0] || runs[1])))
        {
            for (int i = 0; i < count; ++i)
                fromVoicing (i, throughTilt (i));
        }
        else if (count > 0)
        {
            auto pending = throughTilt (0);

            for (int i = 1; i < count; ++i)
            {
                const auto next = throughTilt (i);
                fromVoicing (i - 1, pending);
                pending = next;
            }

            fromVoicing (count - 1, pending);
        }

        Access::scatter (postLowpass, first.drivePostLowpass, second.drivePostLowpass);
        Access::scatter (deEmphasis, first.deEmphasis, second.deEmphasis);
        Access::scatter (outputTilt, first.outputTilt, second.outputTilt);
        Access::scatter (offset, residualOffset[0], residualOffset[1]);
        Access::scatter (split, compressorSplit[0], compressorSplit[1]);

        if (voicingInRegisters)
            for (int b = 0; b < 2; ++b)
                voicingLanes[b].storeState (voicing[b]);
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

    // One bad value clears both channels and the detector together, as they feed each other
    // through the shared gain and drive. This runs after the block, so samples already written are
    // not repaired.
    if (! finite)
        clearSignalState();
}

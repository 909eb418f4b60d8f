#pragma once

#include "dsp/SaturationCurves.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Per-block settings of the HEAT module.
struct SaturationSettings
{
    int mode = 0;           // 0 Tape, 1 Tube, 2 Drive, 3 Fuzz, 4 Air, 5 Console, 6 Transformer, 7 Soft, 8 Hard
    float drive = 0.0f;     // 0..1
    float colour = 0.0f;    // tilt -1..+1
    float mix = 1.0f;       // 0..1
};

// The HEAT module: a tilt and its exact inverse around an anti-aliased curve, per-character
// band splits, a level-dependent drive, offset removal, voicing filters, a gentle
// compressor for Tape and Transformer, and a parallel mix.
class SaturationModule
{
public:
    SaturationModule();

    void prepare (double sampleRate);

    // In place on the first two channels.
    void process (juce::AudioBuffer<float>& buffer, const SaturationSettings& settings);

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct ChannelState
    {
        float inputTilt = 0.0f, deEmphasis = 0.0f, outputTilt = 0.0f;
        float airSplit = 0.0f, transformerSplit = 0.0f;
        float driveLowSplit = 0.0f, driveBandUpper = 0.0f, driveBandLower = 0.0f, drivePostLowpass = 0.0f;
        float previousInput = 0.0f;
        AntiderivativeMemo previousAntiderivative;
    };

    // Transposed direct form II in double.
    struct VoicingBiquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1[2] {}, z2[2] {};
        bool identity = true;   // with zero state passes every finite sample unchanged

        // An identity filter still holding the state of earlier coefficients must run until
        // that state has drained (two samples); only then may it be skipped.
        bool mustRun (int channel) const noexcept
        {
            return ! identity || z1[channel] != 0.0 || z2[channel] != 0.0;
        }

        double process (int channel, double in) noexcept
        {
            const auto out = b0 * in + z1[channel];
            z1[channel] = b1 * in - a1 * out + z2[channel];
            z2[channel] = b2 * in - a2 * out;
            return out;
        }

        // The same step on both channels at once, in place on io[0] and io[1].
        void processPair (float* io) noexcept;

        void setCoefficients (const double (&c)[5]) noexcept;
        void clearState() noexcept;
        bool isFinite() const noexcept;
    };

    struct FrameValues
    {
        float drive, effectiveDrive, lowGain, highGain, mix, residualCoefficient, compressorGain;
        bool voiced, curveChanged;
    };

    void clearSignalState() noexcept;
    void startCharacter (int mode) noexcept;
    float advanceEnvelope (float detectorInput, float& envelopeState, float& smoothedState, float attack, float release) const noexcept;
    static float levelOf (float smoothedEnvelope) noexcept;
    static float levelFromLogarithm (float smoothedEnvelope, float logarithm) noexcept;
    void holdLevel (float levelDb) noexcept;
    void holdLevelOutsideTheBand (float smoothedEnvelope) noexcept;
    void holdLevelOutsideTheBandOrNewBand (float smoothedEnvelope) noexcept;
    void updateHeldBand() noexcept;
    void designVoicing (float voicingDrive) noexcept;
    template <int Mode> void processFrames (float* left, float* right, int numSamples, bool rampsAtRest) noexcept;
    template <int Mode, typename Lanes>
    void processChannels (float* left, float* right, int count, const FrameValues* frames, const SaturationCurve* curves,
                          const float* tiltLows) noexcept;
    void clearNonFiniteState() noexcept;

    double sampleRate = 48000.0;

    float tiltCoefficient = 0.0f, airSplitCoefficient = 0.0f, transformerSplitCoefficient = 0.0f;
    float driveLowSplitCoefficient = 0.0f, driveBandUpperCoefficient = 0.0f, driveBandLowerCoefficient = 0.0f;
    float drivePostLowpassCoefficient = 0.0f;

    float colourDepth = 0.0f;
    ChannelState channels[2];

    float slowResidualCoefficient = 0.0f, fastResidualCoefficient = 0.0f;
    float residualOffset[2] {};

    int currentMode = -1;
    int fastSettleCountdown = 0;
    int fastSettleLength = 0;

    static constexpr int kRedesignInterval = 32;     // frames between voicing redesigns

    VoicingBiquad voicing[2];
    int redesignCountdown = 0;
    float lastDesignDrive = -1.0f;

    float envelope = 0.0f, smoothedEnvelope = 0.0f, envelopeSmoothingCoefficient = 0.0f, heldLevel = 0.0f;

    // Smoothed envelopes strictly inside (heldBandLow, heldBandHigh) cannot move the held level,
    // so its logarithm is skipped there; the band belongs to heldBandFor.
    float heldBandLow = 0.0f, heldBandHigh = 0.0f, heldBandFor = -1.0f;

    float gainTarget = 1.0f, compressorGain = 1.0f, gainSmoothingCoefficient = 0.0f;
    float compressorSplit[2] {};
    float compressorSplitCoefficient = 0.0f;

    Smoother driveSmoother, lowGainSmoother, highGainSmoother, mixSmoother;

    // Per-mode envelope coefficients for the current rate, and the last curve built, so
    // that a steady effective drive does not rebuild the same curve every frame.
    float attackCoefficients[saturationMode::count] {};
    float releaseCoefficients[saturationMode::count] {};
    SaturationCurve curve;
    float curveDrive = -1.0f;

    // The square root of the drive that scales the voicing gains, for the drive driveRootFor.
    float driveRoot = 0.0f, driveRootFor = -1.0f;
};

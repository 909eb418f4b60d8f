#include "dsp/DynamicsModule.h"

#include "dsp/RoundedTanh.h"
#include "dsp/SmoothedTarget.h"

#include <cmath>

namespace
{
    constexpr float kSilenceDb = -100.0f;
    constexpr float kNepersPerDecibel = 0.11512925f;    // ln 10 / 20
    constexpr float kDecibelsPerNeper = 8.6858896f;     // 20 / ln 10, for logarithms through the faster log
    constexpr float kMaxAutoMakeupDb = 24.0f;
    constexpr float kAutoMakeupLevelDb = -6.0f;         // the level whose reduction auto gain restores
    constexpr float kStageActiveGain = 0.96050578f;      // 0.35 dB of reduction

    float stageReductionDb (float factor) noexcept
    {
        return factor < 1.0f ? -kDecibelsPerNeper * std::log (factor) : 0.0f;
    }
    constexpr float kGlideFraction = 0.25f;
    constexpr float kSplitTolerance = 0.01f;            // Hz

    float decibelsToGain (float dB) noexcept
    {
        return dB > kSilenceDb ? std::exp (dB * kNepersPerDecibel) : 0.0f;
    }

    void setSmoother (juce::SmoothedValue<float>& smoother, double sampleRate, double seconds, float value)
    {
        smoother.reset (sampleRate, seconds);
        smoother.setCurrentAndTargetValue (value);
    }

    // A one-pole step toward `target` with coefficient k.
    float follow (float current, float target, float k) noexcept
    {
        return (1.0f - k) * target + k * current;
    }
}

CompressorVoicing compressorVoicing (const DynamicsSettings& settings) noexcept
{
    switch (settings.mode)
    {
        case drumDynamics:
            return { 5.0f, std::max (settings.kneeDb, 0.0f), std::max (settings.ratio, 1.0f), settings.attackMs,
                     false, 100.0f, 1200.0f };
        case glueDynamics:
            return { 10.0f, 10.0f, settings.glueRatio <= 0 ? 2.0f : (settings.glueRatio == 1 ? 4.0f : 10.0f),
                     settings.attackMs, settings.autoRelease, 100.0f, 1200.0f };
        case multiDynamics:
            return { 10.0f, 0.0f, 1.0f, settings.attackMs, false, 100.0f, 1200.0f };
        case vocalDynamics:
        default:
            return { 20.0f, 16.0f, 3.0f, 10.0f, true, 60.0f, 2500.0f };
    }
}

float compressorGain (float levelDb, float thresholdDb, float kneeDb, float ratio) noexcept
{
    const auto d = levelDb - thresholdDb;
    const auto slope = 1.0f - 1.0f / std::max (ratio, 1.0f);

    if (kneeDb > 0.0f && -kneeDb * 0.5f < d && d < kneeDb * 0.5f)
        return juce::square (kneeDb * 0.5f + d) * slope / (2.0f * kneeDb);

    return d > 0.0f ? slope * d : 0.0f;
}

float softClipSample (float x, float ceilingGain, float softness) noexcept
{
    const auto s = juce::jlimit (0.0f, 1.0f, softness);
    const auto knee = (1.0f - s) * ceilingGain;
    const auto magnitude = std::abs (x);

    if (magnitude <= knee)
        return x;

    const auto sign = x < 0.0f ? -1.0f : 1.0f;
    const auto width = ceilingGain - knee;

    if (width <= 0.000001f)
        return sign * std::min (magnitude, ceilingGain);

    return sign * (knee + width * roundedTanh ((magnitude - knee) / width));
}

float timeCoefficient (float milliseconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (std::max ((double) milliseconds, 0.01) * 0.001 * sampleRate));
}

float dominantBandGain (const float bandGainDb[3]) noexcept
{
    auto dominant = bandGainDb[0];

    for (int b = 1; b < 3; ++b)
        if (std::abs (bandGainDb[b]) > std::abs (dominant))
            dominant = bandGainDb[b];

    return dominant;
}

int lookaheadLatencySamples (double sampleRate)
{
    return LookaheadLimiter::lookaheadForRate (sampleRate > 0.0 ? sampleRate : 48000.0) - 1;
}

float DynamicsModule::DryDelay::process (float x, int delay) noexcept
{
    const auto length = (int) line.size();
    const auto d = std::min (delay, length - 1);

    line[(size_t) writeIndex] = x;
    const auto r = writeIndex - d;
    const auto out = line[(size_t) (r < 0 ? r + length : r)];
    writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
    return out;
}

void DynamicsModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    limiter.prepare (sampleRate);

    multiband.setSampleRate (sampleRate);
    multiband.setSplitFrequencies (120.0f, 2500.0f);
    multiband.updateCrossovers();
    multiband.reset();

    for (auto& dry : dryDelays)
    {
        dry.line.assign ((size_t) LookaheadLimiter::lookaheadForRate (sampleRate), 0.0f);
        dry.writeIndex = 0;
    }

    setSmoother (makeupGain, sampleRate, 0.05, 1.0f);
    setSmoother (stageInputGain, sampleRate, 0.02, 1.0f);
    setSmoother (mix, sampleRate, 0.02, 1.0f);
    setSmoother (depth, sampleRate, 0.05, 0.0f);

    reset();
}

void DynamicsModule::reset()
{
    detector = {};
    limiter.reset();
    multiband.reset();

    for (auto& dry : dryDelays)
    {
        std::fill (dry.line.begin(), dry.line.end(), 0.0f);
        dry.writeIndex = 0;
    }

    publish ({}, true);
}

void DynamicsModule::updateControls (const DynamicsSettings& settings, const CompressorVoicing& voicing,
                                     const Coefficients& c)
{
    idleResetDone = false;

    if (settings.stage != currentStage)
    {
        limiter.reset();
        currentStage = settings.stage;
    }

    if (settings.mode != currentMode)
    {
        if (settings.mode == multiDynamics)
            multiband.reset();
        else if (currentMode == multiDynamics)
            detector = {};

        currentMode = settings.mode;
    }

    lowSplitGlideHz += (juce::jlimit (30.0f, 600.0f, settings.mbLowHz) - lowSplitGlideHz) * kGlideFraction;
    highSplitGlideHz += (juce::jlimit (600.0f, 12000.0f, settings.mbHighHz) - highSplitGlideHz) * kGlideFraction;

    // The high split stays an octave above the low one.
    const auto f1 = juce::jlimit (30.0f, 600.0f, lowSplitGlideHz);
    const auto f2 = std::min ((float) (multiband.getSampleRate() * 0.45), std::max (2.0f * f1, highSplitGlideHz));

    if (std::abs (f1 - multiband.getLowSplitHz()) >= kSplitTolerance
        || std::abs (f2 - multiband.getHighSplitHz()) >= kSplitTolerance)
    {
        multiband.setSplitFrequencies (f1, f2);
        multiband.updateCrossovers();
    }

    multiband.setBandTargets (c.attack, c.release, c.detector, settings.mbUp, settings.mbDown);

    const auto autoMakeupDb = settings.autoGain && settings.mode != multiDynamics
                                  ? juce::jlimit (0.0f, kMaxAutoMakeupDb,
                                                  compressorGain (kAutoMakeupLevelDb, settings.thresholdDb,
                                                                  voicing.kneeDb, voicing.ratio))
                                  : 0.0f;

    setTargetUnlessNearlyEqual (makeupGain, decibelsToGain (autoMakeupDb + settings.makeupDb));
    setTargetUnlessNearlyEqual (stageInputGain, decibelsToGain (settings.stageInputDb));
    setTargetUnlessNearlyEqual (mix, juce::jlimit (0.0f, 1.0f, settings.mix));
    setTargetUnlessNearlyEqual (depth, juce::jlimit (0.0f, 1.0f, settings.depth));
}

float DynamicsModule::detectLevel (float x1, float x2, bool stereo, const DynamicsSettings& settings,
                                   const CompressorVoicing& voicing, const Coefficients& c, float quietMeanSquare) noexcept
{
    // Always an RMS detector: the running mean square of the frame.
    const auto power = stereo ? (x1 * x1 + x2 * x2) * 0.5f : x1 * x1;
    detector.meanSquare = follow (detector.meanSquare, power, c.detector);

    // 20 log10 of the RMS level, floored at -100 dB; below the knee the reduction is 0 whatever
    // the level.
    auto reduction = 0.0f;

    if (detector.meanSquare >= quietMeanSquare)
    {
        const auto levelDb = detector.meanSquare > 0.0f ? std::max (0.5f * kDecibelsPerNeper * std::log (detector.meanSquare), kSilenceDb)
                                                        : kSilenceDb;
        reduction = compressorGain (levelDb, settings.thresholdDb, voicing.kneeDb, voicing.ratio);
    }

    if (! voicing.dualRelease)
    {
        detector.envelope = follow (detector.envelope, reduction, reduction > detector.envelope ? c.attack : c.release);
        detector.fastHalf = detector.slowHalf = detector.envelope * 0.5f;
    }
    else
    {
        // Half the reduction recovers quickly, half slowly.
        const auto half = reduction * 0.5f;
        detector.fastHalf = follow (detector.fastHalf, half, half > detector.fastHalf ? c.attack : c.fastRelease);
        detector.slowHalf = follow (detector.slowHalf, half, half > detector.slowHalf ? c.attack : c.slowRelease);
        detector.envelope = detector.fastHalf + detector.slowHalf;
    }

    return detector.envelope;
}

float DynamicsModule::quietMeanSquare (const DynamicsSettings& settings, const CompressorVoicing& voicing) noexcept
{
    // The gain computer gives 0 up to the lower end of its knee. A level below it by more than
    // the logarithm's rounding needs no logarithm; 0 when that end is below the level floor.
    const auto kneeStartDb = settings.thresholdDb - std::max (voicing.kneeDb, 0.0f) * 0.5f;
    return kneeStartDb > kSilenceDb ? std::pow (10.0f, kneeStartDb * 0.1f) * (1.0f - 1.0e-5f) : 0.0f;
}

void DynamicsModule::process (juce::AudioBuffer<float>& buffer, const DynamicsSettings& settings)
{
    const auto n = buffer.getNumSamples();

    if (n == 0 || buffer.getNumChannels() == 0 || dryDelays[0].line.empty())
        return;

    const auto stereo = buffer.getNumChannels() >= 2;
    const auto voicing = compressorVoicing (settings);
    const Coefficients c { timeCoefficient (voicing.attackMs, sampleRate), timeCoefficient (settings.releaseMs, sampleRate),
                           timeCoefficient (voicing.fastReleaseMs, sampleRate),
                           timeCoefficient (voicing.slowReleaseMs, sampleRate),
                           timeCoefficient (voicing.detectorMs, sampleRate),
                           timeCoefficient (settings.limReleaseMs, sampleRate) };

    updateControls (settings, voicing, c);

    const auto multi = settings.mode == multiDynamics;
    const auto useLimiter = settings.stage == 0;
    const auto ceilingGain = decibelsToGain (settings.ceilingDb);
    const auto dryDelay = useLimiter ? limiter.getLatency() : 0;
    const auto quiet = multi ? 0.0f : quietMeanSquare (settings, voicing);

    auto* first = buffer.getWritePointer (0);
    auto* second = stereo ? buffer.getWritePointer (1) : nullptr;
    DynamicsMeterReadings readings;

    // The meter shows the largest sum of the compressor's and the stage's reductions in dB.
    // While the compressor takes nothing that sum is the stage's alone, whose largest value
    // comes from the smallest stage gain: its logarithm is then taken once for the block.
    auto lowestStageFactor = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto x1 = first[i];
        const auto x2 = stereo ? second[i] : 0.0f;
        const auto dry1 = dryDelays[0].process (x1, dryDelay);
        const auto dry2 = stereo ? dryDelays[1].process (x2, dryDelay) : 0.0f;

        const auto makeup = makeupGain.getNextValue();
        const auto stageIn = stageInputGain.getNextValue();
        const auto wetMix = mix.getNextValue();
        const auto multiDepth = depth.getNextValue();

        auto y1 = x1, y2 = x2;
        auto reduction = 0.0f;

        if (multi)
        {
            multiband.process (y1, y2, stereo, multiDepth);
            reduction = std::max ({ 0.0f, -multiband.getBandGainDb (0), -multiband.getBandGainDb (1),
                                    -multiband.getBandGainDb (2) });
        }
        else
        {
            reduction = detectLevel (x1, x2, stereo, settings, voicing, c, quiet);

            if (reduction != 0.0f)
            {
                const auto compressorGainLinear = decibelsToGain (-reduction);
                y1 *= compressorGainLinear;
                y2 *= compressorGainLinear;
            }
        }

        const auto stageGain = stageIn * makeup;
        y1 *= stageGain;
        y2 *= stageGain;

        // The stage's own gain, or the ratio by which the clipper lowered the peak.
        auto stageFactor = 1.0f;

        if (useLimiter)
        {
            const auto gain = limiter.processSampleGain (y1, stereo ? &y2 : nullptr, ceilingGain, c.limiterRelease);

            if (gain < 0.9999f)
                stageFactor = std::max (gain, 1.0e-7f);
        }
        else
        {
            const auto z1 = softClipSample (y1, ceilingGain, settings.clipSoft);
            const auto z2 = stereo ? softClipSample (y2, ceilingGain, settings.clipSoft) : y2;
            const auto before = std::max (std::abs (y1), std::abs (y2));
            const auto after = std::max (std::abs (z1), std::abs (z2));

            if (before > after + 0.00001f)
            {
                stageFactor = std::max (after, 1.0e-7f) / before;
                readings.stageActive = true;
            }

            y1 = z1;
            y2 = z2;
        }

        first[i] = (1.0f - wetMix) * dry1 + wetMix * y1;

        if (stereo)
            second[i] = (1.0f - wetMix) * dry2 + wetMix * y2;

        if (reduction != 0.0f)
            readings.maxReductionDb = std::max (readings.maxReductionDb, stageReductionDb (stageFactor) + reduction);
        else
            lowestStageFactor = std::min (lowestStageFactor, stageFactor);

        readings.stageActive = readings.stageActive || (useLimiter && stageFactor < kStageActiveGain);
        readings.outputPeak = std::max ({ readings.outputPeak, std::abs (first[i]), stereo ? std::abs (second[i]) : 0.0f });
    }

    readings.maxReductionDb = std::max (readings.maxReductionDb, stageReductionDb (lowestStageFactor));

    if (multi)
    {
        for (int b = 0; b < MultibandCompressor::kNumBands; ++b)
            readings.bandGainDb[b] = multiband.getBandGainDb (b);

        readings.dominantBandGainDb = dominantBandGain (readings.bandGainDb);
    }

    publish (readings, multi);

    // Non-finite input would otherwise stay in the detector, limiter or bands for good; a
    // NaN reduction even reads as silence rather than as NaN.
    if (! std::isfinite (detector.envelope + detector.meanSquare) || ! std::isfinite (first[n - 1])
        || (stereo && ! std::isfinite (second[n - 1])))
        reset();
}

void DynamicsModule::publish (const DynamicsMeterReadings& readings, bool multi) noexcept
{
    constexpr auto order = std::memory_order_relaxed;
    meters.maxReductionDb.store (readings.maxReductionDb, order);
    meters.outputPeak.store (readings.outputPeak, order);
    meters.stageActive.store (readings.stageActive ? 1u : 0u, order);

    if (multi)
    {
        for (int b = 0; b < 3; ++b)
            meters.bandGainDb[b].store (readings.bandGainDb[b], order);

        meters.dominantBandGainDb.store (readings.dominantBandGainDb, order);
    }
}

DynamicsMeterReadings DynamicsModule::getMeterReadings() const noexcept
{
    constexpr auto order = std::memory_order_relaxed;
    DynamicsMeterReadings r;
    r.maxReductionDb = meters.maxReductionDb.load (order);
    r.outputPeak = meters.outputPeak.load (order);
    r.stageActive = meters.stageActive.load (order) != 0;

    for (int b = 0; b < 3; ++b)
        r.bandGainDb[b] = meters.bandGainDb[b].load (order);

    r.dominantBandGainDb = meters.dominantBandGainDb.load (order);
    return r;
}

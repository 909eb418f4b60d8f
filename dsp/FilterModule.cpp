#include "dsp/FilterModule.h"

#include "dsp/FilterCoefficientsBlock.h"
#include "dsp/FilterComb.h"
#include "dsp/FilterGains.h"
#include "dsp/SmoothedTarget.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
    // Nearer to the centre than this, the knob counts as at rest. The zone is cut out, not
    // rescaled: a knob of 0.02 starts at an amount of 0.02.
    constexpr float kDeadZone = 0.02f;
    constexpr float kRestQ = 0.707f;
    constexpr float kDjBandResonance = 1.5f;
    constexpr float kCentreLowCutoff = 20000.0f;    // Hz, the low-pass at rest
    constexpr float kCentreHighCutoff = 12.0f;      // Hz, the high-pass at rest
    constexpr float kCombCentreFrequency = 800.0f;  // Hz at the centre, 16x either way
    constexpr float kLadderMaxResonance = 0.94f;

    // Must run before jlimit, whose comparisons are false for NaN and so let it through. Infinity
    // also becomes the fallback, not the nearest limit.
    float finiteOr (float value, float fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    // Leaves the ramp at rest on the value; the time given here applies to targets set later.
    void setRamp (juce::SmoothedValue<float>& ramp, double sampleRate, double seconds, float value)
    {
        ramp.reset (sampleRate, seconds);
        ramp.setCurrentAndTargetValue (value);
    }

    // `n` ramps (one to four) through `count` (at most 64) steps side by side, on copies held
    // in registers so that their additions overlap: steps[r][j] is ramp r's value at step j.
    template <int n>
    void stepRampsSideBySide (juce::SmoothedValue<float>* const* ramps, float* const* steps, int count) noexcept
    {
        auto a = *ramps[0];
        [[maybe_unused]] auto b = *ramps[n > 1 ? 1 : 0];
        [[maybe_unused]] auto c = *ramps[n > 2 ? 2 : 0];
        [[maybe_unused]] auto d = *ramps[n > 3 ? 3 : 0];

        for (int j = 0; j < count; ++j)
        {
            steps[0][j] = a.getNextValue();

            if constexpr (n > 1)
                steps[1][j] = b.getNextValue();

            if constexpr (n > 2)
                steps[2][j] = c.getNextValue();

            if constexpr (n > 3)
                steps[3][j] = d.getNextValue();
        }

        *ramps[0] = a;

        if constexpr (n > 1) *ramps[1] = b;
        if constexpr (n > 2) *ramps[2] = c;
        if constexpr (n > 3) *ramps[3] = d;
    }

    // Up to four ramps, each stepped only as often as it is there.
    void stepRamps (juce::SmoothedValue<float>* const* ramps, float* const* steps, int n, int count) noexcept
    {
        switch (n)
        {
            case 1:  stepRampsSideBySide<1> (ramps, steps, count); break;
            case 2:  stepRampsSideBySide<2> (ramps, steps, count); break;
            case 3:  stepRampsSideBySide<3> (ramps, steps, count); break;
            default: stepRampsSideBySide<4> (ramps, steps, count); break;
        }
    }
}

// Maps resonance to a Q between 0.707 at the centre and qMax, fading in over the first tenth of
// travel. For DJ with reso 0.5 and amount 0.5 the opening is 0.5 + 0.45 * 0.25 = 0.6125, giving a
// Q of 0.707 + 11.293 * 0.6125, about 7.62.
float FilterModule::shapeResonance (const FilterCharacter& character, float reso, float amount) noexcept
{
    const auto opening = std::min (10.0f * amount, 1.0f)
                         * juce::jlimit (0.0f, 1.0f, juce::jlimit (0.0f, 1.0f, reso) + character.qBoost * amount * amount);
    return kRestQ + (character.qMax - kRestQ) * std::pow (opening, character.qExponent);
}

float FilterModule::onePoleCoefficient (double rate, float frequency) noexcept
{
    // The tangent grows without bound towards half the rate. At the 0.45 limit g is about 6.31 and
    // the returned gain about 0.86, so the gain stays below 1.
    const auto f = juce::jlimit (5.0, 0.45 * rate, (double) frequency);
    const auto g = std::tan (juce::MathConstants<double>::pi * f / rate);
    return (float) (g / (1.0 + g));
}

void FilterModule::resetOnePoles (Ms20Channel& channel) noexcept
{
    std::fill (std::begin (channel.lowState), std::end (channel.lowState), 0.0f);
    std::fill (std::begin (channel.highState), std::end (channel.highState), 0.0f);
    channel.lowTrail = channel.highTrail = {};
    channel.tuned = {};
}

void FilterModule::prepare (double newSampleRate, int newMaxBlockSize, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    numPreparedChannels = juce::jlimit (1, kMaxChannels, numChannels);
    maxBlockSize = std::max (1, newMaxBlockSize);

    using Type = TptFilter::Type;

    for (auto* f : { &cleanLow1, &cleanLow2, &djLow, &svfLow, &semLow })
        f->prepare (sampleRate, Type::lowpass);

    for (auto* f : { &cleanHigh1, &cleanHigh2, &djHigh, &svfHigh, &semHigh })
        f->prepare (sampleRate, Type::highpass);

    djBand.prepare (sampleRate, Type::bandpass);

    ladders.prepare (sampleRate);

    for (auto& channel : ms20)
    {
        channel.sampleRate = sampleRate;
        resetOnePoles (channel);
    }

    for (auto& channel : delayChannels)
        channel.prepare (sampleRate);

    for (auto* scratch : { &dryBuffer, &ladderBuffer })
    {
        if (scratch->getNumChannels() != numPreparedChannels || scratch->getNumSamples() != maxBlockSize)
            scratch->setSize (numPreparedChannels, maxBlockSize);
    }

    // Only below 44.1 kHz does the limit lower the rest cutoff.
    const auto restLowCutoff = std::min (kCentreLowCutoff, cutoffLimit());

    setRamp (lowCutoff, sampleRate, 0.02, restLowCutoff);
    setRamp (highCutoff, sampleRate, 0.02, kCentreHighCutoff);
    setRamp (lowQ, sampleRate, 0.05, kRestQ);
    setRamp (highQ, sampleRate, 0.05, kRestQ);
    setRamp (cleanGain, sampleRate, 0.02, 1.0f);
    setRamp (drive, sampleRate, 0.03, 0.0f);
    setRamp (djBandAmount, sampleRate, 0.03, 0.0f);
    setRamp (lowEngage, sampleRate, 0.02, 0.0f);
    setRamp (highEngage, sampleRate, 0.02, 0.0f);
    setRamp (ms20Feedback, sampleRate, 0.03, 0.586f);
    setRamp (ms20Saturation, sampleRate, 0.03, 0.02f);
    setRamp (combFrequency, sampleRate, 0.02, kCombCentreFrequency);
    setRamp (combWet, sampleRate, 0.02, 0.0f);
    setRamp (combFeedback, sampleRate, 0.05, 0.0f);
    setRamp (combQ, sampleRate, 0.05, 1.2f);
    setRamp (engage, sampleRate, 0.02, 0.0f);

    for (int m = 0; m < kNumFilterModes; ++m)
    {
        setRamp (modeWeight[m], sampleRate, 0.02, m == cleanFilter ? 1.0f : 0.0f);
        modeActive[m] = m == cleanFilter;
    }

    ms20TunedLow = ms20TunedHigh = -1.0f;
    svfTunedLow = svfTunedHigh = -1.0f;
    combTunedFrequency = combTunedQ = -1.0f;
    djTunedDrive = -1.0f;

    reset();
}

void FilterModule::reset()
{
    for (auto* f : { &cleanLow1, &cleanLow2, &cleanHigh1, &cleanHigh2, &djLow, &djHigh, &djBand,
                     &svfLow, &svfHigh, &semLow, &semHigh })
        f->reset();

    ladders.reset();

    for (auto& channel : ms20)
        resetOnePoles (channel);

    for (auto& channel : delayChannels)
        channel.clear();

    dryBuffer.clear();
    ladderBuffer.clear();
    ladderCompensationSet = false;
    engageSet = false;
}

void FilterModule::process (juce::AudioBuffer<float>& buffer, const FilterSettings& settings)
{
    const auto n = buffer.getNumSamples();
    const auto channels = std::min (numPreparedChannels, buffer.getNumChannels());

    if (n < 1 || channels < 1 || n > maxBlockSize)
        return;

    const auto targets = setTargets (settings);
    activateCharacters();

    // The characters run in the dead zone too, where the engage amount of 0 passes their
    // input: their state stays that of the signal, as when the knob leaves the centre.
    const auto steady = ! anyRampSmoothing();
    auto v = currentRampValues();

    for (int ch = 0; ch < channels; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    if (modeActive[ladderFilter])
    {
        processLadder (channels, n, lowCutoff.getTargetValue(), highCutoff.getTargetValue(), settings);
    }

    // With every ramp at rest the values, and so the coefficients, hold for the whole block.
    if (steady)
        tuneActiveCharacters (v);

    auto* const* out = buffer.getArrayOfWritePointers();
    const auto* const* dry = dryBuffer.getArrayOfReadPointers();

    if (steady && processSteadyBlock (out, dry, channels, n, v))
    {
        publishSnapshot (targets, v);
        resetAfterNonFiniteOutput (buffer, channels);
        return;
    }

    if (steady)
    {
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                out[ch][i] = processFrame (ch, dry[ch][i], i, v);
    }
    else
    {
        // The cutoff ramps a chunk ahead, so that the tangents of moving cutoffs come in blocks;
        // only the ramps that move step, the others hold their value.
        const auto step = [this, &v] (int j) -> const RampValues&
        {
            for (int r = 0; r < numMovingRamps; ++r)
                v.*movingRamps[r].value = (this->*movingRamps[r].ramp).getNextValue();

            for (int r = 0; r < numMovingWeights; ++r)
                v.modeWeight[movingWeights[r]] = modeWeight[movingWeights[r]].getNextValue();

            tuneActiveCharacters (v, j);
            return v;
        };

        for (int start = 0; start < n; start += kChunk)
        {
            const auto count = std::min (kChunk, n - start);
            prepareChunk (count);

           #if defined (__SSE2__)
            if (channels == 2 && numActiveModes == 1)
            {
                const auto mode = activeModes[0];

                if (mode == cleanFilter || mode == djFilter || mode == svfFilter || mode == semFilter)
                    prepareSweptChunk (mode, count, v);

                switch (mode)
                {
                    case cleanFilter: runStereo<cleanFilter, true> (out, dry, start, count, v); continue;
                    case djFilter:    runStereo<djFilter, true> (out, dry, start, count, v); continue;
                    case svfFilter:   runStereo<svfFilter, true> (out, dry, start, count, v); continue;
                    case semFilter:   runStereo<semFilter, true> (out, dry, start, count, v); continue;
                    default:          break;
                }
            }
           #endif

            if (numActiveModes == 1 && activeModes[0] == ms20Filter)
            {
                runMs20Chunk (out, dry, channels, start, count, n, v);
                continue;
            }

            if (numActiveModes == 1 && (activeModes[0] == ladderFilter || activeModes[0] == combFilter))
            {
                runRampsAhead (activeModes[0], out, dry, channels, start, count, v);
                continue;
            }

            for (int j = 0; j < count; ++j)
                processFrames (out, dry, channels, start + j, step (j));
        }
    }

    publishSnapshot (targets, v);
    resetAfterNonFiniteOutput (buffer, channels);
}

// Testing the last sample is enough for the recursive states, which keep giving NaN to the end of
// the block once they hold it. One bad channel resets the whole module, the other channels
// included.
void FilterModule::resetAfterNonFiniteOutput (const juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    // Non-finite input would otherwise stay in the filter states for good.
    for (int ch = 0; ch < channels; ++ch)
        if (! std::isfinite (buffer.getSample (ch, buffer.getNumSamples() - 1)))
            reset();
}

// Sanitises the settings and sets the ramp targets for every character, not just the chosen one,
// so the shared ramps are already on their way when the mode changes. Returns the unsmoothed side
// amounts and Qs that publishSnapshot needs.
FilterModule::Targets FilterModule::setTargets (const FilterSettings& settings)
{
    const auto m = juce::jlimit (0, kNumFilterModes - 1, settings.mode);
    const auto& character = filterCharacter (m);
    const auto knob = juce::jlimit (-1.0f, 1.0f, finiteOr (settings.knob, 0.0f));
    const auto reso = juce::jlimit (0.0f, 1.0f, finiteOr (settings.reso, 0.0f));
    const auto driveAmount = juce::jlimit (0.0f, 1.0f, finiteOr (settings.drive, 0.0f));

    // At most one side amount is above 0. A knob of 0.05 gives highAmount 0.05 and e = 0.5, half
    // engaged; from 0.1 outwards e is 1 and only the cutoff and resonance laws go on moving.
    const auto inDeadZone = std::abs (knob) < kDeadZone;
    const auto lowAmount = inDeadZone ? 0.0f : juce::jlimit (0.0f, 1.0f, -knob);
    const auto highAmount = inDeadZone ? 0.0f : juce::jlimit (0.0f, 1.0f, knob);
    const auto a = std::max (lowAmount, highAmount);
    const auto e = std::min (10.0f * a, 1.0f);

    // Resonance pulls the ladder's peak up; lowering the cutoff keeps it in place.
    const auto scale = m == ladderFilter ? 1.0f - 0.16f * reso : 1.0f;
    const auto limit = cutoffLimit();

    const Targets t { m, lowAmount, highAmount, shapeResonance (character, reso, lowAmount),
                      shapeResonance (character, reso, highAmount) };

    // The sweep is exponential, so equal knob steps are equal musical intervals. Clean at
    // lowAmount 0.5 gives 20000 * (20 / 20000)^0.5, about 632 Hz; at 0 the power is 1 and the
    // cutoff rests at the far end.
    setTargetUnlessNearlyEqual (lowCutoff, std::min (limit, scale * kCentreLowCutoff * std::pow (character.fMin / kCentreLowCutoff, lowAmount)));
    setTargetUnlessNearlyEqual (highCutoff, std::min (limit, scale * kCentreHighCutoff * std::pow (character.fMax / kCentreHighCutoff, highAmount)));
    setTargetUnlessNearlyEqual (lowQ, t.lowQ);
    setTargetUnlessNearlyEqual (highQ, t.highQ);
    djBandOnLowSide = lowAmount > 0.0f;

    // The last 4 % of travel at either end fades Clean to silence.
    setTargetUnlessNearlyEqual (cleanGain, m == cleanFilter ? juce::jlimit (0.0f, 1.0f, (1.0f - a) / 0.04000002f) : 1.0f);
    setTargetUnlessNearlyEqual (drive, driveAmount);
    setTargetUnlessNearlyEqual (djBandAmount, m == djFilter ? e : 0.0f);
    setTargetUnlessNearlyEqual (lowEngage, std::min (10.0f * lowAmount, 1.0f));
    setTargetUnlessNearlyEqual (highEngage, std::min (10.0f * highAmount, 1.0f));

    // The first block after prepare or reset starts at the requested amount, so a filter already
    // turned up does not fade in from the dry signal.
    if (engageSet)
        setTargetUnlessNearlyEqual (engage, e);
    else
        engage.setCurrentAndTargetValue (e);

    engageSet = true;

    // Resonance counts only as far as the filter is engaged. With e = 1 and reso 0.25 the feedback
    // is 0.586 + 1.354 * 0.5 = 1.263. Its maximum is 1.94, kept below 2, where the Q of 1 / (2 -
    // K) would become infinite.
    const auto q = e * reso;
    setTargetUnlessNearlyEqual (ms20Feedback, 0.586f + 1.354f * std::sqrt (q));
    // Without drive the saturation passes 0.03, where the saturator switches in, at q of about
    // 0.2; below that the loop stays linear.
    setTargetUnlessNearlyEqual (ms20Saturation, 1.2f * q * q * q + 6.0f * driveAmount * e + 0.02f);

    // The knob spans four octaves each way: -1 gives 50 Hz, 0.5 gives 3200 Hz and 1 gives 12800
    // Hz. The dead zone does not hold the frequency, but it brings the wet amount to 0.
    setTargetUnlessNearlyEqual (combFrequency, kCombCentreFrequency * std::pow (16.0f, knob));
    setTargetUnlessNearlyEqual (combWet, m == combFilter ? e : 0.0f);
    setTargetUnlessNearlyEqual (combFeedback, 0.85f * reso);
    setTargetUnlessNearlyEqual (combQ, 1.2f + 6.8f * reso);

    // A mode change starts one weight falling and another rising over the same ramp time, so from
    // a settled state they sum to 1 throughout.
    for (int i = 0; i < kNumFilterModes; ++i)
        setTargetUnlessNearlyEqual (modeWeight[i], i == m ? 1.0f : 0.0f);

    return t;
}

// Lists the characters that must run in this block. A character counts while its weight is above 0
// or heading there, so a new one runs from its first block at weight 0 and an old one until its
// fade has ended.
void FilterModule::activateCharacters()
{
    numActiveModes = 0;

    for (int m = 0; m < kNumFilterModes; ++m)
    {
        const auto active = modeWeight[m].getCurrentValue() > 0.0f || modeWeight[m].getTargetValue() > 0.0f;

        // Only the step from idle to active clears a character. Clearing one that is already
        // sounding, such as a mode chosen again in mid-fade, would click.
        if (active && ! modeActive[m])
            resetCharacter (m);

        modeActive[m] = active;

        if (active)
            activeModes[numActiveModes++] = m;
    }
}

void FilterModule::resetCharacter (int mode)
{
    switch (mode)
    {
        case cleanFilter:
            for (auto* f : { &cleanLow1, &cleanLow2, &cleanHigh1, &cleanHigh2 })
                f->reset();
            break;
        case djFilter:
            for (auto* f : { &djLow, &djHigh, &djBand })
                f->reset();
            break;
        case ladderFilter:
            ladders.reset();
            break;
        case svfFilter:
            svfLow.reset();
            svfHigh.reset();
            break;
        case ms20Filter:
            for (auto& channel : ms20)
                resetOnePoles (channel);
            break;
        case semFilter:
            semLow.reset();
            semHigh.reset();
            break;
        case combFilter:
            for (auto& channel : delayChannels)
                channel.clear();
            break;
        default:
            break;
    }
}

void FilterModule::processLadder (int numChannels, int numSamples, float lowCutoffHz, float highCutoffHz,
                                  const FilterSettings& settings)
{
    const auto resonance = juce::jlimit (0.0f, kLadderMaxResonance, kLadderMaxResonance * finiteOr (settings.reso, 0.0f));
    const auto driveAmount = 1.0f + 5.0f * juce::jlimit (0.0f, 1.0f, finiteOr (settings.drive, 0.0f));
    const auto maxCutoff = std::min (20000.0f, cutoffLimit());

    ladders.setCutoffs (juce::jlimit (20.0f, maxCutoff, lowCutoffHz), juce::jlimit (20.0f, maxCutoff, highCutoffHz));
    ladders.setResonance (resonance);
    ladders.setDrive (driveAmount);

    // The ladder runs on a copy of the input, and indexes its saturation table with it: keep
    // NaN out of it.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* input = dryBuffer.getReadPointer (ch);
        auto* samples = ladderBuffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::isfinite (input[i]) ? input[i] : 0.0f;
    }

    ladders.process (ladderBuffer.getArrayOfWritePointers(), numChannels, numSamples);

    // The framework ladder's own input gain law, undone so drive changes tone, not level.
    const auto driveGain = std::pow (driveAmount, -2.642f) * 0.6103f + 0.3903f;
    const auto compensation = 1.0f / std::max (juce::square (driveGain * driveAmount), 1.0e-6f);

    if (! ladderCompensationSet)
    {
        ladderCompensation = compensation;
        ladderCompensationSet = true;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        ladderBuffer.applyGainRamp (ch, 0, numSamples, ladderCompensation, compensation);

    ladderCompensation = compensation;
}

// Must cover each ramp that nextRampValues advances. One left out could be judged at rest while
// moving, and the steady path would then freeze it.
bool FilterModule::anyRampSmoothing() const noexcept
{
    for (const auto* ramp : { &lowCutoff, &highCutoff, &lowQ, &highQ, &cleanGain, &drive, &djBandAmount, &lowEngage,
                              &highEngage, &ms20Feedback, &ms20Saturation, &combFrequency, &combWet, &combFeedback,
                              &combQ, &engage })
        if (ramp->isSmoothing())
            return true;

    for (const auto& weight : modeWeight)
        if (weight.isSmoothing())
            return true;

    return false;
}

// Reads the ramps without moving them. The initialiser is positional, so its order must follow the
// members of RampValues, here and in nextRampValues.
FilterModule::RampValues FilterModule::currentRampValues() const noexcept
{
    RampValues v { lowCutoff.getCurrentValue(), highCutoff.getCurrentValue(), lowQ.getCurrentValue(),
                   highQ.getCurrentValue(), cleanGain.getCurrentValue(), drive.getCurrentValue(),
                   djBandAmount.getCurrentValue(), lowEngage.getCurrentValue(), highEngage.getCurrentValue(),
                   ms20Feedback.getCurrentValue(), ms20Saturation.getCurrentValue(), combFrequency.getCurrentValue(),
                   combWet.getCurrentValue(), combFeedback.getCurrentValue(), combQ.getCurrentValue(),
                   engage.getCurrentValue(), {} };

    for (int m = 0; m < kNumFilterModes; ++m)
        v.modeWeight[m] = modeWeight[m].getCurrentValue();

    return v;
}

// Moves each ramp on by one sample, so a call too many or too few changes the length of the fades.
FilterModule::RampValues FilterModule::nextRampValues() noexcept
{
    RampValues v { lowCutoff.getNextValue(), highCutoff.getNextValue(), lowQ.getNextValue(), highQ.getNextValue(),
                   cleanGain.getNextValue(), drive.getNextValue(), djBandAmount.getNextValue(),
                   lowEngage.getNextValue(), highEngage.getNextValue(), ms20Feedback.getNextValue(),
                   ms20Saturation.getNextValue(), combFrequency.getNextValue(), combWet.getNextValue(),
                   combFeedback.getNextValue(), combQ.getNextValue(), engage.getNextValue(), {} };

    for (int m = 0; m < kNumFilterModes; ++m)
        v.modeWeight[m] = modeWeight[m].getNextValue();

    return v;
}

void FilterModule::prepareChunk (int count) noexcept
{
    // Every ramp with the field of RampValues it steps, in the order they are declared.
    static constexpr RampField fields[] = {
        { &FilterModule::lowCutoff, &RampValues::lowCutoff },       { &FilterModule::highCutoff, &RampValues::highCutoff },
        { &FilterModule::lowQ, &RampValues::lowQ },                 { &FilterModule::highQ, &RampValues::highQ },
        { &FilterModule::cleanGain, &RampValues::cleanGain },       { &FilterModule::drive, &RampValues::drive },
        { &FilterModule::djBandAmount, &RampValues::djBandAmount }, { &FilterModule::lowEngage, &RampValues::lowEngage },
        { &FilterModule::highEngage, &RampValues::highEngage },     { &FilterModule::ms20Feedback, &RampValues::ms20Feedback },
        { &FilterModule::ms20Saturation, &RampValues::ms20Saturation },
        { &FilterModule::combFrequency, &RampValues::combFrequency }, { &FilterModule::combWet, &RampValues::combWet },
        { &FilterModule::combFeedback, &RampValues::combFeedback }, { &FilterModule::combQ, &RampValues::combQ },
        { &FilterModule::engage, &RampValues::engage },
    };

    // A ramp at rest returns its target without changing, so skipping it changes nothing.
    numMovingRamps = 0;

    for (const auto& field : fields)
        if ((this->*field.ramp).isSmoothing())
            movingRamps[numMovingRamps++] = field;

    numMovingWeights = 0;

    for (int m = 0; m < kNumFilterModes; ++m)
        if (modeWeight[m].isSmoothing())
            movingWeights[numMovingWeights++] = m;

    chunkGains = { false, false, false, false, false };

    // The comb's notch follows its frequency and Q; alone, it takes them from the columns
    // runRampsAhead steps.
    const auto combAlone = numActiveModes == 1 && activeModes[0] == combFilter;

    if (modeActive[combFilter] && ! combAlone && (combFrequency.isSmoothing() || combQ.isSmoothing()))
    {
        auto frequencyAhead = combFrequency;
        auto qAhead = combQ;
        float hz[kChunk], q[kChunk];

        for (int j = 0; j < count; ++j)
        {
            hz[j] = frequencyAhead.getNextValue();
            q[j] = qAhead.getNextValue();
        }

        filtergains::notch (hz, q, count, sampleRate, chunkNotch[0], chunkNotch[1], chunkNotch[2], chunkNotch[3]);
        chunkGains.notch = true;
    }

    auto stateVariable = false;

    for (int a = 0; a < numActiveModes; ++a)
        stateVariable |= activeModes[a] != ladderFilter && activeModes[a] != ms20Filter && activeModes[a] != combFilter;

    // The MS-20 alone takes its gains from the cutoff steps runMs20Chunk gathers, so that each
    // cutoff ramp steps once.
    if (! stateVariable && (! modeActive[ms20Filter] || numActiveModes == 1))
        return;

    // A cutoff at rest keeps its one tangent; a moving one gets a tangent for every step, from
    // a copy of its ramp that steps ahead of it.
    const auto gainsAhead = [&] (const Ramp& ramp, float* svfGains, float* onePoleGains, bool& svfSet, bool& onePoleSet)
    {
        if (! ramp.isSmoothing())
            return;

        auto ahead = ramp;
        float hz[kChunk];

        for (int j = 0; j < count; ++j)
            hz[j] = ahead.getNextValue();

        if (stateVariable)
            filtergains::stateVariable (hz, count, sampleRate, svfGains);

        if (modeActive[ms20Filter])
            filtergains::onePole (hz, count, sampleRate, onePoleGains);

        svfSet = stateVariable;
        onePoleSet = modeActive[ms20Filter];
    };

    gainsAhead (lowCutoff, chunkLowGain, chunkMs20Low, chunkGains.lowStateVariable, chunkGains.lowOnePole);
    gainsAhead (highCutoff, chunkHighGain, chunkMs20High, chunkGains.highStateVariable, chunkGains.highOnePole);
}

void FilterModule::tuneActiveCharacters (const RampValues& v, int step) noexcept
{
    // Both cutoff ramps start and end below the cutoff limit, so they stay there.
    const auto lc = v.lowCutoff;
    const auto hc = v.highCutoff;

    // The state-variable filters' g at both cutoffs, each tangent taken once as they move:
    // from the chunk's block of them while the cutoff ramps, else here.
    const auto gains = [this, lc, hc, step]
    {
        if (lc != svfTunedLow)
        {
            svfTunedLow = lc;
            svfLowGain = step >= 0 && chunkGains.lowStateVariable ? chunkLowGain[step] : TptFilter::gainFor (lc, sampleRate);
        }

        if (hc != svfTunedHigh)
        {
            svfTunedHigh = hc;
            svfHighGain = step >= 0 && chunkGains.highStateVariable ? chunkHighGain[step] : TptFilter::gainFor (hc, sampleRate);
        }
    };

    for (int a = 0; a < numActiveModes; ++a)
    {
        switch (activeModes[a])
        {
            case cleanFilter:
                gains();
                cleanLow1.tune (lc, svfLowGain, v.lowQ);
                cleanLow2.tune (lc, svfLowGain, kRestQ);
                cleanHigh1.tune (hc, svfHighGain, v.highQ);
                cleanHigh2.tune (hc, svfHighGain, kRestQ);
                break;
            case djFilter:
                gains();
                djLow.tune (lc, svfLowGain, v.lowQ);
                djHigh.tune (hc, svfHighGain, v.highQ);
                djBand.tune (djBandOnLowSide ? lc : hc, djBandOnLowSide ? svfLowGain : svfHighGain, kDjBandResonance);

                if (v.drive != djTunedDrive)
                {
                    djTunedDrive = v.drive;
                    djDriveGain = 6.0f * v.drive + 1.0f;
                    djDriveNormaliser = 1.0f / std::tanh (djDriveGain);
                }
                break;
            case svfFilter:
                gains();
                svfLow.tune (lc, svfLowGain, v.lowQ);
                svfHigh.tune (hc, svfHighGain, v.highQ);
                break;
            case semFilter:
                gains();
                semLow.tune (lc, svfLowGain, v.lowQ);
                semHigh.tune (hc, svfHighGain, v.highQ);
                break;
            case ms20Filter:
                if (lc != ms20TunedLow)
                {
                    ms20TunedLow = lc;
                    ms20LowCoefficient = step >= 0 && chunkGains.lowOnePole ? chunkMs20Low[step] : onePoleCoefficient (sampleRate, lc);
                }

                if (hc != ms20TunedHigh)
                {
                    ms20TunedHigh = hc;
                    ms20HighCoefficient = step >= 0 && chunkGains.highOnePole ? chunkMs20High[step] : onePoleCoefficient (sampleRate, hc);
                }

                ms20Tuning = { ms20LowCoefficient, ms20HighCoefficient, v.ms20Feedback, v.ms20Saturation };
                break;
            case combFilter:
            {
                const auto size = (float) delayChannels[0].inputRing.size();
                combDelay = juce::jlimit (2.0f, size - 2.0f,
                                          (float) (sampleRate / (2.0 * std::max (20.0f, v.combFrequency))));

                if (v.combFrequency != combTunedFrequency || v.combQ != combTunedQ)
                {
                    combTunedFrequency = v.combFrequency;
                    combTunedQ = v.combQ;
                    auto& first = delayChannels[0];

                    if (step >= 0 && chunkGains.notch)
                    {
                        first.a1 = chunkNotch[0][step];
                        first.a2 = chunkNotch[1][step];
                        first.a3 = chunkNotch[2][step];
                        first.k = chunkNotch[3][step];
                    }
                    else
                    {
                        first.setNotch (v.combFrequency, v.combQ);
                    }

                    // Both channels have the same rate, so the same notch.
                    for (auto& channel : delayChannels)
                    {
                        channel.a1 = first.a1;
                        channel.a2 = first.a2;
                        channel.a3 = first.a3;
                        channel.k = first.k;
                    }
                }
                break;
            }
            case ladderFilter:
            default:
                break;
        }
    }
}

void FilterModule::prepareSweptChunk (int mode, int count, RampValues& v) noexcept
{
    auto& c = swept;

    // Where the steps of each ramp the loops read go; a ramp at rest gives its value every step.
    // The Qs are read only while they move, to take their dampings.
    struct Track
    {
        float RampValues::*value;
        float* steps;
        bool read;
        bool moving;
    };

    const auto clean = mode == cleanFilter, dj = mode == djFilter;

    Track tracks[] = {
        { &RampValues::engage, c.engage, true, false },           { &RampValues::lowEngage, c.lowEngage, clean, false },
        { &RampValues::highEngage, c.highEngage, clean, false },  { &RampValues::cleanGain, c.cleanGain, clean, false },
        { &RampValues::drive, c.drive, dj, false },               { &RampValues::djBandAmount, c.bandAmount, dj, false },
        { &RampValues::lowQ, c.lowQ, false, false },              { &RampValues::highQ, c.highQ, false, false },
    };

    // Every moving ramp steps, whether this character reads it or not, so that each ends the
    // chunk where stepping frame by frame leaves it.
    constexpr auto maxMoving = sizeof (movingRamps) / sizeof (movingRamps[0]) + kNumFilterModes;
    Ramp* steppedRamps[maxMoving];
    float* movingSteps[maxMoving];
    float unread[kChunk];
    auto numMoving = 0;
    auto weightMoving = false;

    for (int r = 0; r < numMovingRamps; ++r)
    {
        auto* steps = unread;

        for (auto& track : tracks)
        {
            if (track.value == movingRamps[r].value)
            {
                steps = track.steps;
                track.moving = true;
            }
        }

        steppedRamps[numMoving] = &(this->*movingRamps[r].ramp);
        movingSteps[numMoving++] = steps;
    }

    for (int r = 0; r < numMovingWeights; ++r)
    {
        weightMoving |= movingWeights[r] == mode;
        steppedRamps[numMoving] = &modeWeight[movingWeights[r]];
        movingSteps[numMoving++] = movingWeights[r] == mode ? c.weight : unread;
    }

    for (int r = 0; r < numMoving; r += 4)
        stepRamps (steppedRamps + r, movingSteps + r, std::min (4, numMoving - r), count);

    for (int r = 0; r < numMovingRamps; ++r)
        v.*movingRamps[r].value = (this->*movingRamps[r].ramp).getCurrentValue();

    for (int r = 0; r < numMovingWeights; ++r)
        v.modeWeight[movingWeights[r]] = modeWeight[movingWeights[r]].getCurrentValue();

    for (const auto& track : tracks)
        if (track.read && ! track.moving)
            std::fill (track.steps, track.steps + count, v.*track.value);

    if (! weightMoving)
        std::fill (c.weight, c.weight + count, v.modeWeight[mode]);

    // The gains at both cutoffs: the chunk's tangents where a cutoff moves, else its one tangent.
    const auto gainsAt = [&] (bool moving, const float* chunkGain, float cutoff, float& tunedCutoff, float& gain,
                              float* heldGain) -> const float*
    {
        if (moving)
            return chunkGain;

        if (cutoff != tunedCutoff)
        {
            tunedCutoff = cutoff;
            gain = TptFilter::gainFor (cutoff, sampleRate);
        }

        std::fill (heldGain, heldGain + count, gain);
        return heldGain;
    };

    const auto* lowGains = gainsAt (chunkGains.lowStateVariable, chunkLowGain, v.lowCutoff, svfTunedLow, svfLowGain, c.heldLowGain);
    const auto* highGains = gainsAt (chunkGains.highStateVariable, chunkHighGain, v.highCutoff, svfTunedHigh, svfHighGain, c.heldHighGain);

    // Each filter's coefficients at every step: its damping from its Q ramp where that moves;
    // a filter whose gain and damping both hold has one set for the whole chunk.
    const auto tuneFilter = [&] (int f, const float* gains, bool gainsMove, const float* q, bool qMoves, float heldQ)
    {
        c.g[f] = gains;

        if (qMoves)
            filtercoefficients::damping (q, count, c.damping[f]);
        else
            std::fill (c.damping[f], c.damping[f] + (gainsMove ? count : 1), (float) (1.0 / (double) heldQ));

        if (gainsMove || qMoves)
        {
            filtercoefficients::stateVariable (gains, c.damping[f], count, c.h[f], c.gR2[f]);
        }
        else
        {
            filtercoefficients::stateVariable (gains, c.damping[f], 1, c.h[f], c.gR2[f]);
            std::fill (c.h[f] + 1, c.h[f] + count, c.h[f][0]);
            std::fill (c.gR2[f] + 1, c.gR2[f] + count, c.gR2[f][0]);
        }
    };

    const auto lowMoves = chunkGains.lowStateVariable, highMoves = chunkGains.highStateVariable;
    const auto lowQMoves = tracks[6].moving, highQMoves = tracks[7].moving;

    tuneFilter (0, lowGains, lowMoves, c.lowQ, lowQMoves, v.lowQ);

    if (clean)
    {
        tuneFilter (1, lowGains, lowMoves, nullptr, false, kRestQ);
        tuneFilter (2, highGains, highMoves, c.highQ, highQMoves, v.highQ);
        tuneFilter (3, highGains, highMoves, nullptr, false, kRestQ);
    }
    else
    {
        tuneFilter (1, highGains, highMoves, c.highQ, highQMoves, v.highQ);

        if (dj)
        {
            if (djBandOnLowSide)
                tuneFilter (2, lowGains, lowMoves, nullptr, false, kDjBandResonance);
            else
                tuneFilter (2, highGains, highMoves, nullptr, false, kDjBandResonance);

            for (int j = 0; j < count; ++j)
            {
                if (c.drive[j] != djTunedDrive)
                {
                    djTunedDrive = c.drive[j];
                    djDriveGain = 6.0f * c.drive[j] + 1.0f;
                    djDriveNormaliser = 1.0f / std::tanh (djDriveGain);
                }

                c.driveGain[j] = djDriveGain;
                c.driveNormaliser[j] = djDriveNormaliser;
            }
        }
    }
}

// Gives one output sample of one channel: each running character is crossfaded with the input by
// the engage amount, then weighted into the sum. At engage 0.25 three quarters of the dry signal
// remain.
float FilterModule::processFrame (int channel, float x, int sampleIndex, const RampValues& v) noexcept
{
    float sum = 0.0f;

    for (int a = 0; a < numActiveModes; ++a)
    {
        const auto m = activeModes[a];
        auto out = characterOutput (m, channel, x, sampleIndex, v);

        // The comb's wet ramp already follows the engage amount.
        if (m != combFilter && v.engage < 1.0f)
            out = x + (out - x) * v.engage;

        sum += out * v.modeWeight[m];
    }

    return sum;
}

template <int mode>
float FilterModule::characterOutput (int channel, float x, int sampleIndex, const RampValues& v) noexcept
{
    if constexpr (mode == cleanFilter)
    {
        // Away from its side each pair acts as one two-pole at the far end of the range.
        const auto l1 = cleanLow1.process (channel, x);
        const auto l2 = cleanLow2.process (channel, l1);
        const auto l = l1 + (l2 - l1) * v.lowEngage;
        const auto h1 = cleanHigh1.process (channel, l);
        const auto h2 = cleanHigh2.process (channel, h1);
        return (h1 + (h2 - h1) * v.highEngage) * v.cleanGain;
    }
    else if constexpr (mode == djFilter)
    {
        const auto h = djHigh.process (channel, djLow.process (channel, x));
        const auto b = djBand.process (channel, h);
        const auto saturated = v.drive > 0.0001f ? rationalTanh (b * djDriveGain) * djDriveNormaliser : b;
        return h + (saturated - b) * v.djBandAmount;
    }
    else if constexpr (mode == ladderFilter)
    {
        return ladderBuffer.getSample (channel, sampleIndex);
    }
    else if constexpr (mode == svfFilter)
    {
        return svfHigh.process (channel, svfLow.process (channel, x));
    }
    else if constexpr (mode == ms20Filter)
    {
        return processMs20Sample (ms20[channel], x, ms20Tuning);
    }
    else if constexpr (mode == semFilter)
    {
        return semHigh.process (channel, semLow.process (channel, x));
    }
    else
    {
        return processCombSample (delayChannels[channel], x, combDelay, v.combWet, v.combFeedback, v.drive);
    }
}

// Picks the template at run time for the general loop, where several characters may run in one
// frame.
float FilterModule::characterOutput (int mode, int channel, float x, int sampleIndex, const RampValues& v) noexcept
{
    switch (mode)
    {
        case cleanFilter:  return characterOutput<cleanFilter> (channel, x, sampleIndex, v);
        case djFilter:     return characterOutput<djFilter> (channel, x, sampleIndex, v);
        case ladderFilter: return characterOutput<ladderFilter> (channel, x, sampleIndex, v);
        case svfFilter:    return characterOutput<svfFilter> (channel, x, sampleIndex, v);
        case ms20Filter:   return characterOutput<ms20Filter> (channel, x, sampleIndex, v);
        case semFilter:    return characterOutput<semFilter> (channel, x, sampleIndex, v);
        case combFilter:   return characterOutput<combFilter> (channel, x, sampleIndex, v);
        default:           return x;
    }
}

template <int mode>
void FilterModule::processLoneFrame (float* const* out, const float* const* dry, int channels, int i,
                                     const RampValues& v) noexcept
{
    // processFrame for one character alone.
    const auto weight = v.modeWeight[mode];
    const auto crossfade = mode != combFilter && v.engage < 1.0f;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto x = dry[ch][i];
        auto y = characterOutput<mode> (ch, x, i, v);

        if (crossfade)
            y = x + (y - x) * v.engage;

        out[ch][i] = 0.0f + y * weight;
    }
}

void FilterModule::processFrames (float* const* out, const float* const* dry, int channels, int i,
                                  const RampValues& v) noexcept
{
    if (numActiveModes == 1)
    {
        switch (activeModes[0])
        {
            case cleanFilter:  processLoneFrame<cleanFilter> (out, dry, channels, i, v); return;
            case djFilter:     processLoneFrame<djFilter> (out, dry, channels, i, v); return;
            case ladderFilter: processLoneFrame<ladderFilter> (out, dry, channels, i, v); return;
            case svfFilter:    processLoneFrame<svfFilter> (out, dry, channels, i, v); return;
            case ms20Filter:   processLoneFrame<ms20Filter> (out, dry, channels, i, v); return;
            case semFilter:    processLoneFrame<semFilter> (out, dry, channels, i, v); return;
            case combFilter:   processLoneFrame<combFilter> (out, dry, channels, i, v); return;
            default:           break;
        }
    }

    for (int ch = 0; ch < channels; ++ch)
        out[ch][i] = processFrame (ch, dry[ch][i], i, v);
}

template <int mode>
void FilterModule::processSteadyCharacter (float* const* out, const float* const* dry, int channels, int n,
                                           const RampValues& v) noexcept
{
    // processFrame for a lone character with every ramp at rest, channel by channel.
    const auto weight = v.modeWeight[mode];
    const auto crossfade = mode != combFilter && v.engage < 1.0f;

    const auto frame = [&] (int ch, int i)
    {
        const auto x = dry[ch][i];
        auto y = characterOutput<mode> (ch, x, i, v);

        if (crossfade)
            y = x + (y - x) * v.engage;

        out[ch][i] = 0.0f + y * weight;
    };

   #if defined (__SSE2__)
    if constexpr (mode == cleanFilter || mode == djFilter || mode == svfFilter || mode == semFilter)
    {
        if (channels == 2)
        {
            processSteadyStereo<mode> (out, dry, n, v);
            return;
        }
    }
   #endif

    if constexpr (mode == ms20Filter || mode == combFilter)
    {
        const auto held = v;
        runLocalStates<mode, false> (out, dry, channels, 0, n, [&held] (int) -> const RampValues& { return held; });
        return;
    }

    // Both channels in one pass, so that their independent recursions overlap.
    if (channels == 2)
    {
        for (int i = 0; i < n; ++i)
        {
            frame (0, i);
            frame (1, i);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            frame (0, i);
    }
}

#if defined (__SSE2__)
template <int mode>
void FilterModule::processSteadyStereo (float* const* out, const float* const* dry, int n, const RampValues& v) noexcept
{
    runStereo<mode, false> (out, dry, 0, n, v);
}

template <int mode, bool moving>
void FilterModule::runStereo (float* const* out, const float* const* dry, int start, int count, const RampValues& heldValues) noexcept
{
    // processLoneFrame with the two channels in the lanes of one register. Unless `moving`, the
    // ramp values `held` and the filters' tunings hold for the run; while the ramps move, the
    // swept chunk holds the chunk's values and coefficients in step order, taken beforehand so
    // that the filters run on them alone, each free to be a few samples behind the one feeding it.
    const auto set = [] (float value) { return _mm_set1_ps (value); };

    // A copy the output cannot alias, so that the held values stay in registers.
    const auto held = heldValues;
    using Type = TptFilter::Type;

    // Taken once: the output could alias the arrays of channel pointers.
    auto* const outLeft = out[0] + start;
    auto* const outRight = out[1] + start;
    const auto* const dryLeft = dry[0] + start;
    const auto* const dryRight = dry[1] + start;

    // The ramp value of frame k.
    const auto at = [] (int k, const float (&steps)[kChunk], float heldValue)
    {
        if constexpr (moving)
        {
            juce::ignoreUnused (heldValue);
            return steps[k];
        }
        else
        {
            juce::ignoreUnused (k, steps);
            return heldValue;
        }
    };

    const auto retune = [&] (TptStereo& filter, int f, int k)
    {
        if constexpr (moving)
            filter.retune ({ swept.g[f][k], swept.h[f][k], swept.gR2[f][k] });
        else
            juce::ignoreUnused (filter, f, k);
    };

    const auto finish = [&, outLeft, outRight] (int k, __m128 x, __m128 y)
    {
        const auto engaged = at (k, swept.engage, held.engage);

        if (engaged < 1.0f)
            y = _mm_add_ps (x, _mm_mul_ps (_mm_sub_ps (y, x), set (engaged)));

        const auto result = _mm_add_ps (_mm_setzero_ps(), _mm_mul_ps (y, set (at (k, swept.weight, held.modeWeight[mode]))));
        outLeft[k] = _mm_cvtss_f32 (result);
        outRight[k] = _mm_cvtss_f32 (_mm_shuffle_ps (result, result, 1));
    };

    const auto input = [dryLeft, dryRight] (int k) { return _mm_setr_ps (dryLeft[k], dryRight[k], 0.0f, 0.0f); };

    if constexpr (mode == cleanFilter)
    {
        TptStereo low1 (cleanLow1.filter), low2 (cleanLow2.filter), high1 (cleanHigh1.filter), high2 (cleanHigh2.filter);

        // The four filters in series, each a sample behind the one before it, so that the four
        // steps of one pass do not wait on each other and their recursions overlap; every filter
        // still takes its inputs and coefficients in sample order.
        __m128 lowOut[4], engagedLow[4], highOut[4];

        for (int j = 0; j < count + 3; ++j)
        {
            if (j < count)
            {
                retune (low1, 0, j);
                lowOut[j & 3] = low1.processAs<Type::lowpass> (input (j));
            }

            if (const auto k = j - 1; k >= 0 && k < count)
            {
                retune (low2, 1, k);
                const auto l1 = lowOut[k & 3];
                const auto l2 = low2.processAs<Type::lowpass> (l1);
                engagedLow[k & 3] = _mm_add_ps (l1, _mm_mul_ps (_mm_sub_ps (l2, l1), set (at (k, swept.lowEngage, held.lowEngage))));
            }

            if (const auto k = j - 2; k >= 0 && k < count)
            {
                retune (high1, 2, k);
                highOut[k & 3] = high1.processAs<Type::highpass> (engagedLow[k & 3]);
            }

            if (const auto k = j - 3; k >= 0)
            {
                retune (high2, 3, k);
                const auto h1 = highOut[k & 3];
                const auto h2 = high2.processAs<Type::highpass> (h1);
                const auto highEngaged = _mm_add_ps (h1, _mm_mul_ps (_mm_sub_ps (h2, h1), set (at (k, swept.highEngage, held.highEngage))));
                finish (k, input (k), _mm_mul_ps (highEngaged, set (at (k, swept.cleanGain, held.cleanGain))));
            }
        }

        for (auto* f : { &low1, &low2, &high1, &high2 })
            f->store();
    }
    else if constexpr (mode == djFilter)
    {
        TptStereo low (djLow.filter), high (djHigh.filter), band (djBand.filter);

        // Staggered a sample apart as the Clean character's filters are.
        __m128 lowOut[4], highOut[4];

        for (int j = 0; j < count + 2; ++j)
        {
            if (j < count)
            {
                retune (low, 0, j);
                lowOut[j & 3] = low.processAs<Type::lowpass> (input (j));
            }

            if (const auto k = j - 1; k >= 0 && k < count)
            {
                retune (high, 1, k);
                highOut[k & 3] = high.processAs<Type::highpass> (lowOut[k & 3]);
            }

            if (const auto k = j - 2; k >= 0)
            {
                retune (band, 2, k);
                const auto hp = highOut[k & 3];
                const auto b = band.processAs<Type::bandpass> (hp);
                const auto saturated = at (k, swept.drive, held.drive) > 0.0001f
                                         ? _mm_mul_ps (rationalTanh (_mm_mul_ps (b, set (at (k, swept.driveGain, djDriveGain)))),
                                                       set (at (k, swept.driveNormaliser, djDriveNormaliser)))
                                         : b;
                finish (k, input (k), _mm_add_ps (hp, _mm_mul_ps (_mm_sub_ps (saturated, b), set (at (k, swept.bandAmount, held.djBandAmount)))));
            }
        }

        for (auto* f : { &low, &high, &band })
            f->store();
    }
    else
    {
        auto& lowFilter = mode == svfFilter ? svfLow : semLow;
        auto& highFilter = mode == svfFilter ? svfHigh : semHigh;
        TptStereo low (lowFilter.filter), high (highFilter.filter);

        // Staggered a sample apart as the Clean character's filters are.
        __m128 lowOut[2];

        for (int j = 0; j < count + 1; ++j)
        {
            if (j < count)
            {
                retune (low, 0, j);
                lowOut[j & 1] = low.processAs<Type::lowpass> (input (j));
            }

            if (const auto k = j - 1; k >= 0)
            {
                retune (high, 1, k);
                finish (k, input (k), high.processAs<Type::highpass> (lowOut[k & 1]));
            }
        }

        low.store();
        high.store();
    }
}
#endif

template <int mode, bool moving, typename Step>
void FilterModule::runLocalStates (float* const* out, const float* const* dry, int channels, int start, int count,
                                   Step&& step) noexcept
{
    // processLoneFrame for the MS-20, whose loops run on the chunk's settings in lanes, or the
    // comb on copies of its loop states that the output cannot alias, so that the states stay in
    // registers. `step (j)` gives the ramp values of frame j, the character tuned to them; unless
    // `moving`, they hold for the run.
    if constexpr (mode == ms20Filter)
    {
        static_assert (! moving, "a moving MS-20 runs through runMs20Chunk");
        const auto& v = step (0);
        processMs20Held (ms20, channels, dry, out, start, count, ms20Tuning, v.engage, v.modeWeight[mode]);
    }
    else
    {
        // The comb with its ramps at rest: one frame for the run (while they move, runRampsAhead
        // runs the comb).
        static_assert (! moving, "the moving comb runs through runRampsAhead");
        const auto& v = step (0);
        const auto& notch = delayChannels[0];
        const CombFrame held { combDelay, v.combWet, v.combFeedback, v.drive, v.modeWeight[combFilter],
                               notch.a1, notch.a2, notch.a3, notch.k };
        runCombFrames (delayChannels, channels, out, dry, start, count, [&held] (int) -> const CombFrame& { return held; });
    }
}

void FilterModule::stepRampsAhead (int count, float (*columns)[kChunk]) noexcept
{
    // Ramp by ramp on a copy, whose state stays in registers: each ramp takes the same steps
    // in the same order as when all step together.
    for (int r = 0; r < numMovingRamps; ++r)
    {
        auto ramp = this->*movingRamps[r].ramp;

        for (int j = 0; j < count; ++j)
            columns[r][j] = ramp.getNextValue();

        this->*movingRamps[r].ramp = ramp;
    }

    for (int w = 0; w < numMovingWeights; ++w)
    {
        auto ramp = modeWeight[movingWeights[w]];

        for (int j = 0; j < count; ++j)
            columns[numMovingRamps + w][j] = ramp.getNextValue();

        modeWeight[movingWeights[w]] = ramp;
    }
}

void FilterModule::runRampsAhead (int mode, float* const* out, const float* const* dry, int channels, int start,
                                  int count, RampValues& v) noexcept
{
    // The ladder and the comb alone, while the ramps move: the ladder needs only the engage
    // and weight ramps, and the comb tunes from its own, so the ramps step ahead of the chunk,
    // the comb's delays and notches follow, and no frame retunes the characters one by one.
    float columns[16 + kNumFilterModes][kChunk];
    stepRampsAhead (count, columns);

    // A ramp's value at step j: its column while it moves, else its resting value.
    const auto column = [&] (float RampValues::*field) -> const float*
    {
        for (int r = 0; r < numMovingRamps; ++r)
            if (movingRamps[r].value == field)
                return columns[r];

        return nullptr;
    };

    const float* weightColumn = nullptr;

    for (int w = 0; w < numMovingWeights; ++w)
        if (movingWeights[w] == mode)
            weightColumn = columns[numMovingRamps + w];

    const auto at = [] (const float* values, float resting, int j) { return values != nullptr ? values[j] : resting; };

    const auto* engageColumn = column (&RampValues::engage);
    const auto restingEngage = v.engage, restingWeight = v.modeWeight[mode];

    if (mode == ladderFilter)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* wet = ladderBuffer.getReadPointer (ch, start);
            const auto* x = dry[ch] + start;
            auto* y = out[ch] + start;

            for (int j = 0; j < count; ++j)
            {
                const auto engaged = at (engageColumn, restingEngage, j);
                auto value = wet[j];

                if (engaged < 1.0f)
                    value = x[j] + (value - x[j]) * engaged;

                y[j] = 0.0f + value * at (weightColumn, restingWeight, j);
            }
        }
    }
    else
    {
        const auto* frequencyColumn = column (&RampValues::combFrequency);
        const auto* qColumn = column (&RampValues::combQ);
        const auto* wetColumn = column (&RampValues::combWet);
        const auto* feedbackColumn = column (&RampValues::combFeedback);
        const auto* driveColumn = column (&RampValues::drive);
        const auto size = (float) delayChannels[0].inputRing.size();
        auto& notch = delayChannels[0];

        // The delays in a loop of their own, which vectorises.
        float hz[kChunk], delays[kChunk];

        for (int j = 0; j < count; ++j)
            hz[j] = at (frequencyColumn, v.combFrequency, j);

        // As tuneActiveCharacters: a notch for every step, in a block from the columns, while
        // the frequency or Q moves, else the one held, retuned when they left it.
        const auto notchMoves = frequencyColumn != nullptr || qColumn != nullptr;

        if (notchMoves)
        {
            float q[kChunk];

            for (int j = 0; j < count; ++j)
                q[j] = at (qColumn, v.combQ, j);

            filtergains::notch (hz, q, count, sampleRate, chunkNotch[0], chunkNotch[1], chunkNotch[2], chunkNotch[3]);
        }
        else if (v.combFrequency != combTunedFrequency || v.combQ != combTunedQ)
        {
            combTunedFrequency = v.combFrequency;
            combTunedQ = v.combQ;
            notch.setNotch (v.combFrequency, v.combQ);
        }

        // min and max on the whole arrays rather than jlimit's branches, which vectorise: the
        // same for every finite hz.
        for (int j = 0; j < count; ++j)
            delays[j] = std::max (20.0f, hz[j]);

        for (int j = 0; j < count; ++j)
            delays[j] = std::min (size - 2.0f, std::max (2.0f, (float) (sampleRate / (2.0 * delays[j]))));

        // Each value of the frames for the chunk: its ramp's column while it moves, else its
        // resting value throughout. The frames are made as the comb reads them, so that it
        // loads only the values each of its passes takes.
        float resting[8][kChunk];
        auto numResting = 0;

        const auto values = [&] (const float* moving, float value) -> const float*
        {
            if (moving != nullptr)
                return moving;

            auto* filled = resting[numResting++];
            std::fill (filled, filled + count, value);
            return filled;
        };

        const auto* wets = values (wetColumn, v.combWet);
        const auto* feedbacks = values (feedbackColumn, v.combFeedback);
        const auto* drives = values (driveColumn, v.drive);
        const auto* weights = values (weightColumn, restingWeight);
        const auto* a1s = values (notchMoves ? chunkNotch[0] : nullptr, notch.a1);
        const auto* a2s = values (notchMoves ? chunkNotch[1] : nullptr, notch.a2);
        const auto* a3s = values (notchMoves ? chunkNotch[2] : nullptr, notch.a3);
        const auto* ks = values (notchMoves ? chunkNotch[3] : nullptr, notch.k);

        runCombFrames (delayChannels, channels, out, dry, start, count, [&] (int j)
        {
            return CombFrame { delays[j], wets[j], feedbacks[j], drives[j], weights[j], a1s[j], a2s[j], a3s[j], ks[j] };
        });

        const auto last = count - 1;
        combDelay = delays[last];

        if (notchMoves)
        {
            combTunedFrequency = at (frequencyColumn, v.combFrequency, last);
            combTunedQ = at (qColumn, v.combQ, last);
        }

        // Both channels have the same rate, so the same notch.
        for (auto& channel : delayChannels)
        {
            channel.a1 = a1s[last];
            channel.a2 = a2s[last];
            channel.a3 = a3s[last];
            channel.k = ks[last];
        }
    }

    // The values reached, as stepping frame by frame leaves them.
    for (int r = 0; r < numMovingRamps; ++r)
        v.*movingRamps[r].value = columns[r][count - 1];

    for (int w = 0; w < numMovingWeights; ++w)
        v.modeWeight[movingWeights[w]] = columns[numMovingRamps + w][count - 1];
}

void FilterModule::runMs20Chunk (float* const* out, const float* const* dry, int channels, int start, int count, int n,
                                 RampValues& v) noexcept
{
    // The ramps step as in process, but only the MS-20 is tuned, and only on the chunk's first
    // step: after it its one-pole gains are the chunk's block of them while a cutoff moves, and
    // hold while it does not. The settings of several chunks come first, in step order; the
    // loops then run on them alone, in one go.
    static_assert (kMs20MaxRun % kChunk == 0);

    if (start == 0)
        ms20RunStart = 0;

    const auto offset = start - ms20RunStart;

    // Every moving ramp's steps into a column of its own, four ramps side by side in copies
    // that stay in registers; the run's fields then come from the columns, or from the values
    // at rest.
    constexpr auto maxMoving = sizeof (movingRamps) / sizeof (movingRamps[0]) + kNumFilterModes;
    float columns[maxMoving][kChunk];
    Ramp* steppedRamps[maxMoving];
    float* movingSteps[maxMoving];
    float* movingValues[maxMoving];
    const auto numMoving = numMovingRamps + numMovingWeights;

    for (int r = 0; r < numMovingRamps; ++r)
    {
        steppedRamps[r] = &(this->*movingRamps[r].ramp);
        movingValues[r] = &(v.*movingRamps[r].value);
    }

    for (int r = 0; r < numMovingWeights; ++r)
    {
        steppedRamps[numMovingRamps + r] = &modeWeight[movingWeights[r]];
        movingValues[numMovingRamps + r] = &v.modeWeight[movingWeights[r]];
    }

    for (int r = 0; r < numMoving; ++r)
        movingSteps[r] = columns[r];

    for (int r = 0; r < numMoving; r += 4)
        stepRamps (steppedRamps + r, movingSteps + r, std::min (4, numMoving - r), count);

    for (int r = 0; r < numMoving; ++r)
        *movingValues[r] = columns[r][0];

    const auto columnOf = [&] (const float* value) -> const float*
    {
        for (int r = 0; r < numMoving; ++r)
            if (movingValues[r] == value)
                return columns[r];

        return nullptr;
    };

    // The one-pole gains of the cutoffs that move, from their steps (prepareChunk leaves them).
    if (const auto* hz = columnOf (&v.lowCutoff))
    {
        filtergains::onePole (hz, count, sampleRate, chunkMs20Low);
        chunkGains.lowOnePole = true;
    }

    if (const auto* hz = columnOf (&v.highCutoff))
    {
        filtergains::onePole (hz, count, sampleRate, chunkMs20High);
        chunkGains.highOnePole = true;
    }

    tuneActiveCharacters (v, 0);

    // Frame 0 from the values after the first step, frames 1 .. count - 1 from the columns of
    // the fields that move and the values at rest of the others.
    const auto fill = [&] (float* field, const float* rest, const float* steps)
    {
        field[offset] = *rest;

        if (steps != nullptr)
        {
            for (int j = 1; j < count; ++j)
                field[offset + j] = steps[j];
        }
        else
        {
            const auto value = *rest;

            for (int j = 1; j < count; ++j)
                field[offset + j] = value;
        }
    };

    fill (ms20Run.A, &ms20LowCoefficient, chunkGains.lowOnePole ? chunkMs20Low : nullptr);
    fill (ms20Run.B, &ms20HighCoefficient, chunkGains.highOnePole ? chunkMs20High : nullptr);
    fill (ms20Run.feedback, &v.ms20Feedback, columnOf (&v.ms20Feedback));
    fill (ms20Run.saturation, &v.ms20Saturation, columnOf (&v.ms20Saturation));
    fill (ms20Run.engage, &v.engage, columnOf (&v.engage));
    fill (ms20Run.weight, &v.modeWeight[ms20Filter], columnOf (&v.modeWeight[ms20Filter]));

    // The values reached, as stepping frame by frame leaves them.
    for (int r = 0; r < numMoving; ++r)
        *movingValues[r] = columns[r][count - 1];

    const auto last = offset + count - 1;
    ms20TunedLow = v.lowCutoff;
    ms20TunedHigh = v.highCutoff;
    ms20LowCoefficient = ms20Run.A[last];
    ms20HighCoefficient = ms20Run.B[last];
    ms20Tuning = ms20Run.tuning (last);

    if (start + count == n || last + 1 + kChunk > kMs20MaxRun)
    {
        processMs20Moving (ms20, channels, dry, out, ms20RunStart, last + 1, ms20Run);
        ms20RunStart = start + count;
    }
}

// Returns true once the whole block is written. Call it only with the ramps at rest and the
// coefficients tuned, since it does neither itself.
bool FilterModule::processSteadyBlock (float* const* out, const float* const* dry, int channels, int n,
                                       const RampValues& v) noexcept
{
    if (numActiveModes != 1)
        return false;

    switch (activeModes[0])
    {
        case cleanFilter:  processSteadyCharacter<cleanFilter> (out, dry, channels, n, v); return true;
        case djFilter:     processSteadyCharacter<djFilter> (out, dry, channels, n, v); return true;
        case ladderFilter: processSteadyCharacter<ladderFilter> (out, dry, channels, n, v); return true;
        case svfFilter:    processSteadyCharacter<svfFilter> (out, dry, channels, n, v); return true;
        case ms20Filter:   processSteadyCharacter<ms20Filter> (out, dry, channels, n, v); return true;
        case semFilter:    processSteadyCharacter<semFilter> (out, dry, channels, n, v); return true;
        case combFilter:   processSteadyCharacter<combFilter> (out, dry, channels, n, v); return true;
        default:           return false;
    }
}

// Fills the kept snapshot and publishes it. Each branch writes only the fields its display needs,
// so the others carry over from earlier blocks; the comb, for one, leaves the Qs and orders alone.
void FilterModule::publishSnapshot (const Targets& targets, const RampValues& reached) noexcept
{
    shown.isComb = targets.mode == combFilter;

    if (shown.isComb)
    {
        shown.combFrequency = reached.combFrequency;
        shown.combQ = reached.combQ;
        shown.combWet = reached.combWet;
        shown.combFeedback = reached.combFeedback;
        shown.displayFrequency = reached.combFrequency;
        shown.lowPassSide = false;

        // A flat sweep curve: the comb draws its own response.
        shown.lowPassCutoff = kCentreLowCutoff;
        shown.highPassCutoff = kCentreHighCutoff;
        shown.gain = 1.0f;
        // The comb's dry and wet balance is in combWet, so the general mix stays at 1.
        shown.mix = 1.0f;
    }
    else
    {
        // The centre counts as the low-pass side, because highAmount is 0 there too.
        shown.lowPassSide = targets.highAmount <= 0.0f;
        shown.lowPassCutoff = reached.lowCutoff;
        shown.highPassCutoff = reached.highCutoff;
        shown.displayFrequency = shown.lowPassSide ? shown.lowPassCutoff : shown.highPassCutoff;

        if (targets.mode == ms20Filter)
        {
            // The Q that the loop feedback amounts to: 0.707 at the resting 0.586, and about 16.7
            // at the maximum of 1.94.
            shown.lowPassQ = shown.highPassQ = 1.0f / (2.0f - reached.ms20Feedback);
        }
        else
        {
            shown.lowPassQ = targets.lowQ;
            shown.highPassQ = targets.highQ;
        }

        shown.gain = reached.cleanGain;

        if (targets.mode == cleanFilter)
        {
            // Clean fades its second two-pole section in, so the power moves from 1 to 2 with the
            // engage amount, that is from two poles to four.
            shown.lowPassOrder = reached.lowEngage + 1.0f;
            shown.highPassOrder = reached.highEngage + 1.0f;
        }
        else
        {
            // Two poles make one second-order response: the ladder's 4 give a power of 2, the
            // SVF's 2 give 1.
            shown.lowPassOrder = shown.highPassOrder = (float) filterCharacter (targets.mode).poles * 0.5f;
        }

        shown.combWet = 0.0f;
        shown.mix = reached.engage;
    }

    published.store (shown);
}

// Reads only the atomic copy; the plain struct behind it is written during process and must not be
// read from another thread.
FilterDisplaySnapshot FilterModule::getDisplaySnapshot() const noexcept
{
    return published.load();
}

#include "dsp/DynamicsModule.h"

#include "dsp/RoundedTanh.h"
#include "dsp/RoundedTanhBlock.h"
#include "dsp/SmoothedTarget.h"
#include "dsp/WideExpLogFloat.h"

#include <cmath>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr float kSilenceDb = -100.0f;
    constexpr float kNepersPerDecibel = 0.11512925f;    // ln 10 / 20
    constexpr float kDecibelsPerNeper = 8.6858896f;     // 20 / ln 10, for logarithms through the faster log
    constexpr float kMaxAutoMakeupDb = 24.0f;
    constexpr float kAutoMakeupLevelDb = -6.0f;         // the level whose reduction auto gain restores
    constexpr float kStageActiveGain = 0.96050578f;      // 0.35 dB of reduction

    // A linear gain as positive decibels of reduction: 0.5 gives about 6.02, and 1 or more gives 0
    // without a logarithm.
    float stageReductionDb (float factor) noexcept
    {
        return factor < 1.0f ? -kDecibelsPerNeper * std::log (factor) : 0.0f;
    }
    // Share of the remaining distance the split frequencies cover per block.
    constexpr float kGlideFraction = 0.25f;
    constexpr float kSplitTolerance = 0.01f;            // Hz

    // At -100 dB and below the gain is exactly 0 rather than a tiny number; a NaN fails the
    // comparison and gives 0 too.
    float decibelsToGain (float dB) noexcept
    {
        return dB > kSilenceDb ? std::exp (dB * kNepersPerDecibel) : 0.0f;
    }

    // The smoother's next `n` values.
    void fillSteps (juce::SmoothedValue<float>& smoother, float* out, int n) noexcept
    {
        if (! smoother.isSmoothing())
        {
            std::fill (out, out + n, smoother.getTargetValue());
            return;
        }

        for (int i = 0; i < n; ++i)
            out[i] = smoother.getNextValue();
    }

    void setSmoother (juce::SmoothedValue<float>& smoother, double sampleRate, double seconds, float value)
    {
        // reset sets the ramp length; the jump afterwards makes the smoother start settled at the
        // value.
        smoother.reset (sampleRate, seconds);
        smoother.setCurrentAndTargetValue (value);
    }

    enum class Pick { smallest, largest };

    // The running minimum or maximum of `start` and n values (or their magnitudes) in four lanes,
    // each the serial one over its own frames, then taken across the lanes: the same value as the
    // serial one, as the order does not matter to either, and a NaN value passes in each lane as
    // it would in order.
    template <Pick pick, bool magnitudes>
    float pickInLanes (const float* x, int n, float start) noexcept
    {
        const auto picked = [] (float lane, float value) noexcept
        {
            return pick == Pick::largest ? std::max (lane, value) : std::min (lane, value);
        };

        const auto term = [] (float value) noexcept { return magnitudes ? std::abs (value) : value; };
        int i = 0;

#if defined (__SSE2__)
        // maxps (v, lane) and minps (v, lane) are std::max (lane, v) and std::min (lane, v) to the
        // bit: each returns its second operand when the comparison fails, NaN included.
        auto lanes = _mm_set1_ps (start);
        const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

        for (; i + 4 <= n; i += 4)
        {
            auto v = _mm_loadu_ps (x + i);

            if (magnitudes)
                v = _mm_and_ps (v, magnitudeMask);

            lanes = pick == Pick::largest ? _mm_max_ps (v, lanes) : _mm_min_ps (v, lanes);
        }

        float lane[4];
        _mm_storeu_ps (lane, lanes);
        auto lane0 = lane[0], lane1 = lane[1], lane2 = lane[2], lane3 = lane[3];
#else
        // Four named lanes rather than an array, which the compiler would keep in memory.
        auto lane0 = start, lane1 = start, lane2 = start, lane3 = start;

        for (; i + 4 <= n; i += 4)
        {
            lane0 = picked (lane0, term (x[i]));
            lane1 = picked (lane1, term (x[i + 1]));
            lane2 = picked (lane2, term (x[i + 2]));
            lane3 = picked (lane3, term (x[i + 3]));
        }
#endif

        for (; i < n; ++i)
            lane0 = picked (lane0, term (x[i]));

        return picked (picked (lane0, lane1), picked (lane2, lane3));
    }

    // How many of n reductions are not 0 (NaN counts), in a loop that vectorises.
    int countReduced (const float* reductions, int n) noexcept
    {
        int reduced = 0;

        for (int i = 0; i < n; ++i)
            reduced += reductions[i] != 0.0f ? 1 : 0;

        return reduced;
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
        // glueRatio is an index, not a ratio: 0 or less picks 2:1, 1 picks 4:1 and anything higher
        // 10:1.
        case glueDynamics:
            return { 10.0f, 10.0f, settings.glueRatio <= 0 ? 2.0f : (settings.glueRatio == 1 ? 4.0f : 10.0f),
                     settings.attackMs, settings.autoRelease, 100.0f, 1200.0f };
        // A ratio of 1 means no reduction; in this mode process runs the bands and leaves the
        // detector alone.
        case multiDynamics:
            return { 10.0f, 0.0f, 1.0f, settings.attackMs, false, 100.0f, 1200.0f };
        // An unknown mode also lands here. This voicing is fixed and takes no value from the
        // settings.
        case vocalDynamics:
        default:
            return { 20.0f, 16.0f, 3.0f, 10.0f, true, 60.0f, 2500.0f };
    }
}

// Returns the reduction in positive decibels. Ratio 4 gives a slope of 0.75, so 12 dB over the
// threshold with no knee is reduced by 9 dB.
float compressorGain (float levelDb, float thresholdDb, float kneeDb, float ratio) noexcept
{
    const auto d = levelDb - thresholdDb;
    const auto slope = 1.0f - 1.0f / std::max (ratio, 1.0f);

    // The parabola starts at 0 at the lower knee end and meets the straight line at the upper one.
    // With a 10 dB knee and ratio 2, a level right at the threshold gives 25 * 0.5 / 20 = 0.625
    // dB.
    if (kneeDb > 0.0f && -kneeDb * 0.5f < d && d < kneeDb * 0.5f)
        return juce::square (kneeDb * 0.5f + d) * slope / (2.0f * kneeDb);

    return d > 0.0f ? slope * d : 0.0f;
}

void compressorGainBlock (const float* levelsDb, float* out, int n, float thresholdDb, float kneeDb,
                          float ratio) noexcept
{
    int i = 0;

#if defined (__SSE2__)
    // Every operation of compressorGain, in its order; the knee's side and the slope's are both
    // worked out and chosen by masks, as the compiler keeps the comparisons as branches.
    const auto slope = _mm_set1_ps (1.0f - 1.0f / std::max (ratio, 1.0f));
    const auto threshold = _mm_set1_ps (thresholdDb), halfKnee = _mm_set1_ps (kneeDb * 0.5f);
    const auto lowerEnd = _mm_set1_ps (-kneeDb * 0.5f), twiceKnee = _mm_set1_ps (2.0f * kneeDb);
    const auto hasKnee = _mm_castsi128_ps (_mm_set1_epi32 (kneeDb > 0.0f ? -1 : 0));
    const auto zero = _mm_setzero_ps();

    for (; i + 4 <= n; i += 4)
    {
        const auto d = _mm_sub_ps (_mm_loadu_ps (levelsDb + i), threshold);
        const auto h = _mm_add_ps (halfKnee, d);
        const auto curved = _mm_div_ps (_mm_mul_ps (_mm_mul_ps (h, h), slope), twiceKnee);
        const auto straight = _mm_and_ps (_mm_cmpgt_ps (d, zero), _mm_mul_ps (slope, d));
        const auto inKnee = _mm_and_ps (hasKnee, _mm_and_ps (_mm_cmplt_ps (lowerEnd, d), _mm_cmplt_ps (d, halfKnee)));
        _mm_storeu_ps (out + i, _mm_or_ps (_mm_and_ps (inKnee, curved), _mm_andnot_ps (inKnee, straight)));
    }
#endif

    for (; i < n; ++i)
        out[i] = compressorGain (levelsDb[i], thresholdDb, kneeDb, ratio);
}

float softClipSample (float x, float ceilingGain, float softness) noexcept
{
    const auto s = juce::jlimit (0.0f, 1.0f, softness);
    // Samples up to the knee pass unchanged. A ceiling of 0.8 with softness 0.25 puts it at 0.6;
    // softness 1 puts it at 0, so the curve covers the whole range.
    const auto knee = (1.0f - s) * ceilingGain;
    const auto magnitude = std::abs (x);

    if (magnitude <= knee)
        return x;

    const auto sign = x < 0.0f ? -1.0f : 1.0f;
    const auto width = ceilingGain - knee;

    // With softness 0 the knee sits on the ceiling: clip hard, and avoid dividing by a width of 0.
    if (width <= 0.000001f)
        return sign * std::min (magnitude, ceilingGain);

    return sign * (knee + width * roundedTanh ((magnitude - knee) / width));
}

void softClipBlock (const float* in, float* out, int n, float ceilingGain, float softness) noexcept
{
    constexpr int maxFrames = 64;
    jassert (n <= maxFrames);
    const auto s = juce::jlimit (0.0f, 1.0f, softness);
    const auto knee = (1.0f - s) * ceilingGain;
    const auto width = ceilingGain - knee;

    if (width <= 0.000001f)
    {
        for (int i = 0; i < n; ++i)
            out[i] = softClipSample (in[i], ceilingGain, softness);

        return;
    }

    // The bends' arguments in order, for one call of the block tanh.
    float bends[maxFrames], bent[maxFrames];
    int m = 0;

    for (int i = 0; i < n; ++i)
        if (! (std::abs (in[i]) <= knee))
            bends[m++] = (std::abs (in[i]) - knee) / width;

    roundedTanhBlock (bends, bent, m);
    m = 0;

    for (int i = 0; i < n; ++i)
    {
        const auto x = in[i];

        if (! (std::abs (x) <= knee))
            out[i] = (x < 0.0f ? -1.0f : 1.0f) * (knee + width * bent[m++]);
        else
            out[i] = x;
    }
}

// The share of the old value a one-pole keeps per sample; 10 ms at 48 kHz gives exp (-1 / 480),
// about 0.9979. The floor of 0.01 ms keeps zero or negative times from breaking the division.
float timeCoefficient (float milliseconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (std::max ((double) milliseconds, 0.01) * 0.001 * sampleRate));
}

// Picks by magnitude but keeps the sign, so a boost can win over a cut. On a tie the lower band
// stays: -3, 4, -4 gives 4.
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
    // The dry lines in prepare are one sample longer than this, just enough to read back that far.
    return LookaheadLimiter::lookaheadForRate (sampleRate > 0.0 ? sampleRate : 48000.0) - 1;
}

void DynamicsModule::DryDelay::prepare (int maxDelay)
{
    history = maxDelay;
    line.assign ((size_t) (maxDelay + 16 * kChunk), 0.0f);
    clear();
}

void DynamicsModule::DryDelay::clear() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = history;
}

const float* DynamicsModule::DryDelay::process (const float* in, int n, int delay) noexcept
{
    auto* data = line.data();

    if (writeIndex + n > (int) line.size())
    {
        std::copy (data + writeIndex - history, data + writeIndex, data);
        writeIndex = history;
    }

    std::copy (in, in + n, data + writeIndex);
    const auto* out = data + writeIndex - std::min (delay, history);
    writeIndex += n;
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
        dry.prepare (LookaheadLimiter::lookaheadForRate (sampleRate) - 1);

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
        dry.clear();

    publish ({}, true);
}

void DynamicsModule::updateControls (const DynamicsSettings& settings, const CompressorVoicing& voicing,
                                     const Coefficients& c)
{
    idleResetDone = false;

    // The limiter gets no samples while the clipper runs, so its old state must not carry over
    // into the next use.
    if (settings.stage != currentStage)
    {
        limiter.reset();
        currentStage = settings.stage;
    }

    if (settings.mode != currentMode)
    {
        // Whichever side sat idle starts clean: the bands on entering Multi, the detector on
        // leaving it. Between the other modes the detector carries on, so the gain does not jump.
        if (settings.mode == multiDynamics)
            multiband.reset();
        else if (currentMode == multiDynamics)
            detector = {};

        currentMode = settings.mode;
    }

    // A quarter of the way per block: from 120 Hz toward 200 Hz the steps are 140, 155, 166.25.
    // The glide therefore runs faster with smaller blocks.
    lowSplitGlideHz += (juce::jlimit (30.0f, 600.0f, settings.mbLowHz) - lowSplitGlideHz) * kGlideFraction;
    highSplitGlideHz += (juce::jlimit (600.0f, 12000.0f, settings.mbHighHz) - highSplitGlideHz) * kGlideFraction;

    // The high split stays an octave above the low one.
    const auto f1 = juce::jlimit (30.0f, 600.0f, lowSplitGlideHz);
    // A low split of 500 Hz lifts a high one of 700 Hz to 1000 Hz. The limit of 0.45 times the
    // sample rate is applied last and wins over the octave.
    const auto f2 = std::min ((float) (multiband.getSampleRate() * 0.45), std::max (2.0f * f1, highSplitGlideHz));

    // The glide only creeps up on its target, so without a tolerance the crossovers would be
    // recomputed long after the change stopped mattering.
    if (std::abs (f1 - multiband.getLowSplitHz()) >= kSplitTolerance
        || std::abs (f2 - multiband.getHighSplitHz()) >= kSplitTolerance)
    {
        multiband.setSplitFrequencies (f1, f2);
        multiband.updateCrossovers();
    }

    multiband.setBandTargets (c.attack, c.release, c.detector, settings.mbUp, settings.mbDown);

    // The makeup equals what the static curve takes off at -6 dB. Threshold -18, knee 16 and ratio
    // 3 put that level 12 dB over, past the knee, for 12 * 2 / 3 = 8 dB. Multi gets the manual
    // makeup alone.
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

void DynamicsModule::runMeanSquares (const float* x1, const float* x2, int count, float k, float* meanSquares) noexcept
{
    auto meanSquare = detector.meanSquare;

    if (x2 != nullptr)
    {
        for (int i = 0; i < count; ++i)
            meanSquares[i] = meanSquare = follow (meanSquare, (x1[i] * x1[i] + x2[i] * x2[i]) * 0.5f, k);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            meanSquares[i] = meanSquare = follow (meanSquare, x1[i] * x1[i], k);
    }

    detector.meanSquare = meanSquare;
}

void DynamicsModule::detectLevels (const float* meanSquares, int count, const float* nextX1, const float* nextX2,
                                   int nextCount, float* nextMeanSquares, DynamicsSettings settings,
                                   CompressorVoicing voicing, const Coefficients& c, float quietMeanSquare,
                                   float* reductions) noexcept
{
    jassert (nextCount <= count);

    // Below the knee the reduction is 0 whatever the level, and needs no logarithm (a NaN mean
    // square, which is not at or above it, neither).
    int start = 0;

    while (start < count && ! (meanSquares[start] >= quietMeanSquare))
        reductions[start++] = 0.0f;

    // 20 log10 of the RMS level, floored at -100 dB. The logarithms are taken over the whole
    // rest of the chunk at once (of 1 where the mean square is 0, whose level is the floor).
    float logs[kChunk];

    for (int i = start; i < count; ++i)
        logs[i] = meanSquares[i] > 0.0f ? meanSquares[i] : 1.0f;

    wideExpLogFloat::log (logs + start, logs + start, count - start);

    // The levels in dB, the gain curve over them, and then 0 for the frames below the knee: each
    // a pass of its own over the chunk, with no branches.
    {
        int i = start;

#if defined (__SSE2__)
        // maxps (silence, v) is std::max (v, silence) to the bit.
        const auto scale = _mm_set1_ps (0.5f * kDecibelsPerNeper), silence = _mm_set1_ps (kSilenceDb);

        for (; i + 4 <= count; i += 4)
        {
            const auto levelDb = _mm_max_ps (silence, _mm_mul_ps (scale, _mm_loadu_ps (logs + i)));
            const auto positive = _mm_cmpgt_ps (_mm_loadu_ps (meanSquares + i), _mm_setzero_ps());
            _mm_storeu_ps (logs + i, _mm_or_ps (_mm_and_ps (positive, levelDb), _mm_andnot_ps (positive, silence)));
        }
#endif

        for (; i < count; ++i)
            logs[i] = meanSquares[i] > 0.0f ? std::max (0.5f * kDecibelsPerNeper * logs[i], kSilenceDb) : kSilenceDb;
    }

    compressorGainBlock (logs + start, reductions + start, count - start, settings.thresholdDb, voicing.kneeDb,
                         voicing.ratio);

    for (int i = start; i < count; ++i)
        reductions[i] = meanSquares[i] >= quietMeanSquare ? reductions[i] : 0.0f;

    // The envelope's recursion, with the following frames' mean squares run alongside: neither
    // waits for the other. The attack and release coefficients are read from c after the choice:
    // a load there keeps the compiler from turning the choice into a select on the recursion.
    auto state = detector;
    auto meanSquare = detector.meanSquare;
    const auto detectorK = c.detector;

    const auto runEnvelope = [&] (auto step)
    {
        int i = 0;

        if (nextX2 != nullptr)
        {
            for (; i < nextCount; ++i)
            {
                step (i);
                nextMeanSquares[i] = meanSquare = follow (meanSquare, (nextX1[i] * nextX1[i] + nextX2[i] * nextX2[i]) * 0.5f,
                                                          detectorK);
            }
        }
        else
        {
            for (; i < nextCount; ++i)
            {
                step (i);
                nextMeanSquares[i] = meanSquare = follow (meanSquare, nextX1[i] * nextX1[i], detectorK);
            }
        }

        for (; i < count; ++i)
            step (i);
    };

    // A chunk below the knee throughout only releases: a reduction of 0 is above no envelope of
    // 0 or more, and these steps keep it there. (A negative envelope, which reductions of 0 or
    // more never give, goes the general way.) The release coefficients then stay in registers.
    const auto quietChunk = start == count;

    if (! voicing.dualRelease)
    {
        if (quietChunk && ! (state.envelope < 0.0f))
        {
            const auto releaseK = c.release;

            runEnvelope ([&] (int i)
            {
                state.envelope = follow (state.envelope, 0.0f, releaseK);
                reductions[i] = state.envelope;
            });
        }
        else
        {
            runEnvelope ([&] (int i)
            {
                const auto reduction = reductions[i];
                state.envelope = follow (state.envelope, reduction, reduction > state.envelope ? c.attack : c.release);
                reductions[i] = state.envelope;
            });
        }

        state.fastHalf = state.slowHalf = state.envelope * 0.5f;
    }
    else if (quietChunk && ! (state.fastHalf < 0.0f) && ! (state.slowHalf < 0.0f))
    {
        const auto fastReleaseK = c.fastRelease, slowReleaseK = c.slowRelease;

        runEnvelope ([&] (int i)
        {
            state.fastHalf = follow (state.fastHalf, 0.0f, fastReleaseK);
            state.slowHalf = follow (state.slowHalf, 0.0f, slowReleaseK);
            state.envelope = state.fastHalf + state.slowHalf;
            reductions[i] = state.envelope;
        });
    }
    else
    {
        // Half the reduction recovers quickly, half slowly.
        runEnvelope ([&] (int i)
        {
            const auto half = reductions[i] * 0.5f;
            state.fastHalf = follow (state.fastHalf, half, half > state.fastHalf ? c.attack : c.fastRelease);
            state.slowHalf = follow (state.slowHalf, half, half > state.slowHalf ? c.attack : c.slowRelease);
            state.envelope = state.fastHalf + state.slowHalf;
            reductions[i] = state.envelope;
        });
    }

    state.meanSquare = meanSquare;
    detector = state;
}

float DynamicsModule::quietMeanSquare (const DynamicsSettings& settings, const CompressorVoicing& voicing) noexcept
{
    // The gain computer gives 0 up to the lower end of its knee. A level below it by more than
    // the logarithm's rounding needs no logarithm; 0 when that end is below the level floor.
    const auto kneeStartDb = settings.thresholdDb - std::max (voicing.kneeDb, 0.0f) * 0.5f;
    // Threshold -20 with a 10 dB knee starts at -25 dB, a mean square of about 0.00316. Returning
    // 0 lets every finite level through to the logarithm.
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

    // The detector's mean squares run a chunk ahead of the rest: those of the first chunk here.
    float meanSquareChunks[2][kChunk];
    int currentMeanSquares = 0;

    if (! multi)
        runMeanSquares (first, second, std::min (kChunk, n), c.detector, meanSquareChunks[0]);

    // Each stage runs over a chunk of frames before the next: every stage's state depends only
    // on its own earlier samples, so the order of the work changes nothing in the results.
    for (int start = 0; start < n; start += kChunk)
    {
        const auto count = std::min (kChunk, n - start);
        auto* x1 = first + start;
        auto* x2 = stereo ? second + start : nullptr;

        float y1[kChunk], y2[kChunk], wetMix[kChunk], stageGain[kChunk];
        float reduction[kChunk], stageFactor[kChunk];
        int reducedFrames = 0;      // of the compressor, which the meter needs too

        const auto* dry1 = dryDelays[0].process (x1, count, dryDelay);
        const auto* dry2 = stereo ? dryDelays[1].process (x2, count, dryDelay) : nullptr;

        fillSteps (makeupGain, stageGain, count);
        fillSteps (stageInputGain, y1, count);      // y1 holds the stage input gains for the moment
        fillSteps (mix, wetMix, count);

        for (int i = 0; i < count; ++i)
            stageGain[i] = y1[i] * stageGain[i];

        if (multi)
        {
            static_assert (kChunk <= MultibandCompressor::kMaxBlock);
            float depthSteps[kChunk];
            fillSteps (depth, depthSteps, count);
            std::copy (x1, x1 + count, y1);

            if (stereo)
                std::copy (x2, x2 + count, y2);
            else
                std::fill (y2, y2 + count, 0.0f);

            multiband.processBlock (y1, stereo ? y2 : nullptr, count, depthSteps, reduction);
            reducedFrames = countReduced (reduction, count);
        }
        else
        {
            // Stepped one by one, as skip () would round differently.
            fillSteps (depth, reduction, count);

            const auto nextStart = start + count;
            const auto nextCount = std::min (kChunk, n - nextStart);
            detectLevels (meanSquareChunks[currentMeanSquares], count, first + nextStart,
                          stereo ? second + nextStart : nullptr, nextCount, meanSquareChunks[1 - currentMeanSquares],
                          settings, voicing, c, quiet, reduction);
            currentMeanSquares = 1 - currentMeanSquares;

            // decibelsToGain (-r), its exponentials taken at once over the chunk from the first
            // frame that has a reduction; while the compressor rests the chunk passes as it is.
            reducedFrames = countReduced (reduction, count);

            if (reducedFrames == 0)
            {
                std::copy (x1, x1 + count, y1);

                if (stereo)
                    std::copy (x2, x2 + count, y2);
                else
                    std::fill (y2, y2 + count, 0.0f);
            }
            else
            {
                float gains[kChunk];
                int firstReduced = 0;

                while (reduction[firstReduced] == 0.0f)
                    ++firstReduced;

                std::fill (gains, gains + firstReduced, 1.0f);

                for (int i = firstReduced; i < count; ++i)
                    gains[i] = -reduction[i] * kNepersPerDecibel;

                wideExpLogFloat::exp (gains + firstReduced, gains + firstReduced, count - firstReduced);

                int i = 0;

#if defined (__SSE2__)
                // The loop below, its choices made by masks.
                const auto zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
                const auto silence = _mm_set1_ps (kSilenceDb), sign = _mm_set1_ps (-0.0f);

                for (; i + 4 <= count; i += 4)
                {
                    const auto r = _mm_loadu_ps (reduction + i);
                    const auto reduced = _mm_cmpneq_ps (r, zero);
                    const auto audible = _mm_cmpgt_ps (_mm_xor_ps (r, sign), silence);
                    const auto reducedGain = _mm_and_ps (audible, _mm_loadu_ps (gains + i));
                    const auto g = _mm_or_ps (_mm_and_ps (reduced, reducedGain), _mm_andnot_ps (reduced, one));
                    const auto a = _mm_loadu_ps (x1 + i);
                    _mm_storeu_ps (y1 + i, _mm_or_ps (_mm_and_ps (reduced, _mm_mul_ps (a, g)), _mm_andnot_ps (reduced, a)));

                    if (stereo)
                    {
                        const auto b = _mm_loadu_ps (x2 + i);
                        _mm_storeu_ps (y2 + i, _mm_or_ps (_mm_and_ps (reduced, _mm_mul_ps (b, g)), _mm_andnot_ps (reduced, b)));
                    }
                    else
                    {
                        _mm_storeu_ps (y2 + i, zero);
                    }
                }
#endif

                for (; i < count; ++i)
                {
                    const auto a = x1[i], b = stereo ? x2[i] : 0.0f;
                    const auto r = reduction[i];
                    const auto g = r != 0.0f ? (-r > kSilenceDb ? gains[i] : 0.0f) : 1.0f;
                    y1[i] = r != 0.0f ? a * g : a;
                    y2[i] = r != 0.0f ? b * g : b;
                }
            }
        }

        for (int i = 0; i < count; ++i)
        {
            y1[i] *= stageGain[i];
            y2[i] *= stageGain[i];
        }

        // The stage's own gain, or the ratio by which the clipper lowered the peak.
        if (useLimiter)
        {
            limiter.processBlock (y1, stereo ? y2 : nullptr, count, ceilingGain, c.limiterRelease, stageFactor);

            for (int i = 0; i < count; ++i)
            {
                const auto gain = stageFactor[i];
                const auto floored = std::max (gain, 1.0e-7f);
                stageFactor[i] = gain < 0.9999f ? floored : 1.0f;
            }

            // Counted rather than or-ed, and in a loop of its own, so that neither needs a branch.
            int activeFrames = 0;

            for (int i = 0; i < count; ++i)
                activeFrames += stageFactor[i] < kStageActiveGain ? 1 : 0;

            readings.stageActive = readings.stageActive || activeFrames > 0;
        }
        else
        {
            float z1s[kChunk], z2s[kChunk];
            softClipBlock (y1, z1s, count, ceilingGain, settings.clipSoft);

            if (stereo)
                softClipBlock (y2, z2s, count, ceilingGain, settings.clipSoft);
            else
                std::copy (y2, y2 + count, z2s);

            for (int i = 0; i < count; ++i)
            {
                const auto z1 = z1s[i], z2 = z2s[i];
                const auto before = std::max (std::abs (y1[i]), std::abs (y2[i]));
                const auto after = std::max (std::abs (z1), std::abs (z2));
                stageFactor[i] = 1.0f;

                if (before > after + 0.00001f)
                {
                    stageFactor[i] = std::max (after, 1.0e-7f) / before;
                    readings.stageActive = true;
                }

                y1[i] = z1;
                y2[i] = z2;
            }
        }

        for (int i = 0; i < count; ++i)
            x1[i] = (1.0f - wetMix[i]) * dry1[i] + wetMix[i] * y1[i];

        readings.outputPeak = pickInLanes<Pick::largest, true> (x1, count, readings.outputPeak);

        if (stereo)
        {
            for (int i = 0; i < count; ++i)
                x2[i] = (1.0f - wetMix[i]) * dry2[i] + wetMix[i] * y2[i];

            readings.outputPeak = pickInLanes<Pick::largest, true> (x2, count, readings.outputPeak);
        }

        // The frames the compressor reduces count with a stage factor of 1, which lowers no
        // smallest factor (all are at most 1), and the others with a summed reduction of -inf,
        // which raises no largest sum: neither then needs a branch, and only the chunks that
        // hold reduced frames the logarithms.
        float unreducedFactors[kChunk];

        for (int i = 0; i < count; ++i)
            unreducedFactors[i] = reduction[i] != 0.0f ? 1.0f : stageFactor[i];

        lowestStageFactor = pickInLanes<Pick::smallest, false> (unreducedFactors, count, lowestStageFactor);

        if (reducedFrames > 0)
        {
            // stageReductionDb of each frame, the logarithms taken at once (of 1 where the
            // stage took nothing, and none at all where it took nothing in the whole chunk).
            float stageDb[kChunk], summedDb[kChunk];
            int loweredFrames = 0;

            for (int i = 0; i < count; ++i)
            {
                const auto lowered = stageFactor[i] < 1.0f;
                stageDb[i] = lowered ? stageFactor[i] : 1.0f;
                loweredFrames += lowered ? 1 : 0;
            }

            if (loweredFrames > 0)
            {
                wideExpLogFloat::log (stageDb, stageDb, count);

                for (int i = 0; i < count; ++i)
                {
                    const auto db = -kDecibelsPerNeper * stageDb[i];
                    stageDb[i] = stageFactor[i] < 1.0f ? db : 0.0f;
                }
            }
            else
            {
                std::fill (stageDb, stageDb + count, 0.0f);
            }

            for (int i = 0; i < count; ++i)
                summedDb[i] = reduction[i] != 0.0f ? stageDb[i] + reduction[i] : -std::numeric_limits<float>::infinity();

            readings.maxReductionDb = pickInLanes<Pick::largest, false> (summedDb, count, readings.maxReductionDb);
        }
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
    // Relaxed order suffices because the values are independent readings; a reader may see some
    // from this block and some from the one before.
    constexpr auto order = std::memory_order_relaxed;
    meters.maxReductionDb.store (readings.maxReductionDb, order);
    meters.outputPeak.store (readings.outputPeak, order);
    meters.stageActive.store (readings.stageActive ? 1u : 0u, order);

    // Outside Multi the band values keep what was last stored until a reset.
    if (multi)
    {
        for (int b = 0; b < 3; ++b)
            meters.bandGainDb[b].store (readings.bandGainDb[b], order);

        meters.dominantBandGainDb.store (readings.dominantBandGainDb, order);
    }
}

// Can run on another thread than process: it copies the atomics one by one and takes no lock.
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

/*
 * Splits each channel into three bands, steers each band's level with a smoothed gain in decibels
 * and adds the bands up again. Split frequencies and sample rate are only stored when set;
 * updateCrossovers turns them into filter coefficients and has to follow a change to either.
 * setBandTargets supplies the thresholds, amounts and smoothing factors, which otherwise stay at
 * their defaults. For each sample, process then runs the crossovers, the gain stage and the sum,
 * carrying filter and band state from one call to the next.
 */
#include "dsp/MultibandCompressor.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    // With the range below, the lower thresholds come to -34, -36 and -39 dB.
    constexpr float kUpperThresholdDb[MultibandCompressor::kNumBands] { -22.0f, -24.0f, -27.0f };
    constexpr float kUpwardRangeDb = 12.0f;     // lower threshold below the upper one
    constexpr float kSlope = 0.75f;             // 1 - 1/4, a 4:1 slope both ways
    constexpr float kMaxUpwardGainDb = 18.0f;
    constexpr float kGateDb = -62.0f;           // quieter bands are left alone, not lifted
    constexpr float kLevelFloor = 1.0e-7f;

    constexpr double kTwoPi = 6.283185307179586;
    constexpr float kDecibelsPerNeper = 8.6858896f;     // 20 / ln 10
    constexpr float kNepersPerDecibel = 0.11512925f;    // ln 10 / 20
}

void designCrossoverSection (float coefficients[5], float frequency, double sampleRate, bool highPass)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    // The upper bound wins over the 10 Hz one and stays below Nyquist, so sin (w) and alpha are
    // positive and the filter is stable.
    const auto f = (double) std::min ((float) (rate * 0.45), std::max (frequency, 10.0f));
    const auto w = kTwoPi * f / rate;
    const auto cosw = std::cos (w);
    // This is sin (w) / 2Q at the Butterworth Q of 1 / sqrt 2. One section is 3 dB down at f, so
    // two in series are 6 dB down, and the low and high outputs sum to a flat magnitude.
    const auto alpha = std::sin (w) / std::sqrt (2.0);
    const auto a0 = 1.0 + alpha;

    const auto b0 = highPass ? (1.0 + cosw) / 2.0 / a0 : (1.0 - cosw) / 2.0 / a0;
    const auto b1 = highPass ? -(1.0 + cosw) / a0 : (1.0 - cosw) / a0;

    coefficients[0] = (float) b0;
    coefficients[1] = (float) b1;
    coefficients[2] = (float) b0;
    coefficients[3] = (float) (-2.0 * cosw / a0);
    coefficients[4] = (float) ((1.0 - alpha) / a0);
}

MultibandCompressor::MultibandCompressor()
{
    reset();
}

void MultibandCompressor::setSplitFrequencies (float lowHz, float highHz) noexcept
{
    lowSplitHz = lowHz;
    highSplitHz = highHz;
}

void MultibandCompressor::CrossoverSet::design (float frequency, double rate) noexcept
{
    float low[5], high[5];
    designCrossoverSection (low, frequency, rate, false);
    designCrossoverSection (high, frequency, rate, true);

    const auto apply = [] (Section& s, const float* c)
    {
        s.b0 = c[0];
        s.b1 = c[1];
        s.b2 = c[2];
        s.a1 = c[3];
        s.a2 = c[4];
    };

    for (int i = 0; i < 2; ++i)
    {
        apply (lowPass[i], low);
        apply (highPass[i], high);
    }
}

void MultibandCompressor::CrossoverSet::clear() noexcept
{
    for (auto* s : { &lowPass[0], &lowPass[1], &highPass[0], &highPass[1] })
        s->s1 = s->s2 = 0.0f;
}

void MultibandCompressor::updateCrossovers() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        firstSplit[ch].design (lowSplitHz, sampleRate);
        secondSplit[ch].design (highSplitHz, sampleRate);
        // Tuned like the second split, whose phase shift it has to reproduce for the low band.
        allpass[ch].design (highSplitHz, sampleRate);
    }
}

void MultibandCompressor::setBandTargets (float attackCoefficient, float releaseCoefficient, float detectorCoefficient,
                                          const float upAmounts[kNumBands], const float downAmounts[kNumBands]) noexcept
{
    for (auto& channelBands : bands)
    {
        for (int b = 0; b < kNumBands; ++b)
        {
            auto& band = channelBands[b];
            band.upperThresholdDb = kUpperThresholdDb[b];
            band.lowerThresholdDb = kUpperThresholdDb[b] - kUpwardRangeDb;
            band.downwardFactor = kSlope;
            band.upwardFactor = kSlope;
            band.maxUpwardGainDb = kMaxUpwardGainDb;
            band.attackCoefficient = attackCoefficient;
            band.releaseCoefficient = releaseCoefficient;
            band.detectorCoefficient = detectorCoefficient;
            // A negative amount would turn a cut into a boost and a lift into a cut. Amounts above
            // 1 pass and steepen the slope beyond 4:1.
            band.upAmount = std::max (upAmounts[b], 0.0f);
            band.downAmount = std::max (downAmounts[b], 0.0f);
        }
    }
}

void MultibandCompressor::splitSample (CrossoverSet& set, float x, float& low, float& high) noexcept
{
    low = set.lowPass[1].process (set.lowPass[0].process (x));
    high = set.highPass[1].process (set.highPass[0].process (x));
}

// The two halves of the crossover add up to a flat magnitude with only the phase turned, which
// makes the sum an all-pass.
float MultibandCompressor::allpassSample (CrossoverSet& set, float x) noexcept
{
    float low, high;
    splitSample (set, x, low, high);
    return low + high;
}

float MultibandCompressor::applyBand (Band& band, float x, float depth) noexcept
{
    const auto c = band.detectorCoefficient;
    // The average runs on decibels, not on amplitude, and the floor puts a zero sample at -140 dB
    // instead of minus infinity.
    band.levelDb = (1.0f - c) * kDecibelsPerNeper * std::log (std::max (std::abs (x), kLevelFloor)) + c * band.levelDb;

    float target = 0.0f;

    if (band.levelDb >= kGateDb)
    {
        // At amount 1, a level 8 dB over gets -6 dB and ends 2 dB over. A level 8 dB under the
        // lower threshold gets +6 dB, and the lift reaches its 18 dB cap at 24 dB under.
        if (band.levelDb > band.upperThresholdDb)
            target = -(band.levelDb - band.upperThresholdDb) * band.downwardFactor * band.downAmount;
        else if (band.levelDb < band.lowerThresholdDb)
            target = std::min ((band.lowerThresholdDb - band.levelDb) * band.upwardFactor * band.upAmount,
                               band.maxUpwardGainDb);
    }

    // Scaling before the smoothing makes a depth change glide in at the attack or release rate.
    // The lift cap scales as well, to 9 dB at depth 0.5.
    target *= depth;

    // The direction of the gain decides: falling uses attack, rising uses release. A lift is
    // therefore withdrawn at the attack rate, and a cut recovers at the release rate.
    const auto k = band.gainDb > target ? band.attackCoefficient : band.releaseCoefficient;
    band.gainDb = (1.0f - k) * target + k * band.gainDb;
    band.shownGainDb = band.gainDb;

    return band.gainDb == 0.0f ? x : std::exp (band.gainDb * kNepersPerDecibel) * x;
}

float MultibandCompressor::processChannel (int channel, float x, float depth) noexcept
{
    float lowPart, highPart, mid, high;
    splitSample (firstSplit[channel], x, lowPart, highPart);
    // The low band skips the second split, so it takes the same phase shift here. Without it the
    // bands would partly cancel or build up around the high split when summed.
    const auto low = allpassSample (allpass[channel], lowPart);
    splitSample (secondSplit[channel], highPart, mid, high);

    auto* channelBands = bands[channel];
    return applyBand (channelBands[0], low, depth) + applyBand (channelBands[1], mid, depth)
           + applyBand (channelBands[2], high, depth);
}

// Each channel follows its own level, with no linking between them. When not stereo, the second
// sample stays as it was and that channel's filters and gains do not advance.
void MultibandCompressor::process (float& first, float& second, bool stereo, float depth) noexcept
{
    first = processChannel (0, first, depth);

    if (stereo)
        second = processChannel (1, second, depth);

    for (int b = 0; b < kNumBands; ++b)
        bandGainDb[b] = bands[0][b].shownGainDb;
}

void MultibandCompressor::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        firstSplit[ch].clear();
        secondSplit[ch].clear();
        allpass[ch].clear();

        for (auto& band : bands[ch])
        {
            // Starting below the gate keeps the gain at 0 dB until the detector has climbed to -62
            // dB.
            band.levelDb = -100.0f;
            band.gainDb = 0.0f;
            band.shownGainDb = 0.0f;
        }
    }

    std::fill (std::begin (bandGainDb), std::end (bandGainDb), 0.0f);
}

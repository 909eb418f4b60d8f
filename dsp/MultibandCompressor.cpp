#include "dsp/MultibandCompressor.h"

#include "dsp/ChannelPair.h"
#include "dsp/WideExpLogFloat.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    constexpr float kUpperThresholdDb[MultibandCompressor::kNumBands] { -22.0f, -24.0f, -27.0f };
    constexpr float kUpwardRangeDb = 12.0f;     // lower threshold below the upper one
    constexpr float kSlope = 0.75f;             // 1 - 1/4, a 4:1 slope both ways
    constexpr float kMaxUpwardGainDb = 18.0f;
    constexpr float kGateDb = -62.0f;           // quieter bands are left alone, not lifted
    constexpr float kLevelFloor = 1.0e-7f;

    constexpr double kTwoPi = 6.283185307179586;
    constexpr float kDecibelsPerNeper = 8.6858896f;     // 20 / ln 10
    constexpr float kNepersPerDecibel = 0.11512925f;    // ln 10 / 20

    // Both channels' copies of one section side by side: the same steps as Section::process.
    struct SectionPair
    {
        FloatPair b0, b1, b2, a1, a2, s1, s2;

        template <typename Section>
        SectionPair (const Section& first, const Section& second) noexcept
            : b0 (first.b0, second.b0), b1 (first.b1, second.b1), b2 (first.b2, second.b2),
              a1 (first.a1, second.a1), a2 (first.a2, second.a2), s1 (first.s1, second.s1), s2 (first.s2, second.s2)
        {
        }

        FloatPair process (FloatPair x) noexcept
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        // A mono run leaves the second channel's state as it was.
        template <typename Section>
        void keep (Section& first, Section& second, bool stereo) const noexcept
        {
            first.s1 = s1.first();
            first.s2 = s2.first();

            if (stereo)
            {
                second.s1 = s1.second();
                second.s2 = s2.second();
            }
        }
    };
}

void designCrossoverSection (float coefficients[5], float frequency, double sampleRate, bool highPass)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto f = (double) std::min ((float) (rate * 0.45), std::max (frequency, 10.0f));
    const auto w = kTwoPi * f / rate;
    const auto cosw = std::cos (w);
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

float MultibandCompressor::allpassSample (CrossoverSet& set, float x) noexcept
{
    float low, high;
    splitSample (set, x, low, high);
    return low + high;
}

float MultibandCompressor::applyBand (Band& band, float x, float depth) noexcept
{
    const auto c = band.detectorCoefficient;
    band.levelDb = (1.0f - c) * kDecibelsPerNeper * std::log (std::max (std::abs (x), kLevelFloor)) + c * band.levelDb;

    float target = 0.0f;

    if (band.levelDb >= kGateDb)
    {
        if (band.levelDb > band.upperThresholdDb)
            target = -(band.levelDb - band.upperThresholdDb) * band.downwardFactor * band.downAmount;
        else if (band.levelDb < band.lowerThresholdDb)
            target = std::min ((band.lowerThresholdDb - band.levelDb) * band.upwardFactor * band.upAmount,
                               band.maxUpwardGainDb);
    }

    target *= depth;

    const auto k = band.gainDb > target ? band.attackCoefficient : band.releaseCoefficient;
    band.gainDb = (1.0f - k) * target + k * band.gainDb;
    band.shownGainDb = band.gainDb;

    return band.gainDb == 0.0f ? x : std::exp (band.gainDb * kNepersPerDecibel) * x;
}

float MultibandCompressor::processChannel (int channel, float x, float depth) noexcept
{
    float lowPart, highPart, mid, high;
    splitSample (firstSplit[channel], x, lowPart, highPart);
    const auto low = allpassSample (allpass[channel], lowPart);
    splitSample (secondSplit[channel], highPart, mid, high);

    auto* channelBands = bands[channel];
    return applyBand (channelBands[0], low, depth) + applyBand (channelBands[1], mid, depth)
           + applyBand (channelBands[2], high, depth);
}

void MultibandCompressor::process (float& first, float& second, bool stereo, float depth) noexcept
{
    first = processChannel (0, first, depth);

    if (stereo)
        second = processChannel (1, second, depth);

    for (int b = 0; b < kNumBands; ++b)
        bandGainDb[b] = bands[0][b].shownGainDb;
}

// The crossovers are fixed over the block and do not depend on the band gains, so they run
// first over the whole block, both channels side by side, a split's two chains in one loop.
void MultibandCompressor::splitBlock (CrossoverSet* sets, const float* in, float* low, float* high, int numSamples,
                                      bool stereo) noexcept
{
    SectionPair lp0 (sets[0].lowPass[0], sets[1].lowPass[0]), lp1 (sets[0].lowPass[1], sets[1].lowPass[1]);
    SectionPair hp0 (sets[0].highPass[0], sets[1].highPass[0]), hp1 (sets[0].highPass[1], sets[1].highPass[1]);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = FloatPair::load (in + 2 * i);
        lp1.process (lp0.process (x)).store (low + 2 * i);
        hp1.process (hp0.process (x)).store (high + 2 * i);
    }

    lp0.keep (sets[0].lowPass[0], sets[1].lowPass[0], stereo);
    lp1.keep (sets[0].lowPass[1], sets[1].lowPass[1], stereo);
    hp0.keep (sets[0].highPass[0], sets[1].highPass[0], stereo);
    hp1.keep (sets[0].highPass[1], sets[1].highPass[1], stereo);
}

void MultibandCompressor::allpassBlock (CrossoverSet* sets, float* x, int numSamples, bool stereo) noexcept
{
    SectionPair lp0 (sets[0].lowPass[0], sets[1].lowPass[0]), lp1 (sets[0].lowPass[1], sets[1].lowPass[1]);
    SectionPair hp0 (sets[0].highPass[0], sets[1].highPass[0]), hp1 (sets[0].highPass[1], sets[1].highPass[1]);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto in = FloatPair::load (x + 2 * i);
        const auto low = lp1.process (lp0.process (in));
        const auto high = hp1.process (hp0.process (in));
        (low + high).store (x + 2 * i);
    }

    lp0.keep (sets[0].lowPass[0], sets[1].lowPass[0], stereo);
    lp1.keep (sets[0].lowPass[1], sets[1].lowPass[1], stereo);
    hp0.keep (sets[0].highPass[0], sets[1].highPass[0], stereo);
    hp1.keep (sets[0].highPass[1], sets[1].highPass[1], stereo);
}

// applyBand over a block of one channel (x and y at a stride of two): the logarithms first,
// the two recursions, then the exponentials, so that neighbouring samples' calls overlap.
void MultibandCompressor::applyBandBlock (Band& band, const float* x, float* y, float* gains, const float* depth,
                                          int numSamples) noexcept
{
    float logs[kMaxBlock];

    for (int i = 0; i < numSamples; ++i)
        logs[i] = std::max (std::abs (x[2 * i]), kLevelFloor);

    wideExpLogFloat::log (logs, logs, numSamples);

    const auto c = band.detectorCoefficient;
    auto levelDb = band.levelDb, gainDb = band.gainDb;

    for (int i = 0; i < numSamples; ++i)
    {
        levelDb = (1.0f - c) * kDecibelsPerNeper * logs[i] + c * levelDb;

        float target = 0.0f;

        if (levelDb >= kGateDb)
        {
            if (levelDb > band.upperThresholdDb)
                target = -(levelDb - band.upperThresholdDb) * band.downwardFactor * band.downAmount;
            else if (levelDb < band.lowerThresholdDb)
                target = std::min ((band.lowerThresholdDb - levelDb) * band.upwardFactor * band.upAmount,
                                   band.maxUpwardGainDb);
        }

        target *= depth[i];

        const auto k = gainDb > target ? band.attackCoefficient : band.releaseCoefficient;
        gainDb = (1.0f - k) * target + k * gainDb;
        gains[i] = gainDb;
    }

    band.levelDb = levelDb;
    band.gainDb = band.shownGainDb = gainDb;

    float factors[kMaxBlock];

    for (int i = 0; i < numSamples; ++i)
        factors[i] = gains[i] * kNepersPerDecibel;

    wideExpLogFloat::exp (factors, factors, numSamples);

    for (int i = 0; i < numSamples; ++i)
        y[i] = gains[i] == 0.0f ? x[2 * i] : factors[i] * x[2 * i];
}

void MultibandCompressor::processBlock (float* first, float* second, int numSamples, const float* depth,
                                        float* reduction) noexcept
{
    const auto stereo = second != nullptr;
    float input[2 * kMaxBlock], bandSignal[kNumBands][2 * kMaxBlock];

    for (int i = 0; i < numSamples; ++i)
    {
        input[2 * i] = first[i];
        input[2 * i + 1] = stereo ? second[i] : 0.0f;
    }

    // lowPart goes to the low band through the all-pass, highPart splits into mid and high.
    splitBlock (firstSplit, input, bandSignal[0], input, numSamples, stereo);
    allpassBlock (allpass, bandSignal[0], numSamples, stereo);
    splitBlock (secondSplit, input, bandSignal[1], bandSignal[2], numSamples, stereo);

    float* const outputs[2] = { first, second };
    float gains[2][kNumBands][kMaxBlock];

    for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
    {
        float y[kNumBands][kMaxBlock];

        for (int b = 0; b < kNumBands; ++b)
            applyBandBlock (bands[ch][b], bandSignal[b] + ch, y[b], gains[ch][b], depth, numSamples);

        for (int i = 0; i < numSamples; ++i)
            outputs[ch][i] = y[0][i] + y[1][i] + y[2][i];
    }

    for (int i = 0; i < numSamples; ++i)
        reduction[i] = std::max ({ 0.0f, -gains[0][0][i], -gains[0][1][i], -gains[0][2][i] });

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
            band.levelDb = -100.0f;
            band.gainDb = 0.0f;
            band.shownGainDb = 0.0f;
        }
    }

    std::fill (std::begin (bandGainDb), std::end (bandGainDb), 0.0f);
}

/*
 * Runs eight EQ bands in series, in place, on the first one or two channels of a buffer. Each
 * block first redesigns the bands whose settings changed, then skips neutral bands, filters static
 * ones in one run and handles dynamic bells in short chunks. A dynamic bell measures the signal
 * left by the bands before it and moves its gain with the level. Coefficients can change while the
 * filter state runs on, and state is cleared where it would belong to a different filter. A new
 * sample rate needs prepare, which forces a full redesign.
 */
#include "dsp/EqModule.h"

#include "dsp/FloatCompare.h"

namespace
{
    constexpr double kAttackSeconds = 0.005;
    constexpr double kReleaseSeconds = 0.15;
    constexpr int kChunkSize = 32;              // samples between dynamic bell redesigns
    constexpr float kDynamicRangeDb = 12.0f;    // the range is fully reached this far above the threshold
    constexpr float kFloorDb = -90.0f;
    constexpr float kMaxDynamicGainDb = 36.0f;
    // Subtracted from a band number to index detectors and dynamicOffsets, which hold bells only.
    constexpr int kFirstBell = 2;
    constexpr int kNumBands = 8;
    constexpr int kScratchSize = 64;

    enum ChannelMode { stereo, mid, side, leftOnly, rightOnly };

    // The share of the remaining distance covered per sample. At 48 kHz the attack gives 1 -
    // exp(-1 / 240), about 0.0042, and the release about 0.00014.
    float followerCoefficient (double seconds, double sampleRate) noexcept
    {
        return 1.0f - std::exp ((float) (-1.0 / (sampleRate * seconds)));
    }

    // Copies coefficients but not z1 and z2, because the designed filter arrives with zero state
    // and assigning it whole would interrupt the running signal.
    void replaceCoefficients (EqBandFilter& band, const EqBandFilter& designed) noexcept
    {
        for (int i = 0; i < designed.count; ++i)
        {
            auto& section = band.sections[(size_t) i];
            section.coefficients = designed.sections[(size_t) i].coefficients;
            section.design = designed.sections[(size_t) i].design;
        }

        band.count = designed.count;
    }
}

EqModule::EqModule()
{
    prepare (48000.0);
}

void EqModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    // The coefficients depend on the sample rate, so every band has to be designed again even when
    // its settings are the same.
    initialised = false;
    attackCoefficient = followerCoefficient (kAttackSeconds, sampleRate);
    releaseCoefficient = followerCoefficient (kReleaseSeconds, sampleRate);

    for (auto& band : bands)
        band.clearState();

    for (auto& d : detectors)
    {
        d.bandPass.clearState();
        // Unlike any real frequency or q, so the next dynamic block designs the band-pass for the
        // new rate.
        d.lastFrequency = d.lastQ = -1.0f;
        d.envelope = d.offset = 0.0f;
        d.active = false;
    }

    for (auto& offset : dynamicOffsets)
        offset.store (0.0f, std::memory_order_relaxed);
}

void EqModule::redesignBands (const EqSettings& settings)
{
    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& s = settings.bands[(size_t) b];
        auto& last = lastSettings.bands[(size_t) b];

        // The comparison is with the last design, not the last block, so a slow drift still adds
        // up to a change. Threshold and range are left out because designEqBand does not use them.
        if (initialised && s.slope == last.slope && s.channel == last.channel && nearlyEqual (s.frequency, last.frequency)
            && nearlyEqual (s.gain, last.gain) && nearlyEqual (s.q, last.q))
            continue;

        auto& band = bands[(size_t) b];
        const auto designed = designEqBand (b, s, sampleRate);

        // A band coming in from neutral, a new cascade length or a new channel mode starts
        // from silence rather than from state that belongs to another filter.
        const auto clear = designed.count != band.count
                           || (! isEqBandNeutral (b, s) && (! initialised || isEqBandNeutral (b, last)))
                           || (initialised && s.channel != last.channel);

        replaceCoefficients (band, designed);

        // Going from 24 to 36 dB per octave changes the count from 2 to 3 and clears; going from
        // 18 to 24 keeps two sections and their state.
        if (clear)
            band.clearState();

        last = s;
    }

    initialised = true;
}

void EqModule::process (juce::AudioBuffer<float>& buffer, const EqSettings& settings)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    redesignBands (settings);

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& s = settings.bands[(size_t) b];
        auto& band = bands[(size_t) b];

        if (isEqBell (b))
        {
            if (isEqBandDynamic (b, s))
            {
                processDynamicBand (buffer, b, s, numSamples, numChannels);
                continue;
            }

            auto& detector = detectors[(size_t) (b - kFirstBell)];

            // The band still holds the gain of its last dynamic chunk, and redesignBands does not
            // notice a change of range. A 0 dB bell last moved to -4 dB would stay there without
            // this redesign.
            if (detector.active)
            {
                replaceCoefficients (band, designEqBand (b, s, sampleRate));
                detector.envelope = detector.offset = 0.0f;
                detector.active = false;
            }

            dynamicOffsets[b - kFirstBell].store (0.0f, std::memory_order_relaxed);
        }

        // A skipped band keeps its old state, which redesignBands clears when new settings bring
        // the band back.
        if (! isEqBandNeutral (b, s))
            processStaticBand (band, buffer, s.channel, numSamples, numChannels);
    }

    clearNonFiniteState();
}

void EqModule::processStaticBand (EqBandFilter& band, juce::AudioBuffer<float>& buffer, int channelMode,
                                  int numSamples, int numChannels)
{
    if (channelMode != stereo)
        processBandChannels (band, buffer, channelMode, 0, numSamples, numChannels);
    else if (numChannels > 1)
        band.processBlock (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else
        band.processBlock (0, buffer.getWritePointer (0), numSamples);
}

void EqModule::processBandChannels (EqBandFilter& band, juce::AudioBuffer<float>& buffer, int channelMode,
                                    int startSample, int numSamples, int numChannels)
{
    auto* left = buffer.getWritePointer (0, startSample);

    // With one channel, mid and left are the signal itself, while side and right have nothing to
    // filter and leave the buffer as it is.
    if (numChannels < 2)
    {
        if (channelMode != side && channelMode != rightOnly)
            band.processBlock (0, left, numSamples);

        return;
    }

    auto* right = buffer.getWritePointer (1, startSample);

    switch (channelMode)
    {
        case mid:
        case side:
        {
            // The filtered part runs through a scratch run; the other part is rebuilt from the input.
            const auto filterMid = channelMode == mid;
            // A fixed stack buffer avoids allocation, so longer runs are split: 150 samples go as
            // 64, 64 and 22.
            float part[kScratchSize];

            for (int start = 0; start < numSamples; start += kScratchSize)
            {
                const auto n = std::min (kScratchSize, numSamples - start);
                auto* l = left + start;
                auto* r = right + start;

                for (int i = 0; i < n; ++i)
                    part[i] = filterMid ? (l[i] + r[i]) * 0.5f : (l[i] - r[i]) * 0.5f;

                // Mid keeps its state in slot 0 and side in slot 1.
                band.processBlock (filterMid ? 0 : 1, part, n);

                for (int i = 0; i < n; ++i)
                {
                    // Both parts are computed before either channel is written. With l = 0.8 and r
                    // = 0.2, mid is 0.5 and side 0.3; a mid filtered to 0.25 gives 0.55 and -0.05.
                    const auto m = filterMid ? part[i] : (l[i] + r[i]) * 0.5f;
                    const auto s = filterMid ? (l[i] - r[i]) * 0.5f : part[i];
                    l[i] = m + s;
                    r[i] = m - s;
                }
            }
            break;
        }

        case leftOnly:
            band.processBlock (0, left, numSamples);
            break;

        case rightOnly:
            band.processBlock (1, right, numSamples);
            break;

        case stereo:
        default:
            band.processBlock (left, right, numSamples);
            break;
    }
}

// A constant-peak band-pass at the bell's frequency and q.
void EqModule::designDetector (Detector& detector, const EqBandSettings& s)
{
    // The same limits as in designEqBand, so detector and bell share their centre even at extreme
    // settings.
    const auto f = std::clamp ((double) s.frequency, 10.0, 0.49 * sampleRate);
    const auto q = std::clamp ((double) s.q, 0.1, 18.0);
    const auto w = juce::MathConstants<double>::twoPi * f / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto a0 = 1.0 + alpha;

    detector.bandPass.setDesign ({ alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 });
    // The envelope is kept, so the bell's gain does not fall back to its static value while
    // frequency or q is being moved.
    detector.bandPass.clearState();
}

// Each chunk is measured, then the bell is retuned, then that same chunk is filtered. The detector
// thus reads samples the bell has not yet changed, and its own gain does not feed back into the
// level.
void EqModule::processDynamicBand (juce::AudioBuffer<float>& buffer, int b, const EqBandSettings& s,
                                   int numSamples, int numChannels)
{
    auto& detector = detectors[(size_t) (b - kFirstBell)];
    auto& band = bands[(size_t) b];
    // Tells process to restore the static design once the range returns to neutral.
    detector.active = true;

    if (! nearlyEqual (s.frequency, detector.lastFrequency) || ! nearlyEqual (s.q, detector.lastQ))
    {
        detector.lastFrequency = s.frequency;
        detector.lastQ = s.q;
        designDetector (detector, s);
    }

    const auto* left = buffer.getReadPointer (0);
    const auto* right = numChannels > 1 ? buffer.getReadPointer (1) : nullptr;
    auto moved = s;

    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        const auto length = std::min (kChunkSize, numSamples - start);

        for (int i = start; i < start + length; ++i)
        {
            const auto l = left[i];
            float e;

            // The detector listens to the part the band will filter. Side or right in a mono
            // buffer counts as silence, so the envelope decays.
            if (right == nullptr)
                e = (s.channel == side || s.channel == rightOnly) ? 0.0f : l;
            else if (s.channel == side)
                e = (l - right[i]) * 0.5f;
            else if (s.channel == leftOnly)
                e = l;
            else if (s.channel == rightOnly)
                e = right[i];
            else
                e = (l + right[i]) * 0.5f;

            const auto y = std::abs (detector.bandPass.processSample (0, e));
            detector.envelope += (y - detector.envelope) * (y > detector.envelope ? attackCoefficient : releaseCoefficient);
        }

        // The logarithm is taken only above zero. With a threshold of -30 dB and a level of -24
        // dB, the line below gets 6 / 12 = 0.5, so a range of -8 dB gives an offset of -4 dB; at
        // or below the threshold it is 0.
        const auto levelDb = detector.envelope > 0.0f ? std::max (20.0f * std::log10 (detector.envelope), kFloorDb) : kFloorDb;

        // A negative range cuts, a positive one boosts.
        detector.offset = juce::jlimit (0.0f, 1.0f, (levelDb - s.dynThreshold) / kDynamicRangeDb) * s.dynRange;

        // Static gain and offset add in dB, so +3 with an offset of -4 designs a bell of -1 dB.
        moved.gain = juce::jlimit (-kMaxDynamicGainDb, kMaxDynamicGainDb, s.gain + detector.offset);
        const auto designed = designEqBand (b, moved, sampleRate);
        band.sections[0].coefficients = designed.sections[0].coefficients;
        band.sections[0].design = designed.sections[0].design;
        band.count = 1;

        processBandChannels (band, buffer, s.channel, start, length, numChannels);
    }

    // Stores the offset of the block's last chunk. Relaxed order is enough because each value
    // stands alone.
    dynamicOffsets[b - kFirstBell].store (detector.offset, std::memory_order_relaxed);
}

// A non-finite input would otherwise stay in the recursive states for good.
void EqModule::clearNonFiniteState() noexcept
{
    for (auto& band : bands)
        if (! band.hasFiniteState())
            band.clearState();

    for (auto& d : detectors)
    {
        // The envelope needs its own test, since a NaN in it would survive every later update even
        // with the band-pass state cleared.
        if (! d.bandPass.hasFiniteState() || ! std::isfinite (d.envelope))
        {
            d.bandPass.clearState();
            d.envelope = d.offset = 0.0f;
        }
    }
}

#include "dsp/EqModule.h"

#include "dsp/ChannelPair.h"
#include "dsp/FloatBits.h"
#include "dsp/FloatCompare.h"
#include "dsp/VectorisedLoop.h"

namespace
{
    constexpr double kAttackSeconds = 0.005;
    constexpr double kReleaseSeconds = 0.15;
    constexpr int kChunkSize = 32;              // samples between dynamic bell redesigns
    constexpr float kDynamicRangeDb = 12.0f;    // the range is fully reached this far above the threshold
    constexpr float kFloorDb = -90.0f;
    constexpr float kMaxDynamicGainDb = 36.0f;
    constexpr int kFirstBell = 2;
    constexpr int kNumBands = 8;
    constexpr int kScratchSize = 64;

    enum ChannelMode { stereo, mid, side, leftOnly, rightOnly };

    float followerCoefficient (double seconds, double sampleRate) noexcept
    {
        return 1.0f - std::exp ((float) (-1.0 / (sampleRate * seconds)));
    }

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
    initialised = false;
    attackCoefficient = followerCoefficient (kAttackSeconds, sampleRate);
    releaseCoefficient = followerCoefficient (kReleaseSeconds, sampleRate);

    for (auto& band : bands)
        band.clearState();

    for (auto& d : detectors)
    {
        d.bandPass.clearState();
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

    // Bells that ran dynamically and no longer do go back to their static design first; that
    // touches no audio, so it may come before any band runs.
    for (int b = kFirstBell; b < kFirstBell + 4; ++b)
    {
        const auto& s = settings.bands[(size_t) b];

        if (isEqBandDynamic (b, s))
            continue;

        auto& detector = detectors[(size_t) (b - kFirstBell)];

        if (detector.active)
        {
            replaceCoefficients (bands[(size_t) b], designEqBand (b, s, sampleRate));
            detector.envelope = detector.offset = 0.0f;
            detector.active = false;
        }

        dynamicOffsets[b - kFirstBell].store (0.0f, std::memory_order_relaxed);
    }

    // On a stereo buffer consecutive static bands run together, frame by frame.
    int run[kNumBands];
    int runLength = 0;

    const auto flushRun = [&]
    {
        if (runLength > 0)
            processStaticRun (run, runLength, settings, buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

        runLength = 0;
    };

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& s = settings.bands[(size_t) b];

        if (isEqBandDynamic (b, s))
        {
            flushRun();
            processDynamicBand (buffer, b, s, numSamples, numChannels);
            continue;
        }

        if (isEqBandNeutral (b, s))
            continue;

        if (numChannels > 1)
            run[runLength++] = b;
        else
            processStaticBand (bands[(size_t) b], buffer, s.channel, numSamples, numChannels);
    }

    flushRun();
    clearNonFiniteState();
}

namespace
{
    // Both channels' states of one section side by side, with its coefficients: the steps of
    // EqSection::processSample on each lane.
    struct SectionPair
    {
        FloatPair b0, b1, b2, a1, a2, s1, s2;

        FloatPair process (FloatPair x) noexcept
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    // Which lanes a channel mode filters (mid in the first channel's state, side in the
    // second's) and how the band's output is rebuilt from them.
    QUORVEL_INLINE_KERNEL FloatPair bandInput (int mode, float l, float r) noexcept
    {
        return (mode == mid || mode == side) ? FloatPair ((l + r) * 0.5f, (l - r) * 0.5f) : FloatPair (l, r);
    }

    QUORVEL_INLINE_KERNEL void bandOutput (int mode, FloatPair in, FloatPair x, float& l, float& r) noexcept
    {
        switch (mode)
        {
            case mid:       l = x.first() + in.second(); r = x.first() - in.second(); break;
            case side:      l = in.first() + x.second(); r = in.first() - x.second(); break;
            case leftOnly:  l = x.first(); break;
            case rightOnly: r = x.second(); break;
            case stereo:
            default:        l = x.first(); r = x.second(); break;
        }
    }

    // A few bands' sections frame by frame, N of them in all, with their states in registers.
    // starts[k] is the mode of the band whose first section is k, or -1; ends[k] is true for
    // a band's last section.
    template <int N>
    void runSections (SectionPair* sections, const int* starts, const bool* ends, float* left, float* right,
                      int numSamples) noexcept
    {
        SectionPair s[(size_t) N];

        for (int k = 0; k < N; ++k)
            s[k] = sections[k];

        for (int i = 0; i < numSamples; ++i)
        {
            auto l = left[i], r = right[i];
            FloatPair x, in;
            auto bandMode = 0;

            _Pragma ("GCC unroll 8")
            for (int k = 0; k < N; ++k)
            {
                if (starts[k] >= 0)
                {
                    bandMode = starts[k];
                    in = x = bandInput (bandMode, l, r);
                }

                x = s[k].process (x);

                if (ends[k])
                    bandOutput (bandMode, in, x, l, r);
            }

            left[i] = l;
            right[i] = r;
        }

        for (int k = 0; k < N; ++k)
            sections[k] = s[k];
    }
}

// Every section's recursion depends only on its own past, so running several bands' sections
// frame by frame lets their recursions overlap, where band after band over the block waits on
// one recursion at a time. Each band filters the lanes its channel mode names and keeps only
// those lanes' states.
void EqModule::processStaticRun (const int* runBands, int runLength, const EqSettings& settings, float* left,
                                 float* right, int numSamples) noexcept
{
    // As many sections as stay in registers go together.
    constexpr int kMaxTogether = 6;

    for (int first = 0; first < runLength;)
    {
        SectionPair sections[kMaxTogether];
        int starts[kMaxTogether];
        bool ends[kMaxTogether];
        int numSections = 0, last = first;

        while (last < runLength && numSections + bands[(size_t) runBands[last]].count <= kMaxTogether)
        {
            const auto& band = bands[(size_t) runBands[last]];
            const auto mode = settings.bands[(size_t) runBands[last]].channel;

            for (int i = 0; i < band.count; ++i)
            {
                const auto& section = band.sections[(size_t) i];
                const auto& c = section.coefficients;
                sections[numSections] = { c.b0, c.b1, c.b2, c.a1, c.a2, FloatPair (section.z1[0], section.z1[1]),
                                          FloatPair (section.z2[0], section.z2[1]) };
                starts[numSections] = i == 0 ? (mode >= stereo && mode <= rightOnly ? mode : (int) stereo) : -1;
                ends[numSections] = i == band.count - 1;
                ++numSections;
            }

            ++last;
        }

        switch (numSections)
        {
            case 1:  runSections<1> (sections, starts, ends, left, right, numSamples); break;
            case 2:  runSections<2> (sections, starts, ends, left, right, numSamples); break;
            case 3:  runSections<3> (sections, starts, ends, left, right, numSamples); break;
            case 4:  runSections<4> (sections, starts, ends, left, right, numSamples); break;
            case 5:  runSections<5> (sections, starts, ends, left, right, numSamples); break;
            default: runSections<6> (sections, starts, ends, left, right, numSamples); break;
        }

        numSections = 0;

        for (int b = first; b < last; ++b)
        {
            auto& band = bands[(size_t) runBands[b]];
            const auto mode = settings.bands[(size_t) runBands[b]].channel;
            const auto keepFirst = mode != side && mode != rightOnly;
            const auto keepSecond = mode != mid && mode != leftOnly;

            for (int i = 0; i < band.count; ++i)
            {
                auto& section = band.sections[(size_t) i];
                const auto& pair = sections[numSections++];

                if (keepFirst)
                {
                    section.z1[0] = pair.s1.first();
                    section.z2[0] = pair.s2.first();
                }

                if (keepSecond)
                {
                    section.z1[1] = pair.s1.second();
                    section.z2[1] = pair.s2.second();
                }
            }
        }

        first = last;
    }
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
            float part[kScratchSize];

            for (int start = 0; start < numSamples; start += kScratchSize)
            {
                const auto n = std::min (kScratchSize, numSamples - start);
                auto* l = left + start;
                auto* r = right + start;

                for (int i = 0; i < n; ++i)
                    part[i] = filterMid ? (l[i] + r[i]) * 0.5f : (l[i] - r[i]) * 0.5f;

                band.processBlock (filterMid ? 0 : 1, part, n);

                for (int i = 0; i < n; ++i)
                {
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
    const auto f = std::clamp ((double) s.frequency, 10.0, 0.49 * sampleRate);
    const auto q = std::clamp ((double) s.q, 0.1, 18.0);
    const auto w = juce::MathConstants<double>::twoPi * f / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto a0 = 1.0 + alpha;

    detector.bandPass.setDesign ({ alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 });
    detector.bandPass.clearState();
}

void EqModule::processDynamicBand (juce::AudioBuffer<float>& buffer, int b, const EqBandSettings& s,
                                   int numSamples, int numChannels)
{
    auto& detector = detectors[(size_t) (b - kFirstBell)];
    auto& band = bands[(size_t) b];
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

        // The detector in locals, so that its recursions stay in registers; the follower
        // chooses its coefficient on bit patterns (level and envelope are never negative, so
        // they order like their values) instead of a branch on which way it moves.
        auto bandPass = detector.bandPass;
        auto envelope = detector.envelope;
        const auto attackBits = bitsOf (attackCoefficient), releaseBits = bitsOf (releaseCoefficient);

        for (int i = start; i < start + length; ++i)
        {
            const auto l = left[i];
            float e;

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

            const auto y = std::abs (bandPass.processSample (0, e));
            const auto rising = -(int32_t) (bitsOf (y) > bitsOf (envelope));
            envelope += (y - envelope) * floatOfBits ((attackBits & rising) | (releaseBits & ~rising));
        }

        detector.bandPass = bandPass;
        detector.envelope = envelope;

        const auto levelDb = detector.envelope > 0.0f ? std::max (20.0f * std::log10 (detector.envelope), kFloorDb) : kFloorDb;

        // A negative range cuts, a positive one boosts.
        detector.offset = juce::jlimit (0.0f, 1.0f, (levelDb - s.dynThreshold) / kDynamicRangeDb) * s.dynRange;

        moved.gain = juce::jlimit (-kMaxDynamicGainDb, kMaxDynamicGainDb, s.gain + detector.offset);
        const auto designed = designEqBand (b, moved, sampleRate);
        band.sections[0].coefficients = designed.sections[0].coefficients;
        band.sections[0].design = designed.sections[0].design;
        band.count = 1;

        processBandChannels (band, buffer, s.channel, start, length, numChannels);
    }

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
        if (! d.bandPass.hasFiniteState() || ! std::isfinite (d.envelope))
        {
            d.bandPass.clearState();
            d.envelope = d.offset = 0.0f;
        }
    }
}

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
    constexpr int kMaxSliceChunks = 16;
    constexpr int kMaxSliceFrames = kMaxSliceChunks * kChunkSize;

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

    if (numChannels > 1)
    {
        // A block longer than the chunk plans hold runs in slices of whole detector chunks.
        for (int start = 0; start < numSamples; start += kMaxSliceFrames)
            processStereoSlice (settings, buffer.getWritePointer (0, start), buffer.getWritePointer (1, start),
                                std::min (kMaxSliceFrames, numSamples - start));

        // Published once, at the block's end.
        for (int b = kFirstBell; b < kFirstBell + 4; ++b)
            if (isEqBandDynamic (b, settings.bands[(size_t) b]))
                dynamicOffsets[b - kFirstBell].store (detectors[(size_t) (b - kFirstBell)].offset, std::memory_order_relaxed);
    }
    else
    {
        for (int b = 0; b < kNumBands; ++b)
        {
            const auto& s = settings.bands[(size_t) b];

            if (isEqBandDynamic (b, s))
                processDynamicBand (buffer, b, s, numSamples, numChannels);
            else if (! isEqBandNeutral (b, s))
                processStaticBand (bands[(size_t) b], buffer, s.channel, numSamples, numChannels);
        }
    }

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

    // Lane moves on a frame held as a pair, so that it stays in a register from band to band.
   #if defined (__SSE2__)
    QUORVEL_INLINE_KERNEL FloatPair loadFrame (const float* left, const float* right, int i) noexcept
    {
        return FloatPair (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)));
    }

    QUORVEL_INLINE_KERNEL void storeFrame (FloatPair lr, float* left, float* right, int i) noexcept
    {
        _mm_store_ss (left + i, lr.v);
        _mm_store_ss (right + i, _mm_shuffle_ps (lr.v, lr.v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    QUORVEL_INLINE_KERNEL FloatPair swapped (FloatPair p) noexcept { return FloatPair (_mm_shuffle_ps (p.v, p.v, _MM_SHUFFLE (2, 3, 0, 1))); }
    QUORVEL_INLINE_KERNEL FloatPair bothFirst (FloatPair p) noexcept { return FloatPair (_mm_shuffle_ps (p.v, p.v, _MM_SHUFFLE (0, 0, 0, 0))); }
    QUORVEL_INLINE_KERNEL FloatPair bothSecond (FloatPair p) noexcept { return FloatPair (_mm_shuffle_ps (p.v, p.v, _MM_SHUFFLE (1, 1, 1, 1))); }

    // (a.first, b.first) and (a.first, b.second).
    QUORVEL_INLINE_KERNEL FloatPair firsts (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_unpacklo_ps (a.v, b.v)); }
    QUORVEL_INLINE_KERNEL FloatPair firstThenSecond (FloatPair a, FloatPair b) noexcept { return FloatPair (_mm_move_ss (b.v, a.v)); }
   #else
    QUORVEL_INLINE_KERNEL FloatPair loadFrame (const float* left, const float* right, int i) noexcept { return { left[i], right[i] }; }
    QUORVEL_INLINE_KERNEL void storeFrame (FloatPair lr, float* left, float* right, int i) noexcept { left[i] = lr.first(); right[i] = lr.second(); }
    QUORVEL_INLINE_KERNEL FloatPair swapped (FloatPair p) noexcept { return { p.second(), p.first() }; }
    QUORVEL_INLINE_KERNEL FloatPair bothFirst (FloatPair p) noexcept { return FloatPair (p.first()); }
    QUORVEL_INLINE_KERNEL FloatPair bothSecond (FloatPair p) noexcept { return FloatPair (p.second()); }
    QUORVEL_INLINE_KERNEL FloatPair firsts (FloatPair a, FloatPair b) noexcept { return { a.first(), b.first() }; }
    QUORVEL_INLINE_KERNEL FloatPair firstThenSecond (FloatPair a, FloatPair b) noexcept { return { a.first(), b.second() }; }
   #endif

    // Which lanes a channel mode filters (mid in the first channel's state, side in the
    // second's) and how the band's output is rebuilt from them: ((l + r) * 0.5, (l - r) * 0.5)
    // for mid and side, the frame itself for the others.
    QUORVEL_INLINE_KERNEL FloatPair bandInput (int mode, FloatPair lr) noexcept
    {
        if (mode != mid && mode != side)
            return lr;

        const auto rl = swapped (lr);
        return firsts (lr + rl, lr - rl) * FloatPair (0.5f);
    }

    // l = m + s, r = m - s with one of m and s filtered; a one-sided band replaces its lane.
    QUORVEL_INLINE_KERNEL FloatPair bandOutput (int mode, FloatPair in, FloatPair x, FloatPair lr) noexcept
    {
        switch (mode)
        {
            case mid:
            {
                const auto m = bothFirst (x), s = bothSecond (in);
                return firsts (m + s, m - s);
            }
            case side:
            {
                const auto m = bothFirst (in), s = bothSecond (x);
                return firsts (m + s, m - s);
            }
            case leftOnly:  return firstThenSecond (x, lr);
            case rightOnly: return firstThenSecond (lr, x);
            case stereo:
            default:        return x;
        }
    }

    // The detector of a dynamic bell: its band-pass and follower in locals for a run of frames,
    // and the follower's level at the end of every chunk.
    struct DetectorRun
    {
        int mode;
        float b0, b1, b2, a1, a2, z1, z2;
        float envelope;
        int32_t attackBits, releaseBits;
        float* chunkEnvelopes;
    };

    // The detector's follower for a run of frames: attack while the level is above the envelope,
    // release otherwise, the coefficient chosen on bit patterns (level and envelope are never
    // negative, so they order like their values) instead of a branch on which way it moves. With
    // SSE the envelope sits in every lane of a register, so that neither the choice nor the
    // recursion leaves it for a general register.
    struct Follower
    {
       #if defined (__SSE2__)
        explicit Follower (const DetectorRun& d) noexcept
            : envelope (_mm_set1_ps (d.envelope)), attack (_mm_set1_ps (floatOfBits (d.attackBits))),
              release (_mm_set1_ps (floatOfBits (d.releaseBits)))
        {
        }

        QUORVEL_INLINE_KERNEL void follow (float level) noexcept
        {
            const auto y = _mm_set1_ps (level);
            const auto rising = _mm_castsi128_ps (_mm_cmpgt_epi32 (_mm_castps_si128 (y), _mm_castps_si128 (envelope)));
            const auto coefficient = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
            envelope = _mm_add_ps (envelope, _mm_mul_ps (_mm_sub_ps (y, envelope), coefficient));
        }

        float value() const noexcept { return _mm_cvtss_f32 (envelope); }

        __m128 envelope, attack, release;
       #else
        explicit Follower (const DetectorRun& d) noexcept
            : envelope (d.envelope), attackBits (d.attackBits), releaseBits (d.releaseBits)
        {
        }

        void follow (float level) noexcept
        {
            const auto rising = -(int32_t) (bitsOf (level) > bitsOf (envelope));
            envelope += (level - envelope) * floatOfBits ((attackBits & rising) | (releaseBits & ~rising));
        }

        float value() const noexcept { return envelope; }

        float envelope;
        int32_t attackBits, releaseBits;
       #endif
    };

    // The detector's input from the frame as it reaches its bell.
    QUORVEL_INLINE_KERNEL float detectorInput (int mode, FloatPair lr) noexcept
    {
        switch (mode)
        {
            case side:      return (lr - swapped (lr)).first() * 0.5f;
            case leftOnly:  return lr.first();
            case rightOnly: return lr.second();
            default:        return (lr + swapped (lr)).first() * 0.5f;
        }
    }

    // A few bands' sections frame by frame, N of them in all, with their states in registers,
    // and the detector of the bell after them when there is one. starts[k] is the mode of the
    // band whose first section is k, or -1; ends[k] is true for a band's last section. With
    // leadCoefficients the first section takes the coefficients of each chunk in turn.
    template <int N, bool withDetector, bool allStereo>
    void runFrames (SectionPair* sections, const int* starts, const bool* ends,
                    const BiquadCoefficients<float>* leadCoefficients, DetectorRun& detector, float* left, float* right,
                    int numSamples, int chunkSize) noexcept
    {
        SectionPair s[(size_t) std::max (N, 1)];

        for (int k = 0; k < N; ++k)
            s[k] = sections[k];

        auto d = detector;
        Follower follower (d);

        for (int chunk = 0, start = 0; start < numSamples; ++chunk, start += chunkSize)
        {
            const auto end = std::min (numSamples, start + chunkSize);

            if constexpr (N > 0)
            {
                if (leadCoefficients != nullptr)
                {
                    const auto& c = leadCoefficients[chunk];
                    s[0].b0 = c.b0; s[0].b1 = c.b1; s[0].b2 = c.b2; s[0].a1 = c.a1; s[0].a2 = c.a2;
                }
            }

            for (int i = start; i < end; ++i)
            {
                auto lr = loadFrame (left, right, i);

                if constexpr (allStereo)
                {
                    // Every band filters the frame as it stands: the sections form one chain.
                    _Pragma ("GCC unroll 8")
                    for (int k = 0; k < N; ++k)
                        lr = s[k].process (lr);
                }
                else
                {
                    FloatPair x, in;
                    auto bandMode = 0;

                    _Pragma ("GCC unroll 8")
                    for (int k = 0; k < N; ++k)
                    {
                        if (starts[k] >= 0)
                        {
                            bandMode = starts[k];
                            in = x = bandInput (bandMode, lr);
                        }

                        x = s[k].process (x);

                        if (ends[k])
                            lr = bandOutput (bandMode, in, x, lr);
                    }
                }

                storeFrame (lr, left, right, i);

                if constexpr (withDetector)
                {
                    // EqSection::processSample on the detector's locals.
                    const auto e = detectorInput (d.mode, lr);
                    const auto yd = d.b0 * e + d.z1;
                    d.z1 = d.b1 * e - d.a1 * yd + d.z2;
                    d.z2 = d.b2 * e - d.a2 * yd;
                    follower.follow (std::abs (yd));
                }
            }

            if constexpr (withDetector)
                d.chunkEnvelopes[chunk] = follower.value();
        }

        for (int k = 0; k < N; ++k)
            sections[k] = s[k];

        d.envelope = follower.value();
        detector = d;
    }

    template <bool withDetector, bool allStereo>
    void runFramesOf (int numSections, SectionPair* sections, const int* starts, const bool* ends,
                      const BiquadCoefficients<float>* leadCoefficients, DetectorRun& detector, float* left,
                      float* right, int numSamples, int chunkSize) noexcept
    {
        switch (numSections)
        {
            case 0:  runFrames<0, withDetector, allStereo> (sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize); break;
            case 1:  runFrames<1, withDetector, allStereo> (sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize); break;
            case 2:  runFrames<2, withDetector, allStereo> (sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize); break;
            case 3:  runFrames<3, withDetector, allStereo> (sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize); break;
            case 4:  runFrames<4, withDetector, allStereo> (sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize); break;
            case 5:  runFrames<5, withDetector, allStereo> (sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize); break;
            default: runFrames<6, withDetector, allStereo> (sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize); break;
        }
    }

    // The run's loop for its detector and for whether every band in it is in stereo mode.
    void runFramesFor (bool withDetector, bool allStereo, int numSections, SectionPair* sections, const int* starts,
                       const bool* ends, const BiquadCoefficients<float>* leadCoefficients, DetectorRun& detector,
                       float* left, float* right, int numSamples, int chunkSize) noexcept
    {
        if (withDetector && allStereo)
            runFramesOf<true, true> (numSections, sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize);
        else if (withDetector)
            runFramesOf<true, false> (numSections, sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize);
        else if (allStereo)
            runFramesOf<false, true> (numSections, sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize);
        else
            runFramesOf<false, false> (numSections, sections, starts, ends, leadCoefficients, detector, left, right, numSamples, chunkSize);
    }
}

// Every section's recursion depends only on its own past, so running several bands' sections
// frame by frame lets their recursions overlap, where band after band over the block waits on
// one recursion at a time. A dynamic bell splits the chain: its detector runs with the bands
// before it, whose output it hears, and the bell, designed chunk by chunk from the levels the
// detector reached, leads the run of the bands after it.
void EqModule::processStereoSlice (const EqSettings& settings, float* left, float* right, int numSamples) noexcept
{
    int run[kNumBands];
    int runLength = 0;
    int lead = -1;
    BiquadCoefficients<float> leadCoefficients[kMaxSliceChunks];

    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& s = settings.bands[(size_t) b];

        if (isEqBandDynamic (b, s))
        {
            auto& detector = detectors[(size_t) (b - kFirstBell)];
            detector.active = true;

            if (! nearlyEqual (s.frequency, detector.lastFrequency) || ! nearlyEqual (s.q, detector.lastQ))
            {
                detector.lastFrequency = s.frequency;
                detector.lastQ = s.q;
                designDetector (detector, s);
            }

            float chunkEnvelopes[kMaxSliceChunks];
            processRun (lead, leadCoefficients, run, runLength, settings, &detector, s.channel, chunkEnvelopes, left,
                        right, numSamples);
            designDynamicChunks (b, s, chunkEnvelopes, leadCoefficients, numSamples);
            lead = b;
            runLength = 0;
        }
        else if (! isEqBandNeutral (b, s))
        {
            run[runLength++] = b;
        }
    }

    processRun (lead, leadCoefficients, run, runLength, settings, nullptr, 0, nullptr, left, right, numSamples);
}

// The leading bell (when lead >= 0) and the static bands, as many sections together as stay in
// registers, the detector with the last of them.
void EqModule::processRun (int lead, const BiquadCoefficients<float>* leadCoefficients, const int* runBands,
                           int runLength, const EqSettings& settings, Detector* detector, int detectorMode,
                           float* chunkEnvelopes, float* left, float* right, int numSamples) noexcept
{
    constexpr int kMaxTogether = 6;

    int order[kNumBands + 1];
    int count = 0;

    if (lead >= 0)
        order[count++] = lead;

    for (int i = 0; i < runLength; ++i)
        order[count++] = runBands[i];

    DetectorRun d {};

    if (detector != nullptr)
    {
        const auto& c = detector->bandPass.coefficients;
        d = { detectorMode, c.b0, c.b1, c.b2, c.a1, c.a2, detector->bandPass.z1[0], detector->bandPass.z2[0],
              detector->envelope, bitsOf (attackCoefficient), bitsOf (releaseCoefficient), chunkEnvelopes };
    }
    else if (count == 0)
    {
        return;
    }

    for (int first = 0; first < count || (first == 0 && count == 0);)
    {
        SectionPair sections[kMaxTogether];
        int starts[kMaxTogether];
        bool ends[kMaxTogether];
        int numSections = 0, last = first;
        auto allStereo = true;

        while (last < count && numSections + bands[(size_t) order[last]].count <= kMaxTogether)
        {
            const auto& band = bands[(size_t) order[last]];
            const auto mode = settings.bands[(size_t) order[last]].channel;

            for (int i = 0; i < band.count; ++i)
            {
                const auto& section = band.sections[(size_t) i];
                const auto& c = section.coefficients;
                sections[numSections] = { c.b0, c.b1, c.b2, c.a1, c.a2, FloatPair (section.z1[0], section.z1[1]),
                                          FloatPair (section.z2[0], section.z2[1]) };
                starts[numSections] = i == 0 ? (mode >= stereo && mode <= rightOnly ? mode : (int) stereo) : -1;
                allStereo = allStereo && (starts[numSections] < 0 || starts[numSections] == stereo);
                ends[numSections] = i == band.count - 1;
                ++numSections;
            }

            ++last;
        }

        const auto* chunkCoefficients = first == 0 && lead >= 0 ? leadCoefficients : nullptr;

        runFramesFor (detector != nullptr && last == count, allStereo, numSections, sections, starts, ends,
                      chunkCoefficients, d, left, right, numSamples, kChunkSize);

        numSections = 0;

        for (int b = first; b < last; ++b)
        {
            auto& band = bands[(size_t) order[b]];
            const auto mode = settings.bands[(size_t) order[b]].channel;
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

        if (last == first)
            break;

        first = last;
    }

    if (detector != nullptr)
    {
        detector->bandPass.z1[0] = d.z1;
        detector->bandPass.z2[0] = d.z2;
        detector->envelope = d.envelope;
    }
}

// The bell's coefficients for each chunk from the level its detector reached by the chunk's
// end; a gain the bell was last designed for keeps that design.
void EqModule::designDynamicChunks (int b, const EqBandSettings& s, const float* chunkEnvelopes,
                                    BiquadCoefficients<float>* chunkCoefficients, int numSamples)
{
    auto& detector = detectors[(size_t) (b - kFirstBell)];
    auto& band = bands[(size_t) b];
    auto moved = s;
    auto designedGain = 0.0f;

    for (int chunk = 0; chunk * kChunkSize < numSamples; ++chunk)
    {
        const auto envelope = chunkEnvelopes[chunk];
        const auto levelDb = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), kFloorDb) : kFloorDb;

        // A negative range cuts, a positive one boosts.
        detector.offset = juce::jlimit (0.0f, 1.0f, (levelDb - s.dynThreshold) / kDynamicRangeDb) * s.dynRange;
        moved.gain = juce::jlimit (-kMaxDynamicGainDb, kMaxDynamicGainDb, s.gain + detector.offset);

        if (chunk == 0 || moved.gain != designedGain)
        {
            const auto designed = designEqBand (b, moved, sampleRate);
            band.sections[0].coefficients = designed.sections[0].coefficients;
            band.sections[0].design = designed.sections[0].design;
            designedGain = moved.gain;
        }

        chunkCoefficients[chunk] = band.sections[0].coefficients;
    }

    band.count = 1;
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
        // The envelope needs its own test, since a NaN in it would survive every later update even
        // with the band-pass state cleared.
        if (! d.bandPass.hasFiniteState() || ! std::isfinite (d.envelope))
        {
            d.bandPass.clearState();
            d.envelope = d.offset = 0.0f;
        }
    }
}

/*
 * Splits each channel into three bands, steers each band's gain by its own smoothed level, and
 * adds the bands up again. process takes one frame through scalar code, while processBlock
 * interleaves a whole block, runs the crossovers over all of it and then the band gains, in
 * four-lane vectors. Both paths start from the same section states, levels and gains and write
 * them back, so one stream may go through either in turn. Split frequencies and sample rate are
 * only stored when set, and reach the filters at the next updateCrossovers; thresholds and time
 * coefficients arrive through setBandTargets.
 */
#include "dsp/MultibandCompressor.h"

#include "dsp/ChannelPair.h"
#include "dsp/VectorisedLoop.h"
#include "dsp/WideExpLogFloat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace
{
    // Low, mid and high band. The lower thresholds lie kUpwardRangeDb below these, at -34, -36 and
    // -39 dB, so levels between the two thresholds get a target gain of 0.
    constexpr float kUpperThresholdDb[MultibandCompressor::kNumBands] { -22.0f, -24.0f, -27.0f };
    constexpr float kUpwardRangeDb = 12.0f;     // lower threshold below the upper one
    constexpr float kSlope = 0.75f;             // 1 - 1/4, a 4:1 slope both ways
    // With an up amount of 1 the low band reaches this cap 24 dB below its lower threshold, at -58
    // dB: 24 * 0.75 = 18. The high band would need -63 dB, which the gate already excludes, so its
    // lift ends at (62 - 39) * 0.75 = 17.25 dB.
    constexpr float kMaxUpwardGainDb = 18.0f;
    constexpr float kGateDb = -62.0f;           // quieter bands are left alone, not lifted
    // Equals -140 dB. It keeps the logarithm finite for a zero sample and lies well under the
    // gate, so digital silence is never lifted.
    constexpr float kLevelFloor = 1.0e-7f;

    constexpr double kTwoPi = 6.283185307179586;
    // Turns a natural logarithm of an amplitude into decibels: ln 0.5 = -0.693 becomes -6.02 dB.
    // The next constant goes the other way, before an exponential.
    constexpr float kDecibelsPerNeper = 8.6858896f;     // 20 / ln 10
    constexpr float kNepersPerDecibel = 0.11512925f;    // ln 10 / 20

    // Four lanes side by side, each operation the lane's own IEEE operation (as FloatPair's).
    // The block code below keeps a pair of channels in each half.
#if defined (__SSE2__)
    struct QuadMask
    {
        // A comparison leaves each lane all ones or all zeros, and select depends on that because
        // it merges bit by bit.
        __m128 m;
    };

    struct FloatQuad
    {
        __m128 v;

        FloatQuad (float all) noexcept : v (_mm_set1_ps (all)) {}        // NOLINT: one value in every lane
        FloatQuad (float a, float b, float c, float d) noexcept : v (_mm_setr_ps (a, b, c, d)) {}
        explicit FloatQuad (__m128 lanes) noexcept : v (lanes) {}

        static FloatQuad load (const float* p) noexcept { return FloatQuad (_mm_loadu_ps (p)); }
        void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

        // The pair at p in both halves; the low half's pair stored at p.
        static FloatQuad twice (const float* p) noexcept
        {
            // Reads just the 8 bytes of the pair, so p may point at the last two floats of an
            // array. The cast reinterprets the bits and converts nothing.
            const auto pair = _mm_castsi128_ps (_mm_loadu_si64 (p));
            return FloatQuad (_mm_movelh_ps (pair, pair));
        }

        // Writes two floats only; bandsBlock stores into a two-element array this way, where a
        // full store would overrun it.
        void storeLow (float* p) const noexcept { _mm_storeu_si64 (p, _mm_castps_si128 (v)); }

        FloatQuad lowTwice() const noexcept { return FloatQuad (_mm_movelh_ps (v, v)); }
        FloatQuad highTwice() const noexcept { return FloatQuad (_mm_movehl_ps (v, v)); }

        // Goes through memory because the lane index is a run-time value. The keep methods use it
        // after a loop has finished, so the cost stays out of the per-frame work.
        float lane (int i) const noexcept
        {
            float values[4];
            _mm_storeu_ps (values, v);
            return values[i];
        }

        friend FloatQuad operator+ (FloatQuad a, FloatQuad b) noexcept { return FloatQuad (_mm_add_ps (a.v, b.v)); }
        friend FloatQuad operator- (FloatQuad a, FloatQuad b) noexcept { return FloatQuad (_mm_sub_ps (a.v, b.v)); }
        friend FloatQuad operator* (FloatQuad a, FloatQuad b) noexcept { return FloatQuad (_mm_mul_ps (a.v, b.v)); }
        // Flips the sign bit, so 0 becomes -0 as with the scalar unary minus; subtracting from 0
        // would give +0.
        friend FloatQuad operator- (FloatQuad a) noexcept { return FloatQuad (_mm_xor_ps (a.v, _mm_set1_ps (-0.0f))); }
        friend QuadMask operator> (FloatQuad a, FloatQuad b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
        friend QuadMask operator< (FloatQuad a, FloatQuad b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
        friend QuadMask operator>= (FloatQuad a, FloatQuad b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
        friend QuadMask operator== (FloatQuad a, FloatQuad b) noexcept { return { _mm_cmpeq_ps (a.v, b.v) }; }

        // std::min (a, b) in each lane: b < a ? b : a.
        friend FloatQuad minimum (FloatQuad a, FloatQuad b) noexcept { return FloatQuad (_mm_min_ps (b.v, a.v)); }

        friend FloatQuad select (QuadMask m, FloatQuad yes, FloatQuad no) noexcept
        {
            return FloatQuad (_mm_or_ps (_mm_and_ps (m.m, yes.v), _mm_andnot_ps (m.m, no.v)));
        }
    };
#else
    // Without SSE2 plain arrays offer the same operations, so the code after this block is written
    // once for both builds. A change to one variant's interface or lane order has to be made in
    // the other too.
    struct QuadMask
    {
        bool m[4];
    };

    struct FloatQuad
    {
        float v[4];

        FloatQuad (float all) noexcept : v { all, all, all, all } {}       // NOLINT: one value in every lane
        FloatQuad (float a, float b, float c, float d) noexcept : v { a, b, c, d } {}

        static FloatQuad load (const float* p) noexcept { return { p[0], p[1], p[2], p[3] }; }
        void store (float* p) const noexcept { std::copy (v, v + 4, p); }
        static FloatQuad twice (const float* p) noexcept { return { p[0], p[1], p[0], p[1] }; }
        void storeLow (float* p) const noexcept { std::copy (v, v + 2, p); }
        FloatQuad lowTwice() const noexcept { return { v[0], v[1], v[0], v[1] }; }
        FloatQuad highTwice() const noexcept { return { v[2], v[3], v[2], v[3] }; }
        float lane (int i) const noexcept { return v[i]; }

        // Calls op with the lane numbers 0 to 3 and gathers the results, which lets each operator
        // below state its scalar expression once.
        template <typename Op>
        static FloatQuad each (Op op) noexcept { return { op (0), op (1), op (2), op (3) }; }

        template <typename Op>
        static QuadMask eachMask (Op op) noexcept { return { { op (0), op (1), op (2), op (3) } }; }

        friend FloatQuad operator+ (FloatQuad a, FloatQuad b) noexcept { return each ([&] (int i) { return a.v[i] + b.v[i]; }); }
        friend FloatQuad operator- (FloatQuad a, FloatQuad b) noexcept { return each ([&] (int i) { return a.v[i] - b.v[i]; }); }
        friend FloatQuad operator* (FloatQuad a, FloatQuad b) noexcept { return each ([&] (int i) { return a.v[i] * b.v[i]; }); }
        friend FloatQuad operator- (FloatQuad a) noexcept { return each ([&] (int i) { return -a.v[i]; }); }
        friend QuadMask operator> (FloatQuad a, FloatQuad b) noexcept { return eachMask ([&] (int i) { return a.v[i] > b.v[i]; }); }
        friend QuadMask operator< (FloatQuad a, FloatQuad b) noexcept { return eachMask ([&] (int i) { return a.v[i] < b.v[i]; }); }
        friend QuadMask operator>= (FloatQuad a, FloatQuad b) noexcept { return eachMask ([&] (int i) { return a.v[i] >= b.v[i]; }); }
        friend QuadMask operator== (FloatQuad a, FloatQuad b) noexcept { return eachMask ([&] (int i) { return a.v[i] == b.v[i]; }); }
        friend FloatQuad minimum (FloatQuad a, FloatQuad b) noexcept { return each ([&] (int i) { return std::min (a.v[i], b.v[i]); }); }

        friend FloatQuad select (QuadMask m, FloatQuad yes, FloatQuad no) noexcept
        {
            return each ([&] (int i) { return m.m[i] ? yes.v[i] : no.v[i]; });
        }
    };
#endif

    // A crossover's low-pass and high-pass copies of one section for both channels: lanes
    // first low, second low, first high, second high; the same steps as Section::process.
    struct SectionQuad
    {
        // Coefficients and states are copies taken by the constructor. The sections themselves see
        // no progress until keep writes s1 and s2 back, so a run without keep would be forgotten
        // by the next block.
        FloatQuad b0, b1, b2, a1, a2, s1, s2;

        // Section is a private nested type of MultibandCompressor. As a deduced template parameter
        // it never has to be named here; the Band templates below work the same way.
        template <typename Section>
        static FloatQuad lanes (const std::array<Section*, 4>& s, float Section::*member) noexcept
        {
            return { s[0]->*member, s[1]->*member, s[2]->*member, s[3]->*member };
        }

        template <typename Section>
        explicit SectionQuad (const std::array<Section*, 4>& s) noexcept
            : b0 (lanes (s, &Section::b0)), b1 (lanes (s, &Section::b1)), b2 (lanes (s, &Section::b2)),
              a1 (lanes (s, &Section::a1)), a2 (lanes (s, &Section::a2)), s1 (lanes (s, &Section::s1)),
              s2 (lanes (s, &Section::s2))
        {
        }

        FloatQuad process (FloatQuad x) noexcept
        {
            const auto y = b0 * x + s1;
            // The order matters: y needs the old s1, and s1 needs the old s2, so s2 is replaced
            // last.
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        // A mono run leaves the second channel's states as they were.
        template <typename Section>
        void keep (const std::array<Section*, 4>& s, bool stereo) const noexcept
        {
            for (size_t lane = 0; lane < 4; ++lane)
            {
                // Even lanes belong to the first channel (its low-pass and high-pass), odd lanes
                // to the second.
                if (stereo || lane % 2 == 0)
                {
                    s[lane]->s1 = s1.lane ((int) lane);
                    s[lane]->s2 = s2.lane ((int) lane);
                }
            }
        }
    };

    // Two bands of both channels side by side (lanes first and second channel of one band, then
    // of the other): the same steps as applyBand.
    struct BandLanes
    {
        // level and gain change with every step; the other members stay fixed for the block.
        // levelWeight folds the conversion to decibels into the smoothing weight, so step takes
        // natural logarithms directly: a detector coefficient of 0.9 gives 0.1 * 8.686 = 0.8686.
        FloatQuad level, gain, levelWeight, detector, upper, lower;
        FloatQuad downFactor, downAmount, upFactor, upAmount, maxUpward;
        FloatQuad attack, release, attackWeight, releaseWeight;

        template <typename Band, typename Value>
        static FloatQuad lanes (const std::array<Band*, 4>& b, Value value) noexcept
        {
            return { value (*b[0]), value (*b[1]), value (*b[2]), value (*b[3]) };
        }

        // Chosen over the overload above when a pointer to a float member is passed, being the
        // more specialised template; lambdas take the other one.
        template <typename Band>
        static FloatQuad lanes (const std::array<Band*, 4>& b, float Band::*member) noexcept
        {
            return { b[0]->*member, b[1]->*member, b[2]->*member, b[3]->*member };
        }

        template <typename Band>
        explicit BandLanes (const std::array<Band*, 4>& b) noexcept
            : level (lanes (b, &Band::levelDb)), gain (lanes (b, &Band::gainDb)),
              levelWeight (lanes (b, [] (const Band& band) { return (1.0f - band.detectorCoefficient) * kDecibelsPerNeper; })),
              detector (lanes (b, &Band::detectorCoefficient)),
              upper (lanes (b, &Band::upperThresholdDb)), lower (lanes (b, &Band::lowerThresholdDb)),
              downFactor (lanes (b, &Band::downwardFactor)), downAmount (lanes (b, &Band::downAmount)),
              upFactor (lanes (b, &Band::upwardFactor)), upAmount (lanes (b, &Band::upAmount)),
              maxUpward (lanes (b, &Band::maxUpwardGainDb)),
              attack (lanes (b, &Band::attackCoefficient)), release (lanes (b, &Band::releaseCoefficient)),
              attackWeight (lanes (b, [] (const Band& band) { return 1.0f - band.attackCoefficient; })),
              releaseWeight (lanes (b, [] (const Band& band) { return 1.0f - band.releaseCoefficient; }))
        {
        }

        // The gains after a frame with these level logarithms.
        FloatQuad step (FloatQuad logs, FloatQuad depth) noexcept
        {
            level = levelWeight * logs + detector * level;

            // Both candidates are computed for every lane and the selects below pick one. For a
            // level 10 dB above the upper threshold with an amount of 1, down is -10 * 0.75 = -7.5
            // dB.
            const auto down = -(level - upper) * downFactor * downAmount;
            const auto up = minimum ((lower - level) * upFactor * upAmount, maxUpward);
            // The selects replace applyBand's nested conditions. Upper is tested after lower so
            // that it would win, as it does there, and the gate comes last so that it overrides a
            // lift. Depth scales the result only after the cap on the lift.
            auto target = select (level < lower, up, 0.0f);
            target = select (level > upper, down, target);
            target = select (level >= FloatQuad (kGateDb), target, 0.0f) * depth;

            // Both ways of the follower's step, then the one its choice takes: the comparison
            // then runs beside the steps instead of before them.
            const auto attacked = attackWeight * target + attack * gain;
            const auto released = releaseWeight * target + release * gain;
            // Attack governs every fall of the gain, including the fading of a lift, and release
            // every rise. The coefficients are the share of the old gain that is kept: with 0.9, a
            // gain of 0 and a target of -7.5, the next gain is -0.75 dB.
            gain = select (gain > target, attacked, released);
            return gain;
        }

        // Lanes `used` (a bit each) go back to their bands.
        template <typename Band>
        void keep (const std::array<Band*, 4>& b, int used) const noexcept
        {
            for (size_t lane = 0; lane < 4; ++lane)
            {
                // Skipped lanes leave their bands untouched. This matters when two lanes point at
                // the same band, as the high band's do, since the later lane would overwrite the
                // real result.
                if (((used >> lane) & 1) != 0)
                {
                    b[lane]->levelDb = level.lane ((int) lane);
                    b[lane]->gainDb = b[lane]->shownGainDb = gain.lane ((int) lane);
                }
            }
        }
    };
}

void designCrossoverSection (float coefficients[5], float frequency, double sampleRate, bool highPass)
{
    // A rate of zero or below falls back to 48 kHz, which keeps the division below defined.
    const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    // The upper limit is applied last and so wins over the 10 Hz floor at very low rates. At 48
    // kHz it is 21600 Hz. Staying below half the rate keeps sin (w) positive, and with it alpha,
    // which the section's stability rests on.
    const auto f = (double) std::min ((float) (rate * 0.45), std::max (frequency, 10.0f));
    const auto w = kTwoPi * f / rate;
    const auto cosw = std::cos (w);
    // sin (w) / (2 Q) with the Butterworth Q of 1 / sqrt (2), so 2 Q is sqrt (2).
    const auto alpha = std::sin (w) / std::sqrt (2.0);
    const auto a0 = 1.0 + alpha;

    // The numerator is symmetric, so b0 also serves as b2 below. The low-pass has a gain of 1 at 0
    // Hz: its numerator and denominator coefficients both sum to 2 (1 - cosw) / a0. The high-pass
    // numerator sums to 0 there.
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
    // Sets the running state only. Until updateCrossovers is called the sections keep their
    // default b0 of 1 and pass their input on unfiltered, and until setBandTargets the amounts are
    // 0, so no gain moves.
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

    // Reads the coefficients in the order designCrossoverSection writes them, and leaves s1 and s2
    // alone so that a redesign can happen in mid-stream.
    const auto apply = [] (Section& s, const float* c)
    {
        s.b0 = c[0];
        s.b1 = c[1];
        s.b2 = c[2];
        s.a1 = c[3];
        s.a2 = c[4];
    };

    // Both stages get the same coefficients: each is 3 dB down at the split frequency, so two in
    // series are 6 dB down, and the low and high outputs then sum to a flat magnitude.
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
        // Tuned to the second split, not the first: it gives the low band the phase shift that mid
        // and high pick up together in that split. With a different frequency the three bands
        // would no longer sum flat.
        allpass[ch].design (highSplitHz, sampleRate);
    }
}

void MultibandCompressor::setBandTargets (float attackCoefficient, float releaseCoefficient, float detectorCoefficient,
                                          const float upAmounts[kNumBands], const float downAmounts[kNumBands]) noexcept
{
    // Both channels get identical settings. Levels and gains are not touched, so after a change
    // the gain glides to its new target from where it is.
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
            // Negative amounts count as 0, which would otherwise turn a lift into a cut or a cut
            // into a lift. There is no upper limit here.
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
    // The two halves of a fourth-order Linkwitz-Riley split add up to the input with its
    // magnitudes kept and only its phase changed.
    float low, high;
    splitSample (set, x, low, high);
    return low + high;
}

float MultibandCompressor::applyBand (Band& band, float x, float depth) noexcept
{
    const auto c = band.detectorCoefficient;
    // Smooths in decibels, not in amplitude. With c = 0.9, a level of -100 and a sample of 0.1
    // (-20 dB), the new level is 0.1 * -20 + 0.9 * -100 = -92 dB.
    band.levelDb = (1.0f - c) * kDecibelsPerNeper * std::log (std::max (std::abs (x), kLevelFloor)) + c * band.levelDb;

    // Stays 0 below the gate and between the thresholds. The gain still moves there step by step
    // through the follower, so crossing the gate causes no jump.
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

    // Compares with the target after depth has scaled it, so turning depth down while a cut is
    // active raises the target and uses the release coefficient.
    const auto k = band.gainDb > target ? band.attackCoefficient : band.releaseCoefficient;
    band.gainDb = (1.0f - k) * target + k * band.gainDb;
    band.shownGainDb = band.gainDb;

    // A gain of exactly 0 dB returns the sample unchanged and saves the exponential; bandsBlock
    // makes the same choice per lane.
    return band.gainDb == 0.0f ? x : std::exp (band.gainDb * kNepersPerDecibel) * x;
}

float MultibandCompressor::processChannel (int channel, float x, float depth) noexcept
{
    float lowPart, highPart, mid, high;
    splitSample (firstSplit[channel], x, lowPart, highPart);
    // Only the low part needs the all-pass, because the high part goes through the second split
    // itself.
    const auto low = allpassSample (allpass[channel], lowPart);
    splitSample (secondSplit[channel], highPart, mid, high);

    auto* channelBands = bands[channel];
    return applyBand (channelBands[0], low, depth) + applyBand (channelBands[1], mid, depth)
           + applyBand (channelBands[2], high, depth);
}

void MultibandCompressor::process (float& first, float& second, bool stereo, float depth) noexcept
{
    first = processChannel (0, first, depth);

    // In mono the second sample, its filter states and its bands all stay as they were.
    if (stereo)
        second = processChannel (1, second, depth);

    for (int b = 0; b < kNumBands; ++b)
        bandGainDb[b] = bands[0][b].shownGainDb;
}

// The crossovers are fixed over the block and do not depend on the band gains, so they run
// first over the whole block, both channels side by side, and a crossover's low-pass and
// high-pass sections in the same vector. All three crossovers take their steps in one loop, so
// that their recursions' chains of dependent steps overlap. Frame i's bands land at
// frames + 6 i: the low band's pair of channels, the mid's, the high's.
QUORVEL_WIDE_VECTORS void MultibandCompressor::crossoverBlock (const float* in, float* frames, int numSamples, bool stereo) noexcept
{
    // Collects one stage of a crossover for both channels in the lane order SectionQuad expects:
    // first low, second low, first high, second high.
    const auto sections = [] (CrossoverSet* sets, int stage)
    {
        return std::array<Section*, 4> { &sets[0].lowPass[stage], &sets[1].lowPass[stage], &sets[0].highPass[stage],
                                         &sets[1].highPass[stage] };
    };

    const std::array<Section*, 4> all[6] = { sections (firstSplit, 0), sections (firstSplit, 1), sections (allpass, 0),
                                             sections (allpass, 1), sections (secondSplit, 0), sections (secondSplit, 1) };
    SectionQuad split0 (all[0]), split1 (all[1]), allpass0 (all[2]), allpass1 (all[3]), mid0 (all[4]), mid1 (all[5]);

    for (int i = 0; i < numSamples; ++i)
    {
        // lowPart goes to the low band through the all-pass, highPart splits into mid and high.
        const auto parts = split1.process (split0.process (FloatQuad::twice (in + 2 * i)));
        // The low parts of both channels feed the all-pass's low-pass and high-pass lanes alike.
        // Adding the upper half of the result to the lower then forms low + high per channel, as
        // allpassSample does.
        const auto throughAllpass = allpass1.process (allpass0.process (parts.lowTwice()));
        (throughAllpass + throughAllpass.highTwice()).storeLow (frames + 6 * i);
        // Fills the frame's places 2 to 5 in one store: mid first, mid second, high first, high
        // second.
        mid1.process (mid0.process (parts.highTwice())).store (frames + 6 * i + 2);
    }

    // Must list the quads in the same order as `all`, since the loop pairs them by index when it
    // writes the states back.
    SectionQuad* const quads[6] = { &split0, &split1, &allpass0, &allpass1, &mid0, &mid1 };

    for (int q = 0; q < 6; ++q)
        quads[q]->keep (all[q], stereo);
}

// applyBand over a block for every band of both channels: the logarithms of all of them
// first, then the two recursions with the bands side by side in the lanes of two vectors, then
// the exponentials. A mono block runs the second channel's lanes on its silent input and keeps
// nothing of them.
QUORVEL_WIDE_VECTORS void MultibandCompressor::bandsBlock (const float* frames, float* first, float* second, int numSamples,
                                      const float* depth, float* reduction) noexcept
{
    const auto stereo = second != nullptr;
    const auto count = 6 * numSamples;

    // Frame i's values at 6 i as in frames. The second vector takes four values from 6 i + 4;
    // its last two lanes, the next frame's first (or the zeros after the end), are never kept.
    float levels[6 * kMaxBlock + 2], gains[6 * kMaxBlock + 2];

    for (int j = 0; j < count; ++j)
        levels[j] = std::max (std::abs (frames[j]), kLevelFloor);

    // The last frame's high-band load starts at count - 2 and reaches count + 1, so these two
    // places must hold defined values.
    levels[count] = levels[count + 1] = 0.0f;
    wideExpLogFloat::log (levels, levels, count);

    const std::array<Band*, 4> lowAndMid { &bands[0][0], &bands[1][0], &bands[0][1], &bands[1][1] };
    // Three bands of two channels make six values, so this vector is half spare. Lanes 2 and 3
    // only repeat valid pointers for the constructor; what they compute comes from another band's
    // levels.
    const std::array<Band*, 4> highTwice { &bands[0][2], &bands[1][2], &bands[0][2], &bands[1][2] };
    BandLanes lowAndMidGains (lowAndMid), highGains (highTwice);

    // Frames must go upwards. The high band's store also covers the first two gains of the next
    // frame with its spare lanes, and the next pass overwrites them with the real low-band gains.
    // After the last frame they land in the two extra places.
    for (int i = 0; i < numSamples; ++i)
    {
        const FloatQuad frameDepth (depth[i]);
        lowAndMidGains.step (FloatQuad::load (levels + 6 * i), frameDepth).store (gains + 6 * i);
        highGains.step (FloatQuad::load (levels + 6 * i + 4), frameDepth).store (gains + 6 * i + 4);
    }

    // The bits name lanes: 0xf keeps all four, 0x5 lanes 0 and 2, the first channel's low and mid.
    // For the high band 0x3 keeps both channels and 0x1 the first alone.
    lowAndMidGains.keep (lowAndMid, stereo ? 0xf : 0x5);
    highGains.keep (highTwice, stereo ? 0x3 : 0x1);

    float factors[6 * kMaxBlock + 2];

    for (int j = 0; j < count; ++j)
        factors[j] = gains[j] * kNepersPerDecibel;

    // Defined values for the last load in `applied`, which reads two places beyond the converted
    // ones. The matching gains were filled by the spare lanes, and processBlock sets the matching
    // frames.
    factors[count] = factors[count + 1] = 0.0f;

    wideExpLogFloat::exp (factors, factors, count);

    // Each band's gain on its signal, then the three bands summed low, mid, high per channel.
    const auto applied = [&frames, &gains, &factors] (int j)
    {
        const auto x = FloatQuad::load (frames + j);
        const auto g = FloatQuad::load (gains + j);
        return select (g == 0.0f, x, FloatQuad::load (factors + j) * x);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto lowAndMidOut = applied (6 * i);
        const auto highOut = applied (6 * i + 4);
        // The sum adds mid to low and then high, the same grouping as in processChannel. Only the
        // lower half is stored, which drops the high vector's spare lanes.
        float sum[2];
        (lowAndMidOut + lowAndMidOut.highTwice() + highOut).storeLow (sum);
        first[i] = sum[0];

        if (stereo)
            second[i] = sum[1];
    }

    // Even places belong to the first channel, so the second one's reduction is not reported.
    // Gains of 3, -5 and -2 dB give 5; if all three bands are lifted the result is 0.
    for (int i = 0; i < numSamples; ++i)
        reduction[i] = std::max ({ 0.0f, -gains[6 * i], -gains[6 * i + 2], -gains[6 * i + 4] });
}

void MultibandCompressor::processBlock (float* first, float* second, int numSamples, const float* depth,
                                        float* reduction) noexcept
{
    const auto stereo = second != nullptr;
    // The buffers are sized by kMaxBlock, so numSamples must not exceed it; longer runs have to be
    // divided by the caller. The frames need two extra places for the last four-lane load.
    float input[2 * kMaxBlock], frames[6 * kMaxBlock + 2];

    // Copying the input first lets the output go back into the same arrays. A mono block fills the
    // second channel with zeros, whose results are discarded later.
    for (int i = 0; i < numSamples; ++i)
    {
        input[2 * i] = first[i];
        input[2 * i + 1] = stereo ? second[i] : 0.0f;
    }

    crossoverBlock (input, frames, numSamples, stereo);
    frames[6 * numSamples] = frames[6 * numSamples + 1] = 0.0f;
    bandsBlock (frames, first, second, numSamples, depth, reduction);

    // Shows the gains after the block's last sample only; the course within the block is available
    // through `reduction`.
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
            // Starts below the gate, so a band gets no gain until its smoothed level has climbed
            // to -62 dB. Coefficients, split frequencies and band settings survive a reset.
            band.levelDb = -100.0f;
            band.gainDb = 0.0f;
            band.shownGainDb = 0.0f;
        }
    }

    std::fill (std::begin (bandGainDb), std::end (bandGainDb), 0.0f);
}

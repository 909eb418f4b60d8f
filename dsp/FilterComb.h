#pragma once

#include "dsp/FilterCharacters.h"

#include <type_traits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// What one frame of the comb takes from the ramps: its delay, mix, feedback and drive, its
// character weight, and the notch, which both channels share.
struct CombFrame
{
    float delay, wet, feedback, drive, weight;
    float a1, a2, a3, k;

    // Gives a channel this frame's notch, for processCombSample.
    void tuneNotch (FilterDelayChannel& channel) const noexcept
    {
        channel.a1 = a1;
        channel.a2 = a2;
        channel.a3 = a3;
        channel.k = k;
    }
};

#if defined (__SSE2__)
// RingBuffer::Cursor::readFractional of two rings in two lanes; with `samePosition` both rings
// are at one write position and share the index arithmetic.
template <bool samePosition>
inline __m128 readFractionalPair (const RingBuffer::Cursor& a, const RingBuffer::Cursor& b,
                                  RingBuffer::FractionalDelay delay, uint32_t unpushed) noexcept
{
    if constexpr (samePosition)
    {
        const auto newest = a.writePosition + unpushed - 1u - delay.whole;
        const auto i0 = (size_t) (newest & a.mask), i1 = (size_t) ((newest - 1u) & a.mask);
        const auto x0 = _mm_setr_ps (a.storage[i0], b.storage[i0], 0.0f, 0.0f);
        const auto x1 = _mm_setr_ps (a.storage[i1], b.storage[i1], 0.0f, 0.0f);
        return _mm_add_ps (x0, _mm_mul_ps (_mm_sub_ps (x1, x0), _mm_set1_ps (delay.frac)));
    }
    else
    {
        return _mm_setr_ps (a.readFractional (delay, unpushed), b.readFractional (delay, unpushed), 0.0f, 0.0f);
    }
}
#endif

// out[ch][i] = 0 + processCombSample (channel ch, dry[ch][i], ...) * weight for the frames i
// from start on, `frameAt (j)` giving frame start + j. Both channels run in the lanes of one
// register with their rings' positions held in registers: the same operations in the same
// order as processCombSample, so the same bits.
template <typename FrameAt>
void runCombFrames (FilterDelayChannel* channels, int numChannels, float* const* out, const float* const* dry,
                    int start, int count, FrameAt&& frameAt) noexcept
{
    const auto stereo = numChannels > 1;
    auto& first = channels[0];
    auto& second = channels[stereo ? 1 : 0];

   #if defined (__SSE2__)
    // Rings of one size take the same split of every read.
    const auto size = first.inputRing.size();

    if (first.outputRing.size() == size && second.inputRing.size() == size && second.outputRing.size() == size)
    {
        auto in0 = first.inputRing.cursor(), in1 = second.inputRing.cursor();
        auto out0 = first.outputRing.cursor(), out1 = second.outputRing.cursor();
        const auto pair = [] (float a, float b) { return _mm_setr_ps (a, b, 0.0f, 0.0f); };
        const auto laneOne = [] (__m128 v) { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); };
        const auto set = [] (float v) { return _mm_set1_ps (v); };

        auto lowPass = pair (first.feedbackLowPass, second.feedbackLowPass);
        auto ic1 = pair (first.ic1, second.ic1), ic2 = pair (first.ic2, second.ic2);
        const auto coefficient = pair (first.feedbackCoefficient, second.feedbackCoefficient);

        // The saturation is a long chain of steps that no sample's recursion waits on: run in
        // a pass of its own over a stretch of frames, it overlaps from frame to frame. A stretch
        // ends before any of its frames reads the output ring where the stretch writes it.
        constexpr int kStretch = 64;
        __m128 xs[kStretch], dIns[kStretch], hps[kStretch], ys[kStretch];

        // One channel reads its ring in both lanes; two usually stand at one position.
        const auto samePositions = ! stereo || (in0.writePosition == in1.writePosition && out0.writePosition == out1.writePosition);

        const auto stretches = [&] (auto samePosition)
        {
            constexpr bool shared = decltype (samePosition)::value;

            for (int j0 = 0; j0 < count;)
            {
                auto m = 0;
                RingBuffer::FractionalDelay splits[kStretch];

                for (; m < kStretch && j0 + m < count; ++m)
                {
                    splits[m] = first.inputRing.clampDelay (frameAt (j0 + m).delay - 1.0f);

                    if ((uint32_t) m > splits[m].whole)
                        break;
                }

                for (int j = 0; j < m; ++j)
                {
                    const auto i = start + j0 + j;
                    const auto x0 = dry[0][i];
                    const auto x1 = stereo ? dry[1][i] : x0;

                    // The reads come before this sample's writes, so delay - 1 reaches `delay` samples back.
                    dIns[j] = readFractionalPair<shared> (in0, stereo ? in1 : in0, splits[j], 0u);
                    in0.push (x0);

                    if (stereo)
                        in1.push (x1);

                    // The stretch's own outputs are pushed after it, and no frame reads that far.
                    const auto fb = readFractionalPair<shared> (out0, stereo ? out1 : out0, splits[j], (uint32_t) j);
                    lowPass = _mm_add_ps (lowPass, _mm_mul_ps (_mm_sub_ps (fb, lowPass), coefficient));
                    hps[j] = _mm_sub_ps (fb, lowPass);
                    xs[j] = pair (x0, x1);
                }

                for (int j = 0; j < m; ++j)
                {
                    const CombFrame& f = frameAt (j0 + j);
                    auto hp = hps[j];

                    if (f.drive > 0.0001f)
                    {
                        const auto gain = set (6.0f * f.drive + 0.02f);
                        hp = _mm_div_ps (rationalTanh (_mm_mul_ps (hp, gain)), gain);
                    }

                    ys[j] = _mm_add_ps (_mm_mul_ps (set (f.feedback), hp),
                                        _mm_mul_ps (_mm_add_ps (xs[j], _mm_mul_ps (set (0.9f), dIns[j])), set (0.5263158f)));
                }

                for (int j = 0; j < m; ++j)
                {
                    const CombFrame& f = frameAt (j0 + j);
                    const auto i = start + j0 + j;
                    const auto x = xs[j], y = ys[j];
                    out0.push (_mm_cvtss_f32 (y));

                    if (stereo)
                        out1.push (laneOne (y));

                    const auto e = _mm_sub_ps (y, ic2);
                    const auto band = _mm_add_ps (_mm_mul_ps (set (f.a1), ic1), _mm_mul_ps (set (f.a2), e));
                    const auto low = _mm_add_ps (_mm_add_ps (ic2, _mm_mul_ps (set (f.a2), ic1)), _mm_mul_ps (set (f.a3), e));
                    ic1 = _mm_sub_ps (_mm_mul_ps (set (2.0f), band), ic1);
                    ic2 = _mm_sub_ps (_mm_mul_ps (set (2.0f), low), ic2);

                    const auto mixed = _mm_add_ps (x, _mm_mul_ps (set (f.wet), _mm_sub_ps (_mm_sub_ps (y, _mm_mul_ps (set (f.k), band)), x)));
                    const auto result = _mm_add_ps (_mm_setzero_ps(), _mm_mul_ps (mixed, set (f.weight)));
                    out[0][i] = _mm_cvtss_f32 (result);

                    if (stereo)
                        out[1][i] = laneOne (result);
                }

                j0 += m;
            }
        };

        if (samePositions)
            stretches (std::true_type {});
        else
            stretches (std::false_type {});

        first.inputRing.finish (in0);
        first.outputRing.finish (out0);
        first.feedbackLowPass = _mm_cvtss_f32 (lowPass);
        first.ic1 = _mm_cvtss_f32 (ic1);
        first.ic2 = _mm_cvtss_f32 (ic2);

        if (stereo)
        {
            second.inputRing.finish (in1);
            second.outputRing.finish (out1);
            second.feedbackLowPass = laneOne (lowPass);
            second.ic1 = laneOne (ic1);
            second.ic2 = laneOne (ic2);
        }

        return;
    }
   #endif

    for (int j = 0; j < count; ++j)
    {
        const CombFrame& f = frameAt (j);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            f.tuneNotch (channels[ch]);
            out[ch][start + j] = 0.0f + processCombSample (channels[ch], dry[ch][start + j], f.delay, f.wet, f.feedback, f.drive)
                                            * f.weight;
        }
    }
}

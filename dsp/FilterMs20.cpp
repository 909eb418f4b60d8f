#include "dsp/FilterMs20.h"

#include "dsp/ChannelPair.h"
#include "dsp/VectorisedLoop.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// For the per-frame lambdas of the lanes' loop, which must not become calls.
#if defined (__GNUC__)
 #define QUORVEL_INLINE_LAMBDA __attribute__ ((always_inline))
#else
 #define QUORVEL_INLINE_LAMBDA
#endif

namespace
{
    // Beyond this the rational function has reached +-1 to within its error.
    constexpr float kSaturatorLimit = 7.90531110763549805f;

    // The loop saturates while N is above this; below it the loop is linear.
    constexpr float kSaturationThreshold = 0.03f;

    // The same comparisons as the SSE min and max, so a lane and a float give the same bits.
    QUORVEL_INLINE_KERNEL float clampMagnitude (float x, float limit) noexcept
    {
        const auto low = x > -limit ? x : -limit;
        return low < limit ? low : limit;
    }

    QUORVEL_INLINE_KERNEL FloatPair clampMagnitude (FloatPair x, float limit) noexcept
    {
       #if defined (__SSE2__)
        return FloatPair (_mm_min_ps (_mm_max_ps (x.v, _mm_set1_ps (-limit)), _mm_set1_ps (limit)));
       #else
        return { clampMagnitude (x.first(), limit), clampMagnitude (x.second(), limit) };
       #endif
    }

    QUORVEL_INLINE_KERNEL float atLeast (float x, float floor) noexcept
    {
        return x > floor ? x : floor;
    }

    QUORVEL_INLINE_KERNEL FloatPair atLeast (FloatPair x, float floor) noexcept
    {
       #if defined (__SSE2__)
        return FloatPair (_mm_max_ps (x.v, _mm_set1_ps (floor)));
       #else
        return { atLeast (x.first(), floor), atLeast (x.second(), floor) };
       #endif
    }

    // Below this x^2 moves the result by about an ulp at most, while the products with the
    // fourth powers of smaller ones would be denormal: slow where denormals are not flushed.
    constexpr float kSquareFloor = 2.0e-7f;

    template <typename V>
    QUORVEL_INLINE_KERNEL V saturator (V x) noexcept
    {
        const auto xc = clampMagnitude (x, kSaturatorLimit);
        const V z = atLeast (xc * xc, kSquareFloor);
        const V z2 = z * z;
        const V z4 = z2 * z2;

        const V p01 = V (4.89352455891786e-03f) + V (6.37261928875436e-04f) * z;
        const V p23 = V (1.48572235717979e-05f) + V (5.12229709037114e-08f) * z;
        const V p45 = V (-8.60467152213735e-11f) + V (2.00018790482477e-13f) * z;
        const V p = (p01 + p23 * z2) + (p45 + V (-2.76076847742355e-16f) * z2) * z4;

        const V q01 = V (4.89352518554385e-03f) + V (2.26843463243900e-03f) * z;
        const V q23 = V (1.18534705686654e-04f) + V (1.19825839466702e-06f) * z;
        const V q = q01 + q23 * z2;

        return xc * p / q;
    }

    // One section's coefficients for one sample: its one-pole gain, and the weights of its
    // input and of its trail in the saturator input.
    struct Loop
    {
        float gain, input, state1, state2, trailInput, trailSaturated;
    };

    struct Step
    {
        Loop low, high;
        float inverse;      // the saturator's output scale back to the loop's
        bool saturates;
    };

    inline bool saturates (float saturation) noexcept { return saturation > kSaturationThreshold; }

    inline float inverseScale (float saturation) noexcept
    {
        const auto inverse = 1.0f / saturation;
        return saturates (saturation) ? inverse : 1.0f;
    }

    // The saturator input is N u with u = (in + K (s1 (1 - A)^2 - s2 (1 - A))) S - in for the
    // low-pass and u = (in + K (s2 (1 - B) - s1 (1 - B) B)) S - in for the high-pass, S the
    // loop gain 1 / (1 - K G (1 - G)); s1 and s2 written out as the previous sample's one-pole
    // steps of its trail (gain G' of that sample) give these weights.
    QUORVEL_INLINE_KERNEL Loop lowLoop (float A, float before, float feedback, float scale, float beforeInverse) noexcept
    {
        const auto c = 1.0f - A;
        const auto S = 1.0f / (1.0f - feedback * A * c);
        const auto g = scale * feedback * S * c;
        const auto twice = 2.0f * before;
        const auto trail = g * (twice * (c - before));
        return { A, g * A, g * (c * (1.0f - twice) - twice * (1.0f - before)), g * (twice - 1.0f), trail, trail * beforeInverse };
    }

    QUORVEL_INLINE_KERNEL Loop highLoop (float B, float before, float feedback, float scale, float beforeInverse) noexcept
    {
        const auto b = 1.0f - B;
        const auto S = 1.0f / (1.0f - feedback * B * b);
        const auto g = scale * feedback * S * b;
        const auto twice = 2.0f * before;
        const auto trail = g * (twice * ((1.0f - before) - B));
        return { B, g * B, g * -(twice * (1.0f - before) + B * (1.0f - twice)), g * (1.0f - twice), trail, trail * beforeInverse };
    }

    // The inverse scales given, those of now's and before's saturations.
    QUORVEL_INLINE_KERNEL Step stepFor (const Ms20Tuning& now, const Ms20Tuning& before, float nowInverse,
                                        float beforeInverse) noexcept
    {
        const auto scale = saturates (now.saturation) ? now.saturation : 1.0f;
        return { lowLoop (now.A, before.A, now.feedback, scale, beforeInverse),
                 highLoop (now.B, before.B, now.feedback, scale, beforeInverse),
                 nowInverse, saturates (now.saturation) };
    }

    QUORVEL_INLINE_KERNEL Step stepFor (const Ms20Tuning& now, const Ms20Tuning& before) noexcept
    {
        return stepFor (now, before, inverseScale (now.saturation), inverseScale (before.saturation));
    }

    // A run's steps field by field, so that they are computed as vectors.
    struct Steps
    {
        float lowGain[kMs20MaxRun], lowInput[kMs20MaxRun], lowState1[kMs20MaxRun], lowState2[kMs20MaxRun],
              lowTrailInput[kMs20MaxRun], lowTrailSaturated[kMs20MaxRun];
        float highGain[kMs20MaxRun], highInput[kMs20MaxRun], highState1[kMs20MaxRun], highState2[kMs20MaxRun],
              highTrailInput[kMs20MaxRun], highTrailSaturated[kMs20MaxRun];
        float inverse[kMs20MaxRun], saturation[kMs20MaxRun];

        QUORVEL_INLINE_KERNEL void set (int j, const Step& s, float frameSaturation) noexcept
        {
            lowGain[j] = s.low.gain;
            lowInput[j] = s.low.input;
            lowState1[j] = s.low.state1;
            lowState2[j] = s.low.state2;
            lowTrailInput[j] = s.low.trailInput;
            lowTrailSaturated[j] = s.low.trailSaturated;
            highGain[j] = s.high.gain;
            highInput[j] = s.high.input;
            highState1[j] = s.high.state1;
            highState2[j] = s.high.state2;
            highTrailInput[j] = s.high.trailInput;
            highTrailSaturated[j] = s.high.trailSaturated;
            inverse[j] = s.inverse;
            saturation[j] = frameSaturation;
        }

        Step at (int j) const noexcept
        {
            return { { lowGain[j], lowInput[j], lowState1[j], lowState2[j], lowTrailInput[j], lowTrailSaturated[j] },
                     { highGain[j], highInput[j], highState1[j], highState2[j], highTrailInput[j], highTrailSaturated[j] },
                     inverse[j], saturates (saturation[j]) };
        }
    };

    // Steps 1 .. count - 1 of a run, each from its frame's settings and the frame before.
    QUORVEL_WIDE_VECTORS void stepsAhead (const Ms20Run& run, int count, Steps& steps) noexcept
    {
        // Each frame's inverse scale once, for its own step and the next's.
        float inverses[kMs20MaxRun];

        QUORVEL_VECTORISED_LOOP
        for (int j = 0; j < count; ++j)
            inverses[j] = inverseScale (run.saturation[j]);

        QUORVEL_VECTORISED_LOOP
        for (int j = 1; j < count; ++j)
        {
            steps.set (j, stepFor (run.tuning (j), run.tuning (j - 1), inverses[j], inverses[j - 1]), run.saturation[j]);
        }
    }

    // A section's states and trail, for one channel (float) or two (FloatPair).
    template <typename V>
    struct Section
    {
        V s0, s1, s2;
        V state1, state2, input, saturated;
    };

    // A step's coefficients in every lane.
    template <typename V>
    struct LaneLoop
    {
        V gain, input, state1, state2, trailInput, trailSaturated;

        explicit LaneLoop (const Loop& k) noexcept
            : gain (k.gain), input (k.input), state1 (k.state1), state2 (k.state2), trailInput (k.trailInput),
              trailSaturated (k.trailSaturated)
        {
        }
    };

    template <typename V>
    struct LaneStep
    {
        LaneLoop<V> low, high;
        V inverse;
        bool saturates;

        explicit LaneStep (const Step& s) noexcept : low (s.low), high (s.high), inverse (s.inverse), saturates (s.saturates) {}
    };

    template <typename V>
    QUORVEL_INLINE_KERNEL V saturatorInput (const Section<V>& s, V in, const LaneLoop<V>& k) noexcept
    {
        return (k.input * in + ((k.state1 * s.state1 + k.state2 * s.state2) + k.trailInput * s.input))
               + k.trailSaturated * s.saturated;
    }

    template <typename V>
    QUORVEL_INLINE_KERNEL V saturate (V u, const LaneStep<V>& step) noexcept
    {
        return step.saturates ? saturator (u) : u;
    }

    // The one-pole step with gain G: v = (in - s) G, out = v + s, s = out + v.
    template <typename V>
    QUORVEL_INLINE_KERNEL V onePole (V in, V& s, V G) noexcept
    {
        const V v = (in - s) * G;
        const V out = v + s;
        s = out + v;
        return out;
    }

    template <typename V>
    QUORVEL_INLINE_KERNEL V lowPass (Section<V>& s, V x, const LaneStep<V>& step) noexcept
    {
        const auto A = step.low.gain;
        const auto l1 = onePole (x, s.s0, A);
        const auto r = saturate (saturatorInput (s, l1, step.low), step);
        const auto y = l1 + r * step.inverse;
        s.state1 = s.s1;
        s.state2 = s.s2;
        s.input = l1;
        s.saturated = r;
        const auto l2 = onePole (y, s.s1, A);
        onePole (l2, s.s2, A);
        return l2;
    }

    template <typename V>
    QUORVEL_INLINE_KERNEL V highPass (Section<V>& s, V x, const LaneStep<V>& step) noexcept
    {
        const auto B = step.high.gain;
        const auto h1 = x - onePole (x, s.s0, B);
        const auto r = saturate (saturatorInput (s, h1, step.high), step);
        const auto w = h1 + r * step.inverse;
        s.state1 = s.s1;
        s.state2 = s.s2;
        s.input = h1;
        s.saturated = r;
        const auto h2 = w - onePole (w, s.s1, B);
        onePole (h2, s.s2, B);
        return h2;
    }

    Section<float> loadSection (const float* state, const Ms20Trail& trail) noexcept
    {
        return { state[0], state[1], state[2], trail.state1, trail.state2, trail.input, trail.saturated };
    }

    void storeSection (const Section<float>& s, float* state, Ms20Trail& trail) noexcept
    {
        state[0] = s.s0;
        state[1] = s.s1;
        state[2] = s.s2;
        trail = { s.state1, s.state2, s.input, s.saturated };
    }

    Section<FloatPair> loadSection (const Section<float>& a, const Section<float>& b) noexcept
    {
        return { { a.s0, b.s0 }, { a.s1, b.s1 }, { a.s2, b.s2 }, { a.state1, b.state1 }, { a.state2, b.state2 },
                 { a.input, b.input }, { a.saturated, b.saturated } };
    }

    void storeSection (const Section<FloatPair>& s, Section<float>& a, Section<float>& b) noexcept
    {
        a = { s.s0.first(), s.s1.first(), s.s2.first(), s.state1.first(), s.state2.first(), s.input.first(), s.saturated.first() };
        b = { s.s0.second(), s.s1.second(), s.s2.second(), s.state1.second(), s.state2.second(), s.input.second(),
              s.saturated.second() };
    }

    // The channels' sections in lanes for a run, written back when it ends.
    template <typename V>
    struct Lanes;

    template <>
    struct Lanes<float>
    {
        explicit Lanes (Ms20Channel* c) noexcept
            : channel (c[0]), low (loadSection (c[0].lowState, c[0].lowTrail)), high (loadSection (c[0].highState, c[0].highTrail))
        {
        }

        ~Lanes()
        {
            storeSection (low, channel.lowState, channel.lowTrail);
            storeSection (high, channel.highState, channel.highTrail);
        }

        static float load (const float* const* p, int i) noexcept { return p[0][i]; }
        static void store (float* const* p, int i, float y) noexcept { p[0][i] = y; }

        Ms20Channel& channel;
        Section<float> low, high;
    };

    template <>
    struct Lanes<FloatPair>
    {
        explicit Lanes (Ms20Channel* c) noexcept
            : channels (c),
              low (loadSection (loadSection (c[0].lowState, c[0].lowTrail), loadSection (c[1].lowState, c[1].lowTrail))),
              high (loadSection (loadSection (c[0].highState, c[0].highTrail), loadSection (c[1].highState, c[1].highTrail)))
        {
        }

        ~Lanes()
        {
            Section<float> a, b;
            storeSection (low, a, b);
            storeSection (a, channels[0].lowState, channels[0].lowTrail);
            storeSection (b, channels[1].lowState, channels[1].lowTrail);
            storeSection (high, a, b);
            storeSection (a, channels[0].highState, channels[0].highTrail);
            storeSection (b, channels[1].highState, channels[1].highTrail);
        }

        static FloatPair load (const float* const* p, int i) noexcept { return { p[0][i], p[1][i] }; }

        static void store (float* const* p, int i, FloatPair y) noexcept
        {
            p[0][i] = y.first();
            p[1][i] = y.second();
        }

        Ms20Channel* channels;
        Section<FloatPair> low, high;
    };

    // Frames start .. start + count - 1, frame j with frames.step (j), frames.engage (j) and
    // frames.weight (j).
    // Frames by value, so that the output, which could alias them, does not make them reload.
    template <typename V, typename Frames>
    QUORVEL_INLINE_KERNEL void runFrames (Ms20Channel* channels, const float* const* dry, float* const* out, int start, int count,
                    const Frames frames) noexcept
    {
        Lanes<V> lanes (channels);
        auto low = lanes.low;
        auto high = lanes.high;
        const auto lanesHeld = frames.template held<V>();

        // The high-pass runs four frames behind the low-pass, so that both recursions are ready
        // to go on at about the same time instead of the high-pass waiting on each low-pass
        // output; each section still takes its frames in order.
        constexpr int lag = 4;
        V lowOut[lag], dryIn[lag];

        const auto lowFrame = [&] (int j) QUORVEL_INLINE_LAMBDA
        {
            const auto x = Lanes<V>::load (dry, start + j);
            lowOut[j % lag] = lowPass (low, x, frames.template step<V> (j, lanesHeld));
            dryIn[j % lag] = x;
        };

        const auto highFrame = [&] (int k) QUORVEL_INLINE_LAMBDA
        {
            const auto x = dryIn[k % lag];
            auto y = highPass (high, lowOut[k % lag], frames.template step<V> (k, lanesHeld));
            const auto engage = frames.engage (k);

            if (engage < 1.0f)
                y = x + (y - x) * V (engage);

            Lanes<V>::store (out, start + k, V (0.0f) + y * V (frames.weight (k)));
        };

        const auto lead = std::min (lag, count);

        for (int j = 0; j < lead; ++j)
            lowFrame (j);

       #if defined (__SSE2__)
        if constexpr (std::is_same_v<V, FloatPair>)
        {
            // Both sections of both channels in the four lanes of one register, the low-pass's
            // in the lower two: the same operations lane by lane as the sections alone.
            const auto join = [] (FloatPair lowPair, FloatPair highPair) { return FloatPair (_mm_movelh_ps (lowPair.v, highPair.v)); };
            const auto lower = [] (FloatPair both) { return FloatPair (_mm_movelh_ps (both.v, _mm_setzero_ps())); };
            const auto upper = [] (FloatPair both) { return FloatPair (_mm_movehl_ps (_mm_setzero_ps(), both.v)); };
            // The lower two lanes of one and the upper two of the other, in one shuffle.
            const auto lowThenHigh = [] (FloatPair lowLanes, FloatPair highLanes)
            {
                return FloatPair (_mm_shuffle_ps (lowLanes.v, highLanes.v, _MM_SHUFFLE (3, 2, 1, 0)));
            };

            auto s0 = join (low.s0, high.s0), s1 = join (low.s1, high.s1), s2 = join (low.s2, high.s2);
            auto state1 = join (low.state1, high.state1), state2 = join (low.state2, high.state2);
            auto input = join (low.input, high.input), saturated = join (low.saturated, high.saturated);
            const auto fusedHeld = frames.fusedHeld();

            for (int j = lag; j < count; ++j)
            {
                const auto k = j - lag;
                const auto& f = frames.fused (j, k, fusedHeld);
                const auto x = Lanes<V>::load (dry, start + j);
                const auto in = join (x, lowOut[k % lag]);

                const auto lp = onePole (in, s0, f.gain);
                const auto first = lowThenHigh (lp, in - lp);
                const auto u = (f.input * first + ((f.state1 * state1 + f.state2 * state2) + f.trailInput * input))
                               + f.trailSaturated * saturated;
                FloatPair r = u;

                if (f.lowSaturates && f.highSaturates)
                    r = saturator (u);
                else if (f.lowSaturates || f.highSaturates)
                    r = f.lowSaturates ? lowThenHigh (saturator (u), u) : lowThenHigh (u, saturator (u));

                const auto y = first + r * f.inverse;
                state1 = s1;
                state2 = s2;
                input = first;
                saturated = r;
                const auto o1 = onePole (y, s1, f.gain);
                const auto second = lowThenHigh (o1, y - o1);
                onePole (second, s2, f.gain);

                auto h2 = upper (second);
                const auto dryK = dryIn[k % lag];
                const auto engage = frames.engage (k);

                if (engage < 1.0f)
                    h2 = dryK + (h2 - dryK) * V (engage);

                Lanes<V>::store (out, start + k, V (0.0f) + h2 * V (frames.weight (k)));
                lowOut[j % lag] = lower (second);
                dryIn[j % lag] = x;
            }

            low = { lower (s0), lower (s1), lower (s2), lower (state1), lower (state2), lower (input), lower (saturated) };
            high = { upper (s0), upper (s1), upper (s2), upper (state1), upper (state2), upper (input), upper (saturated) };
        }
        else
       #endif
        {
            for (int j = lag; j < count; ++j)
            {
                highFrame (j - lag);
                lowFrame (j);
            }
        }

        for (int k = std::max (0, count - lag); k < count; ++k)
            highFrame (k);

        lanes.low = low;
        lanes.high = high;
    }

   #if defined (__SSE2__)
    // The low-pass's coefficients of one frame in the lower lanes and the high-pass's of another
    // in the upper ones.
    struct FusedStep
    {
        FloatPair gain, input, state1, state2, trailInput, trailSaturated, inverse;
        bool lowSaturates, highSaturates;

        FusedStep (const Step& l, const Step& h) noexcept
            : gain (pair (l.low.gain, h.high.gain)), input (pair (l.low.input, h.high.input)),
              state1 (pair (l.low.state1, h.high.state1)), state2 (pair (l.low.state2, h.high.state2)),
              trailInput (pair (l.low.trailInput, h.high.trailInput)),
              trailSaturated (pair (l.low.trailSaturated, h.high.trailSaturated)), inverse (pair (l.inverse, h.inverse)),
              lowSaturates (l.saturates), highSaturates (h.saturates)
        {
        }

        static FloatPair pair (float lowValue, float highValue) noexcept
        {
            return FloatPair (_mm_setr_ps (lowValue, lowValue, highValue, highValue));
        }
    };
   #else
    struct FusedStep
    {
        FusedStep (const Step&, const Step&) noexcept {}
    };
   #endif

    struct HeldFrames
    {
        Step heldStep;
        float engageAmount, weightAmount;

        template <typename V>
        LaneStep<V> held() const noexcept { return LaneStep<V> (heldStep); }

        template <typename V>
        const LaneStep<V>& step (int, const LaneStep<V>& lanes) const noexcept { return lanes; }

        FusedStep fusedHeld() const noexcept { return FusedStep (heldStep, heldStep); }
        const FusedStep& fused (int, int, const FusedStep& both) const noexcept { return both; }

        float engage (int) const noexcept { return engageAmount; }
        float weight (int) const noexcept { return weightAmount; }
    };

    struct MovingFrames
    {
        const Steps& steps;
        const Ms20Run& run;
        int offset;

        template <typename V>
        bool held() const noexcept { return false; }

        template <typename V>
        LaneStep<V> step (int j, bool) const noexcept { return LaneStep<V> (steps.at (offset + j)); }

        bool fusedHeld() const noexcept { return false; }
        FusedStep fused (int lowFrame, int highFrame, bool) const noexcept { return FusedStep (steps.at (offset + lowFrame), steps.at (offset + highFrame)); }

        float engage (int j) const noexcept { return run.engage[offset + j]; }
        float weight (int j) const noexcept { return run.weight[offset + j]; }
    };

    bool sameTuning (const Ms20Tuning& a, const Ms20Tuning& b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (Ms20Tuning)) == 0;
    }

    // The first frame of a run, whose step each channel takes with its own previous settings.
    QUORVEL_INLINE_KERNEL void runEntryFrame (Ms20Channel* channels, int numChannels, const float* const* dry, float* const* out, int start,
                        const Ms20Tuning& tuning, float engage, float weight) noexcept
    {
       #if defined (__SSE2__)
        if (numChannels == 2 && sameTuning (channels[0].tuned, channels[1].tuned))
        {
            runFrames<FloatPair> (channels, dry, out, start, 1, HeldFrames { stepFor (tuning, channels[0].tuned), engage, weight });
            channels[0].tuned = channels[1].tuned = tuning;
            return;
        }
       #endif

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* const in[] = { dry[ch] };
            float* const to[] = { out[ch] };
            runFrames<float> (channels + ch, in, to, start, 1, HeldFrames { stepFor (tuning, channels[ch].tuned), engage, weight });
            channels[ch].tuned = tuning;
        }
    }

    template <typename Frames>
    QUORVEL_INLINE_KERNEL void runOnChannels (Ms20Channel* channels, int numChannels, const float* const* dry, float* const* out, int start,
                        int count, const Frames& frames) noexcept
    {
       #if defined (__SSE2__)
        if (numChannels == 2)
        {
            runFrames<FloatPair> (channels, dry, out, start, count, frames);
            return;
        }
       #endif

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* const in[] = { dry[ch] };
            float* const to[] = { out[ch] };
            runFrames<float> (channels + ch, in, to, start, count, frames);
        }
    }
}

float ms20Tanh (float x) noexcept
{
    return saturator (x);
}

QUORVEL_WIDE_VECTORS void processMs20Held (Ms20Channel* channels, int numChannels, const float* const* dry, float* const* out, int start,
                      int count, const Ms20Tuning& tuning, float engage, float weight) noexcept
{
    if (count < 1)
        return;

    runEntryFrame (channels, numChannels, dry, out, start, tuning, engage, weight);
    runOnChannels (channels, numChannels, dry, out, start + 1, count - 1, HeldFrames { stepFor (tuning, tuning), engage, weight });
}

QUORVEL_WIDE_VECTORS void processMs20Moving (Ms20Channel* channels, int numChannels, const float* const* dry, float* const* out, int start,
                        int count, const Ms20Run& run) noexcept
{
    if (count < 1)
        return;

    Steps steps;
    stepsAhead (run, count, steps);

    // The first frame's step as the channels' previous settings give it: one for both lanes
    // unless the channels last ran with different settings.
    if (numChannels == 1 || sameTuning (channels[0].tuned, channels[1].tuned))
    {
        steps.set (0, stepFor (run.tuning (0), channels[0].tuned), run.saturation[0]);
        runOnChannels (channels, numChannels, dry, out, start, count, MovingFrames { steps, run, 0 });
    }
    else
    {
        runEntryFrame (channels, numChannels, dry, out, start, run.tuning (0), run.engage[0], run.weight[0]);
        runOnChannels (channels, numChannels, dry, out, start + 1, count - 1, MovingFrames { steps, run, 1 });
    }

    const auto last = run.tuning (count - 1);

    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch].tuned = last;
}

float processMs20Sample (Ms20Channel& channel, float x, const Ms20Tuning& tuning) noexcept
{
    const LaneStep<float> step (stepFor (tuning, channel.tuned));
    channel.tuned = tuning;
    Lanes<float> lanes (&channel);
    return highPass (lanes.high, lowPass (lanes.low, x, step), step);
}

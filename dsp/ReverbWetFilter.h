#pragma once

#include "dsp/ReverbTankKernels.h"

// The reverb's wet cut filters and tilt, both channels as the lanes of one register, with
// their states copied out of the module for a chunk. The tank can run it in the loop of its
// own output band limit, so that the two recursions overlap instead of running one after
// the other.
struct ReverbWetFilter
{
    // Both channels in the first two lanes of a full register, the others at 0: a full
    // register's constants can be memory operands, where the two-lane one's go through the
    // integer registers once the vector registers run out.
   #if defined (__GNUC__)
    using Lanes = float __attribute__ ((vector_size (16)));
   #else
    using Lanes = tankKernels::StereoLanes;
   #endif
    static constexpr int kCutStages = 2;

    Lanes low[kCutStages], high[kCutStages], lowCoefficient[kCutStages], highCoefficient[kCutStages];
    Lanes tilt, tiltCoefficient, highGain, lowGain;
    bool tilted = false;

    QUORVEL_INLINE_KERNEL Lanes cut (Lanes x) noexcept
    {
        for (int stage = 0; stage < kCutStages; ++stage)
        {
            low[stage] += (x - low[stage]) * lowCoefficient[stage];
            x -= low[stage];
            high[stage] += (x - high[stage]) * highCoefficient[stage];
            x = high[stage];
        }

        return x;
    }

    // The tilt of what the cut filters pass.
    QUORVEL_INLINE_KERNEL Lanes tiltStep (Lanes x) noexcept
    {
        tilt += (x - tilt) * tiltCoefficient;
        return (x - tilt) * highGain + tilt * lowGain;
    }

    template <bool withTilt>
    QUORVEL_INLINE_KERNEL Lanes step (Lanes x) noexcept
    {
        x = cut (x);

        if constexpr (withTilt)
            x = tiltStep (x);

        return x;
    }

    // step as stages for tankKernels::runStaggered: each cut stage's low cut, then its high
    // cut, then the tilt.
    template <bool withTilt>
    static constexpr int kStages = 2 * kCutStages + (withTilt ? 1 : 0);

    template <int index>
    QUORVEL_INLINE_KERNEL Lanes stage (Lanes x) noexcept
    {
        constexpr auto cutStage = index / 2;

        if constexpr (index == 2 * kCutStages)
        {
            return tiltStep (x);
        }
        else if constexpr (index % 2 == 0)
        {
            low[cutStage] += (x - low[cutStage]) * lowCoefficient[cutStage];
            return x - low[cutStage];
        }
        else
        {
            high[cutStage] += (x - high[cutStage]) * highCoefficient[cutStage];
            return high[cutStage];
        }
    }

    QUORVEL_INLINE_KERNEL Lanes step (Lanes x) noexcept
    {
        return tilted ? step<true> (x) : step<false> (x);
    }
};

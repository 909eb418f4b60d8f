#pragma once

#include "dsp/FloatCompare.h"

#include <juce_audio_basics/juce_audio_basics.h>

// JUCE 7's setTargetValue restarts the ramp for a target that differs by any amount. A
// target within float rounding of the current one is kept instead, so a setting that
// moves by an ulp starts no ramp and leaves a neutral module on its exact path.
template <typename SmoothingType>
void setTargetUnlessNearlyEqual (juce::SmoothedValue<float, SmoothingType>& smoother, float target) noexcept
{
    if (! nearlyEqual (target, smoother.getTargetValue()))
        smoother.setTargetValue (target);
}

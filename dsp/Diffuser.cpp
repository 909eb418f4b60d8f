/*
 * Sizes the all-pass ring for the sample rate and keeps its delay at two samples or more.
 */
#include "dsp/Diffuser.h"

#include <algorithm>

void Diffuser::configure (float nominalLength, float rateScale, float coefficientToUse)
{
    const auto n = (int) (nominalLength * rateScale);
    ring.resize (n + 26);
    delay = std::max (2, n);
    coefficient = coefficientToUse;
}

#include "dsp/Diffuser.h"

#include <algorithm>

void Diffuser::configure (float nominalLength, float rateScale, float coefficientToUse)
{
    const auto n = (int) (nominalLength * rateScale);
    ring.resize (n + 26);
    delay = std::max (2, n);
    coefficient = coefficientToUse;
}

void Diffuser::processBlock (float* x, int n) noexcept
{
    float history[kMaxBlock], written[kMaxBlock];

    // Frame i reads what was written `delay` samples before it: delay - 1 - i writes before
    // the newest one at the start of the run.
    const auto* r = ring.history ((uint32_t) (delay - n), n, history);

    for (int i = 0; i < n; ++i)
    {
        const auto w = x[i] + coefficient * r[i];
        written[i] = w;
        x[i] = r[i] - coefficient * w;
    }

    ring.pushBlock (written, n);
}

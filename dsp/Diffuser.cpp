#include "dsp/Diffuser.h"

#include "dsp/VectorisedLoop.h"

#include <algorithm>

void Diffuser::configure (float nominalLength, float rateScale, float coefficientToUse)
{
    const auto n = (int) (nominalLength * rateScale);
    ring.resize (n + 26);
    delay = std::max (2, n);
    coefficient = coefficientToUse;
}

QUORVEL_WIDE_VECTORS void Diffuser::processBlock (float* x, int n) noexcept
{
    float history[kMaxBlock], written[kMaxBlock];

    // Frame i reads what was written `delay` samples before it: delay - 1 - i writes before
    // the newest one at the start of the run.
    const auto* r = ring.history ((uint32_t) (delay - n), n, history);

    // The run's writes go straight into the ring where they do not wrap. In a ring shorter
    // than delay + n, write i lands on the slot of read i - (size - delay), read before it.
    auto* const direct = ring.nextWrites (n);
    auto* const w = direct != nullptr ? direct : written;

    for (int i = 0; i < n; ++i)
    {
        const auto y = x[i] + coefficient * r[i];
        w[i] = y;
        x[i] = r[i] - coefficient * y;
    }

    if (direct != nullptr)
        ring.skipWritten (n);
    else
        ring.pushBlock (written, n);
}

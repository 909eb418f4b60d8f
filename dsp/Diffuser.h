#pragma once

#include "dsp/RingBuffer.h"

// Schroeder all-pass: (-g + z^-D) / (1 - g z^-D).
class Diffuser
{
public:
    // nominalLength is in samples at 48 kHz; rateScale is the sample rate over 48000.
    void configure (float nominalLength, float rateScale, float coefficientToUse);

    float processSample (float x) noexcept
    {
        // Reading before this sample's write: delay - 1 is the value written `delay` samples ago.
        // The ring always holds more than delay + 2 samples, so this whole-sample read is the
        // fractional read at delay - 1 without its clamp and interpolation.
        const auto r = ring.sampleAt ((uint32_t) (delay - 1));
        const auto w = x + coefficient * r;
        ring.push (w);
        return r - coefficient * w;
    }

    // The longest run processBlock takes.
    static constexpr int kMaxBlock = 64;

    // processSample over x[0..n) in place, for n up to the delay and kMaxBlock: every read then
    // comes from before the run, so the run goes in one pass and one block write.
    void processBlock (float* x, int n) noexcept;

    void clear() { ring.clear(); }

    int getDelay() const noexcept { return delay; }
    int getRingSize() const noexcept { return ring.size(); }

private:
    RingBuffer ring;
    int delay = 2;
    float coefficient = 0.5f;
};

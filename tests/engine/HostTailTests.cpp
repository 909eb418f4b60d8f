/*
 * Checks that the tail length the processor reports follows the reverb's type, decay and
 * pre-delay, and that it is long enough for the sound. The reverb alone is fed one impulse fully
 * wet, and the time until it falls 60 dB below its peak must be shorter than the reported tail.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    class FixedTempo : public juce::AudioPlayHead
    {
    public:
        explicit FixedTempo (double bpmToUse) : bpm (bpmToUse) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;

            // With no tempo the field stays unset, as a host that reports none would leave it.
            if (bpm > 0.0)
                info.setBpm (bpm);

            return info;
        }

    private:
        double bpm;
    };

    // Seconds from `from` to the last sample still within `belowPeakDb` of the peak.
    double ringingSeconds (const std::vector<float>& out, int from, double belowPeakDb, double rate)
    {
        const auto threshold = signals::peak (out) * std::pow (10.0, -belowPeakDb / 20.0);

        // The condition compares before it decrements, so the body sees i from the last sample
        // down to `from` and never a wrapped unsigned index.
        for (auto i = out.size(); i-- > (size_t) from;)
            if (std::abs (out[i]) > threshold)
                return (double) (i - (size_t) from) / rate;

        return 0.0;
    }
}

TEST (HostTail, ReverbTailFollowsTypeDecayAndPreDelayAndCoversTheRinging)
{
    struct Case { int type; float decay, preDelayMs; double bpm; double decaySeconds, heardPreDelayMs; };
    const Case cases[] = {
        { 0, 0.5f, 0.0f, 0.0, 1.972, 2.0 },
        { 1, 0.5f, 40.0f, 0.0, 0.558, 50.0 },
        { 2, 0.5f, 0.0f, 0.0, 3.42, 32.0 },
        { 0, 1.0f, 250.0f, 0.0, 5.0 * 0.65, 252.0 },
        { 2, 0.5f, 0.0f, 60.0, 3.42, 600.0 },       // synced quarter note at 60 BPM, limited to 600 ms
        { 1, 0.0f, 0.0f, 120.0, 0.25 * 0.77, 510.0 },
    };

    constexpr int impulseAt = 4800;

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        FixedTempo tempo (c.bpm);
        h.processor.setPlayHead (&tempo);
        h.switchEverythingOff();
        h.set ("rev.on", 1.0f);
        h.set ("rev.mix", 1.0f);
        h.set ("rev.type", (float) c.type);
        h.set ("rev.decay", c.decay);
        h.set ("rev.preDelay", c.preDelayMs);
        h.set ("rev.pdSync", c.bpm > 0.0 ? 1.0f : 0.0f);
        h.set ("rev.pdDiv", 13.0f);

        const auto out = h.run (signals::impulse ((int) (7.0 * h.rate), impulseAt));
        const auto tail = h.processor.getTailLengthSeconds();
        // Detached here because tempo is destroyed before h, which would otherwise be left with a
        // pointer to it.
        h.processor.setPlayHead (nullptr);

        // For the 60 BPM case this is 3.42 + 0.6 + 0.25 = 4.27 s, within the 7 s rendered.
        EXPECT_NEAR (tail, c.decaySeconds + c.heardPreDelayMs * 0.001 + 0.25, 1.0e-3) << c.type << " " << c.bpm;
        EXPECT_LT (ringingSeconds (out[0], impulseAt, 60.0, h.rate), tail) << c.type << " " << c.bpm;
    }
}

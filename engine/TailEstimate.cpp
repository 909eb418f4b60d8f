/*
 * Estimates how long the delay and reverb ring on after the input stops. Each audible module gets
 * its own estimate from its settings, and the longer one is returned, not the sum. Nothing is kept
 * between calls.
 */
#include "engine/TailEstimate.h"

#include "dsp/BeatDivisions.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kAudibleMix = 0.001f;
    constexpr double kMaxRepeats = 60.0;
    constexpr double kMaxDelayTailSeconds = 30.0;
    constexpr double kMaxPreDelayMs = 600.0;
    constexpr double kReverbMarginSeconds = 0.25;

    double delayTailSeconds (const DelaySettings& delay, double bpm)
    {
        const auto division = std::clamp (delay.division, 0, kNumBeatDivisions - 1);
        // Synced time is beats times seconds per beat: one beat at 120 bpm lasts 0.5 s. Without a
        // positive tempo the time in milliseconds is used.
        const auto time = delay.sync && bpm > 0.0 ? (double) beatDivisions[division] * 60.0 / bpm
                                                  : (double) delay.timeMs * 0.001;

        // Too little feedback for repeats leaves one echo. Otherwise 0.5 loses about 6 dB per
        // repeat and needs about 10, while 0.9 would need about 66 and is held at 60.
        if (delay.feedback < 0.01f)
            return time;

        // Repeats until the echoes have fallen by 60 dB.
        auto repeats = std::min (kMaxRepeats, -60.0 / (20.0 * std::log10 (std::max ((double) delay.feedback, 0.01))));

        // Doubled after the repeat cap, so only the 30 s limit below still bounds it.
        if (delay.pingPong)
            repeats *= 2.0;

        return std::min (kMaxDelayTailSeconds, time * repeats);
    }

    double reverbTailSeconds (const ReverbSettings& reverb)
    {
        // A negative pre-delay counts as zero before the voicing's offset is added; the 600 ms cap
        // applies to the sum.
        const auto preDelayMs = std::max ((double) reverb.preDelayMs, 0.0) + reverbVoicing (reverb.type).preDelayOffsetMs;
        return reverbDecaySeconds (reverb) + std::min (kMaxPreDelayMs, preDelayMs) * 0.001 + kReverbMarginSeconds;
    }
}

double estimateTailSeconds (bool delayOn, const DelaySettings& delay, bool reverbOn, const ReverbSettings& reverb, double bpm)
{
    double tail = 0.0;

    if (delayOn && delay.mix > kAudibleMix)
        tail = delayTailSeconds (delay, bpm);

    if (reverbOn && reverb.mix > kAudibleMix)
        tail = std::max (tail, reverbTailSeconds (reverb));

    return tail;
}

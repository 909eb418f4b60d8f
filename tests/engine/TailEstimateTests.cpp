/*
 * Checks estimateTailSeconds, which works out how long the delay and the reverb ring on. The
 * helpers give an audible, unsynced delay and a reverb with a mix of 0, so an expected value can
 * be traced to a single module.
 */
#include "engine/TailEstimate.h"

#include <gtest/gtest.h>

namespace
{
    DelaySettings audibleDelay (float timeMs, float feedback, bool pingPong)
    {
        DelaySettings delay;
        delay.timeMs = timeMs;
        delay.feedback = feedback;
        delay.pingPong = pingPong;
        delay.mix = 0.5f;
        delay.sync = false;
        return delay;
    }

    ReverbSettings silentReverb()
    {
        ReverbSettings reverb;
        reverb.mix = 0.0f;
        return reverb;
    }
}

TEST (TailEstimate, DelayRepeatsUntilSixtyDecibelsDown)
{
    struct Case { float timeMs, feedback; bool pingPong; double expected; };
    // A feedback of 0.5 loses 6.0206 dB per repeat, so 60 dB takes about 9.97 repeats of 0.5 s, or
    // 4.98 s; ping-pong doubles this. At 0.005 a single delay time is counted.
    const Case cases[] = {
        { 500.0f, 0.5f, false, 0.5 * 60.0 / 6.0206 },
        { 500.0f, 0.5f, true, 2.0 * 0.5 * 60.0 / 6.0206 },
        { 500.0f, 0.005f, false, 0.5 },
        { 1000.0f, 0.95f, false, 30.0 },        // repeats cap at 60, the tail at 30 s
    };

    for (const auto& c : cases)
        EXPECT_NEAR (estimateTailSeconds (true, audibleDelay (c.timeMs, c.feedback, c.pingPong), true, silentReverb(), 0.0),
                     c.expected, 2.0e-3) << c.timeMs << " " << c.feedback;
}

TEST (TailEstimate, SyncedDelayUsesTheNoteLengthOnlyWithATempo)
{
    auto delay = audibleDelay (100.0f, 0.0f, false);
    delay.sync = true;
    delay.division = 13;  // a quarter note

    // At 120 BPM a quarter note lasts 60 / 120 = 0.5 s. A tempo of 0 means none is known, so the
    // 100 ms apply.
    EXPECT_NEAR (estimateTailSeconds (true, delay, false, silentReverb(), 120.0), 0.5, 1.0e-9);
    EXPECT_NEAR (estimateTailSeconds (true, delay, false, silentReverb(), 0.0), 0.1, 1.0e-6);
}

TEST (TailEstimate, SilentOrSwitchedOffModulesAddNothing)
{
    auto delay = audibleDelay (500.0f, 0.5f, false);
    EXPECT_EQ (estimateTailSeconds (false, delay, false, silentReverb(), 0.0), 0.0);

    delay.mix = 0.001f;
    // Both modules are on here, and a mix of 0.001 still counts as silent.
    EXPECT_EQ (estimateTailSeconds (true, delay, true, silentReverb(), 0.0), 0.0);
}

TEST (TailEstimate, ReverbAddsDecayPreDelayAndMargin)
{
    ReverbSettings reverb;
    reverb.mix = 0.3f;
    reverb.type = 2;        // hall: decay 1.2 + 4.8 x 0.5 = 3.6 s, x 0.95; offset 32 ms
    reverb.decay = 0.5f;
    reverb.preDelayMs = 100.0f;

    // 0.132 s is the 100 ms pre-delay plus the 32 ms offset, and 0.25 s is the margin.
    const auto expected = 3.6 * 0.95 + 0.132 + 0.25;
    EXPECT_NEAR (estimateTailSeconds (false, {}, true, reverb, 0.0), expected, 1.0e-5);

    // The longer of the two modules wins.
    EXPECT_NEAR (estimateTailSeconds (true, audibleDelay (1000.0f, 0.95f, false), true, reverb, 0.0), 30.0, 1.0e-9);

    reverb.preDelayMs = 5000.0f;  // pre-delay part limited to 600 ms
    EXPECT_NEAR (estimateTailSeconds (false, {}, true, reverb, 0.0), 3.6 * 0.95 + 0.6 + 0.25, 1.0e-5);
}

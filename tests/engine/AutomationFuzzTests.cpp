/*
 * Runs the automation fuzz with eight fixed seeds and checks the fault counts and the leftover
 * level that each run reports.
 */
#include "support/AutomationFuzz.h"

#include <gtest/gtest.h>

// A few seconds of audio per seed; tests/stress/AutomationFuzzRun runs ten minutes by hand.
TEST (AutomationFuzz, EveryRateLayoutAndBlockSizeStaysFiniteBoundedRealTimeSafeAndEndsInSilence)
{
    for (const std::uint32_t seed : { 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u })
    {
        const auto report = automationfuzz::run (seed, 5.0);

        EXPECT_EQ (report.nonFinite, 0) << "seed " << seed << ": " << report.firstFault;
        EXPECT_EQ (report.aboveBound, 0) << "seed " << seed << ": " << report.firstFault;
        EXPECT_EQ (report.allocations, 0) << "seed " << seed << ": " << report.firstFault;
        EXPECT_EQ (report.locks, 0) << "seed " << seed << ": " << report.firstFault;
        // This limit comes from the run's own report, while the level at default settings is held
        // to the fixed kSilence. The message adds the tail length and the time of the last sound.
        EXPECT_LE (report.residual, report.allowedResidual)
            << "seed " << seed << ", tail " << report.tailSeconds << " s, sound until " << report.lastSoundSeconds
            << " s: " << report.firstFault;
        EXPECT_LE (report.residualAtDefaults, automationfuzz::kSilence) << "seed " << seed << ": " << report.firstFault;
    }
}

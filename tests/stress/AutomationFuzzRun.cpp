// Runs the automation fuzz for longer than the suite does:
//   AutomationFuzzRun [audio seconds = 600] [first seed = 1]
// Each seed runs one minute of audio; the exit status is 1 when any seed found a fault.
#include "support/AutomationFuzz.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// Splits the requested audio time into slices and gives each to automationfuzz::run under the next
// seed. Every call builds its own processor, so seeds share no plug-in state. A fault is counted
// and the loop goes on to the remaining seeds.
int main (int argc, char** argv)
{
    // Must outlive every processor that run creates, since JUCE's parameters and messages rely on
    // it.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 600.0;
    const auto firstSeed = argc > 2 ? (std::uint32_t) std::strtoul (argv[2], nullptr, 10) : 1u;
    constexpr double kSecondsPerSeed = 60.0;
    auto faults = 0;
    auto largest = 0.0f, largestOverBound = 0.0f;

    // With 150 seconds from seed 1, seeds 1 and 2 get 60 s and seed 3 the remaining 30.
    for (auto [done, seed] = std::pair { 0.0, firstSeed }; done < seconds; done += kSecondsPerSeed, ++seed)
    {
        const auto report = automationfuzz::run (seed, std::min (kSecondsPerSeed, seconds - done));
        largest = std::max (largest, report.largestOutput);
        // Tracked apart from the largest output: a quiet block with a low bound can come closer to
        // its limit.
        largestOverBound = std::max (largestOverBound, report.largestOverBound);
        std::printf ("seed %u: %.1f s in %lld blocks, largest output %g (%g of its bound), tail %.3f s, sound until %.3f s, residual %g (allowed %g), at the defaults %g%s%s\n",
                     seed, report.audioSeconds, (long long) report.blocks, (double) report.largestOutput, (double) report.largestOverBound,
                     report.tailSeconds, report.lastSoundSeconds, (double) report.residual, (double) report.allowedResidual, (double) report.residualAtDefaults,
                     report.firstFault.empty() ? "" : "\n  FAULT: ",
                     report.firstFault.c_str());
        // Keeps finished seeds' lines visible in a pipe if a later seed crashes.
        std::fflush (stdout);
        faults += report.firstFault.empty() ? 0 : 1;
    }

    std::printf ("%d seed(s) with faults; largest output %g, at most %g of its block's bound\n", faults,
                 (double) largest, (double) largestOverBound);
    return faults == 0 ? 0 : 1;
}

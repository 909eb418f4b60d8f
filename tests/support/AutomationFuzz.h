#pragma once

#include <cstdint>
#include <string>

// Seeded automation of every parameter while the rate, layout, block size and input change,
// as a host running automation would; then silence and the defaults, to see the sound end.
// The program needs the allocation and lock counters linked in.
namespace automationfuzz
{
    // The largest output magnitude any setting may reach from an input within full scale: the
    // product of the largest gain of every stage, in dB, with every parameter at the end of its
    // range that gives the most (magnitude-response gains; the ramps only move between them):
    //   input gain                                                              +12
    //   utility: gain +60, width 200 % (mid + 2 side reaches 2x a channel)      +66
    //   HEAT: colour tilt +9 before the curve and its inverse +9 after; the
    //         steepest curve, Fuzz at full drive (slope k g = 14 x 0.5, +17;
    //         every curve is concave, so no input sees more than the slope at
    //         its bias); Tape's compressor 18 x 4/9 (+8); voicing peak +2.2;
    //         output tilt 1.55x (+3.8); Drive's band emphasis 2.6x (+8.3); the
    //         offset remover adds back at most twice what it took (+10)        +70
    //   SCULPT: four bells at the +36 dB clamp of gain plus dynamic range, both
    //           shelves at +18; the cuts are Butterworth (no peak)             +180
    //   SWEEP: the highest resonance, SVF's Q of 16 (+24), above the comb's
    //          feedback 0.85 (1 / 0.15, +16.5); +6 for drive                   +30
    //   PRESS: the limiter and the clipper both hold the wet path at the
    //          ceiling, at most 0 dBFS, and the module mixes that with its dry
    //          input: never above its own input's peak or full scale            +0
    //   RELAY: feedback 0.95 (echo sum 1 / 0.05, +26) through unity-peak cuts
    //          and all-pass diffusion, echo width 200 % (+6)                    +32
    //   SPACE: level match a - c log2 (decay / b) at the shortest decay (below
    //          +15), the type's output gain 2.02 (+6), the sixteen-line
    //          network's resonance at its longest decay (+40), the shimmer
    //          feeding back at most half the tank's output (+6), width and
    //          colour tilt (+13)                                                +80
    //   six trims at +12                                                        +72
    //   output gain                                                            +12
    //   mix or DELTA adds the delayed dry input (at most 1) to the wet path
    // Sum: 554 dB, 10^(554 / 20) = 5e27; with the dry input added, 1e28 bounds it. A stable
    // chain stays far below (the ten-minute run's largest was about 2e10); a filter, loop or
    // ramp that runs away passes it within a second, or turns infinite.
    constexpr float kOutputBound = 1.0e28f;

    struct Report
    {
        double audioSeconds = 0;      // processed in the random phase
        std::int64_t blocks = 0;
        float largestOutput = 0;      // magnitude, over every finite sample
        std::int64_t nonFinite = 0;   // samples that were NaN or infinite
        std::int64_t aboveBound = 0;  // finite samples above kOutputBound
        int allocations = 0;          // inside processBlock
        int locks = 0;                // inside processBlock
        double tailSeconds = 0;       // reported tail, kRingSeconds, latency and a block, when the input stopped
        float residual = 0;           // the largest magnitude after that tail, the settings kept
        float allowedResidual = 0;    // kTailDrop below the loudest output before, or kSilence
        double lastSoundSeconds = 0;  // after the input stopped, the end of the last sample above kSilence
        float residualAtDefaults = 0; // the largest magnitude after the defaults' tail and kSettleSeconds
        std::string firstFault;       // what went wrong first, with the block's settings
    };

    // Runs `audioSeconds` of seeded automation. The layout, rate and prepared block size change
    // in segments of a fraction of a second; every parameter changes on random blocks.
    Report run (std::uint32_t seed, double audioSeconds);
    // Below this the output after the tail counts as silence (-100 dBFS).
    constexpr float kSilence = 1.0e-5f;

    // The reported tail is the time the delay's echoes and the reverb take to fall 60 dB, so
    // with the settings kept the output after it must be 60 dB below its loudest since the
    // input stopped (or silent by kSilence); the chain's gains make any absolute level moot.
    constexpr float kTailDrop = 1.0e-3f;

    // What rings that the tail leaves out, which counts the delay's echoes and the reverb's
    // decay law only: a resonance at the bottom of the range, 20 Hz, with the EQ's Q of 18
    // (time constant tau = Q / (pi f) = 0.29 s) or the filter's 16, and with the four bells
    // and the filter all there, five in a row, which ring as t^4 e^(-t / tau): that takes
    // 17 tau, 4.8 s, to fall 60 dB from its peak. The reverb's tank decays by the decay law
    // divided by its damping divisor (0.845 to 0.98), while the tail counts the law alone: up
    // to 1.05 s more (the Hall at its longest), within this.
    constexpr double kRingSeconds = 5.0;

    // What the reported tail leaves out, allowed after the defaults: the ramps they start (PRESS's
    // makeup takes 50 ms, the mixes, gains and the filter's engage 20 ms), and a module they switch
    // back on resuming from the state it kept while off. HEAT is never reset; its slowest state,
    // the compressor's 5 Hz split (time constant 32 ms), takes 28 time constants (0.9 s) to fall
    // from the largest level the chain reaches, 1e7, to kSilence.
    constexpr double kSettleSeconds = 1.0;
}

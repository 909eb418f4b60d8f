#pragma once

#include <cstdint>
#include <string>

// Seeded automation of every parameter while the rate, layout, block size and input change,
// as a host running automation would; then silence and the defaults, to see the sound end.
// The program needs the allocation and lock counters linked in.
namespace automationfuzz
{
    // The largest output magnitude a block may reach from an input within full scale, from the
    // gains set at the time, in the chain's order. A filter's output peak can pass its input's
    // by the sum of its impulse response's magnitudes, more than its largest gain: those sums
    // are the peak gains below where a filter's gain is taken as set.
    //   input gain as set;
    //   the utility before or after the modules as set, on the largest level it was fed (its
    //   filters keep their state, even while off): its gain times mid + w side, which reaches
    //   w times a channel (w the width; with the side through the bass-mono high-pass, the
    //   widest width yet times kBassMonoPeak), times kDcBlockPeak with the DC blocker on;
    //   each running module: its trim as set and, on the largest level it was fed since it was
    //   last reset (its state still rings with that), its largest gain:
    //     HEAT +70 dB: colour tilt +9 before the curve and its inverse +9 after; the steepest
    //         curve, Fuzz at full drive (slope k g = 14 x 0.5, +17; every curve is concave, so
    //         no input sees more than the slope at its bias); Tape's compressor 18 x 4/9 (+8);
    //         voicing peak +2.2; output tilt 1.55x (+3.8); Drive's band emphasis 2.6x (+8.3);
    //         the offset remover adds back at most twice what it took (+10);
    //     SCULPT: each shelf or bell is unity plus (G - 1) times a band-pass, so its peak gain
    //         is 1 + kBandPassPeak |G - 1|, G its gain as set (a dynamic bell's G reaches its
    //         gain plus its range, clamped at 36 dB), 1 at 0 dB; each cut not off, kCutPeak;
    //     SWEEP +30 dB: the highest resonance, SVF's Q of 16 (+24), above the comb's feedback
    //         0.85 (1 / 0.15, +16.5); +6 for drive;
    //     PRESS: the limiter and the clipper hold the wet path at the ceiling, at most 0 dBFS,
    //         mixed with its dry input: never above its input's level or full scale;
    //     RELAY +32 dB: feedback 0.95 (echo sum 1 / 0.05, +26) through unity-peak cuts and
    //         all-pass diffusion, echo width 200 % (+6);
    //     SPACE +80 dB: level match a - c log2 (decay / b) at the shortest decay (below +15),
    //         the type's output gain 2.02 (+6), the sixteen-line network's resonance at its
    //         longest decay (+40), the shimmer feeding back at most half the tank's output
    //         (+6), width and colour tilt (+13);
    //   the output gain as set; then the mix or DELTA adds the delayed dry input, at most 1.
    // A gain "as set" is the largest it took over the last kRecentSeconds (its ramp), the
    // EQ's over the last kRingSeconds (its resonances ring on with the gain they were built
    // with). The dynamics, the delay and the reverb are reset when they stop, which ends what
    // they held; the other modules keep their state, so their largest input is held for good.
    constexpr double kRecentSeconds = 0.1;   // the longest ramp, PRESS's makeup, is 50 ms
    // Where every gain is taken as set (modules off) a full-scale square wave meets the bound
    // within the dry input; over eighty minutes of the by-hand run (seeds 1 to 80) the output
    // came to 0.94 of it at most.
    //
    // Peak gains, the sums of the impulse responses' magnitudes, worked out for the filters'
    // designs at 48 kHz: the one-pole DC blocker 2, 4 when it resumes from the input and
    // output it kept when switched off (each at most the level it was fed, and twice that);
    // the bass-mono 4th-order Linkwitz-Riley high-pass 2.944; the steepest cut, the 8th-order
    // Butterworth high-pass, 4.33 (the low-pass 1.93); the band-pass part of a bell of any Q
    // from 0.1 to 18, at most 1.71.
    constexpr float kDcBlockPeak = 4.0f;
    constexpr float kBassMonoPeak = 2.95f;
    constexpr float kCutPeak = 4.4f;
    constexpr float kBandPassPeak = 1.75f;

    struct Report
    {
        double audioSeconds = 0;      // processed in the random phase
        std::int64_t blocks = 0;
        float largestOutput = 0;      // magnitude, over every finite sample
        float largestOverBound = 0;   // the largest magnitude as a fraction of its block's bound
        std::int64_t nonFinite = 0;   // samples that were NaN or infinite
        std::int64_t aboveBound = 0;  // finite samples above their block's bound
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

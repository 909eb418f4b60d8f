#pragma once

// The filter gains that hold a tangent, g = tan (pi f / fs), for a block of cutoffs at once:
// the same float as taking std::tan in double and rounding, for every input. A polynomial
// tangent, good to 1e-14, is rounded to float from both ends of a margin of 2^-36 around it;
// where both ends give the same float, so does std::tan, and elsewhere (for the gains about one
// cutoff in 100 000, for the notch's coefficients about one step in a few hundred) the exact
// path is taken.
namespace filtergains
{
    // (float) std::tan (pi * (double) hz[i] / sampleRate): the state-variable filters' g.
    void stateVariable (const float* hz, int count, double sampleRate, float* g) noexcept;

    // The TPT one-pole gain g / (1 + g) in double, rounded to float, with f clamped to
    // 5 Hz .. 0.45 fs as FilterModule::onePoleCoefficient does.
    void onePole (const float* hz, int count, double sampleRate, float* gain) noexcept;

    // The comb notch's coefficients as FilterDelayChannel::setNotch computes them, for cutoffs
    // hz and Qs q: a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g g a1 and k = 1 / max (0.05, q) in
    // double, rounded to float; f clamped to 20 Hz .. 0.45 fs. Near g = 1, where a2 turns, the
    // exact path is taken.
    void notch (const float* hz, const float* q, int count, double sampleRate,
                float* a1, float* a2, float* a3, float* k) noexcept;

    // The two builds notch chooses between as the program loads, for tests: the baseline, and
    // the AVX2 build where the compiler can make it (filtercoefficients::wideBuildRuns says
    // whether this processor runs it).
    using NotchBuild = void (*) (const float*, const float*, int, double, float*, float*, float*, float*) noexcept;
    NotchBuild baselineNotch() noexcept;
    NotchBuild wideNotch() noexcept;

    // The polynomial tangent itself, for 0 <= x <= 0.49 pi.
    double tangent (double x) noexcept;

    // The polynomial one-pole gain tan x / (1 + tan x) onePole rounds, for 0 <= x <= 0.45 pi.
    double onePoleGainAt (double x) noexcept;
}

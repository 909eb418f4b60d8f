#pragma once

// The coefficients of a state-variable filter (TptFilter) for a run of steps at once, the same
// floats as TptFilter::setTuning and TptStereo::tuningOf give one step at a time: the double
// arithmetic in packed lanes, two in the baseline build and four in the AVX2 build, which is
// chosen as the program loads where the processor has it.
namespace filtercoefficients
{
    // r2[i] = (float) (1.0 / (double) resonance[i]): the filter's damping R2.
    void damping (const float* resonance, int count, float* r2) noexcept;

    // For gains g[i] and dampings r2[i]: h[i] = (float) (1.0 / (1.0 + r2[i] g[i] + g[i] g[i])),
    // with both products in float, and gR2[i] = g[i] + r2[i].
    void stateVariable (const float* g, const float* r2, int count, float* h, float* gR2) noexcept;

    // The two builds the functions above choose between, for tests.
    struct Build
    {
        void (*damping) (const float*, int, float*) noexcept;
        void (*stateVariable) (const float*, const float*, int, float*, float*) noexcept;
    };

    Build baselineBuild() noexcept;

    // The AVX2 build; the baseline's where the compiler cannot make it.
    Build wideBuild() noexcept;

    // Whether this processor runs the wide build, and so whether the functions above use it.
    bool wideBuildRuns() noexcept;
}

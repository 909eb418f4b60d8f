/*
 * Computes state-variable filter coefficients for whole arrays from kernels that are built for the
 * baseline instruction set and, where the compiler allows, again for AVX2. One build is picked
 * during static initialisation, and the two public calls forward to it. damping runs first,
 * because its r2 output is an input of stateVariable.
 */
#include "dsp/FilterCoefficientsBlock.h"

#include "dsp/VectorisedLoop.h"

#if defined (__GNUC__) && defined (__x86_64__)
 #define QUORVEL_AVX2_BUILD __attribute__ ((target ("avx2")))
 #define QUORVEL_HAS_AVX2_BUILD 1
#else
 #define QUORVEL_AVX2_BUILD
 #define QUORVEL_HAS_AVX2_BUILD 0
#endif

namespace
{
    // Each step's IEEE operations in the order TptFilter takes them; neither build may contract
    // into FMA (the AVX2 target does not include it), so lanes give the scalar bits.
    QUORVEL_INLINE_KERNEL void dampingKernel (const float* __restrict resonance, int count, float* __restrict r2) noexcept
    {
        // Resonance must be non-zero; 4 gives an r2 of 0.25.
        for (int i = 0; i < count; ++i)
            r2[i] = (float) (1.0 / (double) resonance[i]);
    }

    QUORVEL_INLINE_KERNEL void stateVariableKernel (const float* __restrict g, const float* __restrict r2, int count,
                                                    float* __restrict h, float* __restrict gR2) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto gain = g[i], damping = r2[i];
            // Both products are rounded to float before they join the double sum, so regrouping
            // the terms could change the last bits. With g = 1 and r2 = 0.25, h is 1 / 2.25, about
            // 0.444, and gR2 is 1.25.
            h[i] = (float) (1.0 / (1.0 + damping * gain + gain * gain));
            gR2[i] = gain + damping;
        }
    }

    void dampingBaseline (const float* resonance, int count, float* r2) noexcept
    {
        dampingKernel (resonance, count, r2);
    }

    void stateVariableBaseline (const float* g, const float* r2, int count, float* h, float* gR2) noexcept
    {
        stateVariableKernel (g, r2, count, h, gR2);
    }

   #if QUORVEL_HAS_AVX2_BUILD
    QUORVEL_AVX2_BUILD void dampingWide (const float* resonance, int count, float* r2) noexcept
    {
        // The kernel must be inlined here for its loop to be compiled for AVX2.
        dampingKernel (resonance, count, r2);
    }

    QUORVEL_AVX2_BUILD void stateVariableWide (const float* g, const float* r2, int count, float* h, float* gR2) noexcept
    {
        stateVariableKernel (g, r2, count, h, gR2);
    }
   #endif
}

namespace
{
    // Chosen as the program loads, so that the audio thread never takes a first-use guard.
    const filtercoefficients::Build chosenBuild = filtercoefficients::wideBuildRuns() ? filtercoefficients::wideBuild()
                                                                                      : filtercoefficients::baselineBuild();
}

filtercoefficients::Build filtercoefficients::baselineBuild() noexcept
{
    return { dampingBaseline, stateVariableBaseline };
}

filtercoefficients::Build filtercoefficients::wideBuild() noexcept
{
   #if QUORVEL_HAS_AVX2_BUILD
    return { dampingWide, stateVariableWide };
   #else
    // Still a usable pair, so callers need no preprocessor check.
    return baselineBuild();
   #endif
}

bool filtercoefficients::wideBuildRuns() noexcept
{
   #if QUORVEL_HAS_AVX2_BUILD
    // This runs during static initialisation, so the CPU data is set up explicitly before the
    // query.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
   #else
    return false;
   #endif
}

// The output must not overlap the input, as the kernels take __restrict pointers. Static
// initialisers in other files must not call this, since chosenBuild may not be set yet.
void filtercoefficients::damping (const float* resonance, int count, float* r2) noexcept
{
    chosenBuild.damping (resonance, count, r2);
}

void filtercoefficients::stateVariable (const float* g, const float* r2, int count, float* h, float* gR2) noexcept
{
    chosenBuild.stateVariable (g, r2, count, h, gR2);
}

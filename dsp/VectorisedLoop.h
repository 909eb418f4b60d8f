#pragma once

// Keeps a short loop of fixed length a loop, so that the compiler vectorises it instead of
// unrolling it into scalar code.
#if defined (__GNUC__)
 #define QUORVEL_VECTORISED_LOOP _Pragma ("GCC unroll 1")
#else
 #define QUORVEL_VECTORISED_LOOP
#endif

// Compiles a hot function twice, for AVX2 and for the baseline, and picks one as the program
// loads. Neither may contract into FMA, so both give the same bits; only the vector width
// differs. On the definition only: gcc then exports the chooser under the function's own name
// for callers in other files. Clang wants it on every declaration, so it builds the baseline.
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && defined (__linux__)
 #define QUORVEL_WIDE_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define QUORVEL_WIDE_VECTORS
#endif

// For the small kernels those functions call: inlined into each clone, so that they run at
// its vector width instead of as calls to the baseline's code.
#if defined (__GNUC__)
 #define QUORVEL_INLINE_KERNEL __attribute__ ((always_inline)) inline
#else
 #define QUORVEL_INLINE_KERNEL inline
#endif

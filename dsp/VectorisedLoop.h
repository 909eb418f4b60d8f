#pragma once

// Keeps a short loop of fixed length a loop, so that the compiler vectorises it instead of
// unrolling it into scalar code.
#if defined (__GNUC__)
 #define QUORVEL_VECTORISED_LOOP _Pragma ("GCC unroll 1")
#else
 #define QUORVEL_VECTORISED_LOOP
#endif

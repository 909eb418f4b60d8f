#pragma once

#include <cstring>

// For the wide kernels that repeat the C library's own exp and log builds (SaturationExpLog,
// WideExpLogFloat): where the library takes those builds, and the check at load that a kernel
// gives its results.
namespace libraryMatch
{
    // The library takes its builds for processors with FMA and AVX2 only where both are present.
    inline bool fmaBuildsChosen() noexcept
    {
#if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__)
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
        return false;
#endif
    }

    // Whether wide (in, out, n) gives library (in[i]) in out[i] bit for bit for every i < n.
    template <typename Value, typename Wide, typename Library>
    bool sameBits (const Value* in, Value* out, int n, Wide wide, Library library) noexcept
    {
        wide (in, out, n);

        for (int i = 0; i < n; ++i)
        {
            const Value expected = library (in[i]);

            if (std::memcmp (&expected, out + i, sizeof (Value)) != 0)
                return false;
        }

        return true;
    }
}

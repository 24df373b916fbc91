// The choice among the implementations, made once: on x86-64 SSE4.1 where
// the processor has it (with SSSE3, which came before it), else SSE2, part
// of every x86-64; on arm64 NEON, part of every arm64; elsewhere, and in a
// build without SIMD, the portable one.

#include "console/kernels/implementations.h"

namespace {

#if SUCET_KERNELS_X86
bool has_sse41()
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}
#endif

} // namespace

const number_kernels& portable_kernels()
{
    return portable_number_kernels;
}

std::vector<const number_kernels*> supported_kernels()
{
    std::vector<const number_kernels*> supported = {&portable_number_kernels};
#if SUCET_KERNELS_X86
    supported.push_back(&sse2_number_kernels);
    if (has_sse41()) {
        supported.push_back(&sse41_number_kernels);
    }
#endif
#if SUCET_KERNELS_NEON
    supported.push_back(&neon_number_kernels);
#endif
    return supported;
}

// Without allocating: the program may start with memory almost gone.
const number_kernels& best_kernels()
{
#if SUCET_KERNELS_X86
    static const bool sse41 = has_sse41();
    return sse41 ? sse41_number_kernels : sse2_number_kernels;
#elif SUCET_KERNELS_NEON
    return neon_number_kernels;
#else
    return portable_number_kernels;
#endif
}

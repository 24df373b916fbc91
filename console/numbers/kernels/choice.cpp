// The choice among the implementations, made once: on x86-64 SSE4.1 where
// the processor has it (with SSSE3, which came before it), else SSE2, part
// of every x86-64; on arm64 NEON, part of every arm64; elsewhere, and in a
// build without SIMD, the portable one.

#include "console/numbers/kernels/implementations.h"

#if SUCET_KERNELS_X86
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace {

#if SUCET_KERNELS_X86
// Asked of the processor itself (cpuid leaf 1, whose ECX has SSSE3 in bit
// 9 and SSE4.1 in bit 19), so that no compiler runtime's table of CPU
// features is needed: some toolchains have none (zig's Darwin and musl
// targets), and MSVC none that __builtin_cpu_supports reads.
bool has_sse41()
{
    constexpr unsigned ssse3_bit = 1U << 9;
    constexpr unsigned sse41_bit = 1U << 19;
#if defined(_MSC_VER) && !defined(__clang__)
    int registers[4] = {};
    __cpuid(registers, 1);
    const auto ecx = static_cast<unsigned>(registers[2]);
#else
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
#endif
    return (ecx & ssse3_bit) != 0 && (ecx & sse41_bit) != 0;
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

// The choice among the implementations, made once: on x86-64 SSE4.1 where
// the processor has it (with SSSE3, which came before it), else SSE2, part
// of every x86-64; on arm64 NEON, part of every arm64; elsewhere, and in a
// build without SIMD, the portable one.

#include "console/numbers/kernels/implementations.h"

#include <algorithm>
#include <iterator>
#include <vector>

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

bool always()
{
    return true;
}

// One implementation and whether this processor runs it.
struct candidate {
    const number_kernels* kernels; // cppcheck-suppress unusedStructMember ; read below
    bool (*runs_here)();
};

// Every implementation this build has, the best first: the choice is the
// first the processor runs, and the portable one runs everywhere.
constexpr candidate candidates[] = {
#if SUCET_KERNELS_X86
    {&sse41_number_kernels, has_sse41},
    {&sse2_number_kernels, always}, // part of every x86-64
#endif
#if SUCET_KERNELS_NEON
    {&neon_number_kernels, always}, // part of every arm64
#endif
    {&portable_number_kernels, always},
};

} // namespace

std::vector<const number_kernels*> supported_kernels()
{
    std::vector<const number_kernels*> supported;
    for (auto choice = std::rbegin(candidates); choice != std::rend(candidates); ++choice) {
        if (choice->runs_here()) {
            supported.push_back(choice->kernels);
        }
    }
    return supported;
}

// Found once, without allocating: the program may start with memory almost
// gone.
const number_kernels& best_kernels()
{
    static const number_kernels* const best =
        std::find_if(std::begin(candidates), std::end(candidates), [](const candidate& choice) {
            return choice.runs_here();
        })->kernels; // the portable one, last, runs everywhere
    return *best;
}

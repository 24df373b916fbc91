// The choice among the implementations, made once: on x86-64 AVX-512 where
// the processor has it and the system saves its state, else SSE4.1 where
// the processor has it (with SSSE3, which came before it), else SSE2, part
// of every x86-64; on arm64 NEON, part of every arm64; elsewhere, and in a
// build without SIMD, the portable one.

#include "console/numbers/kernels/implementations.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#if SUCET_KERNELS_X86
#include "console/numbers/kernels/x86_features.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

#if SUCET_KERNELS_X86
namespace {

// The four registers of cpuid's answer for a leaf (and subleaf), or
// zeros where the processor has no such leaf. Asked of the processor
// itself, so that no compiler runtime's table of CPU features is needed:
// some toolchains have none (zig's Darwin and musl targets), and MSVC
// none that __builtin_cpu_supports reads.
struct cpuid_registers {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
};

cpuid_registers cpuid(unsigned leaf, unsigned subleaf = 0)
{
    cpuid_registers answer;
#if defined(_MSC_VER) && !defined(__clang__)
    int registers[4] = {};
    __cpuid(registers, static_cast<int>(leaf & 0x80000000U));
    if (static_cast<unsigned>(registers[0]) < leaf) {
        return answer;
    }
    __cpuidex(registers, static_cast<int>(leaf), static_cast<int>(subleaf));
    answer = {.eax = static_cast<unsigned>(registers[0]),
              .ebx = static_cast<unsigned>(registers[1]),
              .ecx = static_cast<unsigned>(registers[2]),
              .edx = static_cast<unsigned>(registers[3])};
#else
    if (static_cast<unsigned>(__get_cpuid_max(leaf & 0x80000000U, nullptr)) < leaf) {
        return answer;
    }
    __cpuid_count(leaf, subleaf, answer.eax, answer.ebx, answer.ecx, answer.edx);
#endif
    return answer;
}

// XCR0, the register state that the system saves on a switch. XGETBV is
// an illegal instruction where the system has not enabled it (OSXSAVE
// clear), so it is read only after that check.
std::uint64_t read_xcr0()
{
#if defined(_MSC_VER) && !defined(__clang__)
    return _xgetbv(0);
#else
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<std::uint64_t>(high) << 32 | low;
#endif
}

} // namespace

namespace x86 {

features read_features()
{
    const cpuid_registers leaf1 = cpuid(1);
    const cpuid_registers leaf7 = cpuid(7);
    const cpuid_registers extended = cpuid(0x80000001U);
    return {.leaf1_ecx = leaf1.ecx,
            .leaf7_ebx = leaf7.ebx,
            .leaf7_ecx = leaf7.ecx,
            .extended_ecx = extended.ecx,
            .xcr0 = (leaf1.ecx & leaf1_ecx::osxsave) != 0 ? read_xcr0() : 0};
}

bool has_all(const features& found, const features& needed)
{
    return (found.leaf1_ecx & needed.leaf1_ecx) == needed.leaf1_ecx &&
           (found.leaf7_ebx & needed.leaf7_ebx) == needed.leaf7_ebx &&
           (found.leaf7_ecx & needed.leaf7_ecx) == needed.leaf7_ecx &&
           (found.extended_ecx & needed.extended_ecx) == needed.extended_ecx &&
           (found.xcr0 & needed.xcr0) == needed.xcr0;
}

} // namespace x86

namespace {

bool has_sse41()
{
    return x86::has_all(x86::read_features(), x86::sse41_kernels_need);
}

bool has_avx512()
{
    return x86::has_all(x86::read_features(), x86::avx512_kernels_need);
}

} // namespace
#endif

namespace {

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
    {.kernels = &avx512_number_kernels, .runs_here = has_avx512},
    {.kernels = &sse41_number_kernels, .runs_here = has_sse41},
    {.kernels = &sse2_number_kernels, .runs_here = always}, // part of every x86-64
#endif
#if SUCET_KERNELS_NEON
    {.kernels = &neon_number_kernels, .runs_here = always}, // part of every arm64
#endif
    {.kernels = &portable_number_kernels, .runs_here = always},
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

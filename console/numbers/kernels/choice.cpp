// The choice among the implementations, made once: on x86-64 AVX-512 where
// the processor has it and the system saves its state, else SSE4.1 where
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

#if SUCET_KERNELS_X86
// AVX-512 F, BW, VL, VBMI and VBMI2 (cpuid leaf 7: EBX bits 16, 30, 31;
// ECX bits 1 and 6), BMI1 and BMI2 (leaf 7, EBX bits 3 and 8), POPCNT
// (leaf 1, ECX bit 23) and LZCNT (leaf 0x80000001, ECX bit 5), and a system
// that saves the vector registers and masks on a switch: OSXSAVE (leaf 1,
// ECX bit 27), then XCR0's SSE, AVX, opmask and both halves of ZMM state
// (bits 1, 2, 5, 6 and 7). The same path on Windows.
bool has_avx512()
{
    constexpr unsigned popcnt_bit = 1U << 23;
    constexpr unsigned osxsave_bit = 1U << 27;
    constexpr unsigned lzcnt_bit = 1U << 5;
    constexpr unsigned leaf7_ebx_bits = 1U << 3 | 1U << 8 | 1U << 16 | 1U << 30 | 1U << 31;
    constexpr unsigned leaf7_ecx_bits = 1U << 1 | 1U << 6;
    constexpr unsigned long long saved_state = 0xe6;
#if defined(_MSC_VER) && !defined(__clang__)
    int registers[4] = {};
    __cpuid(registers, 0);
    if (registers[0] < 7) {
        return false;
    }
    __cpuid(registers, 1);
    const auto leaf1_ecx = static_cast<unsigned>(registers[2]);
    __cpuidex(registers, 7, 0);
    const auto ebx = static_cast<unsigned>(registers[1]);
    const auto ecx = static_cast<unsigned>(registers[2]);
    if ((leaf1_ecx & (popcnt_bit | osxsave_bit)) != (popcnt_bit | osxsave_bit)) {
        return false;
    }
    __cpuid(registers, static_cast<int>(0x80000000U));
    if (static_cast<unsigned>(registers[0]) < 0x80000001U) {
        return false;
    }
    __cpuid(registers, static_cast<int>(0x80000001U));
    const auto extended_ecx = static_cast<unsigned>(registers[2]);
    const unsigned long long xcr0 = _xgetbv(0);
#else
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 ||
        (ecx & (popcnt_bit | osxsave_bit)) != (popcnt_bit | osxsave_bit) ||
        __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    unsigned extended_eax = 0;
    unsigned extended_ebx = 0;
    unsigned extended_ecx = 0;
    unsigned extended_edx = 0;
    if (__get_cpuid(0x80000001U, &extended_eax, &extended_ebx, &extended_ecx, &extended_edx) == 0) {
        return false;
    }
    unsigned xcr0_low = 0;
    unsigned xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    const unsigned long long xcr0 = static_cast<unsigned long long>(xcr0_high) << 32 | xcr0_low;
#endif
    return (ebx & leaf7_ebx_bits) == leaf7_ebx_bits && (ecx & leaf7_ecx_bits) == leaf7_ecx_bits &&
           (extended_ecx & lzcnt_bit) != 0 && (xcr0 & saved_state) == saved_state;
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
    {&avx512_number_kernels, has_avx512}, {&sse41_number_kernels, has_sse41},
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

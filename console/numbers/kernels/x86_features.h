#pragma once

// What the x86-64 kernels need of the processor and the system, bit by
// bit, and what this processor has: cpuid's answers for leaves 1, 7 and
// 0x80000001, and XCR0, the register state that the system saves on a
// switch. The kernels' choice (choice.cpp) takes the best whose needs are
// all met. Each list is the whole of what its kernel's file is compiled
// for (the target pragmas in sse41.cpp and avx512.cpp): a hypervisor may
// hide any one of them.

#include <cstdint>

namespace x86 {

struct features {
    unsigned leaf1_ecx = 0;
    unsigned leaf7_ebx = 0;    // subleaf 0
    unsigned leaf7_ecx = 0;    // subleaf 0
    unsigned extended_ecx = 0; // leaf 0x80000001
    std::uint64_t xcr0 = 0;    // 0 where the system has not enabled XGETBV
};

namespace leaf1_ecx {
inline constexpr unsigned ssse3 = 1U << 9;
inline constexpr unsigned sse41 = 1U << 19;
inline constexpr unsigned popcnt = 1U << 23;
inline constexpr unsigned osxsave = 1U << 27; // the system enabled XGETBV
inline constexpr unsigned avx = 1U << 28;
} // namespace leaf1_ecx

namespace leaf7_ebx {
inline constexpr unsigned bmi1 = 1U << 3;
inline constexpr unsigned avx2 = 1U << 5;
inline constexpr unsigned bmi2 = 1U << 8;
inline constexpr unsigned avx512f = 1U << 16;
inline constexpr unsigned avx512bw = 1U << 30;
inline constexpr unsigned avx512vl = 1U << 31;
} // namespace leaf7_ebx

namespace leaf7_ecx {
inline constexpr unsigned avx512vbmi = 1U << 1;
inline constexpr unsigned avx512vbmi2 = 1U << 6;
} // namespace leaf7_ecx

namespace extended_ecx {
inline constexpr unsigned lzcnt = 1U << 5;
} // namespace extended_ecx

// The state the system saves: the SSE and AVX registers, the AVX-512
// masks, and both parts of the ZMM registers.
namespace xcr0 {
inline constexpr std::uint64_t sse = 1U << 1;
inline constexpr std::uint64_t avx = 1U << 2;
inline constexpr std::uint64_t opmask = 1U << 5;
inline constexpr std::uint64_t zmm_high_256 = 1U << 6;
inline constexpr std::uint64_t high_16_zmm = 1U << 7;
} // namespace xcr0

// The targets the kernels' files are built for (their target regions,
// target_region.h), in the compilers' names: each needs list below names
// every one of them, and nothing more (X86KernelNeeds holds them to that).
#define SUCET_SSE41_KERNELS_TARGET "ssse3,sse4.1"
#define SUCET_AVX512_KERNELS_TARGET                                                                \
    "ssse3,sse4.1,popcnt,bmi,bmi2,lzcnt,avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2"

// SSSE3 and SSE4.1: sse41.cpp's target.
inline constexpr features sse41_kernels_need = {.leaf1_ecx = leaf1_ecx::ssse3 | leaf1_ecx::sse41};

// avx512.cpp's target: SSSE3, SSE4.1, POPCNT, BMI1, BMI2, LZCNT, AVX2
// (with AVX), AVX-512 F, BW, VL, VBMI and VBMI2, and the system's saving
// of all their registers.
inline constexpr features avx512_kernels_need = {
    .leaf1_ecx = leaf1_ecx::ssse3 | leaf1_ecx::sse41 | leaf1_ecx::popcnt | leaf1_ecx::osxsave |
                 leaf1_ecx::avx,
    .leaf7_ebx = leaf7_ebx::bmi1 | leaf7_ebx::avx2 | leaf7_ebx::bmi2 | leaf7_ebx::avx512f |
                 leaf7_ebx::avx512bw | leaf7_ebx::avx512vl,
    .leaf7_ecx = leaf7_ecx::avx512vbmi | leaf7_ecx::avx512vbmi2,
    .extended_ecx = extended_ecx::lzcnt,
    .xcr0 = xcr0::sse | xcr0::avx | xcr0::opmask | xcr0::zmm_high_256 | xcr0::high_16_zmm,
};

// This processor's answers.
features read_features();

// Whether every bit that is needed is found.
bool has_all(const features& found, const features& needed);

} // namespace x86

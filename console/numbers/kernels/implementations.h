#pragma once

// The implementations of number_kernels that this build has; each is
// defined in a file of its own, which is empty on processors it is not
// for.

#include <cstddef>
#include <cstdint>

#include "console/numbers/number_kernels.h"

extern const number_kernels portable_number_kernels;
#if defined(SUCET_SIMD) && (defined(__x86_64__) || defined(_M_X64))
#define SUCET_KERNELS_X86 1
extern const number_kernels sse2_number_kernels;
extern const number_kernels sse41_number_kernels;
std::size_t sse2_write_numbers(char*& out, const char* out_end, const std::int32_t* values,
                               std::size_t count);
#endif
#if defined(SUCET_SIMD) && (defined(__aarch64__) || defined(_M_ARM64))
#define SUCET_KERNELS_NEON 1
extern const number_kernels neon_number_kernels;
#endif

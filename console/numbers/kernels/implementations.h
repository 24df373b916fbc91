#pragma once

// The implementations of number_kernels that this build has, each defined
// in a file of its own, which is empty on processors it is not for; and
// the writer they share, built for the baseline processor.

#include <cstddef>
#include <cstdint>

#include "console/numbers/number_kernels.h"

extern const number_kernels portable_number_kernels;
#if defined(SUCET_SIMD) && (defined(__x86_64__) || defined(_M_X64))
#define SUCET_KERNELS_X86 1
extern const number_kernels sse2_number_kernels;
extern const number_kernels sse41_number_kernels;
extern const number_kernels avx512_number_kernels;
// How many windows the AVX-512 reader hands to the SSE4.1 loop as it
// reads the input from cursor to end, as read_windows does, until the
// values from out to last are read or it stops: the tests' and the
// benchmark's sign that its own way reads the common windows. Only where
// the processor runs the AVX-512 kernels; the program never calls it.
std::size_t avx512_windows_handed_on(const char* cursor, const char* end, std::int32_t* out,
                                     const std::int32_t* last);
#endif
#if defined(SUCET_SIMD) && (defined(__aarch64__) || defined(_M_ARM64))
#define SUCET_KERNELS_NEON 1
extern const number_kernels neon_number_kernels;
#endif

namespace kernels {

// Writes numbers one by one (decimal::write_int32), each followed by a
// blank, as number_kernels::write_numbers does: the portable and SSE2
// kernels' writer, and the vector kernels' where their blocks do not fit.
// Built for the baseline processor (in portable.cpp), so that SSE4.1's
// file, built for more, calls it rather than a copy of its own, which runs
// slower there.
std::size_t write_numbers_one_by_one(char*& out, const char* out_end, const std::int32_t* values,
                                     std::size_t count);

} // namespace kernels

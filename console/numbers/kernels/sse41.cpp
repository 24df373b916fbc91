// The SSE4.1 implementation, for x86-64 processors that have it (and
// SSSE3): the whitespace of a window sixteen bytes at a time, and a token's
// last sixteen characters turned into its value in one register, pairs of
// digits, then fours, then eights, by multiplying and adding lanes.
//
// Only this file is built for these instructions, and only its functions
// (the pragmas below); the program calls them only where the processor has
// them.

#include "console/numbers/kernels/implementations.h"

#if SUCET_KERNELS_X86

// Every header that is not the kernels' own comes before the target region.
#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/numbers/elements.h"
#include "console/numbers/kernels/sse2_spaces.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3,sse4.1"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("ssse3,sse4.1")
#endif

#include "console/numbers/kernels/sse41_ops.h"

const number_kernels sse41_number_kernels = {
    "sse4.1",
    kernels::read_windows<kernels::sse41_ops>,
    kernels::write_numbers_in_blocks<kernels::sse41_blocks>,
};

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif

#pragma once

// The whitespace of a window with SSE2, which every x86-64 processor has:
// sixteen bytes to a compare.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "console/numbers/number_kernels.h"

namespace kernels {
namespace {

inline std::uint64_t sse2_space_bits(const char* window)
{
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i tab_to_return = _mm_set1_epi8('\r' - '\t');
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < window_size / 16; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * part));
        // Tab, line feed, vertical tab, form feed and carriage return are
        // 9 to 13: less than 5 past a tab, counted without sign, where
        // every other byte wraps round to more.
        const __m128i past_tab = _mm_sub_epi8(bytes, tab);
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(past_tab, tab_to_return), past_tab);
        const __m128i spaces = _mm_or_si128(_mm_cmpeq_epi8(bytes, blank), controls);
        bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(spaces))} << (16 * part);
    }
    return bits;
}

} // namespace
} // namespace kernels

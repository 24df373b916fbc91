// The SSE4.1 implementation, for x86-64 processors that have it (and
// SSSE3): the whitespace of a window sixteen bytes at a time, and a token's
// last sixteen characters turned into its value in one register, pairs of
// digits, then fours, then eights, by multiplying and adding lanes.
//
// Only this file is built for these instructions, and only its functions
// (the pragmas below); the program calls them only where the processor has
// them.

#include "console/kernels/implementations.h"

#if SUCET_KERNELS_X86

#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/digits.h"
#include "console/kernels/elements.h"
#include "console/kernels/sse2_spaces.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3,sse4.1"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("ssse3,sse4.1")
#endif

#include "console/kernels/token_lengths.h"
#include "console/kernels/window_loop.h"

namespace {

__m128i last_bytes(int count)
{
    return _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(kernels::zeros_then_ones.data() + count));
}

__m128i load_sixteen(const char* text)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
}

// The last characters of a token as digit values, with what comes before
// its first digit masked off, and the value of those digits: the first
// eight in one 32-bit lane, the last eight in the next, from pairs, then
// fours, by multiplying and adding lanes. A digit is 0 to 9 after the
// subtraction, any other byte more, counted without sign.
struct sse41_digits {
    static constexpr bool short_in_a_word = false;
    static kernels::sixteen_digits last_sixteen(const char* stop, int count)
    {
        const __m128i digits = _mm_and_si128(
            _mm_sub_epi8(load_sixteen(stop - 16), _mm_set1_epi8('0')), last_bytes(count));
        const __m128i nine = _mm_set1_epi8(9);
        const __m128i above_nine = _mm_xor_si128(_mm_max_epu8(digits, nine), nine);
        const __m128i pairs = _mm_maddubs_epi16(
            digits, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
        const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
        const __m128i eights = _mm_madd_epi16(_mm_packus_epi32(fours, fours),
                                              _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
        const auto first_eight = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
        const auto last_eight = static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
        return {_mm_testz_si128(above_nine, above_nine) == 0,
                std::uint64_t{first_eight} * 100'000'000 + last_eight};
    }

    static bool only_zeros(const char* stop, int count)
    {
        const __m128i not_zeros = _mm_and_si128(
            _mm_sub_epi8(load_sixteen(stop - 16), _mm_set1_epi8('0')), last_bytes(count));
        return _mm_testz_si128(not_zeros, not_zeros) != 0;
    }
};

struct sse41_ops {
    static constexpr bool reads_short_pairs = true;
    static std::uint64_t space_bits(const char* window) { return kernels::sse2_space_bits(window); }
    static token_outcome parse(const char* token, int length, std::int32_t& value)
    {
        return kernels::parse_by_length<sse41_digits>(token, length, value);
    }
};

} // namespace

const number_kernels sse41_number_kernels = {
    "sse4.1",
    kernels::read_windows<sse41_ops>,
    // Built for SSE4.1, the portable formatter runs slower than as built for
    // every x86-64: the SSE2 implementation's.
    sse2_write_numbers,
};

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif

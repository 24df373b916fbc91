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
#include "console/kernels/swar_token.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3,sse4.1"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("ssse3,sse4.1")
#endif

#include "console/kernels/window_loop.h"

namespace {

// Sixteen bytes that are zero, then sixteen that are all ones: read from
// offset n, a mask of the last n bytes of sixteen.
alignas(32) constexpr std::array<std::uint8_t, 32> zeros_then_ones = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

__m128i last_bytes(int count)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(zeros_then_ones.data() + count));
}

__m128i load_sixteen(const char* text)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
}

struct sse41_ops {
    static std::uint64_t space_bits(const char* window) { return kernels::sse2_space_bits(window); }

    // A token of up to 32 characters: its last 16 as digits, anything
    // before them but its sign as leading zeros.
    static token_outcome parse(const char* token, int length, std::int32_t& value)
    {
        if (length > longest_token_in_view) {
            return token_outcome::for_the_slow_path;
        }
        if (length <= 8) {
            // Short numbers take less in one 64-bit word.
            return kernels::swar_parse_short(token, length, value);
        }
        const char first = *token;
        const bool negative = first == '-';
        const auto minus = static_cast<std::uint32_t>(negative);
        const int digit_count = length - static_cast<int>(negative || first == '+');
        const char* const stop = token + length;
        const __m128i zero_character = _mm_set1_epi8('0');
        const __m128i digits = _mm_and_si128(_mm_sub_epi8(load_sixteen(stop - 16), zero_character),
                                             last_bytes(std::min(digit_count, 16)));
        // Before the last 16, only zeros.
        const __m128i not_zeros =
            _mm_and_si128(_mm_sub_epi8(load_sixteen(stop - 32), zero_character),
                          last_bytes(std::max(digit_count - 16, 0)));
        // A digit is 0 to 9 after the subtraction, any other byte more,
        // counted without sign.
        const __m128i nine = _mm_set1_epi8(9);
        const __m128i faults_in_bytes =
            _mm_or_si128(_mm_xor_si128(_mm_max_epu8(digits, nine), nine), not_zeros);
        // Pairs of digits, then fours, then eights: the first eight digits
        // in one 32-bit lane, the last eight in the next.
        const __m128i pairs = _mm_maddubs_epi16(
            digits, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
        const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
        const __m128i eights = _mm_madd_epi16(_mm_packus_epi32(fours, fours),
                                              _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
        const auto first_eight = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
        const auto last_eight = static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
        // More than ten significant digits is out of range as well.
        const std::uint64_t magnitude = std::uint64_t{first_eight} * 100'000'000 + last_eight;
        const bool bad = _mm_testz_si128(faults_in_bytes, faults_in_bytes) == 0 ||
                         magnitude > kernels::element_limit(minus);
        if (bad) {
            return token_outcome::bad_value;
        }
        value = kernels::element_of(minus, magnitude);
        return token_outcome::read;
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

#pragma once

// The SSE4.1 implementation's reading operations (see sse41.cpp): a
// token's last sixteen characters as its value in one register, and four
// short tokens at once. Included where SSE4.1 and SSSE3 are available: by
// sse41.cpp, and by the AVX-512 implementation, which hands these the
// windows it does not read itself.

#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/numbers/elements.h"
#include "console/numbers/kernels/sse2_spaces.h"
#include "console/numbers/kernels/token_lengths.h"
#include "console/numbers/kernels/window_loop.h"

namespace kernels {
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

    // The four characters that end each token, one token to a 32-bit lane,
    // as digit values with what comes before the token masked off; then
    // pairs of digits and fours by multiplying and adding lanes.
    static bool parse_short_quad(const char* window, const std::array<int, 4>& stops,
                                 const std::array<int, 4>& lengths, std::int32_t* out)
    {
        const auto last_four = [window](int stop) {
            std::int32_t word = 0;
            std::memcpy(&word, window + stop - 4, sizeof word);
            return word;
        };
        const auto mask = [](int length) {
            return static_cast<std::int32_t>(
                kernels::last_of_four[static_cast<std::size_t>(length)]);
        };
        // Lane by lane, each insertion a load of its own.
        __m128i characters = _mm_cvtsi32_si128(last_four(stops[0]));
        __m128i masks = _mm_cvtsi32_si128(mask(lengths[0]));
        characters = _mm_insert_epi32(characters, last_four(stops[1]), 1);
        masks = _mm_insert_epi32(masks, mask(lengths[1]), 1);
        characters = _mm_insert_epi32(characters, last_four(stops[2]), 2);
        masks = _mm_insert_epi32(masks, mask(lengths[2]), 2);
        characters = _mm_insert_epi32(characters, last_four(stops[3]), 3);
        masks = _mm_insert_epi32(masks, mask(lengths[3]), 3);
        const __m128i digits = _mm_and_si128(_mm_sub_epi8(characters, _mm_set1_epi8('0')), masks);
        const __m128i nine = _mm_set1_epi8(9);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(digits, nine), nine)) != 0xffff) {
            return false;
        }
        const __m128i pairs = _mm_maddubs_epi16(
            digits, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
        const __m128i values =
            _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
        return true;
    }

    static std::uint64_t space_bits(const char* window) { return kernels::sse2_space_bits(window); }
    static token_outcome parse(const char* token, int length, std::int32_t& value)
    {
        return kernels::parse_by_length<sse41_digits>(token, length, value);
    }
};

} // namespace
} // namespace kernels

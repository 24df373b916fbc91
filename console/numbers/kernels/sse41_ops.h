#pragma once

// The SSE4.1 implementation's operations (see sse41.cpp): a token's last
// sixteen characters as its value in one register, four short tokens at
// once, and the writer's blocks of eight small numbers. Included where
// SSE4.1 and SSSE3 are available: by sse41.cpp, and by the AVX-512
// implementation, which hands these the windows it does not read itself.

#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/numbers/elements.h"
#include "console/numbers/kernels/short_blocks_writer.h"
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

// The writer's blocks of eight small numbers (kernels::small_blocks).
struct sse41_blocks {
    static bool small_block(const std::int32_t* values);
    static void write_small_block(char*& out, const std::int32_t* values);
};

// The digits of all eight at once, in 16-bit lanes; then each pair is put
// together by one shuffle, which its lengths choose.
void sse41_blocks::write_small_block(char*& out, const std::int32_t* values)
{
    const __m128i first_four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
    const __m128i last_four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4));
    const __m128i numbers = _mm_packus_epi32(first_four, last_four); // 8 x u16
    // Division by a constant as a multiplication: v / 100 is v * 5243 >> 19
    // and v / 10 is v * 6554 >> 16, exact below 10^4 and 100.
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(numbers, _mm_set1_epi16(5243)), 3);
    const __m128i below_hundred =
        _mm_sub_epi16(numbers, _mm_mullo_epi16(hundreds, _mm_set1_epi16(100)));
    const __m128i tenth = _mm_set1_epi16(6554);
    const __m128i ten = _mm_set1_epi16(10);
    const __m128i thousands_digit = _mm_mulhi_epu16(hundreds, tenth);
    const __m128i hundreds_digit = _mm_sub_epi16(hundreds, _mm_mullo_epi16(thousands_digit, ten));
    const __m128i tens_digit = _mm_mulhi_epu16(below_hundred, tenth);
    const __m128i ones_digit = _mm_sub_epi16(below_hundred, _mm_mullo_epi16(tens_digit, ten));
    // Each number's four digits in a 32-bit lane, the first in its lowest
    // byte, as characters.
    const __m128i leading = _mm_or_si128(thousands_digit, _mm_slli_epi16(hundreds_digit, 8));
    const __m128i trailing = _mm_or_si128(tens_digit, _mm_slli_epi16(ones_digit, 8));
    const __m128i zeros = _mm_set1_epi8('0');
    const __m128i first_digits = _mm_add_epi8(_mm_unpacklo_epi16(leading, trailing), zeros);
    const __m128i last_digits = _mm_add_epi8(_mm_unpackhi_epi16(leading, trailing), zeros);
    // Each length less one, a byte each: how many of 9, 99, 999 it passes.
    const __m128i passed =
        _mm_add_epi16(_mm_add_epi16(_mm_cmpgt_epi16(numbers, _mm_set1_epi16(9)),
                                    _mm_cmpgt_epi16(numbers, _mm_set1_epi16(99))),
                      _mm_cmpgt_epi16(numbers, _mm_set1_epi16(999)));
    const auto lengths = static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_sub_epi8(_mm_setzero_si128(), _mm_packs_epi16(passed, passed))));
    const __m128i blanks = _mm_set1_epi8(' ');
    char* at = out;
    // The pair's eight digit characters in the low half, blanks above.
    const auto write_pair = [&at, lengths](__m128i digits_and_blanks, int pair) {
        const auto two_lengths = static_cast<std::uint32_t>(lengths >> (16 * pair));
        const std::uint32_t first_length = two_lengths & 3;
        const std::uint32_t second_length = (two_lengths >> 8) & 3;
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(
            kernels::pair_shuffles[first_length * 4 + second_length].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_shuffle_epi8(digits_and_blanks, shuffle));
        at += first_length + second_length + 4;
    };
    write_pair(_mm_unpacklo_epi64(first_digits, blanks), 0);
    write_pair(_mm_unpackhi_epi64(first_digits, blanks), 1);
    write_pair(_mm_unpacklo_epi64(last_digits, blanks), 2);
    write_pair(_mm_unpackhi_epi64(last_digits, blanks), 3);
    out = at;
}

bool sse41_blocks::small_block(const std::int32_t* values)
{
    const __m128i largest_small = _mm_set1_epi32(9999);
    const __m128i largest =
        _mm_max_epu32(_mm_max_epu32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4))),
                      largest_small);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(largest, largest_small)) == 0xffff;
}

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

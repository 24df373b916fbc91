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

// The standard library's and the system's headers come before the target
// region, the project's on the side they are built for (target_region.h).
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
#include "console/numbers/kernels/target_region.h"
#include "console/numbers/kernels/x86_features.h"

SUCET_TARGET_REGION_BEGIN(SUCET_SSE41_KERNELS_TARGET)

#include "console/numbers/kernels/short_blocks_writer.h"
#include "console/numbers/kernels/sse41_ops.h"

namespace kernels {
namespace {

// The writer's blocks of eight small numbers (kernels::small_blocks).
struct sse41_blocks {
    static bool small_block(const std::int32_t* values);
    static void write_small_block(char*& out, const std::int32_t* values);
};

// The digits of all eight at once, in 16-bit lanes; then each pair is put
// together by one shuffle, which its lengths choose.
// The four digits of each of eight numbers below 10^4 (in 16-bit lanes),
// as characters, the first digit in the lowest byte of a 32-bit lane: the
// first four numbers' in one register, the last four's in the other.
struct eight_numbers_digits {
    __m128i first_four;
    __m128i last_four;
};

eight_numbers_digits digits_of(__m128i numbers)
{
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
    const __m128i leading = _mm_or_si128(thousands_digit, _mm_slli_epi16(hundreds_digit, 8));
    const __m128i trailing = _mm_or_si128(tens_digit, _mm_slli_epi16(ones_digit, 8));
    const __m128i zeros = _mm_set1_epi8('0');
    return {_mm_add_epi8(_mm_unpacklo_epi16(leading, trailing), zeros),
            _mm_add_epi8(_mm_unpackhi_epi16(leading, trailing), zeros)};
}

// Each number's length less one, a byte each (the low eight bytes): how
// many of 9, 99 and 999 it passes.
std::uint64_t lengths_less_one(__m128i numbers)
{
    const __m128i passed =
        _mm_add_epi16(_mm_add_epi16(_mm_cmpgt_epi16(numbers, _mm_set1_epi16(9)),
                                    _mm_cmpgt_epi16(numbers, _mm_set1_epi16(99))),
                      _mm_cmpgt_epi16(numbers, _mm_set1_epi16(999)));
    return static_cast<std::uint64_t>(
        _mm_cvtsi128_si64(_mm_sub_epi8(_mm_setzero_si128(), _mm_packs_epi16(passed, passed))));
}

// A pair of numbers, their eight digit characters in the low half and
// blanks above, written by the shuffle that their lengths choose.
void write_pair(char*& at, __m128i digits_and_blanks, std::uint64_t lengths, int pair)
{
    const auto two_lengths = static_cast<std::uint32_t>(lengths >> (16 * pair));
    const std::uint32_t first_length = two_lengths & 3;
    const std::uint32_t second_length = (two_lengths >> 8) & 3;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(
        kernels::pair_shuffles[first_length * 4 + second_length].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(digits_and_blanks, shuffle));
    at += first_length + second_length + 4;
}

void sse41_blocks::write_small_block(char*& out, const std::int32_t* values)
{
    const __m128i first_four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
    const __m128i last_four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4));
    const __m128i numbers = _mm_packus_epi32(first_four, last_four); // 8 x u16
    const eight_numbers_digits digits = digits_of(numbers);
    const std::uint64_t lengths = lengths_less_one(numbers);
    const __m128i blanks = _mm_set1_epi8(' ');
    char* at = out;
    write_pair(at, _mm_unpacklo_epi64(digits.first_four, blanks), lengths, 0);
    write_pair(at, _mm_unpackhi_epi64(digits.first_four, blanks), lengths, 1);
    write_pair(at, _mm_unpacklo_epi64(digits.last_four, blanks), lengths, 2);
    write_pair(at, _mm_unpackhi_epi64(digits.last_four, blanks), lengths, 3);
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

} // namespace
} // namespace kernels

const number_kernels sse41_number_kernels = {
    "sse4.1",
    kernels::read_windows<kernels::sse41_ops>,
    kernels::write_numbers_in_blocks<kernels::sse41_blocks>,
};

SUCET_TARGET_REGION_END

#endif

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

// The token's last 16 characters as digit values, with what comes before
// its first digit masked off, and the value of those digits: the first
// eight in one 32-bit lane, the last eight in the next, from pairs, then
// fours, by multiplying and adding lanes. A digit is 0 to 9 after the
// subtraction, any other byte more, counted without sign: the faults are
// the bytes above 9.
struct last_sixteen {
    __m128i faults;
    std::uint64_t magnitude; // more than ten significant digits is out of range
};

last_sixteen digits_before(const char* stop, int digit_count)
{
    const __m128i digits = _mm_and_si128(_mm_sub_epi8(load_sixteen(stop - 16), _mm_set1_epi8('0')),
                                         last_bytes(digit_count));
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i pairs = _mm_maddubs_epi16(
        digits, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    const __m128i eights = _mm_madd_epi16(_mm_packus_epi32(fours, fours),
                                          _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
    const auto first_eight = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const auto last_eight = static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
    return {_mm_xor_si128(_mm_max_epu8(digits, nine), nine),
            std::uint64_t{first_eight} * 100'000'000 + last_eight};
}

token_outcome element_from(const last_sixteen& digits, std::uint32_t minus, std::int32_t& value)
{
    if (_mm_testz_si128(digits.faults, digits.faults) == 0 ||
        digits.magnitude > kernels::element_limit(minus)) {
        return token_outcome::bad_value;
    }
    value = kernels::element_of(minus, digits.magnitude);
    return token_outcome::read;
}

// A token of 17 to 32 characters (leading zeros): before its last 16
// characters, only zeros after its sign.
[[gnu::noinline]] token_outcome parse_long(const char* token, int length, std::int32_t& value)
{
    const kernels::sign sign = kernels::sign_of(*token);
    const int digit_count = length - sign.length;
    const char* const stop = token + length;
    last_sixteen digits = digits_before(stop, 16);
    const __m128i not_zeros = _mm_and_si128(
        _mm_sub_epi8(load_sixteen(stop - 32), _mm_set1_epi8('0')), last_bytes(digit_count - 16));
    digits.faults = _mm_or_si128(digits.faults, not_zeros);
    return element_from(digits, sign.minus, value);
}

struct sse41_ops {
    static std::uint64_t space_bits(const char* window) { return kernels::sse2_space_bits(window); }

    static token_outcome parse(const char* token, int length, std::int32_t& value)
    {
        if (length <= 8) {
            // Short numbers take less in one 64-bit word.
            return kernels::swar_parse_short(token, length, value);
        }
        if (length > 16) {
            return length > longest_token_in_view ? token_outcome::for_the_slow_path
                                                  : parse_long(token, length, value);
        }
        const kernels::sign sign = kernels::sign_of(*token);
        return element_from(digits_before(token + length, length - sign.length), sign.minus, value);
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

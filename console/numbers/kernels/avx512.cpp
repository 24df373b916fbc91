// The AVX-512 implementation, for x86-64 processors with AVX-512 F, BW, VL,
// VBMI and VBMI2: every token of a window at once. One compare finds the
// window's whitespace; the ends and starts of its tokens are packed into
// one register each (vpcompressb); each token's last characters are then
// gathered into a lane of their own (vpermb), sixteen tokens of up to four
// characters to a register, or four of up to sixteen, with the zeros in
// front of a longer one checked beside them; the lanes' digits become
// values by multiplying and adding, and the range is checked in one
// compare. A window with anything else in it (a bad byte, a sign alone,
// a token longer than 32, or the array's last value) is read by the
// SSE4.1 loop instead, which reports what is wrong where. The writer
// turns eight numbers of any size into digits at once and squeezes out
// what is not shown.
//
// Only this file is built for these instructions, and only its functions
// (the pragmas below); the program calls them only where the processor has
// them and the system saves their registers.

#include "console/numbers/kernels/implementations.h"

#if SUCET_KERNELS_X86

// Every header that is not the kernels' own comes before the target region.
#include <emmintrin.h>
#include <immintrin.h>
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
#pragma clang attribute push(                                                                      \
    __attribute__((target("ssse3,sse4.1,popcnt,avx2,avx512f,avx512bw,avx512vl,avx512vbmi,"         \
                          "avx512vbmi2"))),                                                        \
    apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("ssse3,sse4.1,popcnt,avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2")
// GCC 12 takes the masked intrinsics' undefined first operands for values
// used before they are set (its bug 105593): false warnings, in this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "console/numbers/kernels/sse41_ops.h"

std::uint64_t avx512_windows_handed_on = 0;

namespace {

// Bytes 0 to 63, and per lane of a token: which token (the lane's number),
// and each byte's place before the token's end.
constexpr std::array<std::int8_t, 64> make_table(int lane_width, bool place)
{
    std::array<std::int8_t, 64> table{};
    for (std::size_t at = 0; at < table.size(); ++at) {
        const auto lane = static_cast<int>(at) / lane_width;
        const auto in_lane = static_cast<int>(at) % lane_width;
        table.at(at) = static_cast<std::int8_t>(place ? in_lane - lane_width : lane);
    }
    return table;
}

alignas(64) constexpr std::array<std::int8_t, 64> byte_numbers = make_table(1, false);
alignas(64) constexpr std::array<std::int8_t, 64> token_of_four = make_table(4, false);
alignas(64) constexpr std::array<std::int8_t, 64> place_in_four = make_table(4, true);
alignas(64) constexpr std::array<std::int8_t, 64> token_of_sixteen = make_table(16, false);
alignas(64) constexpr std::array<std::int8_t, 64> place_in_sixteen = make_table(16, true);

__m512i load_table(const std::array<std::int8_t, 64>& table)
{
    return _mm512_load_si512(table.data());
}

// The whitespace of the window: blanks, and tab to carriage return (9 to
// 13, less than 5 past a tab counted without sign).
std::uint64_t space_mask(__m512i bytes)
{
    const __m512i past_tab = _mm512_sub_epi8(bytes, _mm512_set1_epi8('\t'));
    return _mm512_cmple_epu8_mask(past_tab, _mm512_set1_epi8('\r' - '\t')) |
           _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '));
}

// The window's complete tokens, their ends and starts as byte numbers in
// the low bytes of two registers, token by token.
struct window_tokens {
    __m512i bytes;
    __m512i stops;
    __m512i starts;
    int count;
};

// One lane of characters per token of a group: the token's characters
// that fall in the lane (which ends where the token does, shifted back by
// `back` lanes' widths), as digit values; what is not a digit, and where
// the minus signs are. False where a byte in a token is neither a digit nor
// its leading sign.
struct lane_digits {
    __m512i digits;
    std::uint64_t minus_bytes;
    std::uint64_t digit_bytes;
    bool all_digits;
};

lane_digits gather(const window_tokens& tokens, __m512i token_of_lane, __m512i place,
                   int back_bytes)
{
    const __m512i stop = _mm512_permutexvar_epi8(token_of_lane, tokens.stops);
    const __m512i start = _mm512_permutexvar_epi8(token_of_lane, tokens.starts);
    const __m512i at = _mm512_sub_epi8(_mm512_add_epi8(stop, place),
                                       _mm512_set1_epi8(static_cast<char>(back_bytes)));
    const std::uint64_t inside = _mm512_cmpge_epi8_mask(at, start);
    const __m512i characters = _mm512_maskz_permutexvar_epi8(inside, at, tokens.bytes);
    const std::uint64_t first = _mm512_mask_cmpeq_epi8_mask(inside, at, start);
    const std::uint64_t minus =
        _mm512_mask_cmpeq_epi8_mask(first, characters, _mm512_set1_epi8('-'));
    const std::uint64_t plus =
        _mm512_mask_cmpeq_epi8_mask(first, characters, _mm512_set1_epi8('+'));
    const std::uint64_t digit_bytes = inside & ~(minus | plus);
    const __m512i digits = _mm512_maskz_sub_epi8(digit_bytes, characters, _mm512_set1_epi8('0'));
    const bool all_digits =
        _mm512_mask_cmpgt_epu8_mask(digit_bytes, digits, _mm512_set1_epi8(9)) == 0;
    return {digits, minus, digit_bytes, all_digits};
}

// The 4-byte lanes that hold a set byte of the mask.
__mmask16 lanes_of_four_with(std::uint64_t byte_mask)
{
    const __m512i ones = _mm512_maskz_mov_epi8(byte_mask, _mm512_set1_epi8(1));
    return _mm512_test_epi32_mask(ones, ones);
}

// The 16-byte lanes that do, each marked at its first 64-bit half.
__mmask8 quads_of_sixteen_with(std::uint64_t byte_mask)
{
    const __m512i ones = _mm512_maskz_mov_epi8(byte_mask, _mm512_set1_epi8(1));
    const __mmask8 halves = _mm512_test_epi64_mask(ones, ones);
    // A token's sixteen bytes are two 64-bit lanes: either one.
    return static_cast<__mmask8>(halves | (halves >> 1) | ((halves & 0x55) << 1));
}

__mmask16 first_tokens(int count)
{
    return count >= 16  ? static_cast<__mmask16>(0xffff)
           : count <= 0 ? static_cast<__mmask16>(0)
                        : static_cast<__mmask16>((1U << static_cast<unsigned>(count)) - 1);
}

// Tokens of one to four characters, sixteen to a register.
bool read_short_tokens(const window_tokens& tokens, std::int32_t* out)
{
    for (int first = 0; first < tokens.count; first += 16) {
        const __m512i token_of_lane =
            _mm512_add_epi8(load_table(token_of_four), _mm512_set1_epi8(static_cast<char>(first)));
        const lane_digits lanes = gather(tokens, token_of_lane, load_table(place_in_four), 0);
        const __mmask16 wanted = first_tokens(tokens.count - first);
        if (!lanes.all_digits || (lanes_of_four_with(lanes.digit_bytes) & wanted) != wanted) {
            return false; // a bad byte, or a sign alone
        }
        const __m512i pairs = _mm512_maddubs_epi16(lanes.digits, _mm512_set1_epi16(0x010a));
        const __m512i values = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
        const __m512i signed_values = _mm512_mask_sub_epi32(
            values, lanes_of_four_with(lanes.minus_bytes), _mm512_setzero_si512(), values);
        _mm512_mask_storeu_epi32(out + first, wanted, signed_values);
    }
    return true;
}

// Four tokens of up to 32 characters from the first on, one to a lane:
// the last sixteen characters in the lane, and before them nothing but
// zeros after the sign.
bool read_four_long(const window_tokens& tokens, int first, bool longer_than_sixteen,
                    std::int32_t* out)
{
    const __m512i token_of_lane =
        _mm512_add_epi8(load_table(token_of_sixteen), _mm512_set1_epi8(static_cast<char>(first)));
    const lane_digits lanes = gather(tokens, token_of_lane, load_table(place_in_sixteen), 0);
    std::uint64_t minus_bytes = lanes.minus_bytes;
    std::uint64_t digit_bytes = lanes.digit_bytes;
    bool all_digits = lanes.all_digits;
    if (longer_than_sixteen) {
        const lane_digits front = gather(tokens, token_of_lane, load_table(place_in_sixteen), 16);
        all_digits = all_digits && front.all_digits &&
                     _mm512_test_epi8_mask(front.digits, front.digits) == 0;
        minus_bytes |= front.minus_bytes;
        digit_bytes |= front.digit_bytes;
    }
    const auto wanted = static_cast<__mmask8>(
        0x55 & ((1U << (2 * static_cast<unsigned>(std::clamp(tokens.count - first, 0, 4)))) - 1));
    if (!all_digits || (quads_of_sixteen_with(digit_bytes) & wanted) != wanted) {
        return false;
    }
    // Pairs, fours, then eights of digits; then each lane's sixteen
    // digits as one 64-bit value in its first half.
    const __m512i pairs = _mm512_maddubs_epi16(lanes.digits, _mm512_set1_epi16(0x010a));
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
    const __m512i eights =
        _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), _mm512_set1_epi32(0x00012710));
    const __m512i values = _mm512_add_epi64(
        _mm512_mul_epu32(eights, _mm512_set1_epi64(100'000'000)), _mm512_srli_epi64(eights, 32));
    const __mmask8 minus = quads_of_sixteen_with(minus_bytes) & wanted;
    const __m512i largest = _mm512_mask_add_epi64(
        _mm512_set1_epi64(2147483647), minus, _mm512_set1_epi64(2147483647), _mm512_set1_epi64(1));
    if (_mm512_mask_cmpgt_epu64_mask(wanted, values, largest) != 0) {
        return false;
    }
    const __m512i signed_values =
        _mm512_mask_sub_epi64(values, minus, _mm512_setzero_si512(), values);
    const __m128i four = _mm256_castsi256_si128(
        _mm512_cvtepi64_epi32(_mm512_maskz_compress_epi64(0x55, signed_values)));
    _mm_mask_storeu_epi32(out + first,
                          static_cast<__mmask8>(first_tokens(tokens.count - first) & 0xf), four);
    return true;
}

// Tokens of up to 32 characters, four to a register.
bool read_long_tokens(const window_tokens& tokens, bool longer_than_sixteen, std::int32_t* out)
{
    for (int first = 0; first < tokens.count; first += 4) {
        if (!read_four_long(tokens, first, longer_than_sixteen, out)) {
            return false;
        }
    }
    return true;
}

// Every token that ends in the window, at once; false, with nothing taken,
// where the window is one for the SSE4.1 loop.
bool read_whole_window(const char* window, const char*& next, std::int32_t*& out,
                       const std::int32_t* last)
{
    const __m512i bytes = _mm512_loadu_si512(window);
    const std::uint64_t spaces = space_mask(bytes);
    std::uint64_t starts = ~spaces & (spaces << 1 | 1);
    const std::uint64_t ends = spaces & ~spaces << 1;
    const int count = std::popcount(ends);
    if (count == 0 || last - out <= count) {
        return false; // a token that fills the window, or the array's end
    }
    const char* after = window + kernels::window_size;
    if (std::popcount(starts) > count) {
        // The last token goes on into the next window, which starts with it.
        const std::uint64_t open = std::bit_floor(starts); // its start's bit, the highest
        after = window + std::countr_zero(open);
        starts &= ~open;
    }
    // A sign alone, in one character, is refused by the SSE4.1 loop.
    const std::uint64_t signs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')) |
                                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+'));
    if ((signs & starts & ends >> 1) != 0) {
        return false;
    }
    const __m512i numbers = load_table(byte_numbers);
    const window_tokens tokens = {bytes, _mm512_maskz_compress_epi8(ends, numbers),
                                  _mm512_maskz_compress_epi8(starts, numbers), count};
    const __m512i lengths = _mm512_sub_epi8(tokens.stops, tokens.starts);
    const std::uint64_t counted = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    const bool any_over_four =
        _mm512_mask_cmpgt_epu8_mask(counted, lengths, _mm512_set1_epi8(4)) != 0;
    const bool any_over_sixteen =
        _mm512_mask_cmpgt_epu8_mask(counted, lengths, _mm512_set1_epi8(16)) != 0;
    if (_mm512_mask_cmpgt_epu8_mask(counted, lengths,
                                    _mm512_set1_epi8(kernels::longest_token_in_view)) != 0) {
        return false;
    }
    if (!(any_over_four ? read_long_tokens(tokens, any_over_sixteen, out)
                        : read_short_tokens(tokens, out))) {
        return false;
    }
    out += count;
    next = after;
    return true;
}

// The writer: eight numbers of any size at once. Each magnitude's ten
// digits come from its quotient by 10^8 (two digits) and the remainder as
// a fixed-point fraction of 10^8 (60 bits), whose digits a multiplication
// by ten at a time moves above the point; each number gets a slot of
// sixteen bytes, the blank before it (none before the first), its sign,
// its ten digits; one squeeze (vpcompressb) keeps the blank, the minus
// signs and the significant digits, and stores them.
struct avx512_blocks {
    // Blocks below 10^4 as the SSE4.1 writer's, in fewer steps.
    static bool small_block(const std::int32_t* values)
    {
        return kernels::sse41_blocks::small_block(values);
    }
    static void write_small_block(char*& out, const std::int32_t* values)
    {
        kernels::sse41_blocks::write_small_block(out, values);
    }

    // Room a block may touch: eight numbers of eleven characters and their
    // blanks, and the squeezes' widths.
    static constexpr std::ptrdiff_t large_block_room = 128;

    static void write_large_block(char*& out, const std::int32_t* values);
};

// A byte set in all eight bytes of each 64-bit lane.
__m512i every_byte(__m512i small)
{
    const __m512i twice = _mm512_or_si512(small, _mm512_slli_epi64(small, 8));
    const __m512i four_times = _mm512_or_si512(twice, _mm512_slli_epi64(twice, 16));
    return _mm512_or_si512(four_times, _mm512_slli_epi64(four_times, 32));
}

void avx512_blocks::write_large_block(char*& out, const std::int32_t* values)
{
    const __m256i numbers = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
    const __m512i magnitude = _mm512_cvtepu32_epi64(_mm256_abs_epi32(numbers));
    const __mmask8 negative = _mm256_cmplt_epi32_mask(numbers, _mm256_setzero_si256());
    // Quotient and remainder by 10^8: m * ceil(2^57 / 10^8) >> 57 is exact
    // for every 32-bit m.
    const __m512i high =
        _mm512_srli_epi64(_mm512_mul_epu32(magnitude, _mm512_set1_epi64(1441151881)), 57);
    const __m512i low =
        _mm512_sub_epi64(magnitude, _mm512_mul_epu32(high, _mm512_set1_epi64(100'000'000)));
    // The remainder's eight digits, the first in the lowest byte.
    // low * ceil(2^60 / 10^8), the factor 11529215047 in two 32-bit halves.
    constexpr std::uint64_t scale = 11529215047;
    __m512i fraction = _mm512_add_epi64(
        _mm512_mul_epu32(low, _mm512_set1_epi64(static_cast<std::int64_t>(scale & 0xffffffffU))),
        _mm512_slli_epi64(
            _mm512_mul_epu32(low, _mm512_set1_epi64(static_cast<std::int64_t>(scale >> 32))), 32));
    __m512i low_digits = _mm512_setzero_si512();
    const __m512i below_point = _mm512_set1_epi64((std::int64_t{1} << 60) - 1);
    for (unsigned digit = 0; digit < 8; ++digit) {
        // Times ten: the next digit above the point.
        fraction = _mm512_add_epi64(_mm512_slli_epi64(fraction, 3), _mm512_slli_epi64(fraction, 1));
        low_digits = _mm512_or_si512(low_digits,
                                     _mm512_slli_epi64(_mm512_srli_epi64(fraction, 60), 8 * digit));
        fraction = _mm512_and_si512(fraction, below_point);
    }
    // The quotient (0 to 42) as two digits: q / 10 is q * 205 >> 11.
    const __m512i tens = _mm512_srli_epi64(_mm512_mul_epu32(high, _mm512_set1_epi64(205)), 11);
    const __m512i ones = _mm512_sub_epi64(high, _mm512_mul_epu32(tens, _mm512_set1_epi64(10)));
    const __m512i zeros = _mm512_set1_epi8('0');
    // The front half of each slot: a blank, the sign, the two leading
    // digits; the back half the other eight.
    const __m512i minus = _mm512_maskz_mov_epi64(negative, _mm512_set1_epi64('-' << 8));
    const __m512i front = _mm512_or_si512(
        _mm512_or_si512(_mm512_set1_epi64(' '), minus),
        _mm512_or_si512(_mm512_slli_epi64(_mm512_add_epi64(tens, _mm512_set1_epi64('0')), 16),
                        _mm512_slli_epi64(_mm512_add_epi64(ones, _mm512_set1_epi64('0')), 24)));
    const __m512i back = _mm512_add_epi8(low_digits, zeros);
    // How many digits each has: one, and one more for each power of ten
    // from 10 to 10^9 it reaches.
    __m512i length = _mm512_set1_epi64(1);
    std::uint64_t power = 10;
    for (int more = 0; more < 9; ++more, power *= 10) {
        length = _mm512_mask_add_epi64(
            length,
            _mm512_cmpge_epu64_mask(magnitude, _mm512_set1_epi64(static_cast<std::int64_t>(power))),
            length, _mm512_set1_epi64(1));
    }
    const __m512i lengths = every_byte(length);
    // Slots in order: the first four numbers' fronts and backs, then the
    // last four's.
    const __m512i first_order = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
    const __m512i last_order = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
    // Each digit's place from the number's end (the blank, the sign and
    // the unused bytes: never).
    alignas(64) static constexpr std::array<std::int8_t, 16> place_from_end = {
        99, 99, 9, 8, 99, 99, 99, 99, 7, 6, 5, 4, 3, 2, 1, 0};
    const __m512i places = _mm512_broadcast_i32x4(
        _mm_load_si128(reinterpret_cast<const __m128i*>(place_from_end.data())));
    char* at = out;
    const auto write_four = [&at, places](__m512i slot, __m512i slot_lengths, std::uint64_t keep) {
        keep &= _mm512_cmpgt_epi8_mask(slot_lengths, places) |
                _mm512_cmpeq_epi8_mask(slot, _mm512_set1_epi8('-')) |
                _mm512_cmpeq_epi8_mask(slot, _mm512_set1_epi8(' '));
        _mm512_mask_compressstoreu_epi8(at, keep, slot);
        at += std::popcount(keep);
    };
    // No blank before the first.
    write_four(_mm512_permutex2var_epi64(front, first_order, back),
               _mm512_permutex2var_epi64(lengths, first_order, lengths), ~std::uint64_t{1});
    write_four(_mm512_permutex2var_epi64(front, last_order, back),
               _mm512_permutex2var_epi64(lengths, last_order, lengths), ~std::uint64_t{0});
    *at++ = ' ';
    out = at;
}

// A piece that starts with a block of small numbers is written by the
// SSE4.1 writer itself: its blocks run half again as fast as the same code
// built for AVX-512 here (kernels_bench); others by the blocks above.
std::size_t avx512_write_numbers(char*& out, const char* out_end, const std::int32_t* values,
                                 std::size_t count)
{
    if (count >= 8 && kernels::sse41_blocks::small_block(values)) {
        return sse41_number_kernels.write_numbers(out, out_end, values, count);
    }
    return kernels::write_numbers_in_blocks<avx512_blocks>(out, out_end, values, count);
}

// The SSE4.1 loop's operations, with the whole window first.
struct avx512_ops : kernels::sse41_ops {
    static bool read_whole_window(const char* window, const char*& next, std::int32_t*& out,
                                  const std::int32_t* last)
    {
        return ::read_whole_window(window, next, out, last);
    }
    static void window_handed_on() { ++avx512_windows_handed_on; }
};

} // namespace

const number_kernels avx512_number_kernels = {
    "avx512",
    kernels::read_windows<avx512_ops>,
    avx512_write_numbers,
};

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#endif

// The AVX-512 implementation, for x86-64 processors with AVX-512 F, BW, VL,
// VBMI and VBMI2 (and BMI1, BMI2 and LZCNT, which all of them have): every
// token of two windows at once. Compares find the windows' whitespace and
// check every byte of their tokens at once; the ends and starts of the
// tokens are packed into one register each (vpcompressb); each token's
// last characters are then gathered into a lane of their own (vpermi2b),
// sixteen tokens of up to four characters to a register, or four of up to
// sixteen, with the zeros in front of a longer one checked beside them;
// the lanes' digits become values by multiplying and adding, and the range
// of eight is checked in one compare. Windows with anything else in them
// (a bad byte, a sign alone, a token longer than 32, the array's last
// value, or the end of what is in view) are read by the SSE4.1 loop
// instead, which reports what is wrong where. The writer turns eight
// numbers of any size into digits at once and squeezes out what is not
// shown.
//
// Only this file is built for these instructions, and only its functions
// (the pragmas below); the program calls them only where the processor has
// them and the system saves their registers.

#include "console/numbers/kernels/implementations.h"

#if SUCET_KERNELS_X86

// The standard library's and the system's headers come before the target
// region, the project's on the side they are built for (target_region.h).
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
#include "console/numbers/kernels/target_region.h"
#include "console/numbers/kernels/x86_features.h"

SUCET_TARGET_REGION_BEGIN(SUCET_AVX512_KERNELS_TARGET)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the masked intrinsics' undefined first operands for values
// used before they are set (its bug 105593): false warnings, in this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "console/numbers/kernels/short_blocks_writer.h"
#include "console/numbers/kernels/sse41_ops.h"

namespace kernels {
namespace {

// For lanes of lane_width bytes, one token to a lane: each byte's token,
// the lane's number (0 0 0 0 1 1 1 1 ... for four).
constexpr std::array<std::int8_t, 64> token_of_lane_bytes(int lane_width)
{
    std::array<std::int8_t, 64> table{};
    for (std::size_t at = 0; at < table.size(); ++at) {
        table.at(at) = static_cast<std::int8_t>(static_cast<int>(at) / lane_width);
    }
    return table;
}

// And each byte's place before its token's end, the last byte -1
// (-4 -3 -2 -1 -4 ... for four).
constexpr std::array<std::int8_t, 64> places_before_the_end(int lane_width)
{
    std::array<std::int8_t, 64> table{};
    for (std::size_t at = 0; at < table.size(); ++at) {
        table.at(at) = static_cast<std::int8_t>(static_cast<int>(at) % lane_width - lane_width);
    }
    return table;
}

alignas(64) constexpr std::array<std::int8_t, 64> byte_numbers = token_of_lane_bytes(1);
alignas(64) constexpr std::array<std::int8_t, 64> token_of_four = token_of_lane_bytes(4);
alignas(64) constexpr std::array<std::int8_t, 64> place_in_four = places_before_the_end(4);
alignas(64) constexpr std::array<std::int8_t, 64> token_of_sixteen = token_of_lane_bytes(16);
alignas(64) constexpr std::array<std::int8_t, 64> place_in_sixteen = places_before_the_end(16);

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

// The bytes of two windows in a row, each 64-bit mask below for the first
// and the second.
struct window_pair {
    __m512i first;
    __m512i second;
};

struct mask_pair {
    std::uint64_t first;
    std::uint64_t second;
};

// Bits 0 to count - 1 of the mask, for any count from 0 to 64 (bzhi's
// index is the count's low byte).
std::uint64_t first_bits(std::uint64_t bits, int count)
{
    return _bzhi_u64(bits, static_cast<unsigned>(count));
}

// Bits 0 to count - 1 of a pair, count from 0 to 128.
mask_pair first_bits(mask_pair bits, int count)
{
    return {first_bits(bits.first, std::min(count, 64)),
            first_bits(bits.second, std::max(count - 64, 0))};
}

// The complete tokens of a pair of windows: their ends and starts as byte
// numbers (0 to 127) in the low bytes of two registers, token by token;
// the windows' digit values (zero for whitespace and signs); which tokens
// are negative, a bit each; and how many there are (at most 64: every
// token has its whitespace).
struct pair_tokens {
    window_pair digits;
    __m512i stops;
    __m512i starts;
    std::uint64_t negative;
    int count;
};

// The digits of the tokens from the first on, one token to each lane of
// lane_width bytes: the lane holds those that end `back` bytes before the
// token's end, last digit last, and zeros where the token has none. Each
// byte's place in the pair is its token's end plus its place before it;
// vpermi2b takes byte numbers 0 to 63 from its first register (the first
// window's digits) and 64 to 127 from its second, so a pair's byte
// numbers index the two as they are. The compare with the token's start
// is signed on purpose: a short token at the pair's start leaves places
// below 0 in its lane, which are before the start and so zeros.
__m512i lane_digits(const pair_tokens& tokens, const std::array<std::int8_t, 64>& token_of_lane,
                    const std::array<std::int8_t, 64>& place, int first, int back)
{
    const __m512i lane_token =
        _mm512_add_epi8(load_table(token_of_lane), _mm512_set1_epi8(static_cast<char>(first)));
    const __m512i stop = _mm512_permutexvar_epi8(lane_token, tokens.stops);
    const __m512i start = _mm512_permutexvar_epi8(lane_token, tokens.starts);
    const __m512i at = _mm512_add_epi8(
        stop, _mm512_sub_epi8(load_table(place), _mm512_set1_epi8(static_cast<char>(back))));
    return _mm512_maskz_permutex2var_epi8(_mm512_cmpge_epi8_mask(at, start), tokens.digits.first,
                                          at, tokens.digits.second);
}

// The weights that put digits together, by pairs of lanes (the lower-
// addressed first, in the low half): two digits as 10a + b (bytes), two
// pairs as 100a + b, two fours as 10^4 a + b (16-bit lanes).
constexpr std::int16_t tens_and_ones = 1 << 8 | 10;
constexpr std::int32_t hundreds_and_ones = 1 << 16 | 100;
constexpr std::int32_t ten_thousands_and_ones = 1 << 16 | 10'000;

// Tokens of one to four characters, sixteen to a register.
void read_short_tokens(const pair_tokens& tokens, std::int32_t* out)
{
    for (int first = 0; first < tokens.count; first += 16) {
        const __m512i digits = lane_digits(tokens, token_of_four, place_in_four, first, 0);
        const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(tens_and_ones));
        const __m512i values = _mm512_madd_epi16(pairs, _mm512_set1_epi32(hundreds_and_ones));
        const auto negative = static_cast<__mmask16>(tokens.negative >> first);
        const __m512i signed_values =
            _mm512_mask_sub_epi32(values, negative, _mm512_setzero_si512(), values);
        _mm512_mask_storeu_epi32(out + first,
                                 static_cast<__mmask16>(first_bits(0xffff, tokens.count - first)),
                                 signed_values);
    }
}

// Four tokens' last sixteen digits, each as one 64-bit value in the first
// half of its lane: pairs, fours, eights of digits, then sixteen. A lane's
// four fours (32 bits each, below 10^4) are packed to 16 bits with the
// register itself: vpackusdw takes half a lane from each of its two
// registers, and there is only one, so each lane's fours come twice, the
// first copy in its low half, which is all that is read.
__m512i sixteen_digit_values(__m512i digits)
{
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(tens_and_ones));
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(hundreds_and_ones));
    const __m512i eights = _mm512_madd_epi16(_mm512_packus_epi32(fours, fours),
                                             _mm512_set1_epi32(ten_thousands_and_ones));
    return _mm512_add_epi64(_mm512_mul_epu32(eights, _mm512_set1_epi64(100'000'000)),
                            _mm512_srli_epi64(eights, 32));
}

// Four tokens from the first on, their digits before the last sixteen all
// zeros (tokens of up to 32 characters).
bool only_zeros_in_front(const pair_tokens& tokens, int first)
{
    const __m512i front = lane_digits(tokens, token_of_sixteen, place_in_sixteen, first, 16);
    return _mm512_test_epi8_mask(front, front) == 0;
}

// Tokens of up to 32 characters, eight at a time in two registers of four;
// false where one is out of range.
bool read_long_tokens(const pair_tokens& tokens, bool longer_than_sixteen, std::int32_t* out)
{
    for (int first = 0; first < tokens.count; first += 8) {
        if (longer_than_sixteen &&
            !(only_zeros_in_front(tokens, first) && only_zeros_in_front(tokens, first + 4))) {
            return false;
        }
        const __m512i low =
            sixteen_digit_values(lane_digits(tokens, token_of_sixteen, place_in_sixteen, first, 0));
        const __m512i high = sixteen_digit_values(
            lane_digits(tokens, token_of_sixteen, place_in_sixteen, first + 4, 0));
        const __m512i values =
            _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), high);
        const auto wanted = static_cast<__mmask8>(first_bits(0xff, tokens.count - first));
        const auto negative = static_cast<__mmask8>(tokens.negative >> first);
        // 2^31 - 1 at most, 2^31 where negative.
        const __m512i largest =
            _mm512_mask_add_epi64(_mm512_set1_epi64(INT32_MAX), negative,
                                  _mm512_set1_epi64(INT32_MAX), _mm512_set1_epi64(1));
        if (_mm512_mask_cmpgt_epu64_mask(wanted, values, largest) != 0) {
            return false;
        }
        const __m512i signed_values =
            _mm512_mask_sub_epi64(values, negative, _mm512_setzero_si512(), values);
        _mm256_mask_storeu_epi32(out + first, wanted, _mm512_cvtepi64_epi32(signed_values));
    }
    return true;
}

// The byte numbers of a mask's set bits, packed into the low bytes, from
// `from` on.
__m512i byte_numbers_of(std::uint64_t mask, int from)
{
    return _mm512_maskz_compress_epi8(
        mask, _mm512_add_epi8(load_table(byte_numbers), _mm512_set1_epi8(static_cast<char>(from))));
}

// The first's byte numbers, then the second's after the first's count.
__m512i joined(__m512i first, int first_count, __m512i second)
{
    const __m512i back =
        _mm512_sub_epi8(load_table(byte_numbers), _mm512_set1_epi8(static_cast<char>(first_count)));
    return _mm512_mask_permutexvar_epi8(first, ~first_bits(~std::uint64_t{0}, first_count), back,
                                        second);
}

// The whitespace of a pair of windows and where its tokens end and start,
// bit i of a mask for byte i of its window. On a window's first sixteen
// bytes, bit 0 (the first byte) on the left:
//   bytes      1 2 _ - 3 _ _ 4 5 6 _ + 7 _ 8 _
//   spaces     0 0 1 0 0 1 1 0 0 0 1 0 0 1 0 1
//   before     1 0 0 1 0 0 1 1 0 0 0 1 0 0 1 0   the byte before is whitespace
//   ends       0 0 1 0 0 1 0 0 0 0 1 0 0 1 0 1   whitespace right after a token
//   starts     1 0 0 1 0 0 0 1 0 0 0 1 0 0 1 0   a token's first byte
// The second window's first byte follows the first's last (carried).
// Only complete tokens count: those that end in the pair; the next pair
// starts after its last whitespace, with the token that runs past it.
struct pair_bits {
    mask_pair spaces;
    mask_pair space_before; // whether the byte before each is whitespace
    mask_pair ends;
    mask_pair starts;    // of the complete tokens
    mask_pair in_tokens; // every byte of the complete tokens
    int first_count;     // tokens that end in the first window
    int count;           // tokens that end in the pair
    int complete;        // bytes up to the pair's last whitespace
};

// The whitespace, the ends and their counts: all that decides whether the
// pair is read here.
pair_bits token_ends(const window_pair& bytes)
{
    pair_bits bits{};
    bits.spaces = {space_mask(bytes.first), space_mask(bytes.second)};
    // The bit carried into each window's first byte: the byte before the
    // pair counts as whitespace (a pair starts after whitespace, or at the
    // input's start), and the second window's is the first's last.
    bits.space_before = {bits.spaces.first << 1 | 1,
                         bits.spaces.second << 1 | bits.spaces.first >> 63};
    // Whitespace whose byte before is none ends a token.
    bits.ends = {bits.spaces.first & ~bits.space_before.first,
                 bits.spaces.second & ~bits.space_before.second};
    bits.first_count = std::popcount(bits.ends.first);
    bits.count = bits.first_count + std::popcount(bits.ends.second);
    return bits;
}

// Then the complete tokens' bytes and starts.
void find_starts(pair_bits& bits)
{
    bits.complete = bits.spaces.second != 0
                        ? static_cast<int>(2 * window_size) - std::countl_zero(bits.spaces.second)
                        : static_cast<int>(window_size) - std::countl_zero(bits.spaces.first);
    bits.in_tokens = first_bits(mask_pair{~bits.spaces.first, ~bits.spaces.second}, bits.complete);
    // A byte of a token whose byte before is whitespace starts it.
    bits.starts = {bits.in_tokens.first & bits.space_before.first,
                   bits.in_tokens.second & bits.space_before.second};
}

// The signs at the tokens' starts: the minus signs, and all of them.
struct pair_signs {
    mask_pair minus;
    mask_pair any;
};

pair_signs signs_of(const window_pair& bytes, const pair_bits& bits)
{
    const auto sign_at = [](__m512i window_bytes, std::uint64_t window_starts, char sign) {
        return _mm512_mask_cmpeq_epi8_mask(window_starts, window_bytes, _mm512_set1_epi8(sign));
    };
    const mask_pair minus = {sign_at(bytes.first, bits.starts.first, '-'),
                             sign_at(bytes.second, bits.starts.second, '-')};
    return {minus,
            {minus.first | sign_at(bytes.first, bits.starts.first, '+'),
             minus.second | sign_at(bytes.second, bits.starts.second, '+')}};
}

// Every byte of a token a digit, but a sign at its start that is not all
// of it. Two compares a window: the bytes of the tokens that are no digit
// must be exactly the signs, and no sign may be followed by an end.
//   bytes        - 5 _ + 1 2 _ - _ 7 _ 1 x _
//   no digit     1 0 0 1 0 0 0 1 0 0 0 0 1 0   within tokens
//   signs        1 0 0 1 0 0 0 1 0 0 0 0 0 0   "x" is no sign: refused
//   ends >> 1    0 1 0 0 0 1 0 1 0 1 0 0 1 0   the "-" alone at 7: refused
bool only_digits_and_signs(const window_pair& digits, const pair_bits& bits,
                           const pair_signs& signs)
{
    const __m512i nine = _mm512_set1_epi8(9);
    return _mm512_mask_cmpgt_epu8_mask(bits.in_tokens.first, digits.first, nine) ==
               signs.any.first &&
           _mm512_mask_cmpgt_epu8_mask(bits.in_tokens.second, digits.second, nine) ==
               signs.any.second &&
           (signs.any.first & (bits.ends.first >> 1 | bits.ends.second << 63)) == 0 &&
           (signs.any.second & bits.ends.second >> 1) == 0;
}

// The tokens for the lanes: the digits without their signs, the ends and
// starts as byte numbers of the pair (a token may start in the first
// window and end in the second), and a bit for each negative token.
pair_tokens gather_tokens(const window_pair& digits, const pair_bits& bits, const pair_signs& signs)
{
    const int second_from = static_cast<int>(window_size);
    const int first_starts = std::popcount(bits.starts.first);
    return {
        {_mm512_maskz_mov_epi8(bits.in_tokens.first & ~signs.any.first, digits.first),
         _mm512_maskz_mov_epi8(bits.in_tokens.second & ~signs.any.second, digits.second)},
        joined(byte_numbers_of(bits.ends.first, 0), bits.first_count,
               byte_numbers_of(bits.ends.second, second_from)),
        joined(byte_numbers_of(bits.starts.first, 0), first_starts,
               byte_numbers_of(bits.starts.second, second_from)),
        // pext keeps the minus bits at the starts, one bit a token, in order.
        _pext_u64(signs.minus.first, bits.starts.first) |
            (_pext_u64(signs.minus.second, bits.starts.second) << first_starts),
        bits.count,
    };
}

// The longest token a lane of four characters holds, and of sixteen:
// characters, a sign among them.
constexpr int short_token_length = 4;
constexpr int sixteen_characters = 16;

// The tokens' values by their longest: all up to four characters, or all
// up to 32 (with the zeros before the last sixteen checked); false where
// one is longer, or out of range.
bool read_tokens(const pair_tokens& tokens, std::int32_t* out)
{
    const __m512i lengths = _mm512_sub_epi8(tokens.stops, tokens.starts);
    const std::uint64_t counted = first_bits(~std::uint64_t{0}, tokens.count);
    const auto any_longer_than = [&](int length) {
        return _mm512_mask_cmpgt_epu8_mask(counted, lengths,
                                           _mm512_set1_epi8(static_cast<char>(length))) != 0;
    };
    if (any_longer_than(longest_token_in_view)) {
        return false;
    }
    if (!any_longer_than(short_token_length)) {
        read_short_tokens(tokens, out);
        return true;
    }
    return read_long_tokens(tokens, any_longer_than(sixteen_characters), out);
}

// Every token that ends in the two windows, at once; false, with nothing
// taken, where they are for the SSE4.1 loop. Inlined into the loop, whose
// hot path it is.
[[gnu::always_inline]] inline bool read_two_windows(const char* window, const char* end,
                                                    const char*& next, std::int32_t*& out,
                                                    const std::int32_t* last)
{
    if (end - window < static_cast<std::ptrdiff_t>(2 * window_size)) {
        return false; // the last window in view
    }
    const window_pair bytes = {_mm512_loadu_si512(window),
                               _mm512_loadu_si512(window + window_size)};
    pair_bits bits = token_ends(bytes);
    if (bits.count == 0 || last - out <= bits.count) {
        return false; // a token that fills a window, or the array's end
    }
    find_starts(bits);
    const window_pair digits = {_mm512_sub_epi8(bytes.first, _mm512_set1_epi8('0')),
                                _mm512_sub_epi8(bytes.second, _mm512_set1_epi8('0'))};
    const pair_signs signs = signs_of(bytes, bits);
    if (!only_digits_and_signs(digits, bits, signs) ||
        !read_tokens(gather_tokens(digits, bits, signs), out)) {
        return false;
    }
    out += bits.count;
    next = window + bits.complete;
    return true;
}

// The writer: eight numbers of any size at once. Each magnitude's ten
// digits come from its quotient by 10^8 (two digits) and the two halves of
// its remainder by 10^4, whose four digits each are found together in a
// 64-bit lane: the half times 4 in four 16-bit lanes, taken high by 2^16
// times 1/1000, 1/100, 1/10 and 1 (in fixed point, made exact by a second
// such step) gives its first one to four digits, and ten times each,
// taken from the next, leaves one digit. Each number then gets a slot of
// sixteen bytes: the blank before it, a minus sign, its ten digits, four
// unused; one squeeze (vpcompressb) keeps the blank, the minus signs of
// the negative numbers and each number's digits from its first that is
// not zero, and the slots of four numbers are stored at once.
struct avx512_blocks {
    // Eight numbers from 0 to 9999.
    static bool small_block(const std::int32_t* values)
    {
        const __m256i numbers = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
        return _mm256_cmpgt_epu32_mask(numbers, _mm256_set1_epi32(9999)) == 0;
    }

    // Their four digits each the same way, in slots of eight bytes: the
    // blank, the digits, three unused.
    static void write_small_block(char*& out, const std::int32_t* values);

    // Room a block may touch: the first four numbers' slots squeezed, and
    // the last four's stored whole after them.
    static constexpr std::ptrdiff_t large_block_room = 128;

    static void write_large_block(char*& out, const std::int32_t* values);
};

// n / d rounded up.
constexpr std::uint64_t ceiling_of(std::uint64_t n, std::uint64_t d)
{
    return (n + d - 1) / d;
}

// Division by a constant as a multiplication: m * reciprocal(d, shift) >>
// shift is m / d, rounded down, for every m below `below`, where the
// excess of reciprocal times d over 2^shift, times `below`, is at most
// 2^shift.
constexpr std::uint64_t reciprocal(std::uint64_t divisor, int shift)
{
    return ceiling_of(std::uint64_t{1} << shift, divisor);
}

constexpr bool exact_below(std::uint64_t divisor, int shift, std::uint64_t below)
{
    const std::uint64_t excess = reciprocal(divisor, shift) * divisor - (std::uint64_t{1} << shift);
    return excess * below <= (std::uint64_t{1} << shift);
}

// four_digits' two steps, one constant of four 16-bit lanes each, the
// lowest lane first. The first step takes the high half of 4n times
// 2^16 * s / (4d), about n * s / d; the second, of that times 2^16 / s,
// divides by s again, which leaves n / d exact for every n below 10^4
// (the writer's tests try them all):
//   lane          0       1       2       3
//   d             1000    100     10      1
//   s             2^9     2^5     2^3     2^1
//   first step    8389    5243    13108   32768
//   second step   128     2048    8192    32768
//   gives         n/1000  n/100   n/10    n
constexpr std::uint64_t four_lanes(std::uint64_t lane0, std::uint64_t lane1, std::uint64_t lane2,
                                   std::uint64_t lane3)
{
    return lane0 | lane1 << 16 | lane2 << 32 | lane3 << 48;
}

constexpr std::uint64_t first_step(std::uint64_t divisor, std::uint64_t scale)
{
    return ceiling_of((std::uint64_t{1} << 16) * scale, 4 * divisor);
}

constexpr std::uint64_t leading_first_step =
    four_lanes(first_step(1000, 1 << 9), first_step(100, 1 << 5), first_step(10, 1 << 3),
               first_step(1, 1 << 1));
constexpr std::uint64_t leading_second_step =
    four_lanes((1 << 16) >> 9, (1 << 16) >> 5, (1 << 16) >> 3, (1 << 16) >> 1);
static_assert(leading_first_step == 0x8000'3334'147b'20c5U);
static_assert(leading_second_step == 0x8000'2000'0800'0080U);

// The four digits of each 64-bit lane's number below 10^4, one to each of
// its 16-bit lanes, the first digit first.
__m512i four_digits(__m512i below_10000)
{
    // The number times 4 (whose 16 bits the fractions below need) in every
    // 16-bit lane of its 64-bit one.
    alignas(64) static constexpr std::array<std::int8_t, 16> spread = {0, 1, 0, 1, 0, 1, 0, 1,
                                                                       8, 9, 8, 9, 8, 9, 8, 9};
    const __m512i times_four = _mm512_shuffle_epi8(
        _mm512_slli_epi64(below_10000, 2),
        _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(spread.data()))));
    // n / 1000, n / 100, n / 10 and n, one to a lane.
    const __m512i leading = _mm512_mulhi_epu16(
        _mm512_mulhi_epu16(times_four,
                           _mm512_set1_epi64(static_cast<std::int64_t>(leading_first_step))),
        _mm512_set1_epi64(static_cast<std::int64_t>(leading_second_step)));
    // Less ten times the lane before: the one digit each adds. Lane 3's ten
    // times n (up to 99,990, past 16 bits) is shifted out of its 64-bit
    // lane, unused.
    return _mm512_sub_epi16(
        leading, _mm512_slli_epi64(_mm512_mullo_epi16(leading, _mm512_set1_epi16(10)), 16));
}

// A number's slot, its sixteen bytes before the squeeze:
//   place   0      1      2   3    4   5   6   7    8   9   10  11   12-15
//   holds   blank  minus  q1  q0   u3  u2  u1  u0   l3  l2  l1  l0   unused
// q the two digits of the quotient by 10^8, u the four of the remainder's
// upper half (its quotient by 10^4) and l those of its lower half. The
// slots' bytes are picked (vpermi2b) from two registers: 0 to 63 the
// digits, where each 16-byte lane holds two numbers, u of the first, u of
// the second, l of the first, l of the second, four bytes each; 64 to 127
// the fronts, each number's 64-bit lane holding q1, q0, a blank and a
// minus sign. slot_source gives, for the four numbers from the first on,
// where each byte of their slots comes from.
constexpr int slot_source(int number, int place)
{
    const int front = 64 + 8 * number;
    const int digits = 16 * (number / 2) + 4 * (number % 2);
    if (place < 4) {
        // The blank, the minus sign, the quotient's two digits.
        constexpr std::array<int, 4> from_front = {2, 3, 0, 1};
        return front + from_front.at(static_cast<std::size_t>(place));
    }
    if (place < 12) {
        // The remainder's first four digits, then its last four.
        return digits + (place < 8 ? place - 4 : place);
    }
    return front + 2; // unused
}

constexpr std::array<std::int8_t, 64> slot_sources(int first)
{
    std::array<std::int8_t, 64> sources{};
    for (std::size_t at = 0; at < sources.size(); ++at) {
        sources.at(at) = static_cast<std::int8_t>(
            slot_source(first + static_cast<int>(at / 16), static_cast<int>(at % 16)));
    }
    return sources;
}

alignas(64) constexpr std::array<std::int8_t, 64> first_slots = slot_sources(0);
alignas(64) constexpr std::array<std::int8_t, 64> last_slots = slot_sources(4);

// The digit places of slots to show: in each slot, from its first digit
// that is not zero on, and always its last (digits: every slot's digit
// places; last: their last; slot_starts: each slot's lowest bit). Less one
// in each slot borrows through exactly the zeros before the first shown
// digit, and the last digit's bit stops it.
std::uint64_t shown_digits(__m512i slots, std::uint64_t digits, std::uint64_t last,
                           std::uint64_t slot_starts)
{
    const std::uint64_t shown = _mm512_mask_test_epi8_mask(digits, slots, slots) | last;
    const std::uint64_t leading_zeros = (shown ^ (shown - slot_starts)) & ~shown;
    return ~leading_zeros & digits;
}

// Slot bits: places 2 to 11 hold digits, 11 the last; place 1 the sign.
constexpr std::uint64_t slot_digits = 0x0ffc'0ffc'0ffc'0ffc;
constexpr std::uint64_t slot_last_digits = 0x0800'0800'0800'0800;
constexpr std::uint64_t slot_blanks = 0x0001'0001'0001'0001;
constexpr std::uint64_t slot_signs = 0x0002'0002'0002'0002;

// Squeezes four slots, the negative ones' (a bit each) signs kept, and
// stores them at out, moving it on.
void write_four_slots(char*& out, __m512i digits, __m512i fronts,
                      const std::array<std::int8_t, 64>& sources, unsigned negative,
                      std::uint64_t blanks)
{
    const __m512i slots = _mm512_permutex2var_epi8(digits, load_table(sources), fronts);
    const std::uint64_t keep = shown_digits(slots, slot_digits, slot_last_digits, slot_blanks) |
                               blanks | _pdep_u64(negative, slot_signs);
    const __m512i characters =
        _mm512_mask_add_epi8(slots, slot_digits, slots, _mm512_set1_epi8('0'));
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, characters));
    out += std::popcount(keep);
}

void avx512_blocks::write_small_block(char*& out, const std::int32_t* values)
{
    const __m512i numbers =
        _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values)));
    // The digits from the low bytes of their 16-bit lanes to places 1 to 4.
    alignas(64) static constexpr std::array<std::int8_t, 16> to_slots = {
        -1, 0, 2, 4, 6, -1, -1, -1, -1, 8, 10, 12, 14, -1, -1, -1};
    const __m512i slots = _mm512_shuffle_epi8(
        four_digits(numbers),
        _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(to_slots.data()))));
    constexpr std::uint64_t digit_places = 0x1e1e'1e1e'1e1e'1e1e;
    constexpr std::uint64_t last_places = 0x1010'1010'1010'1010;
    constexpr std::uint64_t blank_places = 0x0101'0101'0101'0101;
    // No blank before the first.
    const std::uint64_t keep =
        shown_digits(slots, digit_places, last_places, blank_places) | (blank_places & ~1ULL);
    const __m512i characters =
        _mm512_or_si512(_mm512_mask_add_epi8(slots, digit_places, slots, _mm512_set1_epi8('0')),
                        _mm512_set1_epi64(' '));
    const int length = std::popcount(keep);
    // At most 39 bytes: only those are stored, within the block's room.
    _mm512_mask_storeu_epi8(out, first_bits(~std::uint64_t{0}, length),
                            _mm512_maskz_compress_epi8(keep, characters));
    out[length] = ' ';
    out += length + 1;
}

// The large block's divisions: a magnitude (up to 2^31) by 10^8, the
// remainder (below 10^8) by 10^4, the quotient (up to 21) by 10; each
// reciprocal a 32-bit multiplier, as vpmuludq takes.
constexpr int by_10e8_shift = 57;
constexpr std::int64_t by_10e8 = reciprocal(100'000'000, by_10e8_shift);
static_assert(exact_below(100'000'000, by_10e8_shift, std::uint64_t{1} << 32) &&
              by_10e8 < std::int64_t{1} << 32);
constexpr int by_10e4_shift = 45;
constexpr std::int64_t by_10e4 = reciprocal(10'000, by_10e4_shift);
static_assert(exact_below(10'000, by_10e4_shift, 100'000'000) && by_10e4 < std::int64_t{1} << 32);
constexpr int by_10_shift = 11;
constexpr std::int64_t by_10 = reciprocal(10, by_10_shift);
static_assert(exact_below(10, by_10_shift, 100));

void avx512_blocks::write_large_block(char*& out, const std::int32_t* values)
{
    const __m256i numbers = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
    const __m512i magnitude = _mm512_cvtepu32_epi64(_mm256_abs_epi32(numbers));
    const auto negative =
        static_cast<unsigned>(_mm256_cmplt_epi32_mask(numbers, _mm256_setzero_si256()));
    // Quotient and remainder by 10^8, then the remainder's halves by 10^4,
    // and the quotient's two digits, each by a multiplication.
    const __m512i high =
        _mm512_srli_epi64(_mm512_mul_epu32(magnitude, _mm512_set1_epi64(by_10e8)), by_10e8_shift);
    const __m512i low =
        _mm512_sub_epi64(magnitude, _mm512_mul_epu32(high, _mm512_set1_epi64(100'000'000)));
    const __m512i upper =
        _mm512_srli_epi64(_mm512_mul_epu32(low, _mm512_set1_epi64(by_10e4)), by_10e4_shift);
    const __m512i lower = _mm512_sub_epi64(low, _mm512_mul_epu32(upper, _mm512_set1_epi64(10'000)));
    const __m512i digits = _mm512_packus_epi16(four_digits(upper), four_digits(lower));
    const __m512i tens =
        _mm512_srli_epi64(_mm512_mul_epu32(high, _mm512_set1_epi64(by_10)), by_10_shift);
    const __m512i ones = _mm512_sub_epi64(high, _mm512_mul_epu32(tens, _mm512_set1_epi64(10)));
    const __m512i fronts = _mm512_or_si512(_mm512_or_si512(tens, _mm512_slli_epi64(ones, 8)),
                                           _mm512_set1_epi64(' ' << 16 | '-' << 24));
    char* at = out;
    // No blank before the first.
    write_four_slots(at, digits, fronts, first_slots, negative & 0xf, slot_blanks & ~1ULL);
    write_four_slots(at, digits, fronts, last_slots, negative >> 4, slot_blanks);
    *at++ = ' ';
    out = at;
}

std::size_t avx512_write_numbers(char*& out, const char* out_end, const std::int32_t* values,
                                 std::size_t count)
{
    return write_numbers_in_blocks<avx512_blocks>(out, out_end, values, count);
}

// The SSE4.1 loop's operations, with two windows at a time first.
struct avx512_ops : sse41_ops {
    [[gnu::always_inline]] static bool read_window_pair(const char* window, const char* end,
                                                        const char*& next, std::int32_t*& out,
                                                        const std::int32_t* last)
    {
        return read_two_windows(window, end, next, out, last);
    }
};

} // namespace
} // namespace kernels

const number_kernels avx512_number_kernels = {
    "avx512",
    kernels::read_windows<kernels::avx512_ops>,
    kernels::avx512_write_numbers,
};

std::size_t avx512_windows_handed_on(const char* cursor, const char* end, std::int32_t* out,
                                     const std::int32_t* last)
{
    std::size_t handed_on = 0;
    (void)kernels::read_windows_counting<kernels::avx512_ops>(cursor, end, out, last, &handed_on);
    return handed_on;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
SUCET_TARGET_REGION_END

#endif

#pragma once

// Decimal digits read and written eight at a time in a 64-bit word of
// characters (see swar.h), in portable C++.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/numbers/swar.h"

namespace decimal {
// Internal to each file that includes it, as the kernels' own headers are:
// a kernel file built for more instructions (SSE4.1) gets copies of its
// own, which the linker can never hand to code built for the baseline
// processor, as it could an inline function shared among files.
namespace {

// The characters of word as digit values: a digit becomes 0 to 9 in its
// byte, any other character a value of 10 or more. XOR rather than
// subtraction, so that no byte borrows from its neighbour: '0' to '9' are
// 0x30 to 0x39, whose low four bits are the digit.
inline constexpr std::uint64_t digit_values(std::uint64_t characters)
{
    return characters ^ swar::every_byte('0');
}

// Nonzero when some byte of a word of digit values is above 9 (a
// character that was not a digit). Adding 0x76 sets the top bit of a value
// of 10 or more, and values of 0x80 or more have it already. The addition
// carries out of a byte only when the byte is 0x8a or more, which its own
// top bit has caught: the bytes are not told apart, but "any" is exact.
inline constexpr std::uint64_t any_above_nine(std::uint64_t values)
{
    return ((values + swar::every_byte(0x76)) | values) & swar::every_byte(0x80);
}

// The values of the two halves of a word of 8 digit values (0 to 9 in each
// byte), each as a decimal number of four digits, the first the most
// significant; zero bytes read as leading zeros. The first half's value is
// in the low 16 bits, the second's in the 16 bits from bit 32.
inline constexpr std::uint64_t four_digit_halves_value(std::uint64_t digits)
{
    // Pairs of digits, then fours: each step multiplies the earlier half of
    // every lane by its weight and adds the later half, and no lane carries
    // into the next.
    digits = ((digits * (1 + (10U << 8))) >> 8) & 0x00ff00ff00ff00ffU;
    return ((digits * (1 + (100U << 16))) >> 16) & 0x0000ffff0000ffffU;
}

// The value of 8 digit values (0 to 9 in each byte) as one decimal
// number, the first the most significant; zero bytes read as leading zeros.
inline constexpr std::uint32_t eight_digits_value(std::uint64_t digits)
{
    // The two halves, then all eight, in the same way.
    return static_cast<std::uint32_t>(
        (four_digit_halves_value(digits) * (1 + (std::uint64_t{10000} << 32))) >> 32);
}

// The eight decimal digits of value (below 10^8), leading zeros included,
// one per byte, the first in the lowest byte.
inline std::uint64_t eight_digits(std::uint32_t value)
{
    // Split into two halves of 4 digits, each half into two of 2, each of
    // those into two digits, all lanes at once; division by a constant is a
    // multiplication and a shift that is exact in the range of each lane.
    const std::uint64_t fours = value / 10000 | std::uint64_t{value % 10000} << 32;
    const std::uint64_t high_pairs = (fours * 10486 >> 20) & 0x0000007f0000007fU;
    const std::uint64_t pairs = high_pairs | (fours - 100 * high_pairs) << 16;
    const std::uint64_t tens = (pairs * 103 >> 10) & 0x000f000f000f000fU;
    return tens | (pairs - 10 * tens) << 8;
}

// The four decimal digits of value (below 10^4), leading zeros included,
// one per byte of a 32-bit word, the first in the lowest byte: the last two
// steps of eight_digits.
inline std::uint32_t four_digits(std::uint32_t value)
{
    const std::uint32_t high_pair = value * 5243 >> 19; // value / 100
    const std::uint32_t pairs = high_pair | (value - 100 * high_pair) << 16;
    const std::uint32_t tens = (pairs * 103 >> 10) & 0x000f000fU;
    return tens | (pairs - 10 * tens) << 8;
}

// The one or two characters of a number below 100 written in front of
// others: for a number below 10, its digit and a byte that the next store
// covers.
constexpr std::array<std::array<char, 2>, 100> make_leading_pairs()
{
    std::array<std::array<char, 2>, 100> pairs{};
    for (std::size_t value = 0; value < pairs.size(); ++value) {
        const bool one_digit = value < 10;
        pairs.at(value).at(0) = static_cast<char>('0' + (one_digit ? value : value / 10));
        pairs.at(value).at(1) = static_cast<char>('0' + (one_digit ? 0 : value % 10));
    }
    return pairs;
}

inline constexpr auto leading_pairs = make_leading_pairs();

// "00" to "99".
constexpr std::array<std::array<char, 2>, 100> make_digit_pairs()
{
    std::array<std::array<char, 2>, 100> pairs{};
    for (std::size_t value = 0; value < pairs.size(); ++value) {
        pairs.at(value).at(0) = static_cast<char>('0' + value / 10);
        pairs.at(value).at(1) = static_cast<char>('0' + value % 10);
    }
    return pairs;
}

inline constexpr auto digit_pairs = make_digit_pairs();

// A magnitude of 10^8 to 2^31 over 10^8, in 32.32 fixed point: the whole
// part is magnitude / 10^8, and multiplying the fraction by 100 four times
// gives the last eight digits two at a time, each the whole part of the
// product, exactly. The multiplier is 2^57 / 10^8 rounded up; the one added
// makes up for the truncation. Checked for every magnitude in the range
// (tests/decimal_exhaustive_test.cpp).
inline constexpr std::uint64_t scaled_by_10_to_minus_8(std::uint32_t magnitude)
{
    return (std::uint64_t{magnitude} * 1'441'151'881U >> 25) + 1;
}

// Room that write_int32 may touch: a sign, ten digits, and the slack of its
// last 8-byte store.
inline constexpr int int32_write_room = 16;

// Writes value in decimal at out (a minus sign for negative values, no
// leading zeros) and returns the end of it. Bytes up to out + int32_write_room
// may be overwritten. Always inlined: it is called once a number, from
// loops that clang would otherwise leave making a call each time.
[[gnu::always_inline]] inline char* write_int32(char* out, std::int32_t value)
{
    // Without a branch: signs come and go at random in real data.
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = value < 0 ? 0U - bits : bits;
    *out = '-';
    out += value < 0 ? 1 : 0;
    if (magnitude >= 100'000'000) {
        // Two digits at a time from a fixed-point fraction (see
        // scaled_by_10_to_minus_8), and one or two in front of them from a
        // table, without a branch: nine and ten digits are alike common.
        // With one, the next pair's store covers the table's second byte.
        std::uint64_t fraction = scaled_by_10_to_minus_8(magnitude);
        const auto top = static_cast<std::uint32_t>(fraction >> 32); // 1 to 21
        std::memcpy(out, leading_pairs[top].data(), 2);
        out += 1 + static_cast<int>(top >= 10);
        for (std::ptrdiff_t pair = 0; pair < 4; ++pair) {
            fraction = (fraction & 0xffffffffU) * 100;
            std::memcpy(out + 2 * pair,
                        digit_pairs[static_cast<std::size_t>(fraction >> 32)].data(), 2);
        }
        return out + 8;
    }
    if (magnitude < 10'000) {
        // Small numbers, in a 32-bit word: half the steps.
        const std::uint32_t digits = four_digits(magnitude);
        const int leading_zeros = std::countr_zero(digits | std::uint32_t{1} << 24) / 8;
        const std::uint32_t text = (digits | 0x30303030U) >> (8 * leading_zeros);
        swar::store_four(out, text);
        return out + (4 - leading_zeros);
    }
    const std::uint64_t digits = eight_digits(magnitude);
    // The leading zeros are the low zero bytes; the last digit always stays.
    const int leading_zeros = std::countr_zero(digits | std::uint64_t{1} << 56) / 8;
    swar::store_eight(out, (digits | swar::every_byte('0')) >> (8 * leading_zeros));
    return out + (8 - leading_zeros);
}

} // namespace
} // namespace decimal

#pragma once

// The whitespace of a window and the value of a token, eight characters to
// a 64-bit word (SWAR), in plain C++ for any processor and either byte
// order: the portable implementation's, and the parts of it that the SSE2
// one shares.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/numbers/decimal.h"
#include "console/numbers/elements.h"
#include "console/numbers/number_kernels.h"
#include "console/numbers/swar.h"

namespace kernels {
namespace {

// Where the digits of a token of 0 to 16 digits are in the two words that
// end where it does: the last bytes of the earlier word and of the later.
struct token_masks {
    std::uint64_t high;
    std::uint64_t low;
};

inline constexpr std::size_t most_digits_in_two_words = 16;

constexpr std::array<token_masks, most_digits_in_two_words + 1> make_token_masks()
{
    std::array<token_masks, most_digits_in_two_words + 1> masks{};
    for (std::size_t count = 0; count < masks.size(); ++count) {
        masks.at(count).high = swar::last_bytes.at(std::max(count, std::size_t{8}) - 8);
        masks.at(count).low = swar::last_bytes.at(std::min(count, std::size_t{8}));
    }
    // A sign alone ("+", "-") has no digits: its sign is looked at as one,
    // and fails as one.
    masks.at(0).low = swar::last_bytes.at(1);
    return masks;
}

inline constexpr auto masks_by_digit_count = make_token_masks();

inline std::uint64_t swar_space_bits(const char* window)
{
    std::uint64_t bits = 0;
    for (std::size_t word = 0; word < window_size / 8; ++word) {
        const std::uint64_t spaces = swar::space_bytes(swar::load_eight(window + 8 * word));
        bits |= std::uint64_t{swar::byte_bits(spaces)} << (8 * word);
    }
    return bits;
}

// A token of at most eight characters, in the one word that ends where it
// does: at most eight digits, always in range.
inline token_outcome swar_parse_short(const char* token, int length, std::int32_t& value)
{
    const char first = *token;
    const bool negative = first == '-';
    const int digit_count = length - static_cast<int>(negative || first == '+');
    const std::uint64_t digits = decimal::digit_values(swar::load_eight(token + length - 8)) &
                                 masks_by_digit_count[static_cast<std::size_t>(digit_count)].low;
    if (decimal::any_above_nine(digits) != 0) {
        return token_outcome::bad_value;
    }
    value = element_of(static_cast<std::uint32_t>(negative), decimal::eight_digits_value(digits));
    return token_outcome::read;
}

// The longest token that swar_parse_short_pair takes.
inline constexpr int short_pair_length = 4;

// Two tokens of 1 to 4 characters, the first ending at first_stop and the
// second at second_stop, read side by side in the halves of one word: into
// out[0] and out[1] when both are digits alone (whose values are always in
// range), else false and nothing stored, for the one-at-a-time path to
// judge them. Small values come in long runs of such pairs, and here they
// share every step.
inline bool swar_parse_short_pair(const char* first_stop, int first_length, const char* second_stop,
                                  int second_length, std::int32_t* out)
{
    const std::uint64_t characters =
        swar::load_four(first_stop - 4) | std::uint64_t{swar::load_four(second_stop - 4)} << 32;
    // The last bytes of each half: a mask of the last 1 to 4 bytes of a
    // word has them all in its upper half.
    const std::uint64_t digits = decimal::digit_values(characters) &
                                 (swar::last_bytes[static_cast<std::size_t>(first_length)] >> 32 |
                                  swar::last_bytes[static_cast<std::size_t>(second_length)]);
    if (decimal::any_above_nine(digits) != 0) {
        return false;
    }
    const std::uint64_t values = decimal::four_digit_halves_value(digits);
    out[0] = static_cast<std::int32_t>(values & 0xffffU);
    out[1] = static_cast<std::int32_t>(values >> 32);
    return true;
}

// A token of up to 32 characters, looked at in the words that end where
// it does: its last 16 characters as digits, and anything before them
// but its sign as leading zeros.
inline token_outcome swar_parse(const char* token, int length, std::int32_t& value)
{
    if (length <= 8) {
        return swar_parse_short(token, length, value);
    }
    if (length > longest_token_in_view) {
        return token_outcome::for_the_slow_path;
    }
    const char first = *token;
    const bool negative = first == '-';
    const auto minus = static_cast<std::uint32_t>(negative);
    const int digit_count = length - static_cast<int>(negative || first == '+');
    const char* const stop = token + length;
    const token_masks& masks =
        masks_by_digit_count[static_cast<std::size_t>(std::min(digit_count, 16))];
    const std::uint64_t low = decimal::digit_values(swar::load_eight(stop - 8)) & masks.low;
    const std::uint64_t high = decimal::digit_values(swar::load_eight(stop - 16)) & masks.high;
    // Past 16 digits, the characters before the last 16 must be zeros.
    const auto zeros = static_cast<std::size_t>(std::max(digit_count - 16, 0));
    const std::uint64_t not_zeros = (decimal::digit_values(swar::load_eight(stop - 24)) &
                                     swar::last_bytes[std::min(zeros, std::size_t{8})]) |
                                    (decimal::digit_values(swar::load_eight(stop - 32)) &
                                     swar::last_bytes[std::max(zeros, std::size_t{8}) - 8]);
    // A 32-bit value has at most ten significant digits: the earlier
    // word can only hold the first two of them, in its last two bytes,
    // and zeros.
    const auto first_two = static_cast<std::uint32_t>(high >> (6 * 8));
    const std::uint64_t magnitude =
        std::uint64_t{(first_two & 0xffU) * 10 + (first_two >> 8)} * 100'000'000 +
        decimal::eight_digits_value(low);
    // Every way a token can be bad, in one test: "12abc", "1.5", "+-3",
    // "-", "1\x01", a character other than 0 before the last 16, too many
    // digits (what the earlier word holds before its last two bytes), or
    // out of range (past the limit, the difference wraps round and sets
    // the top bit).
    const std::uint64_t faults = decimal::any_above_nine(low) | decimal::any_above_nine(high) |
                                 not_zeros | high << (2 * 8) |
                                 (kernels::element_limit(minus) - magnitude) >> 63;
    if (faults != 0) {
        return token_outcome::bad_value;
    }
    value = kernels::element_of(minus, magnitude);
    return token_outcome::read;
}

} // namespace
} // namespace kernels

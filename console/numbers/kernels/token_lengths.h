#pragma once

// How the vector implementations take a token by its length: up to eight
// characters in one 64-bit word, as the portable code does, where the
// implementation says so; else, and 9 to 32, with its two operations on
// sixteen characters in a register (token_digits below); longer ones in
// the slow path. Included, like window_loop.h, where the implementation's
// instructions are available.

#include <array>
#include <concepts>
#include <cstdint>

#include "console/numbers/elements.h"
#include "console/numbers/kernels/swar_token.h"
#include "console/numbers/number_kernels.h"

namespace kernels {
namespace {

// Sixteen bytes that are zero, then sixteen that are all ones: sixteen of
// them from offset n are a mask of the last n bytes of sixteen.
alignas(32) inline constexpr std::array<std::uint8_t, 32> zeros_then_ones = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// What a token's first character says of its sign: how many characters it
// takes (0 or 1), and 1 for a minus.
struct sign {
    int length;
    std::uint32_t minus;
};

constexpr std::array<std::uint8_t, 256> make_sign_kinds()
{
    std::array<std::uint8_t, 256> kinds{};
    kinds.at(static_cast<unsigned char>('+')) = 1;
    kinds.at(static_cast<unsigned char>('-')) = 3;
    return kinds;
}

inline constexpr auto sign_kinds = make_sign_kinds();

// One table load rather than two compares and the arithmetic on them.
inline sign sign_of(char first)
{
    const std::uint8_t kind = sign_kinds[static_cast<unsigned char>(first)];
    return {kind & 1, static_cast<std::uint32_t>(kind >> 1)};
}

struct sixteen_digits {
    bool not_digits;         // a character among them is no digit
    std::uint64_t magnitude; // of up to sixteen digits: past ten, out of range
};

inline token_outcome element_from(const sixteen_digits& digits, std::uint32_t minus,
                                  std::int32_t& value)
{
    if (digits.not_digits || digits.magnitude > element_limit(minus)) {
        return token_outcome::bad_value;
    }
    value = element_of(minus, digits.magnitude);
    return token_outcome::read;
}

// What an implementation gives the parse by length:
//   last_sixteen(stop, count): the value of the last count characters
//       before stop (1 to 16), and whether any of them is no digit;
//   only_zeros(stop, count): whether the last count characters before
//       stop (0 to 16) are zeros;
//   short_in_a_word: whether tokens of up to eight characters are read in
//       a 64-bit word instead, as the portable code reads them.
template <typename Digits>
concept token_digits = requires(const char* stop, int count)
{
    {
        Digits::last_sixteen(stop, count)
        } -> std::same_as<sixteen_digits>;
    {
        Digits::only_zeros(stop, count)
        } -> std::same_as<bool>;
    {
        Digits::short_in_a_word
        } -> std::convertible_to<bool>;
};

// A token of 17 to 32 characters (leading zeros): before its last 16, only
// zeros after its sign. Apart, so that the common lengths' code stays small.
template <token_digits Digits>
[[gnu::noinline]] token_outcome parse_long(const char* token, int length, std::int32_t& value)
{
    const sign token_sign = sign_of(*token);
    const char* const stop = token + length;
    if (!Digits::only_zeros(stop - 16, length - token_sign.length - 16)) {
        return token_outcome::bad_value;
    }
    return element_from(Digits::last_sixteen(stop, 16), token_sign.minus, value);
}

template <token_digits Digits>
token_outcome parse_by_length(const char* token, int length, std::int32_t& value)
{
    if (Digits::short_in_a_word && length <= 8) {
        return swar_parse_short(token, length, value);
    }
    if (length > 16) {
        return length > longest_token_in_view ? token_outcome::for_the_slow_path
                                              : parse_long<Digits>(token, length, value);
    }
    const sign token_sign = sign_of(*token);
    const int digit_count = length - token_sign.length;
    if (digit_count == 0) {
        return token_outcome::bad_value; // a sign alone
    }
    return element_from(Digits::last_sixteen(token + length, digit_count), token_sign.minus, value);
}

} // namespace
} // namespace kernels

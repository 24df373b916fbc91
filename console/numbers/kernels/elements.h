#pragma once

// An element from its sign and magnitude, as every implementation of the
// kernels takes it.

#include <array>
#include <cstdint>

namespace kernels {
namespace {

// The largest magnitude of an element with this sign (1 for a minus, 0
// otherwise): 2147483648 with a minus sign.
inline constexpr std::uint64_t element_limit(std::uint32_t minus)
{
    return std::uint64_t{2147483647} + minus;
}

// The element of this sign and magnitude, which is within its limit, taken
// without a branch: signs come and go at random in real data. Modular
// negation makes 2147483648 with its minus sign the lowest.
inline constexpr std::int32_t element_of(std::uint32_t minus, std::uint64_t magnitude)
{
    const std::uint32_t sign_bits = 0U - minus;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(magnitude) ^ sign_bits) -
                                     sign_bits);
}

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

} // namespace
} // namespace kernels

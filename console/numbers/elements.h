#pragma once

// An element from its sign and magnitude, as the number reader's kernels
// and its slow path take it.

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

} // namespace
} // namespace kernels

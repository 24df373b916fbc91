// The NEON implementation, for arm64, where every processor has NEON: the
// whitespace of a window sixteen bytes at a time, folded into one bit a
// byte by pairwise additions, and a token's last sixteen characters turned
// into its value in one register, pairs of digits, then fours, then
// eights, by multiplying lanes and adding neighbours.

#include "console/kernels/implementations.h"

#if SUCET_KERNELS_NEON

#include <arm_neon.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/digits.h"
#include "console/kernels/elements.h"
#include "console/kernels/swar_token.h"
#include "console/kernels/window_loop.h"

namespace {

// Sixteen bytes that are zero, then sixteen that are all ones: read from
// offset n, a mask of the last n bytes of sixteen.
alignas(32) constexpr std::array<std::uint8_t, 32> zeros_then_ones = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

uint8x16_t last_bytes(int count)
{
    return vld1q_u8(zeros_then_ones.data() + count);
}

uint8x16_t load_sixteen(const char* text)
{
    return vld1q_u8(reinterpret_cast<const std::uint8_t*>(text));
}

// The whitespace bytes of sixteen: all ones in each, zero elsewhere. Tab to
// carriage return are 9 to 13: at most 4 past a tab, counted without sign.
uint8x16_t spaces_in(uint8x16_t bytes)
{
    return vorrq_u8(vceqq_u8(bytes, vdupq_n_u8(' ')),
                    vcleq_u8(vsubq_u8(bytes, vdupq_n_u8('\t')), vdupq_n_u8('\r' - '\t')));
}

struct last_sixteen {
    std::uint8_t largest_digit; // above 9: a byte that is no digit
    std::uint64_t magnitude;    // more than ten significant digits is out of range
};

last_sixteen digits_before(const char* stop, int digit_count)
{
    const uint8x16_t digits =
        vandq_u8(vsubq_u8(load_sixteen(stop - 16), vdupq_n_u8('0')), last_bytes(digit_count));
    constexpr std::array<std::uint8_t, 16> tens_and_ones = {10, 1, 10, 1, 10, 1, 10, 1,
                                                            10, 1, 10, 1, 10, 1, 10, 1};
    constexpr std::array<std::uint16_t, 8> hundreds_and_ones = {100, 1, 100, 1, 100, 1, 100, 1};
    constexpr std::array<std::uint32_t, 4> ten_thousands_and_ones = {10000, 1, 10000, 1};
    const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, vld1q_u8(tens_and_ones.data())));
    const uint32x4_t fours = vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundreds_and_ones.data())));
    const uint64x2_t eights =
        vpaddlq_u32(vmulq_u32(fours, vld1q_u32(ten_thousands_and_ones.data())));
    return {vmaxvq_u8(digits),
            vgetq_lane_u64(eights, 0) * 100'000'000 + vgetq_lane_u64(eights, 1)};
}

token_outcome element_from(const last_sixteen& digits, std::uint32_t minus, std::int32_t& value)
{
    if (digits.largest_digit > 9 || digits.magnitude > kernels::element_limit(minus)) {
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
    const last_sixteen digits = digits_before(stop, 16);
    const uint8x16_t not_zeros = vandq_u8(vsubq_u8(load_sixteen(stop - 32), vdupq_n_u8('0')),
                                          last_bytes(digit_count - 16));
    if (vmaxvq_u8(not_zeros) != 0) {
        return token_outcome::bad_value;
    }
    return element_from(digits, sign.minus, value);
}

struct neon_ops {
    static std::uint64_t space_bits(const char* window)
    {
        // Each byte's bit weighed by its place among eight, then neighbours
        // added three times over: eight bytes of bits, the first byte's in
        // the lowest.
        constexpr std::array<std::uint8_t, 16> weights = {1, 2, 4, 8, 16, 32, 64, 128,
                                                          1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t weight = vld1q_u8(weights.data());
        uint8x16_t parts[4];
        for (std::size_t part = 0; part < 4; ++part) {
            parts[part] = vandq_u8(spaces_in(load_sixteen(window + 16 * part)), weight);
        }
        const uint8x16_t halves = vpaddq_u8(vpaddq_u8(parts[0], parts[1]),
                                            vpaddq_u8(parts[2], parts[3]));
        return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(halves, halves)), 0);
    }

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
        return element_from(digits_before(token + length, length - sign.length), sign.minus,
                            value);
    }
};

struct neon_format {
    static char* write(char* out, std::int32_t value) { return decimal::write_int32(out, value); }
};

} // namespace

const number_kernels neon_number_kernels = {
    "neon",
    kernels::read_windows<neon_ops>,
    kernels::write_numbers<neon_format>,
};

#endif

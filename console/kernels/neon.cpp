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
#include "console/kernels/token_lengths.h"
#include "console/kernels/window_loop.h"

namespace {

uint8x16_t last_bytes(int count)
{
    return vld1q_u8(kernels::zeros_then_ones.data() + count);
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

// The last characters of a token as digit values, with what comes before
// its first digit masked off, and the value of those digits: the first
// eight in one 64-bit lane, the last eight in the next, from pairs, then
// fours, by multiplying lanes and adding neighbours. A digit is 0 to 9
// after the subtraction, any other byte more.
struct neon_digits {
    static constexpr bool short_in_a_word = true;
    static kernels::sixteen_digits last_sixteen(const char* stop, int count)
    {
        const uint8x16_t digits =
            vandq_u8(vsubq_u8(load_sixteen(stop - 16), vdupq_n_u8('0')), last_bytes(count));
        constexpr std::array<std::uint8_t, 16> tens_and_ones = {10, 1, 10, 1, 10, 1, 10, 1,
                                                                10, 1, 10, 1, 10, 1, 10, 1};
        constexpr std::array<std::uint16_t, 8> hundreds_and_ones = {100, 1, 100, 1, 100, 1, 100, 1};
        constexpr std::array<std::uint32_t, 4> ten_thousands_and_ones = {10000, 1, 10000, 1};
        const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, vld1q_u8(tens_and_ones.data())));
        const uint32x4_t fours = vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundreds_and_ones.data())));
        const uint64x2_t eights =
            vpaddlq_u32(vmulq_u32(fours, vld1q_u32(ten_thousands_and_ones.data())));
        return {vmaxvq_u8(digits) > 9,
                vgetq_lane_u64(eights, 0) * 100'000'000 + vgetq_lane_u64(eights, 1)};
    }

    static bool only_zeros(const char* stop, int count)
    {
        return vmaxvq_u8(vandq_u8(vsubq_u8(load_sixteen(stop - 16), vdupq_n_u8('0')),
                                  last_bytes(count))) == 0;
    }
};

struct neon_ops {
    static constexpr bool reads_short_pairs = true;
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
        const uint8x16_t halves =
            vpaddq_u8(vpaddq_u8(parts[0], parts[1]), vpaddq_u8(parts[2], parts[3]));
        return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(halves, halves)), 0);
    }

    static token_outcome parse(const char* token, int length, std::int32_t& value)
    {
        return kernels::parse_by_length<neon_digits>(token, length, value);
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

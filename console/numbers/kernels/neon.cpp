// The NEON implementation, for arm64, where every processor has NEON: the
// whitespace of a window sixteen bytes at a time, folded into one bit a
// byte by pairwise additions, and a token's last sixteen characters turned
// into its value in one register, pairs of digits, then fours, then
// eights, by multiplying lanes and adding neighbours.

#include "console/numbers/kernels/implementations.h"

#if SUCET_KERNELS_NEON

#include <arm_neon.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/numbers/decimal.h"
#include "console/numbers/elements.h"
#include "console/numbers/kernels/short_blocks_writer.h"
#include "console/numbers/kernels/token_lengths.h"
#include "console/numbers/kernels/window_loop.h"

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

    // The four characters that end each token, one token to a 32-bit lane,
    // as digit values with what comes before the token masked off; then
    // pairs of digits and fours by multiplying lanes and adding neighbours.
    static bool parse_short_quad(const char* window, const std::array<int, 4>& stops,
                                 const std::array<int, 4>& lengths, std::int32_t* out)
    {
        std::array<std::uint32_t, 4> characters{};
        std::array<std::uint32_t, 4> masks{};
        for (std::size_t token = 0; token < 4; ++token) {
            std::memcpy(&characters.at(token), window + stops.at(token) - 4, 4);
            masks.at(token) = kernels::last_of_four.at(static_cast<std::size_t>(lengths.at(token)));
        }
        const uint8x16_t digits =
            vandq_u8(vsubq_u8(vreinterpretq_u8_u32(vld1q_u32(characters.data())), vdupq_n_u8('0')),
                     vreinterpretq_u8_u32(vld1q_u32(masks.data())));
        if (vmaxvq_u8(digits) > 9) {
            return false;
        }
        constexpr std::array<std::uint8_t, 16> tens_and_ones = {10, 1, 10, 1, 10, 1, 10, 1,
                                                                10, 1, 10, 1, 10, 1, 10, 1};
        constexpr std::array<std::uint16_t, 8> hundreds_and_ones = {100, 1, 100, 1, 100, 1, 100, 1};
        const uint16x8_t pairs = vpaddlq_u8(vmulq_u8(digits, vld1q_u8(tens_and_ones.data())));
        const uint32x4_t values =
            vpaddlq_u16(vmulq_u16(pairs, vld1q_u16(hundreds_and_ones.data())));
        vst1q_s32(out, vreinterpretq_s32_u32(values));
        return true;
    }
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

// Four values below 10^4, each as its four digit characters in a 32-bit
// lane, the first in the lowest byte. Division by a constant as a
// multiplication: v / 100 is v * 5243 >> 19, and v / 10 is v * 6554 >> 16
// below 100.
uint8x16_t four_digit_characters(uint32x4_t values)
{
    const uint32x4_t hundreds = vshrq_n_u32(vmulq_n_u32(values, 5243), 19);
    const uint32x4_t below_hundred = vmlsq_n_u32(values, hundreds, 100);
    const uint32x4_t thousands_digit = vshrq_n_u32(vmulq_n_u32(hundreds, 6554), 16);
    const uint32x4_t hundreds_digit = vmlsq_n_u32(hundreds, thousands_digit, 10);
    const uint32x4_t tens_digit = vshrq_n_u32(vmulq_n_u32(below_hundred, 6554), 16);
    const uint32x4_t ones_digit = vmlsq_n_u32(below_hundred, tens_digit, 10);
    const uint32x4_t digits =
        vorrq_u32(vorrq_u32(thousands_digit, vshlq_n_u32(hundreds_digit, 8)),
                  vorrq_u32(vshlq_n_u32(tens_digit, 16), vshlq_n_u32(ones_digit, 24)));
    return vaddq_u8(vreinterpretq_u8_u32(digits), vdupq_n_u8('0'));
}

// Each length less one of four values below 10^4: how many of 9, 99, 999
// it passes, in each 32-bit lane.
uint32x4_t lengths_less_one(uint32x4_t values)
{
    // Each comparison is all ones where it holds: subtracting it adds one.
    const uint32x4_t passed_nine = vsubq_u32(vdupq_n_u32(0), vcgtq_u32(values, vdupq_n_u32(9)));
    return vsubq_u32(vsubq_u32(passed_nine, vcgtq_u32(values, vdupq_n_u32(99))),
                     vcgtq_u32(values, vdupq_n_u32(999)));
}

// The writer's blocks of eight small numbers (kernels::small_blocks): each
// pair is put together by one table lookup, which its lengths choose.
struct neon_blocks {
    static bool small_block(const std::int32_t* values)
    {
        return vmaxvq_u32(vmaxq_u32(vreinterpretq_u32_s32(vld1q_s32(values)),
                                    vreinterpretq_u32_s32(vld1q_s32(values + 4)))) <= 9999;
    }
    static void write_small_block(char*& out, const std::int32_t* values);
};

void neon_blocks::write_small_block(char*& out, const std::int32_t* values)
{
    const uint32x4_t first_four = vreinterpretq_u32_s32(vld1q_s32(values));
    const uint32x4_t last_four = vreinterpretq_u32_s32(vld1q_s32(values + 4));
    const uint8x16_t first_digits = four_digit_characters(first_four);
    const uint8x16_t last_digits = four_digit_characters(last_four);
    const uint16x8_t lengths16 = vcombine_u16(vmovn_u32(lengths_less_one(first_four)),
                                              vmovn_u32(lengths_less_one(last_four)));
    const std::uint64_t lengths = vget_lane_u64(vreinterpret_u64_u8(vmovn_u16(lengths16)), 0);
    const uint8x8_t blanks = vdup_n_u8(' ');
    char* at = out;
    const auto write_pair = [&at, lengths](uint8x16_t digits_and_blanks, int pair) {
        const auto two_lengths = static_cast<std::uint32_t>(lengths >> (16 * pair));
        const std::uint32_t first_length = two_lengths & 3;
        const std::uint32_t second_length = (two_lengths >> 8) & 3;
        const uint8x16_t shuffle =
            vld1q_u8(kernels::pair_shuffles[first_length * 4 + second_length].data());
        vst1q_u8(reinterpret_cast<std::uint8_t*>(at), vqtbl1q_u8(digits_and_blanks, shuffle));
        at += first_length + second_length + 4;
    };
    write_pair(vcombine_u8(vget_low_u8(first_digits), blanks), 0);
    write_pair(vcombine_u8(vget_high_u8(first_digits), blanks), 1);
    write_pair(vcombine_u8(vget_low_u8(last_digits), blanks), 2);
    write_pair(vcombine_u8(vget_high_u8(last_digits), blanks), 3);
    out = at;
}

} // namespace

const number_kernels neon_number_kernels = {
    "neon",
    kernels::read_windows<neon_ops>,
    kernels::write_numbers_in_blocks<neon_blocks>,
};

#endif

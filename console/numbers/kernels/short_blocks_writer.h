#pragma once

// What the vector kernels' writers share for short numbers, which come in
// runs: the shuffles that put two written numbers together, and the loop
// over blocks of eight. Included, like window_loop.h, where the
// implementation's instructions are available.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "console/numbers/kernels/implementations.h"
#include "console/numbers/number_kernels.h"

namespace kernels {
namespace {

// The writer's shuffles for two numbers of 1 to 4 digits, by the pair's
// lengths less one (4 times the first's, and the second's): from eight
// digit characters (each number's four, leading zeros first) and eight
// blanks after them, the first number's digits, a blank, the second's and
// a blank.
constexpr std::array<std::array<std::uint8_t, 16>, 16> make_pair_shuffles()
{
    std::array<std::array<std::uint8_t, 16>, 16> shuffles{};
    for (std::size_t first = 0; first < 4; ++first) {
        for (std::size_t second = 0; second < 4; ++second) {
            std::array<std::uint8_t, 16>& shuffle = shuffles.at(first * 4 + second);
            shuffle.fill(8); // a blank
            std::size_t at = 0;
            for (std::size_t digit = 3 - first; digit < 4; ++digit) {
                shuffle.at(at++) = static_cast<std::uint8_t>(digit);
            }
            ++at; // the blank after the first
            for (std::size_t digit = 3 - second; digit < 4; ++digit) {
                shuffle.at(at++) = static_cast<std::uint8_t>(4 + digit);
            }
        }
    }
    return shuffles;
}

alignas(16) inline constexpr auto pair_shuffles = make_pair_shuffles();

// Room a block of eight small numbers may touch: four 16-byte stores, the
// last at most 30 bytes on.
inline constexpr std::ptrdiff_t block_room = 48;

// At most this many numbers go to the one-by-one writer in one call: the
// piece may not hold more.
inline constexpr std::size_t longest_one_by_one_run = 256;

// What a vector implementation gives write_numbers_in_blocks:
//   small_block(values): whether the eight values are all below 10^4,
//       counted without sign;
//   write_small_block(out, values): eight such values, each followed by a
//       blank, at out, moving it on.
template <typename Blocks>
concept small_blocks = requires(char*& out, const std::int32_t* values)
{
    {
        Blocks::small_block(values)
        } -> std::same_as<bool>;
    Blocks::write_small_block(out, values);
};

// And where it has it, write_large_block(out, values): eight values of any
// size, each followed by a blank, in at most large_block_room bytes.
template <typename Blocks>
concept large_blocks = requires(char*& out, const std::int32_t* values)
{
    Blocks::write_large_block(out, values);
    {
        Blocks::large_block_room
        } -> std::convertible_to<std::ptrdiff_t>;
};

// Runs of eight numbers below 10^4 a block at a time; the blocks between
// them a block at a time too where the implementation writes large blocks,
// else one by one as the portable implementation writes them, a run in one
// call; the last few one by one. As number_kernels::write_numbers.
template <small_blocks Blocks>
std::size_t write_numbers_in_blocks(char*& out, const char* out_end, const std::int32_t* values,
                                    std::size_t count)
{
    char* at = out;
    std::size_t written = 0;
    while (count - written >= 8 && out_end - at >= block_room) {
        if (Blocks::small_block(values + written)) {
            Blocks::write_small_block(at, values + written);
            written += 8;
            continue;
        }
        if constexpr (large_blocks<Blocks>) {
            if (out_end - at >= Blocks::large_block_room) {
                Blocks::write_large_block(at, values + written);
                written += 8;
                continue;
            }
            break; // the rest one by one
        }
        // The blocks up to the next small one.
        std::size_t others = 8;
        while (others < longest_one_by_one_run && count - written - others >= 8 &&
               !Blocks::small_block(values + written + others)) {
            others += 8;
        }
        const std::size_t done = write_numbers_one_by_one(at, out_end, values + written, others);
        written += done;
        if (done < others) {
            break; // out of room
        }
    }
    if (written < count && out_end - at >= write_numbers_room) {
        written += write_numbers_one_by_one(at, out_end, values + written, count - written);
    }
    out = at;
    return written;
}

} // namespace
} // namespace kernels

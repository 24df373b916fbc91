#pragma once

// 64-bit words of eight characters (SWAR: SIMD within a register), in
// portable C++: loaded and stored through std::memcpy, so alignment does
// not matter, and held with the first character in the lowest byte
// whatever the machine's byte order; and masks of their bytes.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace swar {
// Internal to each file that includes it, as the kernels' own headers are:
// a kernel file built for more instructions (SSE4.1) gets copies of its
// own, which the linker can never hand to code built for the baseline
// processor, as it could an inline function shared among files.
namespace {

inline constexpr std::uint64_t every_byte(std::uint8_t byte)
{
    return 0x0101010101010101U * byte;
}

inline constexpr std::uint64_t reversed_bytes(std::uint64_t word)
{
    word = (word & 0x00ff00ff00ff00ffU) << 8 | ((word >> 8) & 0x00ff00ff00ff00ffU);
    word = (word & 0x0000ffff0000ffffU) << 16 | ((word >> 16) & 0x0000ffff0000ffffU);
    return word << 32 | word >> 32;
}

// The 8 bytes at text, text[0] in the lowest byte.
inline std::uint64_t load_eight(const char* text)
{
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = reversed_bytes(word);
    }
    return word;
}

// The 4 bytes at text, text[0] in the lowest byte.
inline std::uint32_t load_four(const char* text)
{
    std::uint32_t word = 0;
    std::memcpy(&word, text, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = static_cast<std::uint32_t>(reversed_bytes(word) >> 32);
    }
    return word;
}

// Stores the four bytes of word, its lowest first.
inline void store_four(char* out, std::uint32_t word)
{
    if constexpr (std::endian::native == std::endian::big) {
        word = static_cast<std::uint32_t>(reversed_bytes(word) >> 32);
    }
    std::memcpy(out, &word, sizeof word);
}

// Stores word's lowest byte first.
inline void store_eight(char* out, std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) {
        word = reversed_bytes(word);
    }
    std::memcpy(out, &word, sizeof word);
}

// The bytes of word that are whitespace of the "C" locale (space, tab,
// line feed, vertical tab, form feed, carriage return): 0x80 in each of
// them, 0 elsewhere.
inline constexpr std::uint64_t space_bytes(std::uint64_t word)
{
    // On the low seven bits of each byte, where no addition below carries
    // into the next byte; bytes with the top bit set are never whitespace.
    const std::uint64_t low = word & every_byte(0x7f);
    const std::uint64_t not_space = (low ^ every_byte(' ')) + every_byte(0x7f); // top bit: not ' '
    const std::uint64_t from_tab = low + every_byte(0x80 - '\t');               // top bit: >= '\t'
    const std::uint64_t past_return = low + every_byte(0x80 - '\r' - 1);        // top bit: > '\r'
    return (~not_space | (from_tab & ~past_return)) & ~word & every_byte(0x80);
}

// One bit for each byte of a mask of 0x80 bytes, bit i for byte i.
inline std::uint8_t byte_bits(std::uint64_t top_bits)
{
    // The multiplication moves bit 8i + 7 to bit 56 + i; every other
    // product of bits lands on a bit of its own outside the top byte (or
    // past the word), so nothing carries into it.
    return static_cast<std::uint8_t>((top_bits * 0x0002040810204081U) >> 56);
}

// A mask of the last count (0 to 8) bytes of a word: where the last count
// characters of the 8 at some address are.
inline constexpr std::array<std::uint64_t, 9> last_bytes = {
    0,
    0xff00000000000000U,
    0xffff000000000000U,
    0xffffff0000000000U,
    0xffffffff00000000U,
    0xffffffffff000000U,
    0xffffffffffff0000U,
    0xffffffffffffff00U,
    0xffffffffffffffffU,
};

} // namespace
} // namespace swar

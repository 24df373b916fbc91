// Words of eight characters and their byte masks, checked against the
// bytes themselves: every byte value in every position of a word.

#include "console/numbers/swar.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// One byte value among digits, at one position of a word: whitespace
// there, or not, and its bit.
void expect_classified(int byte, std::size_t position)
{
    const char c = static_cast<char>(byte);
    std::string text = "01234567";
    text[position] = c;
    const std::uint64_t word = swar::load_eight(text.data());
    const std::uint64_t bit = std::uint64_t{0x80} << (8 * position);
    // Among the digits, only the byte itself can be whitespace.
    const bool space = std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
    EXPECT_EQ(swar::space_bytes(word), space ? bit : 0) << byte << " at " << position;
    EXPECT_EQ(swar::byte_bits(bit), 1U << position);
}

TEST(Swar, FindsTheWhitespaceOfEveryByte)
{
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t position = 0; position < 8; ++position) {
            expect_classified(byte, position);
        }
    }
}

// The first character in the lowest byte, whatever the machine's order.
TEST(Swar, LoadsAndStoresTheFirstCharacterLowest)
{
    const std::string text = "abcdefgh";
    const std::uint64_t word = swar::load_eight(text.data());
    EXPECT_EQ(word & 0xff, static_cast<std::uint64_t>('a'));
    EXPECT_EQ(word >> 56, static_cast<std::uint64_t>('h'));
    std::string stored(8, ' ');
    swar::store_eight(stored.data(), word);
    EXPECT_EQ(stored, text);
    EXPECT_EQ(swar::load_four(text.data()) & 0xff, static_cast<std::uint32_t>('a'));
}

} // namespace

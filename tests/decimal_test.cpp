// The decimal digits read and written a word at a time, checked against
// std::to_chars and std::from_chars: every digit count, every byte in
// every position, the range limits, and a seeded random sweep.

#include "console/numbers/decimal.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "boundary_values.h"
#include "console/numbers/swar.h"

namespace {

using test_support::boundary_values;
using test_support::standard_decimal;

std::string written(std::int32_t value)
{
    std::array<char, decimal::int32_write_room> text{};
    char* const end = decimal::write_int32(text.data(), value);
    return {text.data(), end};
}

TEST(Decimal, WritesLikeToChars)
{
    for (const std::int64_t value : boundary_values()) {
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            EXPECT_EQ(written(static_cast<std::int32_t>(value)), standard_decimal(value));
        }
    }
    std::mt19937 random(20261221); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same sweep each run
    std::uniform_int_distribution<std::int32_t> any_value(std::numeric_limits<std::int32_t>::min());
    for (int round = 0; round < 2'000'000; ++round) {
        // Spread over every length, not only the ten-digit values that most
        // of the range has.
        const std::int32_t value = any_value(random) >> (round % 32);
        ASSERT_EQ(written(value), standard_decimal(value)) << value;
    }
}

// Every byte value among digits, in every position of a word: a digit or
// not.
TEST(Decimal, ClassifiesEveryByte)
{
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t position = 0; position < 8; ++position) {
            const char c = static_cast<char>(byte);
            std::string text = "01234567";
            text[position] = c;
            const std::uint64_t word = swar::load_eight(text.data());
            EXPECT_EQ(decimal::any_above_nine(decimal::digit_values(word)) != 0, c < '0' || c > '9')
                << byte << " at " << position;
        }
    }
}

TEST(Decimal, ValuesEveryDigitCount)
{
    const std::string digits = "98765432101234567";
    for (std::size_t start = 0; start + 8 <= digits.size(); ++start) {
        for (int count = 0; count <= 8; ++count) {
            // The last count digits of the 8 at start, the rest masked off.
            const char* const last = digits.data() + start + 8;
            std::uint32_t expected = 0;
            std::from_chars(last - count, last, expected);
            const std::uint64_t word =
                decimal::digit_values(swar::load_eight(digits.data() + start)) &
                swar::last_bytes[static_cast<std::size_t>(count)];
            EXPECT_EQ(decimal::eight_digits_value(word), expected)
                << std::string_view(last - count, static_cast<std::size_t>(count));
        }
    }
}

} // namespace

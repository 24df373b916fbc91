// The word-at-a-time digit routines and the reader's fast path, checked
// against std::from_chars and std::to_chars: every digit count, the range
// limits and one past them, and a seeded random sweep.

#include "console/decimal.h"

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

#include "console/number_reader.h"
#include "memory_streams.h"

namespace {

std::string standard_decimal(std::int64_t value)
{
    std::array<char, 24> text{};
    char* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

std::string written(std::int32_t value)
{
    std::array<char, decimal::write_room> text{};
    char* const end = decimal::write_int32(text.data(), value);
    return {text.data(), end};
}

// Values around every power of ten and the ends of the range.
std::vector<std::int64_t> boundary_values()
{
    std::vector<std::int64_t> values = {0, 1, -1, std::numeric_limits<std::int32_t>::max(),
                                        std::numeric_limits<std::int32_t>::min()};
    for (std::int64_t power = 1; power <= 10'000'000'000; power *= 10) {
        for (const std::int64_t value : {power - 1, power, power + 1}) {
            values.push_back(value);
            values.push_back(-value);
        }
    }
    return values;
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

// One byte value among digits, at one position of a word.
void expect_classified(int byte, std::size_t position)
{
    const char c = static_cast<char>(byte);
    std::string text = "01234567";
    text[position] = c;
    const std::uint64_t word = decimal::load_eight(text.data());
    const std::uint64_t bit = std::uint64_t{0x80} << (8 * position);
    EXPECT_EQ(decimal::any_above_nine(decimal::digit_values(word)) != 0, c < '0' || c > '9')
        << byte;
    // Among the digits, only the byte itself can be whitespace.
    const bool space = std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
    EXPECT_EQ(decimal::space_bytes(word), space ? bit : 0) << byte;
    EXPECT_EQ(decimal::byte_bits(bit), 1U << position);
}

// Every byte value in every position of a word.
TEST(Decimal, ClassifiesEveryByte)
{
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t position = 0; position < 8; ++position) {
            expect_classified(byte, position);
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
                decimal::digit_values(decimal::load_eight(digits.data() + start)) &
                decimal::last_bytes[static_cast<std::size_t>(count)];
            EXPECT_EQ(decimal::eight_digits_value(word), expected)
                << std::string_view(last - count, static_cast<std::size_t>(count));
        }
    }
}

// Reads every number of text with the default buffer, in one piece, so the
// numbers go through the fast path: "ok" with the value or why it stopped.
template <typename Integer> std::vector<std::string> read_all(const std::string& text)
{
    piecewise_source source(text, text.size());
    number_reader reader(source);
    std::vector<std::string> results;
    for (;;) {
        Integer value{};
        const read_status status = reader.read(value);
        if (status == read_status::end_of_input) {
            return results;
        }
        results.push_back(status == read_status::ok ? "ok " + standard_decimal(value) : "bad");
        if (status != read_status::ok) {
            return results;
        }
    }
}

// What std::from_chars makes of one token, after the reader's own rules: a
// plus sign allowed, and the whole token used.
template <typename Integer> std::string standard_reading(const std::string& token)
{
    const char* first = token.data();
    const char* const last = token.data() + token.size();
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first == '-') {
            return "bad";
        }
    }
    Integer value{};
    const auto [stop, error] = std::from_chars(first, last, value);
    return error == std::errc() && stop == last ? "ok " + standard_decimal(value) : "bad";
}

// One token, read as the reader fills its buffer (slowly), and read second,
// with a window's worth behind it, in the fast path.
template <typename Integer> void expect_read_like_from_chars(const std::string& text)
{
    const std::string padding(number_reader::window_size, ' ');
    const std::string expected = standard_reading<Integer>(text);
    const std::vector<std::string> alone = read_all<Integer>(text + padding);
    std::string after_another = "0 ";
    after_another += text;
    after_another += padding;
    const std::vector<std::string> second = read_all<Integer>(after_another);
    ASSERT_EQ(alone.size(), 1U) << text;
    ASSERT_EQ(second.size(), 2U) << text;
    EXPECT_EQ(alone.back(), expected) << "'" << text << "'";
    EXPECT_EQ(second.back(), expected) << "'0 " << text << "'";
}

// Each token, also with leading zeros and signs.
template <typename Integer> void expect_same_as_from_chars(const std::vector<std::string>& tokens)
{
    for (const std::string& token : tokens) {
        for (const std::string prefix : {"", "+", "-", "0", "+00", "-000000000"}) {
            expect_read_like_from_chars<Integer>(prefix + token);
        }
    }
}

std::vector<std::string> boundary_tokens()
{
    std::vector<std::string> tokens;
    for (const std::int64_t value : boundary_values()) {
        if (value >= 0) {
            tokens.push_back(standard_decimal(value));
        }
    }
    const char* const others[] = {"4294967295",
                                  "4294967296",
                                  "2147483647",
                                  "2147483648",
                                  "2147483649",
                                  "99999999999",
                                  "12a",
                                  "1.5",
                                  "+",
                                  "-",
                                  "x",
                                  "00000000000000000000000",
                                  "000000000000000000000001"};
    tokens.insert(tokens.end(), std::begin(others), std::end(others));
    return tokens;
}

TEST(Decimal, ReaderTakesBoundariesLikeFromChars)
{
    expect_same_as_from_chars<std::int32_t>(boundary_tokens());
    expect_same_as_from_chars<std::uint32_t>(boundary_tokens());
}

// Every byte that is not a digit or whitespace, in every place of tokens
// of every width of the two words the fast path looks at: always refused,
// never taken for a digit value.
TEST(Decimal, ReaderRefusesAnyOtherByteInAnyPlace)
{
    for (const std::string token : {"7", "42", "123456789", "1000000007", "0000000000000123"}) {
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            if ((c >= '0' && c <= '9') ||
                std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos) {
                continue;
            }
            for (std::size_t place = 0; place < token.size(); ++place) {
                std::string text = token;
                text[place] = c;
                expect_read_like_from_chars<std::int32_t>(text);
            }
        }
    }
}

// A long array, read as the dialog reads one, with numbers of every length
// and every kind of whitespace between them.
TEST(Decimal, ReaderTakesRandomNumbersLikeFromChars)
{
    constexpr std::uint32_t count = 2'000'000;
    const char* const separators[] = {" ", "\n", "  ", "\t", "\r\n", " \v\f "};
    std::mt19937_64 random(1221); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same sweep each run
    std::string text;
    std::vector<std::int32_t> expected;
    for (std::uint32_t round = 0; round < count; ++round) {
        const auto value = static_cast<std::int32_t>(random() >> (32 + round % 32));
        const std::string digits = standard_decimal(std::abs(std::int64_t{value}));
        text += value < 0 ? "-" : round % 7 != 0 ? "" : "+";
        text.append(round % 3, '0');
        text += digits;
        text += separators[random() % std::size(separators)];
        expected.push_back(value);
    }
    piecewise_source source(text, text.size());
    number_reader reader(source);
    std::vector<std::int32_t> values(count);
    std::uint32_t values_read = 0;
    EXPECT_EQ(reader.read(count, values.data(), values_read), read_status::ok);
    ASSERT_EQ(values_read, count);
    for (std::uint32_t index = 0; index < count; ++index) {
        ASSERT_EQ(values[index], expected[index]) << "number " << index;
    }
}

} // namespace

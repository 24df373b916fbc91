// The number reader with buffers barely larger than a number or than the
// fast path's window, so that every number starts, ends or is split at a
// buffer or window boundary somewhere, combined with input that arrives a
// few bytes at a time. Each buffer ends where its allocation does, so
// AddressSanitizer sees a read or write past its end.

#include "console/numbers/number_kernels.h"
#include "console/numbers/number_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "boundary_values.h"
#include "case_names.h"
#include "memory_streams.h"

namespace {

using test_support::boundary_values;
using test_support::PrintTo;
using test_support::standard_decimal;

struct reader_case {
    std::string name;
    std::string text;
    std::vector<std::int32_t> values; // read before the reader stops
    read_status stop;                 // why it stops
};

// Numbers of every length from 1 to 11 characters, separated by one to
// three whitespace characters, so that their ends fall on every offset.
reader_case many_lengths()
{
    reader_case test{"EveryLengthAtEveryOffset", "", {}, read_status::end_of_input};
    const std::int32_t samples[] = {7,        -7,         42,         -420,
                                    1234,     -98765,     123456,     -2345678,
                                    34567890, -456789012, 2147483647, -2147483647 - 1};
    const char* separators[] = {" ", "\n", "\t ", " \r\n"};
    for (std::size_t round = 0; round < 40; ++round) {
        for (std::size_t i = 0; i < std::size(samples); ++i) {
            test.values.push_back(samples[i]);
            test.text +=
                std::to_string(samples[i]) + separators[(round + i) % std::size(separators)];
        }
        test.values.push_back(static_cast<std::int32_t>(round));
        test.text += "+" + std::to_string(round) + " ";
    }
    return test;
}

const std::vector<reader_case>& cases()
{
    static const std::vector<reader_case> all = {
        many_lengths(),
        {"LastNumberEndsWithInput", "1 22 333", {1, 22, 333}, read_status::end_of_input},
        {"LongLeadingZeros",
         std::string(100, '0') + "5 -" + std::string(50, '0') + "12 7",
         {5, -12, 7},
         read_status::end_of_input},
        {"LongLeadingZerosEndingWithInput",
         "1 " + std::string(60, '0'),
         {1, 0},
         read_status::end_of_input},
        {"ManyDigits", "1 " + std::string(40, '1'), {1}, read_status::bad_value},
        {"OneZeroThenManyDigits", "1 0" + std::string(40, '1'), {1}, read_status::bad_value},
        {"LettersAfterDigits", "1 2 345abc 6", {1, 2}, read_status::bad_value},
        {"LongNumberWithLetterAtEnd",
         "3 " + std::string(40, '0') + "4x",
         {3},
         read_status::bad_value},
        {"SignAtEndOfInput", "1 -", {1}, read_status::bad_value},
        {"PlusThenMinus", "1 +-2", {1}, read_status::bad_value},
        {"AboveRange", "1 2147483648", {1}, read_status::bad_value},
        {"OnlyWhitespace", std::string(50, ' ') + "\n\n", {}, read_status::end_of_input},
    };
    return all;
}

// Each case with every implementation of the number kernels that the
// processor runs.
class NumberReader
    : public testing::TestWithParam<std::tuple<reader_case, std::size_t, std::size_t>> {};

TEST_P(NumberReader, ReadsNumbersAcrossBufferBoundaries)
{
    const auto& [test, capacity, piece_size] = GetParam();
    for (const number_kernels* kernels : supported_kernels()) {
        SCOPED_TRACE(kernels->name);
        piecewise_source source(test.text, piece_size);
        number_reader reader(source, capacity, *kernels);

        std::vector<std::int32_t> values;
        std::int32_t value = 0;
        std::uint32_t read = 0;
        read_status status = read_status::ok;
        while ((status = reader.read_elements(1, &value, read)) == read_status::ok) {
            values.push_back(value);
        }
        EXPECT_EQ(values, test.values);
        EXPECT_EQ(status, test.stop);
    }
}

// The same in one call for all of them, as the dialog reads an array: the
// reader then goes on from window to window.
TEST_P(NumberReader, ReadsAnArrayAcrossBufferBoundaries)
{
    const auto& [test, capacity, piece_size] = GetParam();
    for (const number_kernels* kernels : supported_kernels()) {
        SCOPED_TRACE(kernels->name);
        piecewise_source source(test.text, piece_size);
        number_reader reader(source, capacity, *kernels);

        // One more than there are, so that the reader stops where the text says.
        std::vector<std::int32_t> values(test.values.size() + 1);
        std::uint32_t values_read = 0;
        const read_status status = reader.read_elements(static_cast<std::uint32_t>(values.size()),
                                                        values.data(), values_read);
        values.resize(values_read);
        EXPECT_EQ(values, test.values);
        EXPECT_EQ(status, test.stop);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberReader,
    testing::Combine(testing::ValuesIn(cases()),
                     // Buffers too small for the fast path's window of 64
                     // bytes, and sizes around one and two windows.
                     testing::Values(std::size_t{16}, std::size_t{17}, std::size_t{47},
                                     std::size_t{63}, std::size_t{64}, std::size_t{65},
                                     std::size_t{100}, std::size_t{127}, std::size_t{128},
                                     std::size_t{129}),
                     testing::Values(std::size_t{1}, std::size_t{5}, std::size_t{1} << 20)),
    [](const auto& test_info) {
        return std::get<0>(test_info.param).name + "_Buffer" +
               std::to_string(std::get<1>(test_info.param)) + "_Pieces" +
               std::to_string(std::get<2>(test_info.param));
    });

// The count as std::from_chars reads it: one plus sign allowed, and the
// whole token used; nothing where it is refused.
std::optional<std::uint32_t> standard_count(const std::string& token)
{
    std::uint32_t count = 0;
    const char* first = token.data() + (token.front() == '+' ? 1 : 0);
    const char* const last = token.data() + token.size();
    const auto [stop, error] = std::from_chars(first, last, count);
    return error == std::errc() && stop == last ? std::optional(count) : std::nullopt;
}

// The count is read a character at a time, as std::from_chars reads it.
TEST(CountReading, ReadsLikeFromChars)
{
    for (const std::int64_t value : boundary_values()) {
        for (const std::string prefix : {"", "+", "-", "0", "+00", "-000000000"}) {
            const std::string token =
                prefix + (value < 0 ? "-" : "") + standard_decimal(std::abs(value));
            piecewise_source source(token + " ", token.size() + 1);
            number_reader reader(source, 64);
            std::uint32_t count = 0;
            const read_status status = reader.read_count(count);
            const std::optional<std::uint32_t> expected = standard_count(token);
            EXPECT_EQ(status == read_status::ok ? std::optional(count) : std::nullopt, expected)
                << token;
        }
    }
}

} // namespace

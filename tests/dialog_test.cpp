// The dialog on in-memory streams. Input arrives a few bytes at a time, as a
// terminal or pipe may deliver it: every number then gets split across read
// boundaries, or ends exactly at one.

#include "console/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "dialog_cases.h"
#include "memory_streams.h"
#include "planned_allocations.h"

namespace {

using test_support::PrintTo;

using dialog_cases::dialog_case;
using test_support::planned;

struct dialog_run {
    memory_sink out;
    memory_sink err;
    int status = -1;
};

dialog_run run_in_memory(piecewise_source& in,
                         std::size_t buffer_size = number_reader::default_capacity,
                         const number_kernels& kernels = best_kernels())
{
    dialog_run run;
    run.status = run_dialog(in, run.out, run.err, buffer_size, kernels);
    return run;
}

// The whole table, each row with every implementation of the number
// kernels that the processor runs. Rows are taken by their place in the
// table: the parameters are made for every test the binary has, each time
// it starts, and the table holds megabytes.
class DialogInMemory : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(DialogInMemory, GivesExactOutputAndStatus)
{
    const auto& [row, piece_size] = GetParam();
    const dialog_case& test = dialog_cases::all().at(row);
    for (const number_kernels* kernels : supported_kernels()) {
        SCOPED_TRACE(kernels->name);
        piecewise_source in(test.input, piece_size);
        const dialog_run run = run_in_memory(in, number_reader::default_capacity, *kernels);

        EXPECT_EQ(run.out.str(), test.out);
        EXPECT_EQ(run.err.str(), test.err);
        // A message is one write, so that it cannot interleave with another
        // writer's.
        EXPECT_LE(run.err.writes().size(), 1U);
        EXPECT_EQ(run.status, test.status);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogInMemory,
    testing::Combine(testing::Range(std::size_t{0}, dialog_cases::all().size()),
                     testing::Values(std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                     std::size_t{1} << 20)),
    [](const auto& test_info) {
        return dialog_cases::all().at(std::get<0>(test_info.param)).name + "_Pieces" +
               std::to_string(std::get<1>(test_info.param));
    });

// The reader never asks for input beyond the last element of b: a source
// that would block there (a terminal with nothing more typed) is not read.
// What it read past that number goes back, for the next reader of a file.
TEST(DialogInMemory, StopsReadingAfterLastElementAndGivesBackTheRest)
{
    piecewise_source one_byte_at_a_time("1 1 2\nREST\n", 1);
    ASSERT_EQ(run_in_memory(one_byte_at_a_time).status, 0);
    // Six reads: "1 1 2" and the line end that ends the 2.
    EXPECT_EQ(one_byte_at_a_time.read_calls(), 6U);
    EXPECT_EQ(one_byte_at_a_time.rest(), "\nREST\n");

    piecewise_source all_at_once("1 1 2\nREST\n", 1 << 20);
    ASSERT_EQ(run_in_memory(all_at_once).status, 0);
    EXPECT_EQ(all_at_once.rest(), "\nREST\n");
}

// What follows the last element goes back whole, the line end that ended
// it included, wherever the reader was: in its slow path near the end of
// what it holds, or a window at a time with plenty in view.
class GiveBack : public testing::TestWithParam<dialog_cases::tail_case> {};

TEST_P(GiveBack, GivesBackWhatFollowsTheLastElement)
{
    const dialog_cases::tail_case& test = GetParam();
    for (const std::uint32_t count : {1U, 500U}) {
        const std::string data = dialog_cases::data_set(count);
        piecewise_source in(data + test.tail, 1 << 20);
        ASSERT_EQ(run_in_memory(in).status, 0);
        EXPECT_EQ(in.rest(), test.tail) << count << " elements";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GiveBack, testing::ValuesIn(dialog_cases::tails()),
                         test_support::row_name);

// A terminal after Ctrl-D reports the end of input once and then has more
// to read: the reader never asks again.
class ends_then_goes_on final : public byte_source {
public:
    std::optional<std::size_t> read_some(std::span<char> buffer) override
    {
        ++read_calls;
        const std::string_view text = read_calls == 1 ? "2 1" : read_calls == 2 ? "" : " 2 3 4";
        std::copy(text.begin(), text.end(), buffer.begin());
        return text.size();
    }
    void give_back(std::size_t /*count*/) override {}

    int read_calls = 0;
};

TEST(DialogInMemory, NeverReadsAgainAfterTheEndOfInput)
{
    ends_then_goes_on in;
    memory_sink out;
    memory_sink err;
    EXPECT_EQ(run_dialog(in, out, err), 1);
    EXPECT_EQ(err.str(), dialog_cases::element_is_missing("2", 'a'));
    EXPECT_EQ(in.read_calls, 2);
}

TEST(DialogInMemory, GivesNothingBackAfterAFailure)
{
    piecewise_source in("2 1 x 3 4\nREST\n", 1 << 20);
    ASSERT_EQ(run_in_memory(in).status, 1);
    EXPECT_EQ(in.rest(), "");
}

using dialog_cases::write_failed;

// A failed write stops the dialog before it reads anything more, and it is
// the failure reported, even with bad input waiting.
TEST(DialogInMemory, StopsAtFirstFailedWrite)
{
    piecewise_source in("x", 1);
    memory_sink out = memory_sink::failing();
    memory_sink err;
    EXPECT_EQ(run_dialog(in, out, err), 1);
    EXPECT_EQ(err.str(), write_failed);
    EXPECT_EQ(out.failed_writes(), 1U);
    EXPECT_EQ(in.read_calls(), 0U);
}

// Standard output fails from write k on (the count's prompt, a's, b's, the
// result): the write failure is reported, nothing more is written, the
// input is read no further than write k needed, and nothing is given back,
// not even after the last number.
struct failing_write_case {
    std::string name;
    std::size_t first_failing;
    std::size_t read_calls; // one byte a read
    std::string rest;       // of the input, for the next reader
};

class OutputFailsFromWrite : public testing::TestWithParam<failing_write_case> {};

TEST_P(OutputFailsFromWrite, StopsThereAndSaysSo)
{
    const failing_write_case& test = GetParam();
    const std::string input = "2 1 2 3 4\nREST\n";
    const std::vector<std::string> prompts = {dialog_cases::count_prompt,
                                              dialog_cases::array_prompt("2", 'a'),
                                              dialog_cases::array_prompt("2", 'b')};
    piecewise_source in(input, 1);
    memory_sink out = memory_sink::failing_from(test.first_failing);
    memory_sink err;
    EXPECT_EQ(run_dialog(in, out, err), 1);
    EXPECT_EQ(err.str(), write_failed);
    EXPECT_EQ(out.writes(), std::vector<std::string>(
                                prompts.begin(), prompts.begin() + static_cast<std::ptrdiff_t>(
                                                                       test.first_failing - 1)));
    EXPECT_EQ(out.failed_writes(), 1U);
    EXPECT_EQ(in.read_calls(), test.read_calls);
    EXPECT_EQ(in.rest(), test.rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFailsFromWrite,
                         testing::Values(failing_write_case{"CountPrompt", 1, 0,
                                                            "2 1 2 3 4\nREST\n"},
                                         // "2" and the blank that ends it.
                                         failing_write_case{"PromptForA", 2, 2, "1 2 3 4\nREST\n"},
                                         failing_write_case{"PromptForB", 3, 6, "3 4\nREST\n"},
                                         // The line end that ended the 4 was read, and stays read.
                                         failing_write_case{"Result", 4, 10, "REST\n"}),
                         test_support::row_name);

TEST(DialogInMemory, ReportsInputThatCannotBeRead)
{
    const std::string& read_failed = dialog_cases::read_failed;
    for (const std::string input : {"", "2 1", "2 1 2 3"}) {
        piecewise_source in(input, 1);
        in.fail_after_text();
        const dialog_run run = run_in_memory(in);
        EXPECT_EQ(run.err.str(), read_failed) << "input \"" << input << '"';
        EXPECT_EQ(run.status, 1);
    }
}

// Each array that cannot be allocated is named; the third one is the sum.
// Arrays of 16384 elements are 64 KiB, as the writer's output piece is.
struct allocation_case {
    std::string name;
    std::uint32_t count;
    test_support::dialog_allocation failing;
    std::string err;
};

class ArrayAllocation : public testing::TestWithParam<allocation_case> {};

TEST_P(ArrayAllocation, FailureIsReported)
{
    const allocation_case& test = GetParam();
    std::string input = std::to_string(test.count) + "\n";
    for (std::uint32_t element = 0; element < 2 * test.count; ++element) {
        input += "1 ";
    }
    piecewise_source in(input, 1 << 20);
    planned = {.failing = test.failing};
    const dialog_run run = run_in_memory(in);
    planned = {};
    EXPECT_EQ(run.err.str(), test.err);
    EXPECT_EQ(run.status, 1);
}

using test_support::dialog_allocation;

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayAllocation,
    testing::Values(allocation_case{"ArrayA", 5, dialog_allocation::array_a,
                                    "Chyba: nie je dost pamate pre 5 prvkov pola a.\n"},
                    allocation_case{"ArrayB", 5, dialog_allocation::array_b,
                                    "Chyba: nie je dost pamate pre 5 prvkov pola b.\n"},
                    allocation_case{"SumArray", 5, dialog_allocation::sum,
                                    "Chyba: nie je dost pamate pre 5 prvkov suctu.\n"},
                    allocation_case{"ArrayAOfTheOutputPiecesSize", 16384,
                                    dialog_allocation::array_a,
                                    "Chyba: nie je dost pamate pre 16384 prvkov pola a.\n"},
                    allocation_case{"ArrayBOfTheOutputPiecesSize", 16384,
                                    dialog_allocation::array_b,
                                    "Chyba: nie je dost pamate pre 16384 prvkov pola b.\n"}),
    test_support::row_name);

// A large count is read and prompted for, and input that ends at once is
// reported at the first element, where its arrays fit in the address
// space; where they cannot (a 32-bit system, from 2 GiB an array), it is
// the same "Chyba" line as memory running out. The array for a (up to
// 16 GiB) is a stand-in here: the test must not depend on the system's
// overcommitting memory.
struct large_count_case {
    std::string name;
    std::uint32_t count;
    bool fits_in_32_bits;
};

class LargeCount : public testing::TestWithParam<large_count_case> {};

TEST_P(LargeCount, IsTakenWhereItsArraysFitElseRefused)
{
    const std::uint32_t count = GetParam().count;
    const std::string shown = std::to_string(count);
    const bool fits = sizeof(std::size_t) > sizeof(std::uint32_t) || GetParam().fits_in_32_bits;
    piecewise_source in(shown + "\n", 1 << 20);
    planned.stand_in_for = std::size_t{count} * sizeof(std::int32_t);
    const dialog_run run = run_in_memory(in);
    planned.stand_in_for = 0;
    const std::string out =
        fits ? dialog_cases::through_prompt_a(shown) : dialog_cases::count_prompt;
    const std::string err = fits ? dialog_cases::element_is_missing("1", 'a')
                                 : "Chyba: nie je dost pamate pre " + shown + " prvkov pola a.\n";
    EXPECT_EQ(run.out.str(), out);
    EXPECT_EQ(run.err.str(), err);
    EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LargeCount,
    testing::Values(large_count_case{"Largest", 4294967295, false},
                    large_count_case{"TwoGibibytes", 536870912, false},
                    // Under 2 GiB by less than an array cookie, which some
                    // compilers' limit leaves room for (GCC on ARM).
                    large_count_case{"JustUnderTwoGibibytes", 536870911, false},
                    large_count_case{"OneThirdOfFourGibibytes", 357913941, true}),
    test_support::row_name);

// Without memory for the input buffer, the reader works in a small one of
// its own, and without memory for the output piece, the writer does: far
// more input and output than those hold still give the right result, with
// every implementation of the kernels, which look at bytes before a token
// in the reader's buffer and write ahead in the writer's.
struct fallback_case {
    std::string name;
    bool input_buffer_fails;
    bool output_piece_fails;
};

class FallbackMemory : public testing::TestWithParam<fallback_case> {};

// Tokens of every length up to 32 (leading zeros before a value of up to
// nine digits, a sign on every other one), at every place of the small
// buffers, and sums enough to fill the small piece many times over.
dialog_case tokens_of_every_length()
{
    std::string a;
    std::string b;
    std::string sums;
    std::uint32_t count = 0;
    for (int round = 0; round < 40; ++round) {
        for (int length = 1; length <= kernels::longest_token_in_view; ++length) {
            const bool negative = (length + round) % 2 == 1 && length > 1;
            const auto characters = static_cast<std::size_t>(length - (negative ? 1 : 0));
            // The last nine digits or fewer of 123456789, zeros before them.
            const std::string value = std::to_string(std::stoll(
                std::string("123456789").substr(9 - std::min<std::size_t>(characters, 9))));
            const std::string padded = std::string(characters - value.size(), '0') + value;
            a += (negative ? "-" : "") + padded + (round % 3 == 0 ? "\n" : " ");
            b += "0 ";
            const long long sum = (negative ? -1 : 1) * std::stoll(value);
            sums += std::to_string(sum) + " ";
            ++count;
        }
    }
    const std::string count_text = std::to_string(count);
    return {"TokensOfEveryLength", count_text + "\n" + a + "\n" + b + "\n",
            dialog_cases::finished(count_text, sums), "", 0};
}

// The dialog with the fallbacks the case asks for and these kernels.
void expect_right_result(const fallback_case& test, const dialog_case& example,
                         const number_kernels& kernels)
{
    SCOPED_TRACE(kernels.name);
    piecewise_source in(example.input, 1 << 20);
    planned = {.failing = test.output_piece_fails ? test_support::dialog_allocation::output_piece
                                                  : test_support::dialog_allocation::none,
               .input_buffer = test.input_buffer_fails};
    const dialog_run run = run_in_memory(in, number_reader::default_capacity, kernels);
    EXPECT_FALSE(planned.input_buffer) << "the input buffer was not allocated as planned";
    EXPECT_EQ(planned.failing, test_support::dialog_allocation::none)
        << "the output piece was not allocated as planned";
    planned = {};
    EXPECT_EQ(run.out.str(), example.out);
    EXPECT_EQ(run.status, 0);
}

TEST_P(FallbackMemory, GivesTheRightResult)
{
    const dialog_case example = tokens_of_every_length();
    for (const number_kernels* kernels : supported_kernels()) {
        expect_right_result(GetParam(), example, *kernels);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FallbackMemory,
                         testing::Values(fallback_case{"InputBuffer", true, false},
                                         fallback_case{"OutputPiece", false, true},
                                         fallback_case{"Both", true, true}),
                         test_support::row_name);

} // namespace

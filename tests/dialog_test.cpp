// The dialog on in-memory streams. Input arrives through a stream buffer that
// hands it over a few bytes at a time, as a terminal or pipe may: every
// number then gets split across buffer boundaries, or ends exactly at one.

#include "console/dialog.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <tuple>

#include "dialog_cases.h"
#include "piecewise_buffer.h"

namespace {

using dialog_cases::dialog_case;

class DialogInMemory : public testing::TestWithParam<std::tuple<dialog_case, std::size_t>> {};

TEST_P(DialogInMemory, GivesExactOutputAndStatus)
{
    const auto& [test, piece_size] = GetParam();
    piecewise_buffer input_buffer(test.input, piece_size);
    std::istream in(&input_buffer);
    std::ostringstream out;
    std::ostringstream err;
    in.tie(&out);

    const int status = run_dialog(in, out, err);

    EXPECT_EQ(out.str(), test.out);
    EXPECT_EQ(err.str(), test.err);
    EXPECT_EQ(status, test.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogInMemory,
                         testing::Combine(testing::ValuesIn(dialog_cases::all()),
                                          testing::Values(std::size_t{1}, std::size_t{2},
                                                          std::size_t{3}, std::size_t{7},
                                                          std::size_t{1} << 20)),
                         [](const auto& test_info) {
                             return std::get<0>(test_info.param).name + "_Pieces" +
                                    std::to_string(std::get<1>(test_info.param));
                         });

// The reader never asks for input beyond the last element of b: a stream
// that would block there (a terminal with nothing more typed) is not read.
TEST(DialogInMemory, StopsReadingAfterLastElement)
{
    piecewise_buffer input_buffer("1 1 2\n", 1);
    std::istream in(&input_buffer);
    std::ostringstream out;
    std::ostringstream err;

    ASSERT_EQ(run_dialog(in, out, err), 0);
    // Six bytes, one per call: "1 1 2" and the line end that ends the 2.
    EXPECT_EQ(input_buffer.underflow_calls(), 6U);
}

} // namespace

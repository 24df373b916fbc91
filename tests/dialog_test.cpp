// The dialog on in-memory streams. Input arrives through a stream buffer that
// hands it over a few bytes at a time, as a terminal or pipe may: every
// number then gets split across buffer boundaries, or ends exactly at one.

#include "console/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>

#include "dialog_cases.h"

namespace {

class trickling_buffer : public std::streambuf {
public:
    trickling_buffer(std::string text, std::size_t piece_size)
        : text_(std::move(text)), piece_size_(piece_size)
    {
    }

    [[nodiscard]] std::size_t underflow_calls() const { return underflow_calls_; }

protected:
    int_type underflow() override
    {
        ++underflow_calls_;
        if (handed_over_ == text_.size()) {
            return traits_type::eof();
        }
        const std::size_t piece = std::min(piece_size_, text_.size() - handed_over_);
        char* start = text_.data() + handed_over_;
        setg(start, start, start + piece);
        handed_over_ += piece;
        return traits_type::to_int_type(*start);
    }

private:
    std::string text_;
    std::size_t piece_size_;
    std::size_t handed_over_ = 0;
    std::size_t underflow_calls_ = 0;
};

using dialog_cases::dialog_case;

class DialogInMemory : public testing::TestWithParam<std::tuple<dialog_case, std::size_t>> {};

TEST_P(DialogInMemory, GivesExactOutputAndStatus)
{
    const auto& [test, piece_size] = GetParam();
    trickling_buffer input_buffer(test.input, piece_size);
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
    trickling_buffer input_buffer("1 1 2\n", 1);
    std::istream in(&input_buffer);
    std::ostringstream out;
    std::ostringstream err;

    ASSERT_EQ(run_dialog(in, out, err), 0);
    // Six bytes, one per call: "1 1 2" and the line end that ends the 2.
    EXPECT_EQ(input_buffer.underflow_calls(), 6U);
}

} // namespace

#pragma once

// An input stream buffer that hands its text over a few bytes at a time, as
// a terminal or a pipe may, so that numbers get split across every boundary.

#include <algorithm>
#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

class piecewise_buffer : public std::streambuf {
public:
    piecewise_buffer(std::string_view text, std::size_t piece_size)
        : text_(text), piece_size_(piece_size)
    {
    }

    // How often the reader asked for more input.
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

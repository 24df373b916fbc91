#pragma once

// In-memory byte streams for driving the dialog and the number reader:
// input handed over a few bytes at a time, as a terminal or a pipe may, so
// that numbers get split across every boundary; output kept write by write.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform/byte_streams.h"

class piecewise_source final : public byte_source {
public:
    piecewise_source(std::string_view text, std::size_t piece_size)
        : text_(text), piece_size_(piece_size)
    {
    }

    // After the text, reading fails instead of reporting the end of input.
    void fail_after_text() { fails_after_text_ = true; }

    std::optional<std::size_t> read_some(std::span<char> buffer) override
    {
        ++read_calls_;
        if (handed_over_ == text_.size() && fails_after_text_) {
            return std::nullopt;
        }
        const std::size_t piece =
            std::min({piece_size_, buffer.size(), text_.size() - handed_over_});
        std::copy_n(text_.data() + handed_over_, piece, buffer.data());
        handed_over_ += piece;
        return piece;
    }

    void give_back(std::size_t count) override { handed_over_ -= count; }

    // How often the reader asked for more input.
    [[nodiscard]] std::size_t read_calls() const { return read_calls_; }
    // The text not yet handed over, or handed back: what the next reader of
    // a file would get.
    [[nodiscard]] std::string_view rest() const
    {
        return std::string_view(text_).substr(handed_over_);
    }

private:
    std::string text_;
    std::size_t piece_size_;
    std::size_t handed_over_ = 0;
    std::size_t read_calls_ = 0;
    bool fails_after_text_ = false;
};

class memory_sink final : public byte_sink {
public:
    // A sink whose every write fails, as on a full disk.
    static memory_sink failing()
    {
        memory_sink sink;
        sink.fails_ = true;
        return sink;
    }

    // A sink that takes the first writes and fails from write number
    // first_failing on (counting from 1), as a disk that fills up.
    static memory_sink failing_from(std::size_t first_failing)
    {
        memory_sink sink;
        sink.writes_before_failing_ = first_failing - 1;
        return sink;
    }

    bool write_all(std::span<const char> bytes) override
    {
        if (writes_.size() == writes_before_failing_) {
            fails_ = true;
        }
        if (fails_) {
            ++failed_writes_;
            return false;
        }
        writes_.emplace_back(bytes.begin(), bytes.end());
        return true;
    }

    [[nodiscard]] std::string str() const
    {
        std::string all;
        for (const std::string& write : writes_) {
            all += write;
        }
        return all;
    }
    [[nodiscard]] const std::vector<std::string>& writes() const { return writes_; }
    [[nodiscard]] std::size_t failed_writes() const { return failed_writes_; }

private:
    std::vector<std::string> writes_;
    std::size_t failed_writes_ = 0;
    std::size_t writes_before_failing_ = SIZE_MAX;
    bool fails_ = false;
};

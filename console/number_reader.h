#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/byte_streams.h"

enum class read_status {
    ok,
    bad_value,    // not a whole number, or outside the type's range
    end_of_input, // input ended before the number
    read_error,   // the input could not be read
};

// Reads whitespace-separated decimal integers from a byte source.
//
// A number is an optional sign followed by decimal digits, ending at
// whitespace or at the end of input; leading zeros are allowed. Anything else
// in its place ("12abc", "1.5", "+-3", a minus sign on an unsigned number) is
// a bad value, as is a value outside the target type.
//
// Input is read into the reader's own buffer, one read of the source at a
// time, and only when the buffer holds no complete number: a terminal or a
// pipe is never asked for more than it has delivered. What was read ahead of
// the last number can be given back to the source.
class number_reader {
public:
    static constexpr std::size_t default_capacity = std::size_t{1} << 20;
    // Room for a sign, one zero kept in place of many, and more digits than
    // any 32-bit value has: a longer token cannot be in range.
    static constexpr std::size_t minimum_capacity = 16;
    // When there is no memory for a buffer of the capacity asked for, the
    // reader works in one of this size inside itself: slower, never wrong.
    static constexpr std::size_t fallback_capacity = 4 * minimum_capacity;

    explicit number_reader(byte_source& source, std::size_t capacity = default_capacity);

    read_status read(std::uint32_t& value);
    read_status read(std::int32_t& value);

    // Reads count elements in a row. Stops at the first that fails;
    // elements_read then says how many were read before it.
    read_status read(std::uint32_t count, std::int32_t* elements, std::uint32_t& elements_read);

    // Hands what was read past the last number back to the source, where
    // the source can take it back.
    void give_back_unread();

private:
    template <typename Integer> read_status read_integer(Integer& value);
    template <typename Integer> read_status read_slowly(Integer& value);
    bool skip_whitespace();
    bool find_token_end(char*& token_end);
    bool squeeze_leading_zeros();
    bool refill();
    [[nodiscard]] read_status end_status() const;

    // First, so that running past it would wreck the members after it
    // rather than go unnoticed.
    char fallback_buffer_[fallback_capacity]{};
    byte_source& source_;
    std::size_t capacity_;
    std::unique_ptr<char[]> heap_buffer_;
    char* buffer_;
    char* begin_; // unread text is [begin_, end_)
    char* end_;
    bool input_ended_ = false;
    bool read_failed_ = false;
};

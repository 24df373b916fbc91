#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>

enum class read_status {
    ok,
    bad_value,    // not a whole number, or outside the type's range
    end_of_input, // input ended before the number
    read_error,   // the stream could not be read
};

// Reads whitespace-separated decimal integers from a stream.
//
// A number is an optional sign followed by decimal digits, ending at
// whitespace or at the end of input; leading zeros are allowed. Anything else
// in its place ("12abc", "1.5", "+-3", a minus sign on an unsigned number) is
// a bad value, as is a value outside the target type.
//
// Input is taken from the stream's buffer in chunks: only what the stream has
// already received, or, when that is used up, what one wait for input brings.
// So a terminal or a pipe is never asked for more than it has delivered, and
// the stream's tied output (a prompt) is flushed before every such wait.
// Text after the last number read may be taken from the stream but is never
// examined.
class number_reader {
public:
    static constexpr std::size_t default_capacity = std::size_t{1} << 20;
    // Room for a sign, one zero kept in place of many, and more digits than
    // any 32-bit value has: a longer token cannot be in range.
    static constexpr std::size_t minimum_capacity = 16;

    explicit number_reader(std::istream& in, std::size_t capacity = default_capacity);

    read_status read(std::uint32_t& value);
    read_status read(std::int32_t& value);

    // Reads count elements in a row. Stops at the first that fails; read
    // then says how many were read before it.
    read_status read(std::uint32_t count, std::int32_t* elements, std::uint32_t& read);

private:
    template <typename Integer> read_status read_integer(Integer& value);
    template <typename Integer> read_status read_slowly(Integer& value);
    bool skip_whitespace();
    bool find_token_end(char*& token_end);
    bool squeeze_leading_zeros();
    bool refill();
    [[nodiscard]] read_status end_status() const;

    std::istream& in_;
    std::size_t capacity_;
    std::unique_ptr<char[]> large_buffer_;
    // Used when there is no memory for the large one: slower, never wrong.
    char small_buffer_[4 * minimum_capacity]{};
    char* buffer_;
    char* begin_; // unread text is [begin_, end_)
    char* end_;
    bool input_ended_ = false;
};

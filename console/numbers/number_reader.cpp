#include "console/numbers/number_reader.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

#include "console/numbers/elements.h"

namespace {

// The whitespace of the "C" locale, which the program never changes.
constexpr bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr int most_digits = 10; // of a 32-bit value, without leading zeros

// Stores the number with this sign and magnitude in value (an element or
// the count), when it is in range: as the kernels do, for an element.
template <typename Integer>
bool store_in_range(bool negative, std::uint64_t magnitude, Integer& value)
{
    if constexpr (std::is_same_v<Integer, std::int32_t>) {
        const auto minus = static_cast<std::uint32_t>(negative);
        if (magnitude > kernels::element_limit(minus)) {
            return false;
        }
        value = kernels::element_of(minus, magnitude);
    } else {
        static_assert(std::is_same_v<Integer, std::uint32_t>);
        if (negative || magnitude > std::numeric_limits<Integer>::max()) {
            return false;
        }
        value = static_cast<Integer>(magnitude);
    }
    return true;
}

} // namespace

number_reader::number_reader(byte_source& source, std::size_t capacity,
                             const number_kernels& kernels)
    : source_(source), kernels_(kernels), capacity_(std::max(capacity, std::size_t{1})),
      heap_buffer_(static_cast<char*>(allocate_aligned_block(front_room + capacity_))),
      buffer_(heap_buffer_ ? heap_buffer_.get() + front_room : fallback_buffer_ + front_margin),
      begin_(buffer_), end_(buffer_)
{
    if (!heap_buffer_) {
        capacity_ = fallback_capacity;
    }
    // Tokens in the first bytes of the buffer are looked at together with
    // bytes before it, which are always masked off; they are set all the
    // same.
    std::fill(buffer_ - front_margin, buffer_, '\0');
}

read_status number_reader::read_count(std::uint32_t& count)
{
    return read_slowly(count);
}

read_status number_reader::read_elements(std::uint32_t count, std::int32_t* elements,
                                         std::uint32_t& elements_read)
{
    // The hot loop of the program: the kernels read windows for as long as
    // one is in view, and the slow path takes what they leave, a token
    // that goes on past what is in view or one too long for them.
    check_invariants();
    std::int32_t* out = elements;
    std::int32_t* const last = elements + count;
    read_status status = read_status::ok;
    while (out != last && status == read_status::ok) {
        if (kernels_.read_windows(begin_, end_, out, last) == token_outcome::bad_value) {
            status = read_status::bad_value;
        } else if (out != last) {
            status = read_slowly(*out);
            out += status == read_status::ok ? 1 : 0;
        }
    }
    elements_read = static_cast<std::uint32_t>(out - elements);
    return status;
}

void number_reader::give_back_unread()
{
    check_invariants();
    source_.give_back(static_cast<std::size_t>(end_ - begin_));
    begin_ = end_;
}

// The count, and the elements near the end of what the buffer holds, where
// a number may go on past it or input may end: the number is taken one
// character at a time, reading more whenever the buffer is used up. Leading
// zeros are only counted past, so a token of any length is read in a buffer
// of any size.
template <typename Integer> read_status number_reader::read_slowly(Integer& value)
{
    if (!skip_whitespace()) {
        return end_status();
    }
    const bool negative = *begin_ == '-';
    if (negative || *begin_ == '+') {
        ++begin_;
    }
    bool any_digit = false;
    int significant_length = 0;
    std::uint64_t magnitude = 0;
    for (;;) {
        if (begin_ == end_ && !refill()) {
            if (read_failed_) {
                return read_status::read_error;
            }
            break; // the end of input ends the number
        }
        const char c = *begin_;
        if (is_space(c)) {
            break;
        }
        if (!is_digit(c)) {
            return read_status::bad_value;
        }
        ++begin_;
        any_digit = true;
        if (significant_length > 0 || c != '0') {
            if (++significant_length > most_digits) {
                return read_status::bad_value;
            }
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    if (!any_digit) {
        return read_status::bad_value; // a sign alone
    }
    return store_in_range(negative, magnitude, value) ? read_status::ok : read_status::bad_value;
}

// Skips whitespace, reading more as needed; false at the end of input.
bool number_reader::skip_whitespace()
{
    for (;;) {
        begin_ = std::find_if_not(begin_, end_, is_space);
        if (begin_ != end_) {
            return true;
        }
        if (!refill()) {
            return false;
        }
    }
}

// Reads more input into the buffer, which is used up. Returns false when
// input has ended or failed, then and ever after.
bool number_reader::refill()
{
    assert(begin_ == end_);
    if (input_ended_) {
        return false;
    }
    begin_ = end_ = buffer_;
    const std::optional<std::size_t> received =
        source_.read_some(std::span<char>(buffer_, capacity_));
    if (!received || *received == 0) {
        input_ended_ = true;
        read_failed_ = !received;
        return false;
    }
    end_ += std::min(*received, capacity_);
    return true;
}

read_status number_reader::end_status() const
{
    return read_failed_ ? read_status::read_error : read_status::end_of_input;
}

void number_reader::check_invariants() const
{
    assert(buffer_ <= begin_ && begin_ <= end_ && end_ <= buffer_ + capacity_);
}

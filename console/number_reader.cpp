#include "console/number_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <system_error>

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

// Longer than any number in range with a few leading zeros: with this much
// text in view, a number that std::from_chars stops inside is complete.
constexpr std::ptrdiff_t lookahead = 32;

// A sign, one zero kept in place of many, and ten digits: the longest token
// a number in range needs once its leading zeros are squeezed.
constexpr std::size_t longest_squeezed_number = 12;
static_assert(number_reader::minimum_capacity > longest_squeezed_number,
              "a full buffer must tell a number in range from a longer token");
static_assert(number_reader::fallback_capacity >= number_reader::minimum_capacity);
static_assert(number_reader::fallback_capacity > static_cast<std::size_t>(lookahead),
              "the fallback buffer must still let numbers be read in place");

// cppcheck does not see members read through structured bindings.
struct parse_result {
    read_status status; // cppcheck-suppress unusedStructMember
    const char* stop;   // cppcheck-suppress unusedStructMember ; where the number's text ended
};

// Parses the number at the start of [first, last); the caller checks what
// follows it.
template <typename Integer>
inline parse_result parse_integer(const char* first, const char* last, Integer& value)
{
    // std::from_chars takes a minus sign (for signed types) but no plus sign.
    if (first != last && *first == '+') {
        ++first;
        if (first == last || !is_digit(*first)) {
            return {read_status::bad_value, first};
        }
    }
    const auto [stop, error] = std::from_chars(first, last, value);
    return {error == std::errc() ? read_status::ok : read_status::bad_value, stop};
}

} // namespace

number_reader::number_reader(byte_source& source, std::size_t capacity)
    : source_(source), capacity_(std::max(capacity, minimum_capacity)),
      heap_buffer_(new (std::nothrow) char[capacity_]),
      buffer_(heap_buffer_ ? heap_buffer_.get() : fallback_buffer_), begin_(buffer_), end_(buffer_)
{
    if (!heap_buffer_) {
        capacity_ = fallback_capacity;
    }
}

read_status number_reader::read(std::uint32_t& value)
{
    return read_integer(value);
}

read_status number_reader::read(std::int32_t& value)
{
    return read_integer(value);
}

read_status number_reader::read(std::uint32_t count, std::int32_t* elements,
                                std::uint32_t& elements_read)
{
    for (elements_read = 0; elements_read < count; ++elements_read) {
        const read_status status = read_integer(elements[elements_read]);
        if (status != read_status::ok) {
            return status;
        }
    }
    return read_status::ok;
}

void number_reader::give_back_unread()
{
    // [begin_, end_) is always the tail of what the source delivered: the
    // buffer is only rearranged in front of begin_ or inside the token being
    // read, which is used up by now.
    source_.give_back(static_cast<std::size_t>(end_ - begin_));
    begin_ = end_;
}

template <typename Integer> inline read_status number_reader::read_integer(Integer& value)
{
    // The usual case: the number and the character after it are in view.
    begin_ = std::find_if_not(begin_, end_, is_space);
    if (end_ - begin_ >= lookahead) {
        const auto [status, stop] = parse_integer(begin_, end_, value);
        if (stop != end_) {
            begin_ += stop - begin_;
            if (!is_space(*stop)) {
                return read_status::bad_value; // such as "12abc" or "1.5"
            }
            // The character that ended the number stays unread.
            return status;
        }
    }
    return read_slowly(value);
}

// Near the end of what the buffer holds, the number may go on past it, or
// input may end.
template <typename Integer> read_status number_reader::read_slowly(Integer& value)
{
    if (!skip_whitespace()) {
        return end_status();
    }
    char* token_end = nullptr;
    if (!find_token_end(token_end)) {
        return read_failed_ ? read_status::read_error : read_status::bad_value;
    }
    const auto [status, stop] = parse_integer(begin_, token_end, value);
    begin_ = token_end;
    return stop == token_end ? status : read_status::bad_value;
}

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

// Makes the whole token at begin_ readable in the buffer and finds its end.
// Fails when the token is too long to be a number in range, or when reading
// more of it fails.
bool number_reader::find_token_end(char*& token_end)
{
    char* scan_from = begin_;
    for (;;) {
        token_end = std::find_if(scan_from, end_, is_space);
        if (token_end != end_ || input_ended_) {
            return true;
        }
        if (begin_ == buffer_ && end_ == buffer_ + capacity_ && !squeeze_leading_zeros()) {
            return false;
        }
        const std::ptrdiff_t scanned = end_ - begin_;
        if (!refill() && read_failed_) {
            return false;
        }
        scan_from = begin_ + scanned;
    }
}

// The buffer is full with one token. Leading zeros carry no value, so all but
// one are dropped to make room for the rest of the token. Fails when that
// frees nothing: the token then has too many digits to be in range, or is not
// a number at all.
bool number_reader::squeeze_leading_zeros()
{
    char* digits = begin_;
    if (*digits == '+' || *digits == '-') {
        ++digits;
    }
    char* significant = std::find_if(digits, end_, [](char c) { return c != '0'; });
    if (significant - digits < 2) {
        return false;
    }
    end_ = std::copy(significant, end_, digits + 1);
    return true;
}

// Appends more input after end_, moving unread text to the front first when
// the buffer's tail is full. Returns false when input has ended or failed.
bool number_reader::refill()
{
    if (input_ended_) {
        return false;
    }
    if (begin_ == end_) {
        begin_ = end_ = buffer_;
    } else if (end_ == buffer_ + capacity_) {
        const auto unread = static_cast<std::size_t>(end_ - begin_);
        std::memmove(buffer_, begin_, unread);
        begin_ = buffer_;
        end_ = buffer_ + unread;
    }
    const std::span<char> room(end_, buffer_ + capacity_);
    const std::optional<std::size_t> received = source_.read_some(room);
    if (!received || *received == 0) {
        input_ended_ = true;
        read_failed_ = !received;
        return false;
    }
    end_ += *received;
    return true;
}

read_status number_reader::end_status() const
{
    return read_failed_ ? read_status::read_error : read_status::end_of_input;
}

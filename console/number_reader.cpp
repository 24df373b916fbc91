#include "console/number_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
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

number_reader::number_reader(std::istream& in, std::size_t capacity)
    : in_(in), capacity_(std::max(capacity, minimum_capacity)),
      large_buffer_(capacity_ > sizeof small_buffer_ ? new (std::nothrow) char[capacity_]
                                                     : nullptr),
      buffer_(large_buffer_ ? large_buffer_.get() : small_buffer_), begin_(buffer_), end_(buffer_)
{
    if (!large_buffer_) {
        capacity_ = std::min(capacity_, sizeof small_buffer_);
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

read_status number_reader::read(std::uint32_t count, std::int32_t* elements, std::uint32_t& read)
{
    for (read = 0; read < count; ++read) {
        const read_status status = read_integer(elements[read]);
        if (status != read_status::ok) {
            return status;
        }
    }
    return read_status::ok;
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
        return in_.bad() ? read_status::read_error : read_status::bad_value;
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
        if (!refill() && in_.bad()) {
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
    const auto room = static_cast<std::streamsize>(buffer_ + capacity_ - end_);

    // First what the stream already holds, which never blocks.
    std::streamsize received = in_.readsome(end_, room);
    if (received == 0) {
        // Nothing is held: wait for input. peek() flushes the tied output
        // first, so a prompt is on screen while the program waits.
        if (std::istream::traits_type::eq_int_type(in_.peek(), std::istream::traits_type::eof())) {
            input_ended_ = true;
            return false;
        }
        received = in_.readsome(end_, room);
        if (received == 0) {
            // A stream buffer that holds nothing itself (such as one
            // synchronised with C stdio) hands over one character at a time.
            *end_ = static_cast<char>(in_.get());
            received = 1;
        }
    }
    end_ += received;
    return true;
}

read_status number_reader::end_status() const
{
    return in_.bad() ? read_status::read_error : read_status::end_of_input;
}

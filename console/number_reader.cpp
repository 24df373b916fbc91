#include "console/number_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

#include "console/decimal.h"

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

// The largest magnitude of an element with this sign (1 for a minus, 0
// otherwise): 2147483648 with a minus sign.
constexpr std::uint64_t element_limit(std::uint32_t minus)
{
    return std::uint64_t{std::numeric_limits<std::int32_t>::max()} + minus;
}

// The element of this sign and magnitude, which is within its limit, taken
// without a branch: signs come and go at random in real data. Modular
// negation makes 2147483648 with its minus sign the lowest.
constexpr std::int32_t element_of(std::uint32_t minus, std::uint64_t magnitude)
{
    const std::uint32_t sign_bits = 0U - minus;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(magnitude) ^ sign_bits) -
                                     sign_bits);
}

// Stores the number with this sign and magnitude in value (an element or
// the count), when it is in range.
template <typename Integer>
bool store_in_range(bool negative, std::uint64_t magnitude, Integer& value)
{
    if constexpr (std::is_same_v<Integer, std::int32_t>) {
        const auto minus = static_cast<std::uint32_t>(negative);
        if (magnitude > element_limit(minus)) {
            return false;
        }
        value = element_of(minus, magnitude);
    } else {
        static_assert(std::is_same_v<Integer, std::uint32_t>);
        if (negative || magnitude > std::numeric_limits<Integer>::max()) {
            return false;
        }
        value = static_cast<Integer>(magnitude);
    }
    return true;
}

enum class in_view { ok, bad_value, too_long };

// Where the digits of a token of 0 to 16 digits are in the two words that
// end where it does: the last bytes of the earlier word and of the later.
struct token_masks {
    std::uint64_t high;
    std::uint64_t low;
};

constexpr std::size_t most_digits_in_view = 16; // two words of eight

constexpr std::array<token_masks, most_digits_in_view + 1> make_token_masks()
{
    std::array<token_masks, most_digits_in_view + 1> masks{};
    for (std::size_t count = 0; count < masks.size(); ++count) {
        masks.at(count).high = decimal::last_bytes.at(std::max(count, std::size_t{8}) - 8);
        masks.at(count).low = decimal::last_bytes.at(std::min(count, std::size_t{8}));
    }
    // A sign alone ("+", "-") has no digits: its sign is looked at as one,
    // and fails as one.
    masks.at(0).low = decimal::last_bytes.at(1);
    return masks;
}

constexpr auto masks_by_digit_count = make_token_masks();

// Parses the token of length characters at token, with the 16 bytes before
// its end readable, looking at eight characters at a time. A token with
// more than 16 digits (many leading zeros) is left to the caller.
inline in_view parse_token(const char* token, int length, std::int32_t& value)
{
    const char first = *token;
    const bool negative = first == '-';
    const int digit_count = length - static_cast<int>(negative || first == '+');
    if (digit_count > static_cast<int>(most_digits_in_view)) {
        return in_view::too_long;
    }
    // The digit values in two words that end where the token does, with
    // what is not the number's masked off to read as leading zeros.
    const char* const stop = token + length;
    const token_masks& masks = masks_by_digit_count[static_cast<std::size_t>(digit_count)];
    const std::uint64_t low = decimal::digit_values(decimal::load_eight(stop - 8)) & masks.low;
    const std::uint64_t high = decimal::digit_values(decimal::load_eight(stop - 16)) & masks.high;
    // A 32-bit value has at most ten significant digits: the earlier word
    // can only hold the first two of them, in its last two bytes, and zeros.
    const auto first_two = static_cast<std::uint32_t>(high >> (6 * 8));
    const std::uint64_t magnitude =
        std::uint64_t{(first_two & 0xffU) * 10 + (first_two >> 8)} * 100'000'000 +
        decimal::eight_digits_value(low);
    // Every way a token can be bad, in one test: "12abc", "1.5", "+-3",
    // "-", "1\x01", too many digits (what the earlier word holds before
    // its last two bytes), or out of range (past the limit, the difference
    // wraps round and sets the top bit).
    const auto minus = static_cast<std::uint32_t>(negative);
    const std::uint64_t faults = decimal::any_above_nine(low) | decimal::any_above_nine(high) |
                                 high << (2 * 8) | (element_limit(minus) - magnitude) >> 63;
    if (faults != 0) {
        return in_view::bad_value;
    }
    value = element_of(minus, magnitude);
    return in_view::ok;
}

// A window of the buffer and its whitespace, one bit for each byte. Its
// tokens are found from these bits alone, so finding the next number never
// waits for the one before. The window is looked at in words, and a token
// in it is parsed with words that end where it does: the window itself is
// all that must be readable.
constexpr std::size_t window_size = number_reader::window_size;

inline std::uint64_t space_bits(const char* window)
{
    std::uint64_t bits = 0;
    for (std::size_t word = 0; word < window_size / 8; ++word) {
        const std::uint64_t spaces = decimal::space_bytes(decimal::load_eight(window + 8 * word));
        bits |= std::uint64_t{decimal::byte_bits(spaces)} << (8 * word);
    }
    return bits;
}

enum class window_outcome {
    read,       // every number that ends in the window, or all that were asked for
    bad_value,  // at cursor
    slow_token, // the token at cursor is for the slow path
};

// Reads the numbers that end in the window of 64 bytes at cursor into
// [out, last), moving both on. Starts and ends alternate: a token starts
// where a byte is not whitespace and the one before it is, and ends at the
// next whitespace; anything else, control characters among it, is part of
// a token.
inline window_outcome read_window(const char*& cursor, std::int32_t*& out, const std::int32_t* last)
{
    const char* const window = cursor; // at whitespace or at the start of a token
    const std::uint64_t spaces = space_bits(window);
    std::uint64_t starts = ~spaces & (spaces << 1 | 1);
    std::uint64_t ends = spaces & ~spaces << 1;
    for (; starts != 0; starts &= starts - 1, ends &= ends - 1) {
        const int start = std::countr_zero(starts);
        cursor = window + start;
        if (ends == 0) {
            // The token goes on past the window: the next window starts
            // with it, unless it fills this one.
            return start > 0 ? window_outcome::read : window_outcome::slow_token;
        }
        const int end = std::countr_zero(ends);
        const in_view outcome = parse_token(cursor, end - start, *out);
        if (outcome != in_view::ok) {
            return outcome == in_view::bad_value ? window_outcome::bad_value
                                                 : window_outcome::slow_token;
        }
        cursor = window + end; // the whitespace that ended the number stays unread
        if (++out == last) {
            return window_outcome::read;
        }
    }
    cursor = window + window_size; // whitespace to the window's end
    return window_outcome::read;
}

} // namespace

number_reader::number_reader(byte_source& source, std::size_t capacity)
    : source_(source), capacity_(std::max(capacity, std::size_t{1})),
      heap_buffer_(static_cast<char*>(allocate_on_page(front_room + capacity_))),
      buffer_(heap_buffer_ ? heap_buffer_.get() + front_room : fallback_buffer_ + front_margin),
      begin_(buffer_), end_(buffer_)
{
    if (!heap_buffer_) {
        capacity_ = fallback_capacity;
    }
    // Words that end in the first bytes of the buffer begin before it, in
    // bytes that are always masked off; they are set all the same.
    std::fill(buffer_ - front_margin, buffer_, '\0');
}

read_status number_reader::read(std::uint32_t& value)
{
    return read_slowly(value);
}

read_status number_reader::read(std::int32_t& value)
{
    std::uint32_t elements_read = 0;
    return read(1, &value, elements_read);
}

// One number by the slow path, from cursor, into *out.
inline read_status number_reader::read_one_slowly(const char*& cursor, std::int32_t*& out)
{
    begin_ += cursor - begin_;
    const read_status status = read_slowly(*out);
    cursor = begin_;
    out += status == read_status::ok ? 1 : 0;
    return status;
}

read_status number_reader::read(std::uint32_t count, std::int32_t* elements,
                                std::uint32_t& elements_read)
{
    // The hot loop of the program, a window at a time where one is in
    // view. The position and the output are locals, which the compiler
    // holds in registers.
    check_invariants();
    const char* cursor = begin_;
    std::int32_t* out = elements;
    std::int32_t* const last = elements + count;
    read_status status = read_status::ok;
    while (out != last && status == read_status::ok) {
        if (static_cast<std::size_t>(end_ - cursor) >= window_size) {
            const window_outcome outcome = read_window(cursor, out, last);
            if (outcome != window_outcome::slow_token) {
                status =
                    outcome == window_outcome::bad_value ? read_status::bad_value : read_status::ok;
                continue;
            }
        }
        status = read_one_slowly(cursor, out);
    }
    begin_ += cursor - begin_;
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

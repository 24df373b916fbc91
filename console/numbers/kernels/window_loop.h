#pragma once

// The loop over windows that every implementation of read_windows shares,
// with the implementation's operations as a parameter (window_ops below).
// Each implementation's file includes this after it has made its
// processor's instructions available, and instantiates it with operations
// of its own. The kernels' headers define everything in an unnamed
// namespace, so that each file has copies of its own, built for its
// instructions: an inline function shared among files built for different
// processors could be linked from the wrong one.
//
// A window's tokens are found from its whitespace bits alone, so finding
// the next number never waits for the one before.

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>

#include "console/numbers/kernels/swar_token.h"
#include "console/numbers/number_kernels.h"

namespace kernels {
namespace {

// What an implementation gives the loop:
//   space_bits(window): one bit for each of the window_size bytes, set for
//       whitespace;
//   parse(token, length, value): one token, read or refused, or left for
//       the slow path;
//   reads_short_pairs: whether two tokens of up to four characters are read
//       at once (swar_parse_short_pair) where they can be.
template <typename Ops>
concept window_ops = requires(const char* text, int length, std::int32_t& value)
{
    {
        Ops::space_bits(text)
        } -> std::same_as<std::uint64_t>;
    {
        Ops::parse(text, length, value)
        } -> std::same_as<token_outcome>;
    {
        Ops::reads_short_pairs
        } -> std::convertible_to<bool>;
};

// The masks of a 32-bit word's last 0 to 4 bytes, where the characters of
// a token of that length are in the four that end where it does: the
// reading of four short tokens at once.
alignas(32) inline constexpr std::array<std::uint32_t, 5> last_of_four = {
    0, 0xff000000U, 0xffff0000U, 0xffffff00U, 0xffffffffU};

// And where it has it, parse_short_quad(window, stops, lengths, out): four
// tokens of up to four characters ending at the stops, read at once into
// out[0] to out[3] where all are digits alone, else false and nothing
// stored.
template <typename Ops>
concept reads_short_quads = requires(const char* window, const std::array<int, 4>& four,
                                     std::int32_t* out)
{
    {
        Ops::parse_short_quad(window, four, four, out)
        } -> std::same_as<bool>;
};

// A window's tokens not yet read: one bit for the first character of each
// (starts) and one for the whitespace that ends each (ends), the lowest
// the next token's.
struct window_tokens {
    std::uint64_t starts;
    std::uint64_t ends;
};

// The next token and the three after it, the first short and all ending
// in the window, at once where all four are short and digits alone: true
// then, with out moved on and the bits at the fourth token's (for the
// loop's step to pass). Anything else is left for the ways below.
template <window_ops Ops>
[[gnu::always_inline]] inline bool read_four_short(const char* window, window_tokens& tokens,
                                                   std::int32_t*& out, const std::int32_t* last)
{
    if constexpr (reads_short_quads<Ops>) {
        const std::uint64_t ends_1 = tokens.ends & (tokens.ends - 1);
        const std::uint64_t ends_2 = ends_1 & (ends_1 - 1);
        const std::uint64_t ends_3 = ends_2 & (ends_2 - 1);
        if (ends_3 == 0 || last - out < 4) {
            return false;
        }
        const std::uint64_t starts_1 = tokens.starts & (tokens.starts - 1);
        const std::uint64_t starts_2 = starts_1 & (starts_1 - 1);
        const std::uint64_t starts_3 = starts_2 & (starts_2 - 1);
        const std::array<int, 4> stops = {std::countr_zero(tokens.ends), std::countr_zero(ends_1),
                                          std::countr_zero(ends_2), std::countr_zero(ends_3)};
        const std::array<int, 4> lengths = {
            stops[0] - std::countr_zero(tokens.starts), stops[1] - std::countr_zero(starts_1),
            stops[2] - std::countr_zero(starts_2), stops[3] - std::countr_zero(starts_3)};
        if (lengths[1] > short_pair_length || lengths[2] > short_pair_length ||
            lengths[3] > short_pair_length || !Ops::parse_short_quad(window, stops, lengths, out)) {
            return false;
        }
        out += 4;
        tokens = {starts_3, ends_3};
        return true;
    } else {
        (void)window, (void)tokens, (void)out, (void)last;
        return false;
    }
}

// The next token and the one after it, the first short and both ending in
// the window, at once where both are short and digits alone: as above.
[[gnu::always_inline]] inline bool read_two_short(const char* window, window_tokens& tokens,
                                                  std::int32_t*& out, const std::int32_t* last)
{
    const std::uint64_t later_ends = tokens.ends & (tokens.ends - 1);
    if (later_ends == 0 || last - out < 2) {
        return false;
    }
    const std::uint64_t later_starts = tokens.starts & (tokens.starts - 1);
    const int stop = std::countr_zero(tokens.ends);
    const int length = stop - std::countr_zero(tokens.starts);
    const int later_stop = std::countr_zero(later_ends);
    const int later_length = later_stop - std::countr_zero(later_starts);
    if (later_length > short_pair_length ||
        !swar_parse_short_pair(window + stop, length, window + later_stop, later_length, out)) {
        return false;
    }
    out += 2;
    tokens = {later_starts, later_ends};
    return true;
}

// Reads the tokens that end in one window into [out, last), moving out on
// and next to where the next window starts: past this one, or the token
// that runs past it, or where reading stopped (at a token it cannot read,
// or past the last value asked for).
template <window_ops Ops>
[[gnu::always_inline]] inline token_outcome
read_window(const char* window, const char*& next, std::int32_t*& out, const std::int32_t* last)
{
    // A token starts where a byte is no whitespace and the byte before it
    // is, and ends at whitespace whose byte before is none. The byte before
    // the window counts as whitespace (the shifts' carried-in 1): a window
    // starts after whitespace, or at the input's start.
    const std::uint64_t spaces = Ops::space_bits(window);
    const std::uint64_t space_before = spaces << 1 | 1;
    window_tokens tokens = {~spaces & space_before, spaces & ~space_before};
    next = window + window_size; // whitespace to its end, unless the loop stops sooner
    for (; tokens.starts != 0; tokens.starts &= tokens.starts - 1, tokens.ends &= tokens.ends - 1) {
        const int start = std::countr_zero(tokens.starts);
        if (tokens.ends == 0) {
            // The next window starts with this token, unless it fills this
            // one.
            next = window + start;
            return start == 0 ? token_outcome::for_the_slow_path : token_outcome::read;
        }
        const int stop = std::countr_zero(tokens.ends);
        // Short tokens come in runs: four, or two, at once where they can
        // be; anything else goes the one-token way below.
        if constexpr (Ops::reads_short_pairs) {
            if (stop - start <= short_pair_length &&
                (read_four_short<Ops>(window, tokens, out, last) ||
                 read_two_short(window, tokens, out, last))) {
                if (out == last) {
                    next = window + std::countr_zero(tokens.ends); // past the last read
                    return token_outcome::read;
                }
                continue;
            }
        }
        const token_outcome outcome = Ops::parse(window + start, stop - start, *out);
        if (outcome != token_outcome::read) {
            next = window + start;
            return outcome;
        }
        if (++out == last) {
            next = window + stop; // the whitespace that ended the number stays unread
            return token_outcome::read;
        }
    }
    return token_outcome::read;
}

// And where it has it, read_window_pair(window, end, next, out, last):
// every token that ends in the two windows from window on, where both lie
// before end, at once: true, or false with nothing taken, where they are
// for the loop above, which then reads the first.
template <typename Ops>
concept reads_window_pairs = requires(const char* window, const char*& next, std::int32_t*& out)
{
    {
        Ops::read_window_pair(window, window, next, out, out)
        } -> std::same_as<bool>;
};

// Where handed_on is given, it counts the windows that a pair reader hands
// to the loop above, for the tests and the benchmark; the program gives
// none. (A count in a pointer rather than a type of its own: one copy of
// the loop, whose hot path the compiler then inlines whole.)
template <window_ops Ops>
token_outcome read_windows_counting(const char*& cursor, const char* end, std::int32_t*& out,
                                    const std::int32_t* last, std::size_t* handed_on)
{
    // Locals, held in registers: through the references, every store of an
    // element would make the compiler store and load them again.
    const char* at = cursor;
    std::int32_t* to = out;
    token_outcome outcome = token_outcome::read;
    while (to != last && end - at >= static_cast<std::ptrdiff_t>(window_size)) {
        if constexpr (reads_window_pairs<Ops>) {
            if (Ops::read_window_pair(at, end, at, to, last)) {
                continue;
            }
            if (handed_on != nullptr) {
                ++*handed_on;
            }
        }
        outcome = read_window<Ops>(at, at, to, last);
        if (outcome != token_outcome::read) {
            break;
        }
    }
    cursor = at;
    out = to;
    return outcome;
}

template <window_ops Ops>
token_outcome read_windows(const char*& cursor, const char* end, std::int32_t*& out,
                           const std::int32_t* last)
{
    return read_windows_counting<Ops>(cursor, end, out, last, nullptr);
}

} // namespace
} // namespace kernels

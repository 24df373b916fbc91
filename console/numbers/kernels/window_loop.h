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

template <window_ops Ops>
token_outcome read_windows(const char*& cursor, const char* end, std::int32_t*& out,
                           const std::int32_t* last)
{
    // Locals, held in registers: through the references, every store of an
    // element would make the compiler store and load them again.
    const char* at = cursor;
    std::int32_t* to = out;
    token_outcome outcome = token_outcome::read;
    while (to != last && end - at >= static_cast<std::ptrdiff_t>(window_size)) {
        const char* const window = at;
        const std::uint64_t spaces = Ops::space_bits(window);
        std::uint64_t starts = ~spaces & (spaces << 1 | 1);
        std::uint64_t ends = spaces & ~spaces << 1;
        at = window + window_size; // whitespace to its end, unless the loop stops sooner
        for (; starts != 0; starts &= starts - 1, ends &= ends - 1) {
            const int start = std::countr_zero(starts);
            if (ends == 0) {
                // The next window starts with this token, unless it fills
                // this one.
                at = window + start;
                if (start == 0) {
                    outcome = token_outcome::for_the_slow_path;
                }
                break;
            }
            const int stop = std::countr_zero(ends);
            if constexpr (Ops::reads_short_pairs) {
                if (stop - start <= short_pair_length) {
                    if constexpr (reads_short_quads<Ops>) {
                        // This token and the three after it, all short and
                        // all ending in this window, at once where all are
                        // digits alone; anything else goes the ways below.
                        const std::uint64_t ends_1 = ends & (ends - 1);
                        const std::uint64_t ends_2 = ends_1 & (ends_1 - 1);
                        const std::uint64_t ends_3 = ends_2 & (ends_2 - 1);
                        if (ends_3 != 0 && last - to >= 4) {
                            const std::uint64_t starts_1 = starts & (starts - 1);
                            const std::uint64_t starts_2 = starts_1 & (starts_1 - 1);
                            const std::uint64_t starts_3 = starts_2 & (starts_2 - 1);
                            const std::array<int, 4> stops = {stop, std::countr_zero(ends_1),
                                                              std::countr_zero(ends_2),
                                                              std::countr_zero(ends_3)};
                            const std::array<int, 4> lengths = {
                                stop - start, stops[1] - std::countr_zero(starts_1),
                                stops[2] - std::countr_zero(starts_2),
                                stops[3] - std::countr_zero(starts_3)};
                            if (lengths[1] <= short_pair_length &&
                                lengths[2] <= short_pair_length &&
                                lengths[3] <= short_pair_length &&
                                Ops::parse_short_quad(window, stops, lengths, to)) {
                                to += 4;
                                // The loop's step passes the fourth token.
                                starts = starts_3;
                                ends = ends_3;
                                if (to == last) {
                                    at = window + stops[3];
                                    break;
                                }
                                continue;
                            }
                        }
                    }
                }
                // This token and the next, both short and both ending in
                // this window, at once where both are digits alone;
                // anything else goes the one-token way below.
                const std::uint64_t later_ends = ends & (ends - 1);
                if (stop - start <= short_pair_length && later_ends != 0 && last - to >= 2) {
                    const std::uint64_t later_starts = starts & (starts - 1);
                    const int later_start = std::countr_zero(later_starts);
                    const int later_stop = std::countr_zero(later_ends);
                    if (later_stop - later_start <= short_pair_length &&
                        swar_parse_short_pair(window + stop, stop - start, window + later_stop,
                                              later_stop - later_start, to)) {
                        to += 2;
                        // The loop's step passes the second token.
                        starts = later_starts;
                        ends = later_ends;
                        if (to == last) {
                            at = window + later_stop;
                            break;
                        }
                        continue;
                    }
                }
            }
            outcome = Ops::parse(window + start, stop - start, *to);
            if (outcome != token_outcome::read) {
                at = window + start;
                break;
            }
            if (++to == last) {
                at = window + stop; // the whitespace that ended the number stays unread
                break;
            }
        }
        if (outcome != token_outcome::read) {
            break;
        }
    }
    cursor = at;
    out = to;
    return outcome;
}

} // namespace
} // namespace kernels

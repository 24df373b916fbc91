#pragma once

// The two hot loops of the program, reading elements a window of input at
// a time and writing the sums, in one implementation per kind of vector
// unit: portable C++ that runs anywhere (the reference for the others),
// SSE2 and SSE4.1 on x86-64, NEON on arm64. The best one the processor
// runs is chosen once, and called once per array or per piece of output,
// never per number.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kernels {

// Elements are read a window of this many bytes at a time where that much
// input is in view.
inline constexpr std::size_t window_size = 64;

// The longest token that is read in place; longer ones (many leading
// zeros) are read a character at a time.
inline constexpr int longest_token_in_view = 32;

// Bytes before a token's end that may be looked at, also in front of the
// input: the buffer keeps this much room before it.
inline constexpr std::size_t room_before_input = 32;
static_assert(room_before_input >= static_cast<std::size_t>(longest_token_in_view),
              "a token read in place may begin at the input's start");

// The room write_numbers needs to write one more number: a sign, ten
// digits, the blank, and the slack of the wide stores of every kernel's
// one-by-one writer (decimal::int32_write_room is write_int32's own). The
// vector kernels' blocks check for the room they need themselves.
inline constexpr std::ptrdiff_t write_numbers_room = 32;

} // namespace kernels

enum class token_outcome {
    read,              // the numbers asked for, or every one that ends in view
    bad_value,         // the token at the cursor is not an element
    for_the_slow_path, // the token at the cursor is to be read a character at a time
};

struct number_kernels {
    const char* name;

    // Reads the elements that end in windows of kernels::window_size bytes
    // from cursor on, window after window while a whole window lies before
    // end, into [out, last), moving both on; every byte before a token's
    // end back to kernels::room_before_input bytes may be looked at. Stops at the first
    // token it cannot read (cursor at its start), or before a token that
    // goes on past what is in view. A token starts where a byte is not
    // whitespace and the one before it is (or at the cursor, which is at
    // whitespace or at a token's start), and ends at the next whitespace;
    // anything else, control characters among it, is part of a token.
    token_outcome (*read_windows)(const char*& cursor, const char* end, std::int32_t*& out,
                                  const std::int32_t* last);

    // Writes the values from values[0] on, each followed by one blank, at
    // out, for as long as there are values and kernels::write_numbers_room
    // bytes left before out_end, moving out on; returns how many it wrote.
    std::size_t (*write_numbers)(char*& out, const char* out_end, const std::int32_t* values,
                                 std::size_t count);
};

// The best implementation this build has that the processor runs: the
// last of supported_kernels().
const number_kernels& best_kernels();

// Every implementation this build has that the processor runs, the
// portable one first: for tests and the benchmark to compare them.
std::vector<const number_kernels*> supported_kernels();

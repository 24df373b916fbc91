#pragma once

// Allocations of the dialog that fail on purpose, for the test or fuzzer
// binaries that link planned_allocations.cpp: it replaces nothrow array
// new, with which the dialog allocates its three arrays, and C's
// aligned_alloc, with which the reader allocates its input buffer.
// Everything else in those binaries allocates otherwise and never fails
// on purpose.

#include <cstddef>

namespace test_support {

// The dialog's nothrow array allocations, numbered in the order in which
// every run makes them: the writer's output piece, then the arrays a and
// b, then the sum.
enum class dialog_allocation { none, output_piece, array_a, array_b, sum };

struct planned_allocations {
    // This allocation fails, and the plan is then none; the allocations
    // are told apart by their order, not by their size, which a count can
    // make the same (16384 elements are 64 KiB, as the output piece is).
    dialog_allocation failing = dialog_allocation::none;
    int made = 0; // nothrow array allocations made under this plan
    // The reader's input buffer, the one aligned allocation, fails.
    bool input_buffer = false;
    // A small block of stand_in_bytes is handed out for an array of this
    // size, too large to have, where the test knows that no more of it is
    // used; 0: none.
    std::size_t stand_in_for = 0;
    std::size_t stand_in_bytes = 64;
};

// Set by a test, for that test only.
extern planned_allocations planned;

} // namespace test_support

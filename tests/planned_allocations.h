#pragma once

// Allocations of the dialog that fail on purpose, for the test or fuzzer
// binaries that link planned_allocations.cpp: it replaces nothrow array
// new, with which the dialog allocates its three arrays, and C's
// aligned_alloc, with which the reader allocates its input buffer.
// Everything else in those binaries allocates otherwise and never fails
// on purpose.

#include <cstddef>

namespace test_support {

struct planned_allocations {
    // The first nothrow array allocation of array_size bytes after skipped
    // of them have succeeded fails; 0: none fails.
    std::size_t array_size = 0;
    int skipped = 0;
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

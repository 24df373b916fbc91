#pragma once

#include <chrono>

// Blocks until one key is pressed on the console keyboard and discards it.
// The key is not echoed and needs no Enter. It is read from the console
// itself, never from standard input, so input that standard input holds
// unread does not end the wait. Where the process has no console (a pipeline,
// a service, a CI job) it returns at once.
//
// Returns false when the console's mode, changed for the wait, could not be
// put back as it was: a failure the caller reports.
//
// This is the program's only contact with the platform's console; each
// platform has its own implementation file (Unix/, Windows/).
[[nodiscard]] bool wait_for_key();

// A key that sends several bytes (an arrow, a letter of several bytes in
// UTF-8) and a paste are one press: after the first byte, what follows is
// taken in until the console has been quiet this long, and for at most
// the longest paste, on every platform.
namespace key_press {
inline constexpr std::chrono::milliseconds quiet_pause{50};
inline constexpr std::chrono::milliseconds longest_paste{1500};
} // namespace key_press

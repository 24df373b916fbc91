#pragma once

// Sleeps until the terminal has input, a signal has woken the key wait
// through its pipe, or a timeout is up, without spinning on any POSIX
// system. poll watches both descriptors where it can; macOS's poll refuses
// terminals (POLLNVAL at once, as its manual says under BUGS), and there
// select watches them instead, where their numbers fit in its sets
// (FD_SETSIZE); failing that, the pipe alone is watched, and the terminal
// is looked at every tick. Which of the three works is found out on the
// first sleep, not guessed from the system's name.

#include <chrono>

class input_watch {
public:
    enum class outcome {
        maybe_input, // the terminal may have input: a non-blocking read tells
        woken,       // by a signal's note, or the timeout is up
        failed,      // the system cannot watch the descriptors
    };

    input_watch(int terminal_fd, int wake_up_fd)
        : terminal_fd_(terminal_fd), wake_up_fd_(wake_up_fd)
    {
    }

    // timeout_ms -1 sleeps for as long as it takes.
    outcome sleep(int timeout_ms);

    // The longest the third way leaves a key unseen.
    static constexpr std::chrono::milliseconds tick{10};

private:
    enum class way { poll, select, ticks };

    outcome sleep_in_poll(int timeout_ms);
    [[nodiscard]] outcome sleep_in_select(int timeout_ms) const;
    [[nodiscard]] outcome sleep_in_ticks(int timeout_ms) const;

    int terminal_fd_;
    int wake_up_fd_;
    way way_ = way::poll;
};

#pragma once

// Signals for the key wait on POSIX, noted rather than acted on: while a
// signal_notes lives, the handler of each signal the wait cares about only
// notes that it came and wakes the wait through a pipe, and the wait's loop
// acts on it in ordinary code. One lives at a time: the handler's notes,
// the actions to put back and the pipe are the process's, behind the
// object (and off the stack: the actions of every signal take KiBs). The
// handler runs on the alternate signal stack where one is set
// (fault_guard), so that no signal's frame needs room on the stack.

#include <array>
#include <csignal>

// What a signal means to the wait.
enum class signal_meaning {
    stop,       // Ctrl-Z: put the mode back, stop, and go on when continued
    job_change, // continued, or the terminal was touched from the background
    ending,     // its default action ends the process
};

// What the signal, one the notes take, means to the wait.
[[nodiscard]] signal_meaning meaning_of(int signal_number);

class signal_notes {
public:
    // Notes every such signal, except those that were ignored when the
    // program started (nohup, a background job), which stay ignored.
    signal_notes();
    signal_notes(const signal_notes&) = delete;
    signal_notes& operator=(const signal_notes&) = delete;
    // Puts the signals' actions back; an ending signal that came after the
    // wait stopped acting on signals still ends the program, here.
    ~signal_notes();

    // False when the pipe could not be made: then nothing is noted.
    [[nodiscard]] bool working() const;
    // Readable when a signal has been noted.
    [[nodiscard]] int wake_up_fd() const;
    // The next signal noted and not yet acted on, or 0.
    int take_next();
    [[nodiscard]] static bool ignored_at_start(int signal_number);

    // Stops the process by the signal's default action; returns once it is
    // continued, or at once where the system discards the stop (an orphaned
    // process group), or where a SIGCONT has come since the stop was noted
    // and so cancelled it.
    void stop_by(int signal_number);
    // Ends the process by the signal, as its default action would, so that
    // the shell sees it as usual (status 128 + n).
    [[noreturn]] static void end_by(int signal_number);

private:
    static void put_back_actions();

    struct sigaction noting_ {};      // the action that notes a signal
    std::array<int, 2> pipe_{-1, -1}; // read end, write end
};

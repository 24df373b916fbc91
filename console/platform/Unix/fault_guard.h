#pragma once

// Faults during the key wait on POSIX: while a fault_guard lives, a fault
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP), a stack overflow
// among them, and SIGABRT (abort()) put the terminal's armed mode back
// before they take their course, as they would have without the guard
// (the process ends by it, or a sanitizer reports it). The signal is sent
// again as it came, to be taken as soon as the handler returns, with the
// registers of the moment it came: a core dump shows the faulting
// instruction, and the program ends by the fault whether or not that
// instruction would fault again. One of these signals that was ignored
// when the program started stays ignored when another process sends it;
// the program's own fault, or its own kill() or abort(), ends it all the
// same. The handler runs on an alternate signal stack, which the key
// wait's signal notes use too, so that a stack with no room left can
// still run it. One lives at a time.

#include <termios.h>

#include <memory>

class fault_guard {
public:
    fault_guard();
    fault_guard(const fault_guard&) = delete;
    fault_guard& operator=(const fault_guard&) = delete;
    // Puts back the faults' actions and the alternate stack.
    ~fault_guard();

    // The mode a fault puts back on the terminal fd, from now on.
    static void arm(int fd, const termios& mode);
    // No mode to put back any more.
    static void disarm();

    // Puts the mode back on the terminal fd, made again on any error up to
    // eight times in all (a terminal may refuse once or twice, EIO): true
    // once it is back. Async-signal-safe: the wait's put-backs and the
    // guard's handler take the same tries.
    static bool put_back(int fd, const termios& mode);

private:
    std::unique_ptr<char[]> alternate_stack_;
    bool stack_in_use_ = false;
};

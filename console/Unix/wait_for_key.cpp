// The key wait on a POSIX terminal: one key from the controlling terminal,
// taken in non-canonical mode without echo. The terminal's mode is put back
// on every way out, signals included, and the wait takes part in the
// shell's job control: Ctrl-Z and fg, bg, and jobs started in the
// background.

#include "console/wait_for_key.h"

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>

namespace {

// State shared with the signal handlers. The handlers run only while the
// main code waits in pselect (it keeps their signals blocked elsewhere), and
// each handler runs with all of them blocked, so no two pieces of code ever
// touch this state at once.
int terminal_fd = -1;
termios saved_mode{};                        // the mode to put back
termios key_mode{};                          // the mode as the terminal took it
volatile std::sig_atomic_t key_mode_set = 0; // set by us, not yet put back
volatile std::sig_atomic_t sent_to_background = 0;

// Nothing from here to the handlers below may call anything but
// async-signal-safe functions: tcgetattr, tcsetattr, tcgetpgrp, getpgrp,
// sigaction, sigprocmask, sigemptyset, sigaddset, raise and memcmp.

bool same_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool in_foreground()
{
    return tcgetpgrp(terminal_fd) == getpgrp();
}

termios key_mode_from(const termios& mode)
{
    termios wanted = mode;
    // ICANON off: a key is handed over at once, without waiting for Enter.
    // ECHO off: the key does not appear on the screen.
    // IEXTEN off: Ctrl-V and Ctrl-O are keys like any other, not editing
    // commands that swallow the press.
    // ISIG stays on: Ctrl-C, Ctrl-\ and Ctrl-Z still send their signals.
    wanted.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // IXON off: Ctrl-S is a key, instead of freezing the terminal's output
    // after the program has gone.
    wanted.c_iflag &= ~static_cast<tcflag_t>(IXON);
    // Each read waits for at least one byte, with no timer.
    wanted.c_cc[VMIN] = 1;
    wanted.c_cc[VTIME] = 0;
    return wanted;
}

// Sets the key mode, unless it is in force already. The mode it finds is
// the one to put back: after the job was stopped and continued, that is the
// shell's mode of now. TCSAFLUSH drops what was typed before, so that only a
// key pressed during the wait ends it. Called with SIGTTOU blocked.
void set_key_mode()
{
    termios current{};
    if (tcgetattr(terminal_fd, &current) != 0 ||
        (key_mode_set != 0 && same_mode(current, key_mode))) {
        return;
    }
    const termios wanted = key_mode_from(current);
    if (tcsetattr(terminal_fd, TCSAFLUSH, &wanted) != 0 || tcgetattr(terminal_fd, &key_mode) != 0) {
        return;
    }
    saved_mode = current;
    key_mode_set = 1;
}

// Puts back the saved mode, but only where the key mode is still in force:
// a mode that the shell has set since (as bash does when a job stops) is
// the shell's, and stays. TCSAFLUSH again: what arrived with the key does
// not reach the shell. This may run in the background (a job stopped by
// SIGSTOP, then continued by bg or killed, under a shell that leaves the
// terminal as the job left it): it is called with SIGTTOU blocked, so the
// change is made instead of stopping the process.
void put_back_mode()
{
    if (key_mode_set == 0) {
        return;
    }
    key_mode_set = 0;
    termios current{};
    if (tcgetattr(terminal_fd, &current) == 0 && same_mode(current, key_mode)) {
        (void)tcsetattr(terminal_fd, TCSAFLUSH, &saved_mode);
    }
}

// After a stop: in the foreground (fg) the wait goes on in the key mode;
// in the background (bg) it ends, leaving the terminal to the shell.
void resume_waiting()
{
    if (in_foreground()) {
        set_key_mode();
    } else {
        sent_to_background = 1;
    }
}

sigset_t only(int signal_number)
{
    sigset_t set{};
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    return set;
}

void unblock_and_deliver(int signal_number)
{
    (void)raise(signal_number);
    // The signal was blocked while its handler ran; it takes effect here.
    const sigset_t signal_set = only(signal_number);
    (void)sigprocmask(SIG_UNBLOCK, &signal_set, nullptr);
}

// A signal that ends the process: put the mode back, then end by the same
// signal (SA_RESETHAND has put its default action back), so that the
// shell sees it as usual (status 128 + n).
extern "C" void on_ending_signal(int signal_number)
{
    put_back_mode();
    unblock_and_deliver(signal_number);
}

// Ctrl-Z: put the mode back, then stop by the default action. The process
// goes on from here when it is continued, or at once where the system
// discards the stop (an orphaned process group).
extern "C" void on_stop_signal(int signal_number)
{
    const int saved_errno = errno;
    put_back_mode();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction this_handler {};
    (void)sigaction(signal_number, &default_action, &this_handler);
    unblock_and_deliver(signal_number);
    // Continued.
    const sigset_t signal_set = only(signal_number);
    (void)sigprocmask(SIG_BLOCK, &signal_set, nullptr);
    (void)sigaction(signal_number, &this_handler, nullptr);
    resume_waiting();
    errno = saved_errno;
}

// Continued after any stop (SIGSTOP too), whether by fg or by bg.
extern "C" void on_continue(int /*signal_number*/)
{
    const int saved_errno = errno;
    resume_waiting();
    errno = saved_errno;
}

// The signals whose default action ends the process, and the two of job
// control. SIGKILL and SIGSTOP cannot be caught.
struct handled_signals {
    sigset_t set{};
    std::array<struct sigaction, NSIG> previous{};
    std::array<bool, NSIG> installed{};
};
handled_signals handled;

template <typename Visit> void for_each_handled_signal(Visit visit)
{
    constexpr int ending[] = {
        SIGHUP,
        SIGINT,
        SIGQUIT,
        SIGILL,
        SIGTRAP,
        SIGABRT,
        SIGBUS,
        SIGFPE,
        SIGUSR1,
        SIGSEGV,
        SIGUSR2,
        SIGPIPE,
        SIGALRM,
        SIGTERM,
        SIGXCPU,
        SIGXFSZ,
        SIGVTALRM,
        SIGPROF,
        SIGSYS,
#if defined(__linux__)
        // Ends the process on Linux; elsewhere it is ignored by default.
        SIGIO,
#endif
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
#ifdef SIGEMT
        SIGEMT,
#endif
#ifdef SIGLOST
        SIGLOST,
#endif
    };
    for (const int signal_number : ending) {
        visit(signal_number, on_ending_signal);
    }
#ifdef SIGRTMIN
    // The real-time signals end the process too.
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        visit(signal_number, on_ending_signal);
    }
#endif
    visit(SIGTSTP, on_stop_signal);
    visit(SIGCONT, on_continue);
}

// Blocks the handled signals, and SIGTTOU, for the main code; returns the
// mask from before, under which the wait lets them through.
sigset_t block_handled_signals()
{
    sigemptyset(&handled.set);
    for_each_handled_signal(
        [](int signal_number, auto) { sigaddset(&handled.set, signal_number); });
    sigaddset(&handled.set, SIGTTOU);
    sigset_t before{};
    (void)sigprocmask(SIG_BLOCK, &handled.set, &before);
    return before;
}

void install_signal_handlers()
{
    for_each_handled_signal([](int signal_number, void (*handler)(int)) {
        struct sigaction& previous = handled.previous.at(static_cast<std::size_t>(signal_number));
        bool& installed = handled.installed.at(static_cast<std::size_t>(signal_number));
        installed = false;
        if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
            // An ignored signal (nohup, a background job) stays ignored.
            return;
        }
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_mask = handled.set;
        // Ending signals go back to their default action for the re-raise.
        // No SA_RESTART: a signal interrupts the wait, which then looks at
        // what the handler found.
        action.sa_flags = handler == on_ending_signal ? static_cast<int>(SA_RESETHAND) : 0;
        installed = sigaction(signal_number, &action, nullptr) == 0;
    });
}

void restore_signal_handlers()
{
    for_each_handled_signal([](int signal_number, auto) {
        const auto index = static_cast<std::size_t>(signal_number);
        if (handled.installed.at(index)) {
            (void)sigaction(signal_number, &handled.previous.at(index), nullptr);
        }
    });
}

using wait_clock = std::chrono::steady_clock;

enum class readiness { ready, timed_out, ended };

// Waits until the terminal has input, letting the handled signals through
// only inside pselect: a signal can then never arrive between looking at
// sent_to_background and starting to wait. Without a deadline it waits
// for as long as it takes.
readiness wait_readable(const sigset_t& wait_mask, const wait_clock::time_point* deadline)
{
    for (;;) {
        if (sent_to_background != 0) {
            return readiness::ended;
        }
        timespec timeout{};
        if (deadline != nullptr) {
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - wait_clock::now());
            if (left.count() <= 0) {
                return readiness::timed_out;
            }
            timeout.tv_sec = static_cast<std::time_t>(left.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(terminal_fd, &readable);
        const int ready = pselect(terminal_fd + 1, &readable, nullptr, nullptr,
                                  deadline != nullptr ? &timeout : nullptr, &wait_mask);
        if (ready > 0) {
            return readiness::ready;
        }
        if (ready == 0) {
            return readiness::timed_out;
        }
        if (errno != EINTR) {
            return readiness::ended;
        }
        // A handler ran: a stop and continue, or the move to the background.
    }
}

// Reads what the terminal holds; false at its end or on an error.
bool take_input(void* buffer, std::size_t size)
{
    ssize_t got = 0;
    do {
        got = read(terminal_fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got > 0;
}

// An arrow or function key sends an escape sequence, a letter such as "z"
// with a caron is two bytes in UTF-8, and a paste is many bytes, yet each is
// one press. After the first byte, take in whatever follows until the
// terminal has been quiet for a moment, so that none of it is left for the
// shell; a paste that never ends is cut off after a while.
void take_in_rest_of_key(const sigset_t& wait_mask)
{
    constexpr std::chrono::milliseconds quiet_pause{50};
    constexpr std::chrono::milliseconds longest_paste{1500};
    const auto give_up = wait_clock::now() + longest_paste;
    std::array<char, 4096> rest{};
    for (;;) {
        const auto pause_ends = std::min(wait_clock::now() + quiet_pause, give_up);
        if (wait_readable(wait_mask, &pause_ends) != readiness::ready ||
            !take_input(rest.data(), rest.size())) {
            return;
        }
    }
}

} // namespace

void wait_for_key()
{
    // The terminal itself, not standard input: that may be a file or a pipe,
    // or hold input the dialog left unread. No controlling terminal means
    // nobody to wait for; so does a job in the background, whose terminal
    // belongs to the shell or another job.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    terminal_fd = fd;
    sent_to_background = 0;
    if (!in_foreground()) {
        terminal_fd = -1;
        close(fd);
        return;
    }

    // Handlers first, so that no signal can leave the mode changed.
    const sigset_t wait_mask = block_handled_signals();
    install_signal_handlers();
    set_key_mode();
    if (key_mode_set != 0 && wait_readable(wait_mask, nullptr) == readiness::ready) {
        unsigned char key = 0;
        if (take_input(&key, 1)) {
            take_in_rest_of_key(wait_mask);
        }
    }
    put_back_mode();
    restore_signal_handlers();
    (void)sigprocmask(SIG_SETMASK, &wait_mask, nullptr);
    terminal_fd = -1;
    close(fd);
}

// The key wait on a POSIX terminal: one key from the controlling terminal,
// taken without echo and without Enter, while the result is on the screen.
// The terminal's mode is put back on every way out, and the wait takes part
// in the shell's job control: Ctrl-Z and fg, bg, kill, and jobs started in
// the background.
//
// The signal handlers only note which signal came and wake the wait through
// a pipe; the wait's loop acts on them in ordinary code. The terminal is
// opened non-blocking, so no read ever holds the loop up, and it is waited
// on together with the pipe (input_watch: poll, or where poll refuses
// terminals, as macOS's does, select or ticks). The pipe rather than
// ppoll, which macOS lacks, or pselect, whose descriptor sets end at
// FD_SETSIZE: one path for every POSIX system.

#include "console/platform/wait_for_key.h"

#include "console/platform/Unix/fault_guard.h"
#include "console/platform/Unix/input_watch.h"
#include "console/platform/Unix/signal_notes.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

namespace {

using wait_clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The process's own descriptor of its terminal, closed when it goes.
class terminal_descriptor {
public:
    explicit terminal_descriptor(int fd) : fd_(fd) {}
    terminal_descriptor(const terminal_descriptor&) = delete;
    terminal_descriptor& operator=(const terminal_descriptor&) = delete;
    ~terminal_descriptor()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool is_open() const { return fd_ >= 0; }

private:
    int fd_;
};

bool same_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A call of the terminal's made again when a signal interrupts it, a few
// times: the signal is noted by then, and the loop acts on it next.
template <typename Call> int retried_on_signal(Call call)
{
    constexpr int attempts = 8;
    int result = -1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        result = call();
        if (result == 0 || errno != EINTR) {
            break;
        }
    }
    return result;
}

// The terminal's mode: the one to put back, and the key mode the wait sets.
//
// While the key mode is in force, a fault (a stack overflow, say) puts the
// saved mode back before it ends the program (fault_guard).
class key_mode {
public:
    explicit key_mode(int fd) : fd_(fd) {}
    key_mode(const key_mode&) = delete;
    key_mode& operator=(const key_mode&) = delete;
    ~key_mode() { (void)release(); }

    // The last put-back, whose answer is final: true when the saved mode
    // is back (or was never changed). No later one is tried, so that what
    // the program reports is what the terminal shows.
    [[nodiscard]] bool release()
    {
        const bool restored = put_back();
        in_force_ = false;
        fault_guard::disarm();
        return restored;
    }

    // Sets the key mode, unless it is in force already; false when the
    // process is not in the foreground, whose terminal belongs to the shell
    // or another job, or the terminal's mode cannot be read. The mode it
    // finds is the one to put back: after a stop, that is the shell's mode
    // of now. TCSAFLUSH drops what was typed before, so that only a key
    // pressed during the wait ends it.
    bool set()
    {
        termios current{};
        if (!in_foreground() || tcgetattr(fd_, &current) != 0) {
            return false;
        }
        if (in_force_ && same_mode(current, key_mode_)) {
            return true;
        }
        termios wanted = current;
        // ICANON off: a key is handed over at once, without waiting for Enter.
        // ECHO off: the key does not appear on the screen.
        // IEXTEN off: Ctrl-V and Ctrl-O are keys like any other, not editing
        // commands that swallow the press.
        // ISIG stays on: Ctrl-C, Ctrl-\ and Ctrl-Z still send their signals.
        wanted.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
        // IXON off: Ctrl-S is a key, instead of freezing the terminal's output
        // after the program has gone.
        wanted.c_iflag &= ~static_cast<tcflag_t>(IXON);
        // A read returns as soon as one byte is there, with no timer.
        wanted.c_cc[VMIN] = 1;
        wanted.c_cc[VTIME] = 0;
        // Moved to the background since the check, the process gets SIGTTOU
        // here, which is noted, and the change is not made; another signal
        // only interrupts the call, which is then made again.
        if (retried_on_signal(
                [&] { return in_foreground() ? tcsetattr(fd_, TCSAFLUSH, &wanted) : -1; }) != 0) {
            return false;
        }
        // In force from here on, whatever follows: the saved mode goes back.
        // (Still in force after a failed put-back, the mode found is the
        // program's own, and the saved one stays.)
        if (!in_force_) {
            saved_ = current;
            fault_guard::arm(fd_, saved_);
        }
        in_force_ = true;
        // The key mode as the terminal took it, to know it again later;
        // where it cannot be read back, the mode asked for.
        if (tcgetattr(fd_, &key_mode_) != 0) {
            key_mode_ = wanted;
            key_mode_read_back_ = false;
        } else {
            key_mode_read_back_ = true;
        }
        return true;
    }

    // Puts back the saved mode, unless someone else has set a mode since
    // (the shell, when a job stops): that one is theirs, and stays. Where
    // the mode now, or the key mode the terminal took, cannot be read, the
    // saved mode goes back all the same: leaving the terminal as it was is
    // what matters. TCSAFLUSH again: what arrived with the key does not
    // reach the shell. Every signal is blocked meanwhile, so that none can
    // interrupt the put-back or leave it half done, and SIGTTOU can never
    // stop the process, also in the background (a job stopped by SIGSTOP,
    // then continued by bg or killed); a signal that comes meanwhile is
    // noted once they are unblocked.
    //
    // A put-back that fails (EIO from a terminal that is going, say) is
    // made again a few times, and where it still fails the key mode stays
    // in force as far as the wait knows: the mode found after a stop is
    // then not taken for the one to put back, and the next put-back, at
    // the latest when the wait ends, tries again. False when the saved
    // mode is not back.
    [[nodiscard]] bool put_back()
    {
        if (!in_force_) {
            return true;
        }
        sigset_t every_signal{};
        sigfillset(&every_signal);
        sigset_t before{};
        (void)sigprocmask(SIG_BLOCK, &every_signal, &before);
        termios current{};
        bool restored = true;
        if (!key_mode_read_back_ || tcgetattr(fd_, &current) != 0 ||
            same_mode(current, key_mode_)) {
            restored = fault_guard::put_back(fd_, saved_);
        }
        (void)sigprocmask(SIG_SETMASK, &before, nullptr);
        in_force_ = !restored;
        if (restored) {
            fault_guard::disarm();
        }
        return restored;
    }

private:
    [[nodiscard]] bool in_foreground() const { return tcgetpgrp(fd_) == getpgrp(); }

    int fd_;
    termios saved_{};
    termios key_mode_{}; // as the terminal took it, or as asked for
    bool key_mode_read_back_ = false;
    bool in_force_ = false;
};

// Acts on the signals that came: puts the mode back and stops, or ends, or
// sets the key mode again. False when the process is in the background
// now, where the wait ends and leaves the terminal to the shell.
bool act_on_signals(signal_notes& signals, key_mode& mode)
{
    while (const int signal_number = signals.take_next()) {
        switch (meaning_of(signal_number)) {
        case signal_meaning::stop:
            (void)mode.put_back(); // where it fails, tried again at the end
            signals.stop_by(signal_number);
            // Continued: by fg, the wait goes on in the key mode; by bg, it
            // ends.
            [[fallthrough]];
        case signal_meaning::job_change:
            if (!mode.set()) {
                return false;
            }
            break;
        case signal_meaning::ending:
            (void)mode.put_back();
            signal_notes::end_by(signal_number);
        }
    }
    return true;
}

enum class waited { input, quiet, background, hung_up, failed };

// Waits until the terminal has input and takes what it holds, acting on
// the signals that come meanwhile; with a deadline it gives up then
// (quiet).
waited take_input(int terminal_fd, input_watch& watch, signal_notes& signals, key_mode& mode,
                  std::optional<wait_clock::time_point> deadline = std::nullopt)
{
    // Off the stack, which may be small (ulimit -s 16); one wait at a time.
    static std::array<char, 4096> input{};
    for (;;) {
        if (!act_on_signals(signals, mode)) {
            return waited::background;
        }
        int timeout_ms = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<milliseconds>(*deadline - wait_clock::now());
            if (left.count() <= 0) {
                return waited::quiet;
            }
            timeout_ms = static_cast<int>(left.count());
        }
        const input_watch::outcome woke = watch.sleep(timeout_ms);
        if (woke == input_watch::outcome::failed) {
            return waited::failed;
        }
        if (woke == input_watch::outcome::woken) {
            continue; // a signal, or the time is up: the loop looks at both
        }
        const ssize_t got = read(terminal_fd, input.data(), input.size());
        if (got > 0) {
            return waited::input;
        }
        if (got == 0 || errno == EIO) {
            return waited::hung_up; // the window was closed
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return waited::failed;
        }
        // Someone else took the input first, or there was none: wait again.
    }
}

// Touches the stack that the wait's calls below this one take (a few
// hundred bytes each; no signal's frame, which goes on the alternate
// stack), and more, before the terminal's mode changes.
[[gnu::noinline]] void reserve_stack_for_the_wait()
{
    constexpr std::size_t room = 4096;
    std::array<volatile char, room> stack;
    for (std::size_t at = 0; at < room; at += 256) {
        // cppcheck-suppress unreadVariable ; volatile: the store itself touches the page
        stack[at] = 0;
    }
}

bool ignored(int signal_number)
{
    struct sigaction action {};
    return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// Started with & by a shell without job control (a script, sh -c): POSIX
// has such a shell ignore SIGINT and SIGQUIT in the job, which runs in the
// script's own process group and so looks like one in the foreground.
// Nobody waits on it, and the script may end while it waits: an
// interactive shell would then take the key mode for the terminal's own.
bool started_asynchronously()
{
    return ignored(SIGINT) && ignored(SIGQUIT);
}

} // namespace

bool wait_for_key()
{
    // The wait keeps the result in view. Sent to a file or a pipe, the
    // result is not on the screen, and another program of the same job may
    // own the terminal.
    if (isatty(STDOUT_FILENO) == 0 || started_asynchronously()) {
        return true;
    }
    // The terminal itself, not standard input: that may be a file or a pipe,
    // or hold input the dialog left unread. A fresh open is this process's
    // own, so making it non-blocking changes nobody else's descriptor.
    const terminal_descriptor terminal(
        open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!terminal.is_open()) {
        return true; // no controlling terminal: nobody to wait for
    }
    // Faults and signals are taken care of before the mode changes, so that
    // none can leave it changed; the mode is put back before the notes go,
    // and all before the terminal is closed. The wait's stack is in place
    // before the mode changes too: a stack too small for it ends the
    // program here, with the terminal as it was.
    fault_guard faults;
    signal_notes signals;
    key_mode mode(terminal.get());
    input_watch watch(terminal.get(), signals.wake_up_fd());
    reserve_stack_for_the_wait();
    if (!signals.working() || !mode.set()) {
        return true; // the mode was not changed
    }
    waited outcome = take_input(terminal.get(), watch, signals, mode);
    // An arrow or function key sends an escape sequence, a letter such as
    // "z" with a caron is two bytes in UTF-8, and a paste is many bytes, yet
    // each is one press. What follows the first byte is taken in until the
    // terminal has been quiet for a moment, so that none of it is left for
    // the shell; a paste that never ends is cut off after a while.
    const auto give_up = wait_clock::now() + key_press::longest_paste;
    while (outcome == waited::input) {
        outcome = take_input(terminal.get(), watch, signals, mode,
                             std::min(wait_clock::now() + key_press::quiet_pause, give_up));
    }
    // The window was closed: end as the hang-up it is, unless the program
    // runs immune to it (SIGHUP ignored from the start).
    if (outcome == waited::hung_up && !signal_notes::ignored_at_start(SIGHUP)) {
        (void)mode.put_back();
        signal_notes::end_by(SIGHUP);
    }
    // A terminal that has hung up takes no mode back, and keeps none for
    // anyone: that is no failure.
    return mode.release() || outcome == waited::hung_up;
}

#include "console/platform/Unix/signal_notes.h"

#include "console/platform/Unix/every_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

// The signals the wait acts on, by what they mean to it. SIGKILL and
// SIGSTOP cannot be caught; faults (SIGSEGV and the like) and SIGABRT are
// fault_guard's: a handler that only notes a fault would loop on it, and
// abort() ends the process as soon as such a handler returns.
constexpr int stop_signal = SIGTSTP; // Ctrl-Z
// After these the process may have been moved to or from the background:
// continued by fg or bg, or it touched the terminal from the background.
constexpr int job_signals[] = {SIGCONT, SIGTTIN, SIGTTOU};
// Asynchronous signals whose default action ends the process.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGPIPE,
    SIGALRM,   SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#if defined(__linux__)
    SIGIO, // ends the process on Linux; elsewhere it is ignored by default
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

template <typename Visit> void for_each_signal(Visit visit)
{
    visit(stop_signal);
    for (const int signal_number : job_signals) {
        visit(signal_number);
    }
    for (const int signal_number : ending_signals) {
        visit(signal_number);
    }
#ifdef SIGRTMIN
    // The real-time signals end the process too, and so do those that the
    // C library keeps for itself, just below them.
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        visit(signal_number);
    }
    for (int signal_number = SIGRTMIN - 1; kept_by_the_c_library(signal_number); --signal_number) {
        visit(signal_number);
    }
#endif
}

// What the handler shares with the loop: the signals noted and not yet
// acted on, and the end of the pipe that wakes the wait.
std::array<volatile std::sig_atomic_t, NSIG> noted{};
volatile std::sig_atomic_t wake_up_write_end = -1;
// The actions the signals had, to put back.
std::array<struct sigaction, NSIG> actions_before_the_notes{};

extern "C" void note_signal(int signal_number)
{
    const int saved_errno = errno;
    noted[static_cast<std::size_t>(signal_number)] = 1;
    // As the kernel discards a pending stop when SIGCONT comes, and a
    // pending SIGCONT when a stop comes: a Ctrl-Z that the loop has not
    // yet acted on is cancelled by the fg or bg that follows it, and the
    // program does not stop itself afterwards. (The stop's own way sets
    // the mode again, as the continue would have.)
    if (signal_number == SIGCONT) {
        noted[static_cast<std::size_t>(stop_signal)] = 0;
    } else if (signal_number == stop_signal) {
        noted[static_cast<std::size_t>(SIGCONT)] = 0;
    }
    [[maybe_unused]] const ssize_t ignored = write(wake_up_write_end, "", 1); // full: awake anyway
    errno = saved_errno;
}

struct sigaction action_of(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    // Every other signal waits while the handler runs: a burst of them
    // (all that came while the process was stopped, say) is taken one
    // frame at a time, rather than a frame each at once on the alternate
    // stack, which would overflow it.
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a signal interrupts what the wait is doing.
    action.sa_flags = SA_ONSTACK;
    return action;
}

} // namespace

signal_meaning meaning_of(int signal_number)
{
    if (signal_number == stop_signal) {
        return signal_meaning::stop;
    }
    if (std::find(std::begin(job_signals), std::end(job_signals), signal_number) !=
        std::end(job_signals)) {
        return signal_meaning::job_change;
    }
    return signal_meaning::ending;
}

signal_notes::signal_notes() : noting_(action_of(note_signal))
{
    if (pipe(pipe_.data()) != 0) {
        pipe_ = {-1, -1};
        return;
    }
    for (const int fd : pipe_) {
        (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
        (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    wake_up_write_end = pipe_[1];
    for_each_signal([this](int signal_number) {
        const auto index = static_cast<std::size_t>(signal_number);
        noted[index] = 0;
        (void)set_action(signal_number, nullptr, &actions_before_the_notes[index]);
        if (!ignores(actions_before_the_notes[index])) {
            (void)set_action(signal_number, &noting_, nullptr);
        }
    });
}

signal_notes::~signal_notes()
{
    put_back_actions();
    // Every one, the real-time signals among them: the first ends the
    // program.
    for_each_signal([](int signal_number) {
        if (meaning_of(signal_number) == signal_meaning::ending &&
            noted[static_cast<std::size_t>(signal_number)] != 0) {
            send_to_self(signal_number);
        }
    });
    wake_up_write_end = -1;
    for (int& fd : pipe_) {
        if (fd >= 0) {
            close(std::exchange(fd, -1));
        }
    }
}

bool signal_notes::working() const
{
    return pipe_[0] >= 0;
}

int signal_notes::wake_up_fd() const
{
    return pipe_[0];
}

int signal_notes::take_next()
{
    // The pipe is emptied before the notes are looked at: a signal that
    // comes after the look writes a byte of its own, so its wake-up is
    // never taken with an earlier one and lost.
    std::array<char, 64> wake_ups{};
    while (read(pipe_[0], wake_ups.data(), wake_ups.size()) > 0) {
    }
    int found = 0;
    for_each_signal([&found](int signal_number) {
        auto& flag = noted[static_cast<std::size_t>(signal_number)];
        if (found == 0 && flag != 0) {
            flag = 0;
            found = signal_number;
        }
    });
    return found;
}

bool signal_notes::ignored_at_start(int signal_number)
{
    return ignores(actions_before_the_notes[static_cast<std::size_t>(signal_number)]);
}

void signal_notes::stop_by(int signal_number)
{
    // Continued since the stop came: the stop is cancelled, as above.
    if (noted[static_cast<std::size_t>(SIGCONT)] != 0) {
        return;
    }
    const struct sigaction default_action = action_of(SIG_DFL);
    (void)sigaction(signal_number, &default_action, nullptr);
    (void)raise(signal_number);
    // cppcheck-suppress unreachableCode ; raise returns once the process is continued
    (void)sigaction(signal_number, &noting_, nullptr);
}

void signal_notes::end_by(int signal_number)
{
    put_back_actions();
    const struct sigaction default_action = action_of(SIG_DFL);
    (void)set_action(signal_number, &default_action, nullptr);
    send_to_self(signal_number);
    // cppcheck-suppress unreachableCode ; not reached: the signal is not blocked
    _exit(128 + signal_number);
}

void signal_notes::put_back_actions()
{
    for_each_signal([](int signal_number) {
        (void)set_action(signal_number,
                         &actions_before_the_notes[static_cast<std::size_t>(signal_number)],
                         nullptr);
    });
}

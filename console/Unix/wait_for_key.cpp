// The key wait on a POSIX terminal: one key from the controlling terminal,
// taken in non-canonical mode without echo, with the terminal's mode restored
// on every way out, signals included.

#include "console/wait_for_key.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

namespace {

// A signal handler can reach only file-scope state: the terminal and the mode
// to put back. Set before the handlers are installed, cleared after.
int terminal_fd = -1;
termios saved_mode{};

// The signals that end the process while it waits: Ctrl-C, Ctrl-\, kill and
// a closed terminal window.
constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(ending_signals)];
bool handler_installed[std::size(ending_signals)];

extern "C" void restore_mode_and_reraise(int signal_number)
{
    // Nothing more could be done here if either call failed.
    (void)tcsetattr(terminal_fd, TCSANOW, &saved_mode);
    // SA_RESETHAND has put the default action back and SA_NODEFER leaves the
    // signal unblocked, so this ends the process by the same signal, as the
    // shell expects (status 128 + n).
    (void)raise(signal_number);
}

void install_signal_handlers()
{
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        handler_installed[i] = false;
        if (sigaction(ending_signals[i], nullptr, &previous_actions[i]) != 0 ||
            previous_actions[i].sa_handler == SIG_IGN) {
            // An ignored signal (nohup, a background job) stays ignored.
            continue;
        }
        struct sigaction action {};
        action.sa_handler = restore_mode_and_reraise;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
        handler_installed[i] = sigaction(ending_signals[i], &action, nullptr) == 0;
    }
}

void restore_signal_handlers()
{
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        if (handler_installed[i]) {
            sigaction(ending_signals[i], &previous_actions[i], nullptr);
        }
    }
}

termios key_mode_from(const termios& mode)
{
    termios key_mode = mode;
    // ICANON off: a key is handed over at once, without waiting for Enter.
    // ECHO off: the key does not appear on the screen.
    // IEXTEN off: Ctrl-V and Ctrl-O are keys like any other, not editing
    // commands that swallow the press.
    // ISIG stays on: Ctrl-C and Ctrl-\ still send their signals.
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // IXON off: Ctrl-S is a key, instead of freezing the terminal's output
    // after the program has gone.
    key_mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    // Each read waits for at least one byte, with no timer.
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;
    return key_mode;
}

bool read_byte(int fd, unsigned char& byte)
{
    for (;;) {
        const ssize_t received = read(fd, &byte, 1);
        if (received == 1) {
            return true;
        }
        if (received < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

// Arrow and function keys send escape sequences, and a letter such as "z"
// with a caron is two bytes in UTF-8, yet each is one key press. Its bytes
// come together or nearly so; take any that follow within a short pause, so
// that none is left for the shell once the program has ended.
void discard_rest_of_key(int fd, unsigned char first_byte)
{
    constexpr unsigned char escape = 0x1b;
    constexpr unsigned char first_utf8_lead_byte = 0xc0;
    if (first_byte != escape && first_byte < first_utf8_lead_byte) {
        return;
    }
    constexpr int pause_ms = 30;
    constexpr int most_reads = 16; // a paste stream must not hold us here
    pollfd ready{fd, POLLIN, 0};
    unsigned char rest[64];
    for (int reads = 0; reads < most_reads; ++reads) {
        if (poll(&ready, 1, pause_ms) <= 0 || read(fd, rest, sizeof rest) <= 0) {
            return;
        }
    }
}

} // namespace

void wait_for_key()
{
    // The terminal itself, not standard input: that may be a file or a pipe,
    // or hold input the dialog left unread. No controlling terminal means
    // nobody to wait for.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) {
        close(fd);
        return;
    }
    terminal_fd = fd;
    saved_mode = mode;
    // Before the mode changes, so that no signal can leave it changed.
    install_signal_handlers();

    const termios key_mode = key_mode_from(mode);
    // TCSAFLUSH drops what was typed ahead, so only a key pressed now ends
    // the wait.
    if (tcsetattr(fd, TCSAFLUSH, &key_mode) == 0) {
        unsigned char key = 0;
        if (read_byte(fd, key)) {
            discard_rest_of_key(fd, key);
        }
        // TCSAFLUSH again: whatever else arrived with the key goes too.
        tcsetattr(fd, TCSAFLUSH, &saved_mode);
    }

    restore_signal_handlers();
    terminal_fd = -1;
    close(fd);
}

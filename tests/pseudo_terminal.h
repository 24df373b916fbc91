#pragma once

// A pseudo-terminal for the tests: the parent keeps the master side to type
// and to read the screen, and a descriptor of its own on the terminal to
// watch its mode.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace test_support {

// Generous, for a loaded machine: a test waits this long for the program
// to reach a state before it fails.
inline constexpr std::chrono::seconds patience{20};
inline constexpr std::chrono::milliseconds poll_interval{2};
class pseudo_terminal {
public:
    pseudo_terminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        name_ = ptsname(master_);
        terminal_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal_ < 0) {
            throw std::runtime_error("cannot open " + name_);
        }
    }
    ~pseudo_terminal()
    {
        close(terminal_);
        if (master_ >= 0) {
            close(master_);
        }
    }
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] int terminal_fd() const { return terminal_; }

    void type(const std::string& keys) const
    {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Types the bytes one at a time, the given time apart, until told to
    // stop; returns the longest time that passed between two of them, which
    // a loaded machine may make longer than asked.
    std::chrono::steady_clock::duration type_apart(const std::string& keys,
                                                   std::chrono::milliseconds gap,
                                                   const std::atomic<bool>* stop = nullptr) const
    {
        std::chrono::steady_clock::duration longest{};
        auto last = std::chrono::steady_clock::now();
        for (const char key : keys) {
            if (stop != nullptr && *stop) {
                break;
            }
            type(std::string(1, key));
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - last);
            last = now;
            std::this_thread::sleep_for(gap);
        }
        return longest;
    }

    // Writes a paste for as long as the terminal takes it in, at most a few
    // seconds; returns how much of it went in. Whatever nobody reads stays
    // in the terminal and blocks the rest.
    [[nodiscard]] std::size_t paste(const std::string& text) const
    {
        const int flags = fcntl(master_, F_GETFL);
        fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::size_t written = 0;
        while (written < text.size() && std::chrono::steady_clock::now() < give_up) {
            const ssize_t put = write(master_, text.data() + written, text.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            } else {
                std::this_thread::sleep_for(poll_interval);
            }
        }
        fcntl(master_, F_SETFL, flags);
        return written;
    }

    // Reads the screen until it shows text at or after position from; false
    // when it does not in time.
    bool wait_for_screen(const std::string& text, std::size_t from = 0)
    {
        return wait_for_screen_while(text, from, [] { return true; });
    }

    // The same, giving up at once when keep_waiting() turns false (the
    // process that was to write the text has gone, say).
    template <typename KeepWaiting>
    bool wait_for_screen_while(const std::string& text, std::size_t from, KeepWaiting keep_waiting)
    {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        while (screen_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > give_up || !keep_waiting()) {
                read_screen(50);
                return screen_.find(text, from) != std::string::npos;
            }
            read_screen(50);
        }
        return true;
    }

    // What the screen shows after text, once the program has fallen silent.
    std::string screen_after(const std::string& text)
    {
        while (read_screen(100)) {
        }
        const std::size_t at = screen_.find(text);
        return at == std::string::npos ? "<not shown>" : screen_.substr(at + text.size());
    }

    // Text written to the terminal reaches the screen: its output is not
    // stopped, as a Ctrl-S taken for flow control would leave it.
    [[nodiscard]] bool output_flows()
    {
        const int flags = fcntl(terminal_, F_GETFL);
        fcntl(terminal_, F_SETFL, flags | O_NONBLOCK);
        const std::string text = "flows\n";
        const bool written =
            write(terminal_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        fcntl(terminal_, F_SETFL, flags);
        return written && wait_for_screen("flows");
    }

    // Closes the master side, as closing a terminal window does.
    void hang_up() { close(std::exchange(master_, -1)); }

    // The length of the screen read so far: a position to look from.
    [[nodiscard]] std::size_t screen_end() const { return screen_.size(); }
    [[nodiscard]] std::string screen_from(std::size_t from) const { return screen_.substr(from); }

    // The terminal's foreground process group, as the master side sees it
    // (the terminal is not this process's controlling terminal); -1 when
    // it cannot be told.
    [[nodiscard]] pid_t foreground_process_group() const
    {
        const pid_t group = tcgetpgrp(master_);
        return group > 1 ? group : -1;
    }

    [[nodiscard]] termios mode() const
    {
        termios current{};
        tcgetattr(terminal_, &current);
        return current;
    }

    // The program has switched the terminal to take a single key: no line
    // mode, no echo, no editing keys, no Ctrl-S. (bash's line editor turns
    // off the first two only.)
    [[nodiscard]] bool wait_for_key_mode() const { return wait_for_mode(is_key_mode); }
    [[nodiscard]] bool in_key_mode() const { return is_key_mode(mode()); }
    static bool is_key_mode(const termios& mode)
    {
        return (mode.c_lflag & (ICANON | ECHO | IEXTEN)) == 0 && (mode.c_iflag & IXON) == 0;
    }

    template <typename Predicate> [[nodiscard]] bool wait_for_mode(Predicate wanted) const
    {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        while (!wanted(mode())) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::sleep_for(poll_interval);
        }
        return true;
    }

    // Waits until nothing typed is left in the terminal's input queue:
    // someone has read it.
    // Waits until the terminal's input queue holds at least count bytes:
    // what is typed at the master side reaches it a moment later.
    [[nodiscard]] bool wait_for_input_queued(int count) const
    {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        int waiting = 0;
        while (ioctl(terminal_, FIONREAD, &waiting) == 0 && waiting < count) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::sleep_for(poll_interval);
        }
        return waiting >= count;
    }

    [[nodiscard]] bool wait_for_input_taken() const
    {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        int waiting = 0;
        while (ioctl(terminal_, FIONREAD, &waiting) == 0 && waiting > 0) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::sleep_for(poll_interval);
        }
        return waiting == 0;
    }

    // Input still waiting on the terminal: what a shell would read next.
    [[nodiscard]] std::string unread_input() const
    {
        termios raw = mode();
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(terminal_, TCSANOW, &raw);
        char buffer[256];
        const ssize_t got = read(terminal_, buffer, sizeof buffer);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
    }

private:
    bool read_screen(int timeout_ms)
    {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        screen_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    int terminal_ = -1;
    std::string name_;
    std::string screen_;
};

inline bool same_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

} // namespace test_support

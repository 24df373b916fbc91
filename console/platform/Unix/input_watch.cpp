/*
 * Each sleep makes one wait in the way that way_ names, beginning with poll; once poll has refused
 * the terminal, way_ moves on for good. Nothing here reads from either descriptor, so input or
 * wake-up bytes left unread end the next wait at once.
 */
#include "console/platform/Unix/input_watch.h"

#include <poll.h>
#include <sys/select.h>

#include <algorithm>
#include <array>
#include <cerrno>

input_watch::outcome input_watch::sleep(int timeout_ms)
{
    switch (way_) {
    case way::poll:
        return sleep_in_poll(timeout_ms);
    case way::select:
        return sleep_in_select(timeout_ms);
    case way::ticks:
        break;
    }
    return sleep_in_ticks(timeout_ms);
}

input_watch::outcome input_watch::sleep_in_poll(int timeout_ms)
{
    std::array<pollfd, 2> watched{{{terminal_fd_, POLLIN, 0}, {wake_up_fd_, POLLIN, 0}}};
    const int ready = poll(watched.data(), watched.size(), timeout_ms);
    if (ready < 0) {
        return errno == EINTR ? outcome::woken : outcome::failed;
    }
    if ((watched[0].revents & POLLNVAL) != 0) {
        // A poll that cannot watch terminals, for good: one of the other
        // ways from now on.
        way_ = terminal_fd_ < FD_SETSIZE && wake_up_fd_ < FD_SETSIZE ? way::select : way::ticks;
        // Goes one level deep at most, as way_ is no longer poll; the refusal came without
        // waiting, so the whole timeout is still due.
        return sleep(timeout_ms);
    }
    // Hang-ups and errors count too, and the terminal goes first when both descriptors are ready.
    return watched[0].revents != 0 ? outcome::maybe_input : outcome::woken;
}

input_watch::outcome input_watch::sleep_in_select(int timeout_ms) const
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(terminal_fd_, &readable);
    FD_SET(wake_up_fd_, &readable);
    // 1250 ms becomes 1 s and 250000 µs; a negative timeout is replaced by a null pointer below.
    timeval timeout{timeout_ms / 1000, static_cast<suseconds_t>(timeout_ms % 1000) * 1000};
    const int ready = select(std::max(terminal_fd_, wake_up_fd_) + 1, &readable, nullptr, nullptr,
                             timeout_ms < 0 ? nullptr : &timeout);
    if (ready < 0) {
        return errno == EINTR ? outcome::woken : outcome::failed;
    }
    return ready > 0 && FD_ISSET(terminal_fd_, &readable) ? outcome::maybe_input : outcome::woken;
}

input_watch::outcome input_watch::sleep_in_ticks(int timeout_ms) const
{
    const int tick_ms = static_cast<int>(tick.count());
    pollfd wake_up{wake_up_fd_, POLLIN, 0};
    // A timeout of 25 ms still returns after 10, as maybe_input, so the caller keeps track of the
    // time left.
    const int ready = poll(&wake_up, 1, timeout_ms < 0 ? tick_ms : std::min(timeout_ms, tick_ms));
    if (ready < 0) {
        return errno == EINTR ? outcome::woken : outcome::failed;
    }
    // A tick without a signal: time to look at the terminal.
    return ready > 0 ? outcome::woken : outcome::maybe_input;
}

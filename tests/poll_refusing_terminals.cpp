// A shim preloaded into the program (LD_PRELOAD) that makes poll answer as
// macOS's does for a terminal: at once, with POLLNVAL for its descriptor,
// whatever else is watched. Every other poll goes through to the C
// library, and so does every select; where SUCET_POLL_TIMEOUT_NOTE names a
// file, a line with the call's timeout is added to that file first: in
// milliseconds, a select's rounded down, and -1 for none.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdlib>

namespace {

bool is_terminal(int fd)
{
    termios mode{};
    return fd >= 0 && ioctl(fd, TCGETS, &mode) == 0;
}

// The number of terminals among the descriptors, each marked POLLNVAL.
int refuse_terminals(pollfd* fds, nfds_t count)
{
    int refused = 0;
    for (nfds_t index = 0; index < count; ++index) {
        fds[index].revents = 0;
        if (is_terminal(fds[index].fd)) {
            fds[index].revents = POLLNVAL;
            ++refused;
        }
    }
    return refused;
}

void note_timeout(int timeout_ms)
{
    const char* const path = std::getenv("SUCET_POLL_TIMEOUT_NOTE");
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::array<char, 16> line{};
        char* const end = std::to_chars(line.data(), line.data() + line.size() - 1, timeout_ms).ptr;
        *end = '\n';
        (void)write(fd, line.data(), static_cast<std::size_t>(end + 1 - line.data()));
        close(fd);
    }
}

// The poll's answer where it watches no terminal, its timeout noted.
template <typename Poll> int passed_on(int refused, int timeout_ms, Poll real_poll)
{
    if (refused > 0) {
        return refused;
    }
    note_timeout(timeout_ms);
    return real_poll();
}

template <typename Function> Function* next_definition(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

// With the C library's own names for the parameters, which are reserved.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int poll(pollfd* __fds, nfds_t __nfds, int __timeout)
{
    static auto* const real = next_definition<int(pollfd*, nfds_t, int)>("poll");
    return passed_on(refuse_terminals(__fds, __nfds), __timeout,
                     [&] { return real(__fds, __nfds, __timeout); });
}

// The same poll, where _FORTIFY_SOURCE has the program call it with its
// array's size.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __poll_chk(pollfd* __fds, nfds_t __nfds, int __timeout, unsigned long __fdslen)
{
    static auto* const real =
        next_definition<int(pollfd*, nfds_t, int, unsigned long)>("__poll_chk");
    return passed_on(refuse_terminals(__fds, __nfds), __timeout,
                     [&] { return real(__fds, __nfds, __timeout, __fdslen); });
}

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int select(int __nfds, fd_set* __readfds, fd_set* __writefds, fd_set* __exceptfds,
                      timeval* __timeout)
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    static auto* const real =
        next_definition<int(int, fd_set*, fd_set*, fd_set*, timeval*)>("select");
    constexpr long microseconds_per_millisecond = 1000;
    note_timeout(__timeout == nullptr
                     ? -1
                     : static_cast<int>(__timeout->tv_sec * 1000 +
                                        __timeout->tv_usec / microseconds_per_millisecond));
    return real(__nfds, __readfds, __writefds, __exceptfds, __timeout);
}

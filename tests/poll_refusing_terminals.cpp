// A shim preloaded into the program (LD_PRELOAD) that makes poll answer as
// macOS's does for a terminal: at once, with POLLNVAL for its descriptor,
// whatever else is watched. Every other poll goes through to the C
// library.

#include <dlfcn.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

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
    const int refused = refuse_terminals(__fds, __nfds);
    return refused > 0 ? refused : real(__fds, __nfds, __timeout);
}

// The same poll, where _FORTIFY_SOURCE has the program call it with its
// array's size.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __poll_chk(pollfd* __fds, nfds_t __nfds, int __timeout, unsigned long __fdslen)
{
    static auto* const real =
        next_definition<int(pollfd*, nfds_t, int, unsigned long)>("__poll_chk");
    const int refused = refuse_terminals(__fds, __nfds);
    return refused > 0 ? refused : real(__fds, __nfds, __timeout, __fdslen);
}

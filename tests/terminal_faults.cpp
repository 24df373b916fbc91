// A shim preloaded into the program (LD_PRELOAD) that makes one call of the
// terminal's fail once, as a real terminal may: a signal that interrupts
// it (EINTR), or a terminal that has gone (EIO).
//   SUCET_TERMINAL_FAULT=CALL:N:ERROR
// makes the Nth call of CALL (tcgetattr or tcsetattr) fail with ERROR
// (EINTR or EIO) without touching the terminal, N-M the Nth to the Mth,
// and N+ every call from the Nth on; every other call goes through to the
// C library.
//   SUCET_TERMINAL_FAULT=poll:N:LATE
// makes the Nth poll that a signal interrupts come back 100 ms late, as on
// a loaded machine, so that further signals are noted before the program
// gets back to its loop; tcsetattr:N:LATE makes the Nth change of the mode
// start 100 ms late, and select:N:LATE the Nth select, so that a signal
// can come just before it.
//   SUCET_TERMINAL_FAULT=poll:N:OVERFLOW
// makes the Nth poll overflow the stack, as a deep call would: the fault
// comes with no room left for a handler on the stack; poll:N:DEEP makes
// it sleep with under 2 KiB of the stack left, as at the end of a deep
// call, where a signal's frame has no room; poll:N:ABORT makes it call
// abort(), as a failed _FORTIFY_SOURCE check of poll's does; poll:N:INT3
// makes it run a breakpoint instruction, a real SIGTRAP (x86; elsewhere
// the processor's trap instruction).
//   SUCET_TERMINAL_FAULT=poll:N:SEGV_MAPERR
// makes the Nth poll queue the program a fault's signal with a fault's
// code, which no instruction makes again: SEGV_MAPERR, ILL_ILLOPC,
// FPE_INTDIV, or BUS_MCEERR_AO (the kernel's word of a memory error found
// in the background).
//   SUCET_TERMINAL_FAULT=read:N:TAKEN
// makes the Nth read of a terminal find its input taken by another reader
// (a pager, a second job): what the terminal holds is consumed, and the
// read fails with EAGAIN, as the non-blocking read of the loser of that
// race does. SUCET_TERMINAL_FAULT_NOTE=PATH has a line added to that file
// each time a planned failure of tcgetattr or tcsetattr has happened, a
// late tcsetattr has begun to wait, or input has been taken.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <thread>

namespace {

struct planned_fault {
    std::string_view call;
    int nth = 0;
    int last = 0; // the last call that fails: the Nth, or a later one
    int error = 0;
    bool taken = false;    // the input is taken by another reader
    bool late = false;     // the call comes back late
    bool overflow = false; // the call overflows the stack
    bool abort = false;    // the call aborts the program
    bool deep = false;     // the call sleeps at the end of the stack
    bool trap = false;     // the call runs a breakpoint instruction
    int queued_signal = 0; // the call queues the program this signal
    int queued_code = 0;   // with this fault's code
};

// The faults' codes that the shim queues, by name.
struct queued_fault {
    std::string_view name;
    int signal;
    int code;
};
constexpr std::array<queued_fault, 4> queued_faults{{{"SEGV_MAPERR", SIGSEGV, SEGV_MAPERR},
                                                     {"ILL_ILLOPC", SIGILL, ILL_ILLOPC},
                                                     {"FPE_INTDIV", SIGFPE, FPE_INTDIV},
                                                     {"BUS_MCEERR_AO", SIGBUS, BUS_MCEERR_AO}}};

planned_fault parse(const char* text)
{
    planned_fault fault;
    if (text == nullptr) {
        return fault;
    }
    const std::string_view description(text);
    const std::size_t first = description.find(':');
    const std::size_t second = description.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return fault;
    }
    fault.call = description.substr(0, first);
    const std::string_view nth = description.substr(first + 1, second - first - 1);
    const char* const nth_end = std::from_chars(nth.data(), nth.data() + nth.size(), fault.nth).ptr;
    fault.last = fault.nth;
    if (nth_end != nth.data() + nth.size() && *nth_end == '+') {
        fault.last = std::numeric_limits<int>::max();
    } else if (nth_end != nth.data() + nth.size() && *nth_end == '-') {
        (void)std::from_chars(nth_end + 1, nth.data() + nth.size(), fault.last);
    }
    const std::string_view error = description.substr(second + 1);
    fault.taken = error == "TAKEN";
    fault.late = error == "LATE";
    fault.overflow = error == "OVERFLOW";
    fault.abort = error == "ABORT";
    fault.deep = error == "DEEP";
    fault.trap = error == "INT3";
    for (const queued_fault& queued : queued_faults) {
        if (error == queued.name) {
            fault.queued_signal = queued.signal;
            fault.queued_code = queued.code;
        }
    }
    fault.error = error == "EINTR" ? EINTR : fault.taken ? EAGAIN : EIO;
    return fault;
}

const planned_fault& the_fault()
{
    static const planned_fault planned = parse(std::getenv("SUCET_TERMINAL_FAULT"));
    return planned;
}

// Where SUCET_TERMINAL_FAULT_NOTE names a file, a line is added to it
// each time a planned fault happens: the test's sign of how far the
// program has got.
void note_the_fault()
{
    const char* const path = std::getenv("SUCET_TERMINAL_FAULT_NOTE");
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)write(fd, "fault\n", 6);
        close(fd);
    }
}

// Whether this call, the next of its kind, is the one to fail.
bool fails_now(std::string_view call, int& calls)
{
    ++calls;
    if (the_fault().call == call && calls >= the_fault().nth && calls <= the_fault().last) {
        errno = the_fault().error;
        return true;
    }
    return false;
}

template <typename Function> Function* next_definition(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

int tcgetattr_calls = 0;
int tcsetattr_calls = 0;
int terminal_read_calls = 0;
int interrupted_poll_calls = 0;

// 100 ms, whatever signals come meanwhile, as a loaded machine may take.
void wait_a_while()
{
    const auto back = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < back) {
        std::this_thread::sleep_until(back);
    }
}

// Asked of the driver itself, not through tcgetattr, whose calls are
// counted.
bool is_terminal(int fd)
{
    termios mode{};
    return ioctl(fd, TCGETS, &mode) == 0;
}

} // namespace

// With the C library's own names for the parameters, which are reserved.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int tcgetattr(int __fd, termios* __termios_p) noexcept
{
    static auto* const real = next_definition<int(int, termios*)>("tcgetattr");
    if (fails_now("tcgetattr", tcgetattr_calls)) {
        note_the_fault();
        return -1;
    }
    return real(__fd, __termios_p);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int tcsetattr(int __fd, int __optional_actions, const termios* __termios_p) noexcept
{
    static auto* const real = next_definition<int(int, int, const termios*)>("tcsetattr");
    if (fails_now("tcsetattr", tcsetattr_calls)) {
        note_the_fault();
        if (!the_fault().late) {
            return -1;
        }
        wait_a_while();
    }
    return real(__fd, __optional_actions, __termios_p);
}

namespace {

// Whether this read is the one to lose its input: then what the terminal
// holds is consumed, with the real call given.
template <typename Read> bool loses_the_input(int fd, Read real_read)
{
    if (the_fault().call != "read" || !is_terminal(fd) || !fails_now("read", terminal_read_calls)) {
        return false;
    }
    if (the_fault().taken) {
        (void)real_read();
        note_the_fault();
        errno = EAGAIN;
    }
    return true;
}

} // namespace

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t read(int __fd, void* __buf, size_t __nbytes)
{
    static auto* const real = next_definition<ssize_t(int, void*, size_t)>("read");
    return loses_the_input(__fd, [&] { return real(__fd, __buf, __nbytes); })
               ? -1
               : real(__fd, __buf, __nbytes);
}

// The same read, where _FORTIFY_SOURCE has the program call it with its
// buffer's size.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t __read_chk(int __fd, void* __buf, size_t __nbytes, size_t __buflen)
{
    static auto* const real = next_definition<ssize_t(int, void*, size_t, size_t)>("__read_chk");
    return loses_the_input(__fd, [&] { return real(__fd, __buf, __nbytes, __buflen); })
               ? -1
               : real(__fd, __buf, __nbytes, __buflen);
}

namespace {

// A poll that a signal interrupted, made late where it is the one to be:
// it comes back only after 100 ms, whatever signals come meanwhile.
int made_late(int result)
{
    if (result < 0 && errno == EINTR && the_fault().late &&
        fails_now("poll", interrupted_poll_calls)) {
        wait_a_while();
        errno = EINTR;
    }
    return result;
}

// Calls itself with a frame of 1 KiB each time, for far longer than any
// stack lasts; the count keeps the compiler from taking it for an endless
// loop.
[[gnu::noinline]] int overflowing_call(int depth)
{
    std::array<volatile char, 1024> frame{};
    frame[static_cast<std::size_t>(depth) % frame.size()] = 1;
    return depth == 0 ? frame[0] : overflowing_call(depth - 1) + frame[1];
}

// The signal queued as the kernel would send it, from the program itself
// (the kernel takes a code above 0 only from the process to itself).
void queue_the_planned_signal()
{
    siginfo_t info{};
    info.si_signo = the_fault().queued_signal;
    info.si_code = the_fault().queued_code;
    (void)syscall(SYS_rt_tgsigqueueinfo, getpid(), static_cast<pid_t>(syscall(SYS_gettid)),
                  info.si_signo, &info);
}

int faults_when_planned()
{
    static int poll_calls = 0;
    const planned_fault& fault = the_fault();
    if ((fault.overflow || fault.abort || fault.trap || fault.queued_signal != 0) &&
        fails_now("poll", poll_calls)) {
        if (fault.abort) {
            std::abort();
        }
        if (fault.trap) {
#if defined(__x86_64__) || defined(__i386__)
            asm volatile("int3");
#else
            __builtin_trap();
#endif
            return 0;
        }
        if (fault.queued_signal != 0) {
            queue_the_planned_signal();
            return 0;
        }
        return overflowing_call(std::numeric_limits<int>::max());
    }
    return 0;
}

// The lowest address the stack may grow to: the end of its mapping less
// its limit; 0 where either is unknown.
std::uintptr_t stack_floor()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("[stack]") != std::string::npos) {
            const std::uintptr_t end = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
            return end - limit.rlim_cur;
        }
    }
    return 0;
}

// Calls itself, 256 bytes a frame, until under 2 KiB of the stack are
// left, and makes the call there.
template <typename Call> [[gnu::noinline]] int at_the_stacks_end(std::uintptr_t floor, Call call)
{
    std::array<volatile char, 256> frame{};
    frame[0] = 1;
    if (reinterpret_cast<std::uintptr_t>(&frame) < floor + 2048) {
        return call();
    }
    return at_the_stacks_end(floor, call) + frame[0] - 1;
}

template <typename Call> int deep_when_planned(Call call)
{
    static int poll_calls = 0;
    if (the_fault().deep && fails_now("poll", poll_calls)) {
        static const std::uintptr_t floor = stack_floor();
        if (floor != 0) {
            return at_the_stacks_end(floor, call);
        }
    }
    return call();
}

} // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int select(int __nfds, fd_set* __readfds, fd_set* __writefds, fd_set* __exceptfds,
                      timeval* __timeout)
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
{
    static auto* const real =
        next_definition<int(int, fd_set*, fd_set*, fd_set*, timeval*)>("select");
    static int select_calls = 0;
    if (the_fault().late && fails_now("select", select_calls)) {
        wait_a_while();
    }
    return real(__nfds, __readfds, __writefds, __exceptfds, __timeout);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int poll(pollfd* __fds, nfds_t __nfds, int __timeout)
{
    static auto* const real = next_definition<int(pollfd*, nfds_t, int)>("poll");
    (void)faults_when_planned();
    return made_late(deep_when_planned([&] { return real(__fds, __nfds, __timeout); }));
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __poll_chk(pollfd* __fds, nfds_t __nfds, int __timeout, unsigned long __fdslen)
{
    static auto* const real =
        next_definition<int(pollfd*, nfds_t, int, unsigned long)>("__poll_chk");
    (void)faults_when_planned();
    return made_late(deep_when_planned([&] { return real(__fds, __nfds, __timeout, __fdslen); }));
}

#include "console/platform/Unix/every_signal.h"

#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>

#include <array>
#include <cstddef>
#endif

namespace {

#if defined(__linux__)
// The kernel's own record of an action. Its layout is the processor's,
// and on some processors the C library adds a return trampoline of its
// own (sa_restorer) without which a handler cannot return, so the record
// is made by the C library and only ever copied, never read or built
// here. 64 bytes hold every processor's.
struct alignas(16) kernel_action {
    // cppcheck-suppress unusedStructMember ; filled and read by the system call
    std::array<unsigned char, 64> bytes{};
};

// The kernel's set of signals is 64 bits on every Linux processor the
// program is built for (128 only on MIPS).
constexpr std::size_t kernel_signal_set_size = 64 / 8;

int kernel_set_action(int signal_number, const kernel_action* action, kernel_action* previous)
{
    return static_cast<int>(
        syscall(SYS_rt_sigaction, signal_number, action, previous, kernel_signal_set_size));
}

// An ordinary signal whose action the C library sets, and the kernel's
// record of which is then lent to a signal the C library keeps.
constexpr int stand_in = SIGUSR2;
#endif

} // namespace

bool kept_by_the_c_library(int signal_number)
{
#if defined(__linux__)
    // Linux's real-time signals begin at 32; the C library's own SIGRTMIN
    // comes after those it keeps.
    constexpr int kernels_first_real_time_signal = 32;
    return signal_number >= kernels_first_real_time_signal && signal_number < SIGRTMIN;
#else
    (void)signal_number;
    return false;
#endif
}

int set_action(int signal_number, const struct sigaction* action, struct sigaction* previous)
{
    if (!kept_by_the_c_library(signal_number)) {
        return sigaction(signal_number, action, previous);
    }
#if defined(__linux__)
    // The C library reads and makes the kernel's record as the stand-in's,
    // and the kernel copies it to and from the signal, byte for byte. Every
    // other signal is held meanwhile, so that none meets the stand-in with
    // a borrowed action; its own is back before they are let through.
    sigset_t every_signal{};
    sigfillset(&every_signal);
    sigset_t before{};
    (void)sigprocmask(SIG_BLOCK, &every_signal, &before);
    struct sigaction stand_ins_own {};
    int result = sigaction(stand_in, nullptr, &stand_ins_own);
    kernel_action record;
    if (result == 0 && previous != nullptr) {
        result = kernel_set_action(signal_number, nullptr, &record);
        if (result == 0) {
            result = kernel_set_action(stand_in, &record, nullptr);
        }
        if (result == 0) {
            result = sigaction(stand_in, nullptr, previous);
        }
    }
    if (result == 0 && action != nullptr) {
        result = sigaction(stand_in, action, nullptr);
        if (result == 0) {
            result = kernel_set_action(stand_in, nullptr, &record);
        }
        if (result == 0) {
            result = kernel_set_action(signal_number, &record, nullptr);
        }
    }
    (void)sigaction(stand_in, &stand_ins_own, nullptr);
    (void)sigprocmask(SIG_SETMASK, &before, nullptr);
    return result;
#else
    return -1;
#endif
}

bool ignores(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void send_to_self(int signal_number)
{
    // raise() refuses the C library's own signals; kill() takes every one.
    (void)kill(getpid(), signal_number);
}

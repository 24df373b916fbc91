#include "console/platform/Unix/fault_guard.h"

#include "console/platform/Unix/every_signal.h"

#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <new>

namespace {

// SIGABRT with the faults: abort() (a failed assertion, std::terminate, a
// _FORTIFY_SOURCE or stack-protector check) returns from a handler that
// only notes it, and then ends the process by the default action at once.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP, SIGABRT};

// What the handler reads: the mode to put back, written only while
// disarmed, and the actions the faults had.
volatile std::sig_atomic_t armed = 0;
int armed_fd = -1;
termios armed_mode{};
std::array<struct sigaction, NSIG> actions_before_the_guard{};
stack_t previous_stack{};

bool fault_ignored_at_start(int signal_number)
{
    return ignores(actions_before_the_guard[static_cast<std::size_t>(signal_number)]);
}

// From the kernel: a fault at an instruction (SEGV_MAPERR, BUS_ADRERR,
// ILL_ILLOPC, FPE_INTDIV and the rest, small positive codes on every
// system), a memory error found in the background (BUS_MCEERR_AO), or
// Linux's SI_KERNEL (0x80: a signal's frame that did not fit, say). No
// other process can send a positive code; the program itself can, and
// that is its own doing too. macOS numbers its codes of sending from
// 0x10001.
bool from_the_kernel_or_itself(const siginfo_t& info)
{
    return info.si_code > 0 && info.si_code != SI_USER && info.si_code != SI_QUEUE &&
           info.si_code != SI_TIMER && info.si_code != SI_ASYNCIO && info.si_code != SI_MESGQ;
}

// Sent by kill(), raise() or abort(), whose sender the kernel itself
// names; sigqueue()'s si_pid is the sender's to write.
bool sent_with_its_senders_name(const siginfo_t& info)
{
#ifdef SI_TKILL
    if (info.si_code == SI_TKILL) {
        return true;
    }
#endif
    return info.si_code == SI_USER;
}

// The program's own doing: a fault of its instructions, or a signal it
// sent itself (abort() raises SIGABRT).
bool of_the_programs_own(const siginfo_t& info)
{
    return from_the_kernel_or_itself(info) ||
           (sent_with_its_senders_name(info) && info.si_pid == getpid());
}

// The fault again, pending until the handler returns: then, before
// anything else runs, it takes the course put back, with the registers of
// the moment it came, so that a core dump or a debugger shows the faulting
// instruction, and a sanitizer's handler gets the fault's address.
// Whether the instruction would fault again (on s390x, SIGILL and SIGFPE
// come after it; a memory error found in the background, or a signal
// queued with a fault's code, has none) does not matter. It is queued as
// the program's own (SI_QUEUE) with the fault's address, not with the
// kernel's code of a fault, which an emulator (qemu-user) takes for a
// fault of its own.
void send_again(int signal_number, const siginfo_t& info)
{
#if defined(__linux__)
    siginfo_t again{};
    again.si_signo = signal_number;
    again.si_code = SI_QUEUE;
    again.si_addr = info.si_addr;
    if (syscall(SYS_rt_tgsigqueueinfo, getpid(), static_cast<pid_t>(syscall(SYS_gettid)),
                signal_number, &again) == 0) {
        return;
    }
#else
    (void)info;
#endif
    (void)raise(signal_number);
}

// On x86 the handler realigns its stack itself: it must run when all else
// has gone wrong, and a frame on the alternate stack may come misaligned
// (qemu-user's x86-64 frames do), where its SSE stores would fault.
#if defined(__x86_64__) || defined(__i386__)
#define SUCET_REALIGNS_ITS_STACK __attribute__((force_align_arg_pointer))
#else
#define SUCET_REALIGNS_ITS_STACK
#endif

extern "C" SUCET_REALIGNS_ITS_STACK void
put_mode_back_then_fault(int signal_number, siginfo_t* info, void* /*context*/)
{
    const bool ignored = fault_ignored_at_start(signal_number);
    // Sent by another process while ignored from the start (trap '' SEGV),
    // it stays ignored, as every other signal does: the wait goes on.
    if (ignored && !of_the_programs_own(*info)) {
        return;
    }
    if (armed != 0) {
        (void)fault_guard::put_back(armed_fd, armed_mode);
    }
    // The fault's own action again; where it was ignored, the default, as
    // the kernel gives a real fault whose signal is ignored: the program's
    // own fault ends it.
    struct sigaction course = actions_before_the_guard[static_cast<std::size_t>(signal_number)];
    if (ignored) {
        course.sa_handler = SIG_DFL;
    }
    (void)sigaction(signal_number, &course, nullptr);
    send_again(signal_number, *info);
}

} // namespace

fault_guard::fault_guard()
{
    // Room for the handler and the kernel's frame of the processor's whole
    // state (several KiB with AVX-512); where none can be had, the
    // handlers run on the stack as usual, which covers every fault but
    // an overflow. Every handler that runs on it blocks every other
    // signal, so that it holds one frame at a time, however many signals
    // come at once.
    const std::size_t stack_size =
        std::max(static_cast<std::size_t>(SIGSTKSZ), std::size_t{64} * 1024);
    alternate_stack_.reset(new (std::nothrow) char[stack_size]);
    if (alternate_stack_) {
        stack_t stack{};
        stack.ss_sp = alternate_stack_.get();
        stack.ss_size = stack_size;
        stack_in_use_ = sigaltstack(&stack, &previous_stack) == 0;
    }
    struct sigaction action {};
    action.sa_sigaction = put_mode_back_then_fault;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
    for (const int signal_number : fault_signals) {
        (void)sigaction(signal_number, &action,
                        &actions_before_the_guard[static_cast<std::size_t>(signal_number)]);
    }
}

fault_guard::~fault_guard()
{
    disarm();
    for (const int signal_number : fault_signals) {
        (void)sigaction(signal_number,
                        &actions_before_the_guard[static_cast<std::size_t>(signal_number)],
                        nullptr);
    }
    if (stack_in_use_) {
        (void)sigaltstack(&previous_stack, nullptr);
    }
}

void fault_guard::arm(int fd, const termios& mode)
{
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed_fd = fd;
    armed_mode = mode;
    std::atomic_signal_fence(std::memory_order_seq_cst); // the mode whole before it is armed
    armed = 1;
}

void fault_guard::disarm()
{
    armed = 0;
}

bool fault_guard::put_back(int fd, const termios& mode)
{
    constexpr int attempts = 8;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (tcsetattr(fd, TCSAFLUSH, &mode) == 0) {
            return true;
        }
    }
    return false;
}

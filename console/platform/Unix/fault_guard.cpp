#include "console/platform/Unix/fault_guard.h"

#include <unistd.h>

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

// The faults whose instruction faults again when the handler returns: a
// real one of these is let run again, so that the core dump or the
// debugger shows the faulting instruction, not the handler.
constexpr int recurring_faults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// What the handler reads: the mode to put back, written only while
// disarmed, and the actions the faults had.
volatile std::sig_atomic_t armed = 0;
int armed_fd = -1;
termios armed_mode{};
std::array<struct sigaction, NSIG> previous_actions{};
stack_t previous_stack{};

bool ignored_at_start(int signal_number)
{
    const struct sigaction& previous = previous_actions[static_cast<std::size_t>(signal_number)];
    return (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN;
}

// Sent by kill(), sigqueue() or raise() rather than by the processor.
// (Linux numbers those codes 0 or below; macOS gives them codes of their
// own.)
bool sent(const siginfo_t& info)
{
    return info.si_code <= 0 || info.si_code == SI_USER || info.si_code == SI_QUEUE;
}

// The program's own doing: a fault of its instructions, or a signal it
// sent itself (abort() raises SIGABRT).
bool of_the_programs_own(const siginfo_t& info)
{
    return !sent(info) || info.si_pid == getpid();
}

// The codes of a fault at an instruction (SEGV_MAPERR, BUS_ADRERR,
// ILL_ILLOPC, FPE_INTDIV and the rest) are small positive numbers on every
// system; Linux's SI_KERNEL (a signal's frame that did not fit, say) is
// 0x80, and macOS numbers its codes of sending from 0x10001.
constexpr int first_code_not_of_a_fault = 0x80;

// Runs again, and faults again, when the handler returns.
bool recurs(int signal_number, const siginfo_t& info)
{
    return info.si_code > 0 && info.si_code < first_code_not_of_a_fault &&
           std::find(std::begin(recurring_faults), std::end(recurring_faults), signal_number) !=
               std::end(recurring_faults);
}

extern "C" void put_mode_back_then_fault(int signal_number, siginfo_t* info, void* /*context*/)
{
    const bool ignored = ignored_at_start(signal_number);
    // Sent by another process while ignored from the start (trap '' SEGV),
    // it stays ignored, as every other signal does: the wait goes on.
    if (ignored && !of_the_programs_own(*info)) {
        return;
    }
    if (armed != 0) {
        (void)tcsetattr(armed_fd, TCSAFLUSH, &armed_mode);
    }
    // The fault's own action again; where it was ignored, the default, as
    // the kernel gives a real fault whose signal is ignored: the program's
    // own fault ends it.
    struct sigaction course = previous_actions[static_cast<std::size_t>(signal_number)];
    if (ignored) {
        course.sa_handler = SIG_DFL;
    }
    (void)sigaction(signal_number, &course, nullptr);
    // A real fault happens again when the instruction runs again; a sent
    // one is raised again, pending until the handler returns.
    if (!recurs(signal_number, *info)) {
        (void)raise(signal_number);
    }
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
                        &previous_actions[static_cast<std::size_t>(signal_number)]);
    }
}

fault_guard::~fault_guard()
{
    disarm();
    for (const int signal_number : fault_signals) {
        (void)sigaction(signal_number, &previous_actions[static_cast<std::size_t>(signal_number)],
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

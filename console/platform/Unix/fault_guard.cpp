#include "console/platform/Unix/fault_guard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <new>

namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP};

// What the handler reads: the mode to put back, written only while
// disarmed, and the actions the faults had.
volatile std::sig_atomic_t armed = 0;
int armed_fd = -1;
termios armed_mode{};
std::array<struct sigaction, NSIG> previous_actions{};
stack_t previous_stack{};

extern "C" void put_mode_back_then_fault(int signal_number)
{
    if (armed != 0) {
        (void)tcsetattr(armed_fd, TCSAFLUSH, &armed_mode);
    }
    // The fault's own action again, and the fault taken once more: a real
    // one where the instruction runs again, one that was sent at once, as
    // it is pending until the handler returns.
    (void)sigaction(signal_number, &previous_actions[static_cast<std::size_t>(signal_number)],
                    nullptr);
    (void)raise(signal_number);
}

} // namespace

fault_guard::fault_guard()
{
    // Room for the handler and the kernel's frame of the processor's whole
    // state (several KiB with AVX-512); where none can be had, the
    // handlers run on the stack as usual, which covers every fault but
    // an overflow.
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
    action.sa_handler = put_mode_back_then_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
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

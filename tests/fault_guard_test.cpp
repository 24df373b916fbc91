// The key wait's fault guard in a process of its own: a fault ends the
// process by its signal whether or not its instruction would fault
// again. On s390x a SIGILL or SIGFPE comes after the faulting
// instruction, which does not run again (make cross runs these under
// qemu-s390x, which keeps that rule, and under qemu for arm64, i686 and
// armhf); elsewhere the instruction would fault again.

#include "console/platform/Unix/fault_guard.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

// The signal of __builtin_trap(): arm64's brk gives SIGTRAP, the other
// processors' trap instructions an illegal instruction.
#if defined(__aarch64__)
constexpr int trap_signal = SIGTRAP;
#else
constexpr int trap_signal = SIGILL;
#endif

// An integer division by zero faults on x86 and s390x; arm's gives 0.
#if defined(__x86_64__) || defined(__i386__) || defined(__s390x__)
constexpr bool division_by_zero_faults = true;
#else
constexpr bool division_by_zero_faults = false;
#endif

// No core dump of the planned fault in the test's folder, by the system
// or by an emulator.
void without_core_dumps()
{
    const rlimit none{0, 0};
    (void)setrlimit(RLIMIT_CORE, &none);
}

// Its own default action, not a sanitizer's report, which ends the process
// with a status instead.
void with_the_default_action(int signal_number)
{
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    (void)sigaction(signal_number, &default_action, nullptr);
}

[[noreturn]] void trap_under_the_guard()
{
    without_core_dumps();
    with_the_default_action(trap_signal);
    const fault_guard guard;
    __builtin_trap();
}

// Not the sanitizer's check of a division by zero: the processor's own.
[[noreturn]] __attribute__((no_sanitize("undefined"))) void divide_by_zero_under_the_guard()
{
    without_core_dumps();
    with_the_default_action(SIGFPE);
    const fault_guard guard;
    // Both read at run time: a constant dividend lets the compiler divide
    // without the processor's division.
    volatile int dividend = 1;
    volatile int zero = 0;
    // cppcheck-suppress zerodiv ; the fault is the point
    volatile int quotient = dividend / zero;
    (void)quotient;
    std::exit(0);
}

TEST(FaultGuardDeathTest, EndsATrapByItsSignal)
{
    EXPECT_EXIT(trap_under_the_guard(), testing::KilledBySignal(trap_signal), "");
}

// Where a division by zero faults.
class DivisionFaultGuardDeathTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!division_by_zero_faults) {
            GTEST_SKIP() << "this processor's division by zero does not fault";
        }
    }
};

TEST_F(DivisionFaultGuardDeathTest, EndsADivisionByZeroByItsSignal)
{
    EXPECT_EXIT(divide_by_zero_under_the_guard(), testing::KilledBySignal(SIGFPE), "");
}

} // namespace

#pragma once

// Starting the built program as a real process: over pipes, or attached to a
// pseudo-terminal.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// How a child process ended.
struct exit_report {
    bool exited = false;
    int exit_status = -1; // when exited
    int signal = 0;       // when ended by a signal
};

struct child_setup {
    std::vector<std::string> arguments; // after the program's name
    int stdin_fd = -1;                  // -1 leaves the descriptor closed in the child
    int stdout_fd = -1;
    int stderr_fd = -1;
    // The child starts a new session; with a terminal named here, that
    // terminal becomes its controlling terminal. Without one the child has
    // no controlling terminal at all, so a key wait can never block a run.
    std::string controlling_terminal;
    std::vector<std::string> extra_environment; // "NAME=value"
    long address_space_limit = 0;               // bytes, 0 for none
    long file_size_limit = 0;                   // bytes a file may grow to, 0 for none
    long stack_limit = 0;                       // bytes of stack, 0 for none (ulimit -s)
    // The stack at the same place every run (no address randomization,
    // which the child's children inherit): the kernel otherwise moves its
    // start by up to 8 KiB at random, which on a stack of 16 KiB leaves
    // any program's start-up without room at times.
    bool fixed_stack_start = false;
    long descriptor_limit = 0;        // open descriptors, 0 for none (ulimit -n)
    std::vector<int> ignored_signals; // as under nohup
    // Descriptors left open by a careless parent, so that the program's own
    // land above this number.
    int leaked_descriptors = 0;
};

pid_t spawn_sucet(const child_setup& setup);

// Starts another program the same way; command[0] is its path.
pid_t spawn_process(const std::vector<std::string>& command, const child_setup& setup);

// The program under test, as a shell would be given it on a command line.
std::string sucet_shell_command();

// A pipe whose ends are closed on exec: an end the program inherited by
// accident would keep its input from ever ending.
void make_pipe(std::array<int, 2>& ends);

// The text of /proc/PID/<file>, or nothing when the process is gone: it
// never was, or it has ended and been reaped, also between the open and
// the read (where the read fails with ESRCH). Read with the plain system
// calls, so that a process that goes is an answer, never an exception.
std::optional<std::string> read_proc_file(pid_t pid, const char* file);
// The rest of an open /proc file, or nothing when its process has gone.
std::optional<std::string> read_proc_text(int fd);

// Waits until the process is blocked in one of the system calls numbered
// (SYS_read; Linux: /proc/PID/syscall); false when it is not within the
// deadline, or is stopped, or has ended.
bool wait_until_in_call(pid_t pid, std::initializer_list<long> calls);
bool wait_until_reading(pid_t pid);
// Blocked waiting for a descriptor: poll, ppoll, select or pselect.
bool wait_until_waiting(pid_t pid);

// The process's state as Linux shows it in /proc/PID/stat: 'R' running,
// 'S' sleeping, 'T' stopped, 'Z' ended but not yet reaped, and so on; 0
// when there is no such process.
char process_state(pid_t pid);

// The processor time the process has used, user and system together, as
// Linux counts it (in clock ticks, 10 ms as a rule); nothing when it is
// gone.
std::optional<std::chrono::milliseconds> processor_time(pid_t pid);

// Waits until the process is stopped (state 'T'); false when it is not
// within the deadline, or is gone.
bool wait_until_stopped(pid_t pid);

// Waits until the process has ended, without reaping it (state 'Z'), so
// that its process id cannot be taken by another meanwhile; true also
// when it is gone (reaped by a parent of its own); false when it has not
// ended within the deadline.
bool wait_until_ended(pid_t pid);

// Waits for the child, killing it when it takes longer than the deadline.
exit_report wait_for_exit(pid_t pid, std::chrono::milliseconds deadline);

// Whether the child has ended, without waiting.
bool has_exited(pid_t pid, exit_report& report);

struct piped_run {
    std::string out;
    std::string err;
    exit_report exit;
};

struct pipe_options {
    // Arguments, environment and limits; run_piped sets the descriptors.
    child_setup child;
    std::string stdout_path; // a file to write to instead of a pipe
    bool close_stdout = false;
    int stdin_fd = -1; // a descriptor to read from instead of a pipe with the input
    // Standard output a small pipe left non-blocking, as some parents leave
    // it: writes then come back short, or fail with EAGAIN.
    bool nonblocking_stdout = false;
};

// Runs the program with input on a pipe (or on options.stdin_fd),
// collecting standard output and standard error; the child has no
// controlling terminal.
piped_run run_piped(const std::string& input, const pipe_options& options = {});

// True when the program under test was built with AddressSanitizer.
bool sucet_uses_address_sanitizer();

// True when the program under test is a 32-bit one (its file's header
// says so), whose arrays cannot take every count.
bool sucet_has_32_bit_addresses();

// The program under test is the native build unless SUCET_TEST_PROGRAM names
// another, such as the Windows build, to be started through the command that
// SUCET_TEST_RUNNER names (wine).
bool sucet_runs_through_runner();

// Whether the program writes line ends as CR LF (SUCET_TEST_TEXT_MODE=1, for
// Windows' text-mode streams), and the given text as it would then appear.
bool sucet_uses_text_mode();
std::string as_written(const std::string& text);

} // namespace test_support

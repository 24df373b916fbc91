#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ; // NOLINT(readability-redundant-declaration): not every unistd.h declares it

namespace test_support {

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

exit_report report_from(int status)
{
    exit_report report;
    if (WIFEXITED(status)) {
        report.exited = true;
        report.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        report.signal = WTERMSIG(status);
    }
    return report;
}

std::string environment_or(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// exec does not search PATH, so the runner is found before fork.
std::string find_on_path(const std::string& command)
{
    if (command.find('/') != std::string::npos) {
        return command;
    }
    const std::string path = environment_or("PATH", "/usr/bin:/bin");
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        std::string candidate = path.substr(start, end - start) + "/" + command;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    throw std::runtime_error(command + " is not on PATH");
}

// The command line that starts the program under test.
std::vector<std::string> sucet_command()
{
    // The runner's words, split at blanks: a command and its options
    // ("qemu-x86_64 -cpu core2duo").
    std::vector<std::string> command;
    std::istringstream runner(environment_or("SUCET_TEST_RUNNER", ""));
    for (std::string word; runner >> word;) {
        command.push_back(command.empty() ? find_on_path(word) : word);
    }
    command.push_back(environment_or("SUCET_TEST_PROGRAM", SUCET_BINARY));
    return command;
}

// A resource limit (of bytes, or descriptors), hard and soft; 0 leaves the
// limit alone.
void set_limit(int resource, long bytes)
{
    if (bytes > 0) {
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        setrlimit(resource, &limit);
    }
}

// A limit of open descriptors, of which only the standard three count:
// whatever the test runner left open without close-on-exec goes first.
void limit_descriptors(long limit)
{
    if (limit > 0) {
        for (int fd = 3; fd < 4096; ++fd) {
            close(fd);
        }
        set_limit(RLIMIT_NOFILE, limit);
    }
}

// The program starts with every signal at its default, unblocked, as
// from a login shell, whatever the test runner ignores (SIGPIPE); only
// the signals named are ignored.
void start_with_default_signals(const std::vector<int>& ignored_signals)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        sigaction(signal_number, &action, nullptr);
    }
    // The C library's own signals (glibc's 32 and 33), which its sigaction
    // refuses, through the system call: a child of GNU make has them
    // ignored (its posix_spawn leaves them so). A kernel's action of all
    // zeros is the default on every processor.
#if defined(__linux__)
    for (int signal_number = SIGRTMIN - 1; signal_number >= 32; --signal_number) {
        const std::array<unsigned char, 64> default_action{};
        syscall(SYS_rt_sigaction, signal_number, default_action.data(), nullptr, 64 / 8);
    }
#endif
    action.sa_handler = SIG_IGN;
    for (const int signal_number : ignored_signals) {
        sigaction(signal_number, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Runs in the child between fork and exec, so it makes only
// async-signal-safe calls.
[[noreturn]] void set_up_and_exec(const child_setup& setup, char* const* argv, char* const* envp)
{
    if (setsid() < 0) {
        _exit(126);
    }
    if (!setup.controlling_terminal.empty()) {
        const int terminal = open(setup.controlling_terminal.c_str(), O_RDWR | O_CLOEXEC);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) < 0) {
            _exit(126);
        }
        close(terminal);
    }
    const int wanted[3] = {setup.stdin_fd, setup.stdout_fd, setup.stderr_fd};
    // Move the sources above 2 first, so no dup2 overwrites another's source.
    int moved[3];
    for (int target = 0; target < 3; ++target) {
        // Close-on-exec, so that only 0, 1 and 2 reach the program.
        moved[target] = wanted[target] < 0 ? -1 : fcntl(wanted[target], F_DUPFD_CLOEXEC, 3);
    }
    for (int target = 0; target < 3; ++target) {
        if (moved[target] < 0) {
            close(target);
        } else if (dup2(moved[target], target) < 0) {
            _exit(126);
        }
    }

    start_with_default_signals(setup.ignored_signals);
    if (setup.leaked_descriptors > 0) {
        const auto wanted_limit = static_cast<rlim_t>(setup.leaked_descriptors) + 64;
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur < wanted_limit) {
            limit.rlim_cur = std::min(wanted_limit, limit.rlim_max);
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        // Every number from 3 on, also those of descriptors that close at
        // exec, so that none is free for the program to reuse.
        const int null = open("/dev/null", O_RDONLY);
        for (int fd = 3; fd < 3 + setup.leaked_descriptors; ++fd) {
            if (null < 0 || (fd != null && dup2(null, fd) < 0)) {
                _exit(126);
            }
        }
    }
    set_limit(RLIMIT_AS, setup.address_space_limit);
    set_limit(RLIMIT_FSIZE, setup.file_size_limit);
    set_limit(RLIMIT_STACK, setup.stack_limit);
    if (setup.fixed_stack_start) {
        (void)personality(ADDR_NO_RANDOMIZE);
    }
    limit_descriptors(setup.descriptor_limit);
    execve(argv[0], argv, envp);
    _exit(127);
}

} // namespace

void make_pipe(std::array<int, 2>& ends)
{
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
    // Close-on-exec from the start: a child forked meanwhile cannot inherit it.
    check(pipe2(ends.data(), O_CLOEXEC) == 0, "pipe2");
#else
    check(pipe(ends.data()) == 0, "pipe");
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
#endif
}

pid_t spawn_sucet(const child_setup& setup)
{
    return spawn_process(sucet_command(), setup);
}

std::string sucet_shell_command()
{
    std::string line;
    for (const std::string& word : sucet_command()) {
        // In single quotes, where only a single quote needs care.
        std::string quoted = "'";
        for (const char c : word) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        line += (line.empty() ? "" : " ") + quoted + "'";
    }
    return line;
}

pid_t spawn_process(const std::vector<std::string>& command, const child_setup& setup)
{
    // Everything exec needs is built before fork.
    std::vector<std::string> argument_text = command;
    argument_text.insert(argument_text.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    argv.reserve(argument_text.size() + 1);
    std::transform(argument_text.begin(), argument_text.end(), std::back_inserter(argv),
                   [](std::string& argument) { return argument.data(); });
    argv.push_back(nullptr);

    std::vector<std::string> environment_text(setup.extra_environment);
    std::vector<char*> envp;
    envp.reserve(environment_text.size() + 1);
    std::transform(environment_text.begin(), environment_text.end(), std::back_inserter(envp),
                   [](std::string& entry) { return entry.data(); });
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envp.push_back(*entry);
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        set_up_and_exec(setup, argv.data(), envp.data());
    }
    return pid;
}

std::optional<std::string> read_proc_text(int fd)
{
    std::string text;
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (got == 0) {
            return text;
        } else if (errno == ESRCH) {
            return std::nullopt;
        } else {
            check(errno == EINTR, "read of /proc");
        }
    }
}

std::optional<std::string> read_proc_file(pid_t pid, const char* file)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        check(errno == ENOENT || errno == ESRCH, "open of /proc");
        return std::nullopt;
    }
    std::optional<std::string> text = read_proc_text(fd);
    close(fd);
    return text;
}

namespace {

// Reads /proc/PID/<file> until shows() holds for its text, for at most 20 s;
// false at once when the process is gone.
template <typename Predicate> bool wait_for_proc(pid_t pid, const char* file, Predicate shows)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        const std::optional<std::string> text = read_proc_file(pid, file);
        if (!text) {
            return false;
        }
        if (shows(*text)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace

namespace {

// "pid (name) state ...": the state follows the name's parenthesis, and
// the name may hold parentheses of its own.
char state_in_stat(const std::string& text)
{
    const std::size_t name_end = text.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= text.size() ? '\0' : text[name_end + 2];
}

} // namespace

char process_state(pid_t pid)
{
    const std::optional<std::string> text = read_proc_file(pid, "stat");
    return text ? state_in_stat(*text) : '\0';
}

bool wait_until_in_call(pid_t pid, std::initializer_list<long> calls)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        // The first field is the number of the call it is blocked in.
        const std::optional<std::string> text = read_proc_file(pid, "syscall");
        const char state = process_state(pid);
        if (!text || state == 'Z' || state == 'T' || state == '\0') {
            return false;
        }
        for (const long call : calls) {
            if (text->rfind(std::to_string(call) + " ", 0) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool wait_until_reading(pid_t pid)
{
    return wait_until_in_call(pid, {SYS_read});
}

bool wait_until_waiting(pid_t pid)
{
    return wait_until_in_call(pid, {
#ifdef SYS_poll
                                       SYS_poll,
#endif
#ifdef SYS_select
                                       SYS_select,
#endif
                                       SYS_ppoll, SYS_pselect6});
}

std::optional<std::chrono::milliseconds> processor_time(pid_t pid)
{
    const std::optional<std::string> text = read_proc_file(pid, "stat");
    const std::size_t name_end = text ? text->rfind(')') : std::string::npos;
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    // After the name: the state (field 3), ..., utime (14) and stime (15).
    std::istringstream fields(text->substr(name_end + 2));
    std::string field;
    long long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            ticks += std::stoll(field);
        }
    }
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

bool wait_until_stopped(pid_t pid)
{
    return wait_for_proc(pid, "stat",
                         [](const std::string& text) { return state_in_stat(text) == 'T'; });
}

bool wait_until_ended(pid_t pid)
{
    // Gone is ended too: reaped by its parent, which may be another than
    // the test (a shell, for its job).
    return wait_for_proc(pid, "stat",
                         [](const std::string& text) { return state_in_stat(text) == 'Z'; }) ||
           process_state(pid) == '\0';
}

bool has_exited(pid_t pid, exit_report& report)
{
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    check(ended >= 0, "waitpid");
    if (ended == 0) {
        return false;
    }
    report = report_from(status);
    return true;
}

exit_report wait_for_exit(pid_t pid, std::chrono::milliseconds deadline)
{
    const auto give_up = std::chrono::steady_clock::now() + deadline;
    exit_report report;
    while (!has_exited(pid, report)) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            throw std::runtime_error("the program did not end in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return report;
}

namespace {

// Appends what one pipe has ready; closes it at its end.
void drain(pollfd& pipe_end, std::string& into)
{
    if (pipe_end.fd < 0 || (pipe_end.revents & (POLLIN | POLLHUP)) == 0) {
        return;
    }
    std::array<char, 65536> chunk{};
    const ssize_t got = read(pipe_end.fd, chunk.data(), chunk.size());
    if (got > 0) {
        into.append(chunk.data(), static_cast<std::size_t>(got));
    } else {
        close(pipe_end.fd);
        pipe_end.fd = -1;
    }
}

// Writes what the pipe takes of the input; closes it when all is written or
// the program has stopped reading.
void feed(pollfd& pipe_end, const std::string& input, std::size_t& written)
{
    if (pipe_end.fd < 0 || (pipe_end.revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
        return;
    }
    const ssize_t put = write(pipe_end.fd, input.data() + written, input.size() - written);
    if (put > 0) {
        written += static_cast<std::size_t>(put);
    }
    if (written == input.size() || (put < 0 && errno != EAGAIN)) {
        close(pipe_end.fd);
        pipe_end.fd = -1;
    }
}

// Kills and reaps the child on every way out before it was seen to end (a
// failed check throws): a hung program never outlives its test.
class child_reaper {
public:
    explicit child_reaper(pid_t pid) : pid_(pid) {}
    child_reaper(const child_reaper&) = delete;
    child_reaper& operator=(const child_reaper&) = delete;
    ~child_reaper()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void ended() { pid_ = -1; }

private:
    pid_t pid_;
};

// Feeds the input and drains both outputs together, so that neither side
// fills a pipe and waits on the other.
void exchange(pid_t pid, int to_child, int out_fd, int err_fd, const std::string& input,
              piped_run& run)
{
    child_reaper reaper(pid);
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    } else {
        fcntl(to_child, F_SETFL, O_NONBLOCK);
    }
    std::array<pollfd, 3> pipes{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {to_child, POLLOUT, 0}}};
    std::size_t written = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool exited = false;
    while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
        check(std::chrono::steady_clock::now() < give_up, "the program hung");
        const int ready = poll(pipes.data(), pipes.size(), exited ? 0 : 20);
        if (ready < 0) {
            check(errno == EINTR, "poll");
            continue;
        }
        if (ready == 0) {
            // Helpers the program started (such as wine's services) may hold
            // the pipes open after it has gone: once it has exited and the
            // pipes are drained, its output is complete.
            if (exited) {
                break;
            }
            exited = has_exited(pid, run.exit);
            if (exited) {
                reaper.ended();
            }
            continue;
        }
        drain(pipes[0], run.out);
        drain(pipes[1], run.err);
        feed(pipes[2], input, written);
    }
    for (const pollfd& pipe_end : pipes) {
        if (pipe_end.fd >= 0) {
            close(pipe_end.fd);
        }
    }
    if (!exited) {
        reaper.ended(); // wait_for_exit kills and reaps it on its deadline
        run.exit = wait_for_exit(pid, std::chrono::seconds(60));
    }
}

} // namespace

piped_run run_piped(const std::string& input, const pipe_options& options)
{
    std::array<int, 2> in_pipe{};
    std::array<int, 2> out_pipe{};
    std::array<int, 2> err_pipe{};
    make_pipe(in_pipe);
    make_pipe(out_pipe);
    make_pipe(err_pipe);

    int stdout_fd = out_pipe[1];
    if (options.nonblocking_stdout) {
        fcntl(out_pipe[1], F_SETFL, fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
#ifdef F_SETPIPE_SZ
        // A small pipe, so that the program's writes come back short.
        fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
#endif
    }
    if (!options.stdout_path.empty()) {
        stdout_fd = open(options.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
        check(stdout_fd >= 0, "open");
    } else if (options.close_stdout) {
        stdout_fd = -1;
    }

    child_setup setup = options.child;
    setup.stdin_fd = options.stdin_fd >= 0 ? options.stdin_fd : in_pipe[0];
    setup.stdout_fd = stdout_fd;
    setup.stderr_fd = err_pipe[1];

    // A program that stops reading early must not kill the test runner.
    (void)std::signal(SIGPIPE, SIG_IGN);
    const pid_t pid = spawn_sucet(setup);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (stdout_fd != out_pipe[1] && stdout_fd >= 0) {
        close(stdout_fd);
    }

    piped_run run;
    exchange(pid, in_pipe[1], out_pipe[0], err_pipe[0], input, run);
    return run;
}

bool sucet_uses_address_sanitizer()
{
    // The program under test need not be this build's (SUCET_TEST_PROGRAM):
    // its own file says whether AddressSanitizer is linked in.
    static const bool sanitized = [] {
        std::ifstream program(sucet_command().back(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(program)),
                                std::istreambuf_iterator<char>());
        return bytes.find("__asan_init") != std::string::npos;
    }();
    return sanitized && !sucet_runs_through_runner();
}

bool sucet_has_32_bit_addresses()
{
    // From the program's own header: an ELF file's class (byte 4: 1 for
    // 32-bit), or a PE file's machine (i386, or 32-bit ARM).
    static const bool narrow = [] {
        std::ifstream program(sucet_command().back(), std::ios::binary);
        std::array<unsigned char, 512> head{};
        program.read(reinterpret_cast<char*>(head.data()), head.size());
        if (head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
            return head[4] == 1;
        }
        if (head[0] == 'M' && head[1] == 'Z') {
            const std::size_t pe = head[0x3c] | static_cast<std::size_t>(head[0x3d]) << 8;
            if (pe + 6 > head.size()) {
                return false;
            }
            const unsigned machine = head[pe + 4] | static_cast<unsigned>(head[pe + 5]) << 8;
            return machine == 0x14c || machine == 0x1c4; // i386, ARMv7 Thumb-2
        }
        return false;
    }();
    return narrow;
}

bool sucet_runs_through_runner()
{
    return !environment_or("SUCET_TEST_RUNNER", "").empty();
}

bool sucet_uses_text_mode()
{
    return environment_or("SUCET_TEST_TEXT_MODE", "0") == "1";
}

std::string as_written(const std::string& text)
{
    if (!sucet_uses_text_mode()) {
        return text;
    }
    std::string translated;
    for (const char c : text) {
        if (c == '\n') {
            translated += '\r';
        }
        translated += c;
    }
    return translated;
}

} // namespace test_support

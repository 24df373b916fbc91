#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

// Close-on-exec: a pipe end the program inherited by accident would keep
// its input from ever ending.
void make_pipe(int ends[2])
{
    check(pipe(ends) == 0, "pipe");
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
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

// Between fork and exec only async-signal-safe calls are made.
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
        const std::string candidate = path.substr(start, end - start) + "/" + command;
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
    std::vector<std::string> command;
    const std::string runner = environment_or("SUCET_TEST_RUNNER", "");
    if (!runner.empty()) {
        command.push_back(find_on_path(runner));
    }
    command.push_back(environment_or("SUCET_TEST_PROGRAM", SUCET_BINARY));
    return command;
}

[[noreturn]] void become_sucet(const spawn_spec& spec, char* const* argv, char* const* envp)
{
    if (setsid() < 0) {
        _exit(126);
    }
    if (!spec.controlling_terminal.empty()) {
        const int terminal = open(spec.controlling_terminal.c_str(), O_RDWR | O_CLOEXEC);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) < 0) {
            _exit(126);
        }
        close(terminal);
    }
    const int wanted[3] = {spec.stdin_fd, spec.stdout_fd, spec.stderr_fd};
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
    if (spec.address_space_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(spec.address_space_limit),
                           static_cast<rlim_t>(spec.address_space_limit)};
        setrlimit(RLIMIT_AS, &limit);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}

} // namespace

pid_t spawn_sucet(const spawn_spec& spec)
{
    // Everything exec needs is built before fork.
    std::vector<std::string> argument_text = sucet_command();
    argument_text.insert(argument_text.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argument_text) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> environment_text(spec.extra_environment);
    std::vector<char*> envp;
    for (std::string& entry : environment_text) {
        envp.push_back(entry.data());
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envp.push_back(*entry);
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        become_sucet(spec, argv.data(), envp.data());
    }
    return pid;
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

piped_run run_piped(const std::string& input, const pipe_options& options)
{
    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    make_pipe(in_pipe);
    make_pipe(out_pipe);
    make_pipe(err_pipe);

    int stdout_fd = out_pipe[1];
    if (!options.stdout_path.empty()) {
        stdout_fd = open(options.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
        check(stdout_fd >= 0, "open");
    } else if (options.close_stdout) {
        stdout_fd = -1;
    }

    spawn_spec spec;
    spec.arguments = options.arguments;
    spec.stdin_fd = in_pipe[0];
    spec.stdout_fd = stdout_fd;
    spec.stderr_fd = err_pipe[1];
    spec.extra_environment = options.extra_environment;
    spec.address_space_limit = options.address_space_limit;

    // A program that stops reading early must not kill the test runner.
    signal(SIGPIPE, SIG_IGN);
    const pid_t pid = spawn_sucet(spec);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (stdout_fd != out_pipe[1] && stdout_fd >= 0) {
        close(stdout_fd);
    }

    // Feed the input and drain both outputs together, so that neither side
    // fills a pipe and waits on the other.
    piped_run run;
    std::size_t written = 0;
    int to_child = in_pipe[1];
    if (input.empty()) {
        close(to_child);
        to_child = -1;
    } else {
        fcntl(to_child, F_SETFL, O_NONBLOCK);
    }
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {to_child, POLLOUT, 0}};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool exited = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        check(std::chrono::steady_clock::now() < give_up, "the program hung");
        fds[2].fd = to_child;
        const int ready = poll(fds, 3, exited ? 0 : 20);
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
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                char chunk[65536];
                const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
                if (got <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                } else {
                    (i == 0 ? run.out : run.err).append(chunk, static_cast<std::size_t>(got));
                }
            }
        }
        if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t put = write(to_child, input.data() + written, input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            if (put < 0 && errno != EAGAIN) {
                written = input.size(); // the program closed its input early
            }
            if (written == input.size()) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    if (to_child >= 0) {
        close(to_child);
    }
    if (fds[0].fd >= 0)
        close(fds[0].fd);
    if (fds[1].fd >= 0)
        close(fds[1].fd);
    if (!exited) {
        run.exit = wait_for_exit(pid, std::chrono::seconds(60));
    }
    return run;
}

bool sucet_uses_address_sanitizer()
{
    return SUCET_UNDER_ASAN != 0 && !sucet_runs_through_runner();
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

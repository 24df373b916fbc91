// Runs a command and reports its wall time and peak resident memory:
//   measure COMMAND [ARGS...]
// prints "SECONDS PEAK_BYTES" on standard error and exits with the command's
// status. On Linux a process's peak includes what its parent held before
// exec, so the measuring parent must be small; a Python driver is not.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        (void)std::fputs("usage: measure COMMAND [ARGS...]\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
        std::perror("wait4");
        return 2;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // ru_maxrss is in KiB on Linux and in bytes on macOS.
#ifdef __APPLE__
    const long long peak_bytes = usage.ru_maxrss;
#else
    const long long peak_bytes = static_cast<long long>(usage.ru_maxrss) * 1024;
#endif
    (void)std::fprintf(stderr, "%.6f %lld\n", elapsed.count(), peak_bytes);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

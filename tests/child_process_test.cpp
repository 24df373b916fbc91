// The harness's own answers about a process that has gone: an answer,
// never an exception, however the process goes.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "child_process.h"

namespace {

// A process that waits to be killed.
pid_t start_sleeper()
{
    return test_support::spawn_process({"/bin/sleep", "60"}, {});
}

void kill_and_reap(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The rest of an open /proc file, read by the harness; the file closed.
std::optional<std::string> read_and_close(int fd)
{
    if (fd < 0) {
        return "not opened";
    }
    std::optional<std::string> text = test_support::read_proc_text(fd);
    close(fd);
    return text;
}

// The file was opened while the process lived; it is read once the
// process has ended and been reaped, where the read fails with ESRCH.
TEST(ProcessHarness, ProcessReapedBetweenOpenAndReadIsGone)
{
    const pid_t pid = start_sleeper();
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    kill_and_reap(pid);
    EXPECT_GE(fd, 0);
    std::optional<std::string> text;
    EXPECT_NO_THROW(text = read_and_close(fd));
    EXPECT_FALSE(text.has_value()) << text.value_or("");
}

TEST(ProcessHarness, EveryQuestionAboutAReapedProcessIsAnsweredAtOnce)
{
    const pid_t pid = start_sleeper();
    ASSERT_NE(test_support::process_state(pid), '\0');
    kill_and_reap(pid);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(test_support::read_proc_file(pid, "stat").has_value());
    EXPECT_EQ(test_support::process_state(pid), '\0');
    EXPECT_FALSE(test_support::wait_until_stopped(pid));
    EXPECT_FALSE(test_support::wait_until_reading(pid));
    EXPECT_TRUE(test_support::wait_until_ended(pid));
    // Not one of them waited for its deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
}

} // namespace

// The POSIX standard streams against a write(2) that misbehaves on demand,
// and against signals that interrupt a blocked read or write. This
// executable defines read and write itself, which take the place of the C
// library's for the streams' calls, and note what happened; everything
// else is passed on.

// The test defines read itself; the C library's fortified inline read
// would clash with it, or go round it.
#undef _FORTIFY_SOURCE

#include "console/platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace {

// How many more calls of write on standard output return 0 instead of
// writing: what a device with no room left may do.
int zero_writes_left = 0;
int write_calls = 0;
// Whether a call on standard input or output failed with EINTR.
std::atomic<bool> read_interrupted{false};
std::atomic<bool> write_interrupted{false};

} // namespace

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t read(int __fd, void* __buf, std::size_t __nbytes)
{
    const auto got = static_cast<ssize_t>(syscall(SYS_read, __fd, __buf, __nbytes));
    if (__fd == STDIN_FILENO && got < 0 && errno == EINTR) {
        read_interrupted = true;
    }
    return got;
}

// With the C library's own names for the parameters, which are reserved.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t write(int __fd, const void* __buf, std::size_t __n)
{
    if (__fd == STDOUT_FILENO) {
        ++write_calls;
        if (zero_writes_left > 0) {
            --zero_writes_left;
            return 0;
        }
    }
    const auto put = static_cast<ssize_t>(syscall(SYS_write, __fd, __buf, __n));
    if (__fd == STDOUT_FILENO && put < 0 && errno == EINTR) {
        write_interrupted = true;
    }
    return put;
}

namespace {

TEST(StandardStreams, AWriteOfNothingIsAFailedWrite)
{
    constexpr std::string_view text = "x";
    zero_writes_left = 1000;
    write_calls = 0;
    const bool written =
        standard_output().write_all(std::span<const char>(text.data(), text.size()));
    zero_writes_left = 0;
    EXPECT_FALSE(written);
    EXPECT_EQ(write_calls, 1);
}

// Standard input or output on one end of a pipe for the test, with a
// handler for SIGUSR1 installed without SA_RESTART, so that a signal makes
// a blocked read or write fail with EINTR instead of going on.
class InterruptedStream : public testing::Test {
protected:
    void SetUp() override
    {
        struct sigaction action {};
        action.sa_handler = [](int /*signal*/) {
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ASSERT_EQ(sigaction(SIGUSR1, &action, &saved_action_), 0);
        ASSERT_EQ(pipe2(pipe_.data(), O_CLOEXEC), 0);
    }
    void TearDown() override
    {
        put_back();
        close(pipe_[0]);
        sigaction(SIGUSR1, &saved_action_, nullptr);
    }
    // Standard input or output as it was, and the pipe's writing end
    // closed, so that a reader of the pipe sees its end.
    void put_back()
    {
        if (saved_fd_ >= 0) {
            dup2(saved_fd_, replaced_fd_);
            close(saved_fd_);
            saved_fd_ = -1;
        }
        if (pipe_[1] >= 0) {
            close(pipe_[1]);
            pipe_[1] = -1;
        }
    }
    // Puts one end of the pipe in place of standard input or output.
    void replace(int standard_fd, std::size_t pipe_end)
    {
        replaced_fd_ = standard_fd;
        saved_fd_ = dup(standard_fd);
        ASSERT_GE(saved_fd_, 0);
        ASSERT_EQ(dup2(pipe_.at(pipe_end), standard_fd), standard_fd);
    }
    // Returns once flag is set.
    static void wait_until(const std::atomic<bool>& flag)
    {
        while (!flag) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Signals the calling thread until flag says its call was interrupted.
    static std::thread interrupter(const std::atomic<bool>& flag)
    {
        return std::thread([&flag, caller = pthread_self()] {
            while (!flag) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                pthread_kill(caller, SIGUSR1);
            }
        });
    }

    std::array<int, 2> pipe_{-1, -1};

private:
    struct sigaction saved_action_ {};
    int replaced_fd_ = -1;
    int saved_fd_ = -1;
};

TEST_F(InterruptedStream, ReadGoesOnAfterASignal)
{
    replace(STDIN_FILENO, 0);
    read_interrupted = false;
    std::thread signals = interrupter(read_interrupted);
    // The input arrives only once a read has been interrupted.
    std::thread writer([this] {
        wait_until(read_interrupted);
        EXPECT_EQ(write(pipe_[1], "1 2", 3), 3);
    });
    std::array<char, 16> buffer{};
    const std::optional<std::size_t> got = standard_input().read_some(buffer);
    signals.join();
    writer.join();
    ASSERT_TRUE(got.has_value()) << "the interrupted read was taken for a failure";
    EXPECT_EQ(std::string_view(buffer.data(), *got), "1 2");
}

TEST_F(InterruptedStream, WriteGoesOnAfterASignal)
{
    // A full pipe, so that the write blocks before it has written anything.
    fcntl(pipe_[1], F_SETPIPE_SZ, 4096);
    fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'f');
    while (write(pipe_[1], filler.data(), filler.size()) > 0) {
    }
    fcntl(pipe_[1], F_SETFL, 0);
    replace(STDOUT_FILENO, 1);
    write_interrupted = false;
    std::thread signals = interrupter(write_interrupted);
    // Read everything only once a write has been interrupted.
    const std::string text(10000, 'x');
    std::string arrived;
    std::thread reader([this, &arrived, &text] {
        wait_until(write_interrupted);
        std::array<char, 4096> chunk{};
        while (arrived.find('x') == std::string::npos ||
               arrived.size() - arrived.find('x') < text.size()) {
            const ssize_t got = read(pipe_[0], chunk.data(), chunk.size());
            if (got <= 0) {
                break;
            }
            arrived.append(chunk.data(), static_cast<std::size_t>(got));
        }
    });
    const bool written = standard_output().write_all(text);
    put_back();
    signals.join();
    reader.join();
    EXPECT_TRUE(written) << "the interrupted write was taken for a failure";
    EXPECT_EQ(arrived.substr(arrived.find('x')), text);
}

} // namespace

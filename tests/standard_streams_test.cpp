// The POSIX standard streams against a write(2) that misbehaves on demand.
// This executable defines write itself, which takes the place of the C
// library's for the streams' calls; everything else is passed on.

#include "console/standard_streams.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <span>
#include <string_view>

namespace {

// How many more calls of write on standard output return 0 instead of
// writing: what a device with no room left may do.
int zero_writes_left = 0;
int write_calls = 0;

} // namespace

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
    return syscall(SYS_write, __fd, __buf, __n);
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

} // namespace

// The built program through real pipes. Every run starts in a new session
// with no controlling terminal, so the closing key wait returns at once;
// a run that hung there would fail on the harness's deadline.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "child_process.h"
#include "dialog_cases.h"

namespace {

using dialog_cases::dialog_case;
using test_support::as_written;
using test_support::pipe_options;
using test_support::run_piped;

class ProgramOverPipes : public testing::TestWithParam<dialog_case> {};

TEST_P(ProgramOverPipes, GivesExactOutputAndStatus)
{
    const dialog_case& test = GetParam();
    const auto run = run_piped(test.input);
    EXPECT_EQ(run.out, as_written(test.out));
    EXPECT_EQ(run.err, as_written(test.err));
    ASSERT_TRUE(run.exit.exited) << "signal " << run.exit.signal;
    EXPECT_EQ(run.exit.exit_status, test.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramOverPipes, testing::ValuesIn(dialog_cases::all()),
                         [](const auto& test_info) { return test_info.param.name; });

TEST(ProgramOverPipes, IgnoresCommandLineArguments)
{
    pipe_options options;
    options.arguments = {"--help", "7", ""};
    const auto run = run_piped("1 2 3\n", options);
    EXPECT_EQ(run.out, as_written(dialog_cases::finished("1", "5 ")));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit.exit_status, 0);
}

const std::string write_failed = "Chyba: zapis na standardny vystup zlyhal.\n";

TEST(ProgramOverPipes, ReportsFullDevice)
{
    pipe_options options;
    options.stdout_path = "/dev/full";
    const auto run = run_piped("3\n1 2 3\n4 5 6\n", options);
    EXPECT_EQ(run.err, as_written(write_failed));
    EXPECT_EQ(run.exit.exit_status, 1);
}

TEST(ProgramOverPipes, ReportsClosedStandardOutput)
{
    pipe_options options;
    options.close_stdout = true;
    const auto run = run_piped("1 1 1\n", options);
    EXPECT_EQ(run.err, as_written(write_failed));
    EXPECT_EQ(run.exit.exit_status, 1);
}

// AddressSanitizer says on standard error that it refused the allocation.
std::string without_sanitizer_allocation_warning(std::string err)
{
    const std::string warning = "WARNING: AddressSanitizer failed to allocate";
    const std::size_t at = err.find(warning);
    if (at != std::string::npos) {
        const std::size_t line_start = err.rfind('\n', at);
        const std::size_t begin = line_start == std::string::npos ? 0 : line_start + 1;
        err.erase(begin, err.find('\n', at) + 1 - begin);
    }
    return err;
}

TEST(ProgramOverPipes, ReportsArrayThatCannotBeAllocated)
{
    // 1.2 GB for array a, against a limit of 1 GiB: through the sanitizer's
    // allocator limit, or else through the address-space limit.
    if (test_support::sucet_runs_through_runner()) {
        GTEST_SKIP() << "an address-space limit would stop the runner itself";
    }
    pipe_options options;
    if (test_support::sucet_uses_address_sanitizer()) {
        options.extra_environment = {
            "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024"};
    } else {
        options.address_space_limit = 1L << 30;
    }
    const auto run = run_piped("300000000\n1 2 3\n", options);
    EXPECT_EQ(run.out, dialog_cases::count_prompt);
    EXPECT_EQ(without_sanitizer_allocation_warning(run.err),
              "Chyba: nie je dost pamate pre 300000000 prvkov pola a.\n");
    EXPECT_EQ(run.exit.exit_status, 1);
}

// Many chunks of the real standard input and output buffers, with numbers
// crossing every kind of boundary.
TEST(ProgramOverPipes, LargeInput)
{
    constexpr std::uint32_t count = 200000;
    std::string input = std::to_string(count) + "\n";
    std::string sums;
    for (std::uint32_t i = 0; i < count; ++i) {
        input += std::to_string(i * 7919U % 100003U) + (i % 10 == 9 ? "\n" : " ");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        input += "-" + std::to_string(i) + " ";
        sums += std::to_string(static_cast<std::int64_t>(i * 7919U % 100003U) -
                               static_cast<std::int64_t>(i)) +
                " ";
    }
    const auto run = run_piped(input);
    EXPECT_EQ(run.out, as_written(dialog_cases::finished(std::to_string(count), sums)));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit.exit_status, 0);
}

} // namespace

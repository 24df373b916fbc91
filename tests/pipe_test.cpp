// The built program through real pipes. Every run starts in a new session
// with no controlling terminal, so the closing key wait returns at once;
// a run that hung there would fail on the harness's deadline.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "case_names.h"
#include "child_process.h"
#include "dialog_cases.h"
#include "huge_page_advice.h"

namespace {

using test_support::PrintTo;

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
                         test_support::row_name);

TEST(ProgramOverPipes, IgnoresCommandLineArguments)
{
    pipe_options options;
    options.child.arguments = {"--help", "7", ""};
    const auto run = run_piped("1 2 3\n", options);
    EXPECT_EQ(run.out, as_written(dialog_cases::finished("1", "5 ")));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit.exit_status, 0);
}

using dialog_cases::write_failed;

// Standard output that cannot be written, with the input good, bad or not
// there: the write failure is what is reported, at the first prompt.
struct unwritable_case {
    std::string name;
    std::string input;
    bool close_stdout; // else /dev/full
};

class UnwritableOutput : public testing::TestWithParam<unwritable_case> {};

TEST_P(UnwritableOutput, ReportsTheWriteFailure)
{
    const unwritable_case& test = GetParam();
    pipe_options options;
    if (test.close_stdout) {
        options.close_stdout = true;
    } else {
        options.stdout_path = "/dev/full";
    }
    const auto run = run_piped(test.input, options);
    EXPECT_EQ(run.err, as_written(write_failed));
    EXPECT_EQ(run.exit.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableOutput,
                         testing::Values(unwritable_case{"FullDevice", "3\n1 2 3\n4 5 6\n", false},
                                         unwritable_case{"FullDeviceWithBadCount", "x", false},
                                         unwritable_case{"FullDeviceWithoutInput", "", false},
                                         unwritable_case{"ClosedDescriptor", "1 1 1\n", true},
                                         unwritable_case{"ClosedDescriptorWithBadElement", "1 x",
                                                         true}),
                         test_support::row_name);

// The program gives up at the first prompt that cannot be written, without
// waiting for input that has not arrived.
TEST(ProgramOverPipes, EndsAtFailedWriteBeforeTheRestOfTheInputArrives)
{
    std::array<int, 2> input{};
    test_support::make_pipe(input);
    std::array<int, 2> errors{};
    test_support::make_pipe(errors);
    test_support::child_setup setup;
    setup.stdin_fd = input[0];
    setup.stdout_fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    setup.stderr_fd = errors[1];
    // Not even the count is complete yet.
    ASSERT_EQ(write(input[1], "3", 1), 1);
    const pid_t pid = test_support::spawn_sucet(setup);
    close(input[0]);
    close(setup.stdout_fd);
    close(errors[1]);

    // The rest of the input would come later; the program must be gone by
    // then. It reads nothing after the failed prompt, so it ends however long
    // the input takes.
    const auto report = test_support::wait_for_exit(pid, std::chrono::seconds(20));
    EXPECT_EQ(report.exit_status, 1);
    std::array<char, 256> message{};
    const ssize_t got = read(errors[0], message.data(), message.size());
    EXPECT_EQ(std::string(message.data(), static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              as_written(write_failed));
    close(input[1]);
    close(errors[0]);
}

// Descriptors that a parent left non-blocking: the program waits for them
// instead of taking "not now" for a failure, and writes every byte.
TEST(ProgramOverPipes, ReadsANonBlockingInputFedSlowly)
{
    std::array<int, 2> input{-1, -1};
    test_support::make_pipe(input);
    fcntl(input[0], F_SETFL, fcntl(input[0], F_GETFL) | O_NONBLOCK);
    std::thread feeder([&input] {
        for (const std::string_view piece : {"2 1", " 2 3", " 4\n"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(write(input[1], piece.data(), piece.size()),
                      static_cast<ssize_t>(piece.size()));
        }
        close(input[1]);
    });
    pipe_options options;
    options.stdin_fd = input[0];
    const auto run = run_piped("", options);
    feeder.join();
    close(input[0]);
    EXPECT_EQ(run.out, as_written(dialog_cases::finished("2", "4 6 ")));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit.exit_status, 0);
}

TEST(ProgramOverPipes, WritesEveryByteToANonBlockingOutput)
{
    constexpr std::uint32_t count = 100'000;
    std::string elements;
    std::string sums;
    for (std::uint32_t index = 0; index < count; ++index) {
        elements += std::to_string(index) + ' ';
        sums += std::to_string(2 * index) + ' ';
    }
    pipe_options options;
    options.nonblocking_stdout = true;
    const auto run = run_piped(std::to_string(count) + '\n' + elements + elements, options);
    EXPECT_EQ(run.exit.exit_status, 0) << run.err;
    EXPECT_EQ(run.out.size(),
              as_written(dialog_cases::finished(std::to_string(count), sums)).size());
    EXPECT_EQ(run.out, as_written(dialog_cases::finished(std::to_string(count), sums)));
}

// The arrays of a large run are faulted in as huge pages where Linux offers
// them: while the program waits for array b, both arrays carry the advice
// ("hg" in /proc/PID/smaps) on whole huge pages.
TEST(ProgramOverPipes, AdvisesHugePagesForLargeArrays)
{
    if (test_support::sucet_runs_through_runner() ||
        access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) {
        GTEST_SKIP() << "Linux's transparent huge pages only";
    }
    // 8 MB an array: at least one whole huge page, however it lies.
    constexpr int count = 2'000'000;
    std::string input = std::to_string(count) + '\n';
    for (int index = 0; index < count; ++index) {
        input += "1 ";
    }
    std::array<int, 2> pipe_to_program{-1, -1};
    test_support::make_pipe(pipe_to_program);
    test_support::child_setup setup;
    setup.stdin_fd = pipe_to_program[0];
    setup.stdout_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = test_support::spawn_sucet(setup);
    close(pipe_to_program[0]);
    close(setup.stdout_fd);
    std::thread feeder([&] {
        EXPECT_EQ(write(pipe_to_program[1], input.data(), input.size()),
                  static_cast<ssize_t>(input.size()));
    });
    feeder.join();
    // All of a is in the pipe or read; what it waits for now is b.
    EXPECT_TRUE(test_support::wait_until_reading(pid));
    const std::size_t advised_mappings =
        test_support::huge_page_advice("/proc/" + std::to_string(pid) + "/smaps").size();
    close(pipe_to_program[1]);
    EXPECT_EQ(test_support::wait_for_exit(pid, std::chrono::seconds(20)).exit_status, 1);
    EXPECT_GE(advised_mappings, 2U);
}

TEST(ProgramOverPipes, ReportsInputThatCannotBeRead)
{
    pipe_options options;
    options.stdin_fd = open("/", O_RDONLY | O_CLOEXEC); // reading fails with EISDIR
    ASSERT_GE(options.stdin_fd, 0);
    const auto run = run_piped("", options);
    close(options.stdin_fd);
    EXPECT_EQ(run.out, as_written(dialog_cases::count_prompt));
    EXPECT_EQ(run.err, as_written(dialog_cases::read_failed));
    EXPECT_EQ(run.exit.exit_status, 1);
}

// A file with its data after the input: where the program leaves the shared
// offset is where the next reader, such as `cat` in `{ sucet; cat; } < f`,
// starts.
class InputFile : public testing::Test {
protected:
    void SetUp() override
    {
        std::string path = testing::TempDir() + "sucet-input-XXXXXX";
        fd_ = mkstemp(path.data());
        ASSERT_GE(fd_, 0);
        unlink(path.c_str());
    }
    void TearDown() override { close(fd_); }

    void hold(const std::string& text) const
    {
        ASSERT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
    }

    [[nodiscard]] test_support::piped_run run_on_file() const
    {
        pipe_options options;
        options.stdin_fd = fd_;
        return run_piped("", options);
    }

    [[nodiscard]] std::string rest() const
    {
        std::string text;
        std::array<char, 4096> chunk{};
        ssize_t got = 0;
        while ((got = read(fd_, chunk.data(), chunk.size())) > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        }
        return text;
    }

    int fd_ = -1;
};

TEST_F(InputFile, RestIsLeftForTheNextReader)
{
    hold("1 1 2\nREST\n");
    const auto run = run_on_file();
    EXPECT_EQ(run.out, as_written(dialog_cases::finished("1", "3 ")));
    EXPECT_EQ(run.exit.exit_status, 0);
    EXPECT_EQ(rest(), "\nREST\n");
}

// The text with each line end as line_end.
std::string with_line_ends(std::string text, const std::string& line_end)
{
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos;
         at += line_end.size()) {
        text.replace(at, 1, line_end);
    }
    return text;
}

// With either line end: a Windows build that read its input in text mode
// would count the CR LF as one byte and set the offset back too little.
class ConsecutiveRuns : public InputFile, public testing::WithParamInterface<std::string> {};

TEST_P(ConsecutiveRuns, TakeOneDataSetEach)
{
    const std::string& line_end = GetParam();
    hold(with_line_ends("2\n1 2\n3 4\n1 10 20\n\n3 -1 -2 -3\n1 2 3\n", line_end));
    for (const auto& [count, sums] :
         {std::pair{"2", "4 6 "}, std::pair{"1", "30 "}, std::pair{"3", "0 0 0 "}}) {
        const auto run = run_on_file();
        EXPECT_EQ(run.out, as_written(dialog_cases::finished(count, sums)));
        EXPECT_EQ(run.exit.exit_status, 0);
    }
    EXPECT_EQ(rest(), line_end);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ConsecutiveRuns, testing::Values("\n", "\r\n"),
                         [](const auto& test_info) {
                             return test_info.param == "\n" ? std::string("LF")
                                                            : std::string("CRLF");
                         });

// The offset is set back by exactly what was read past the last number,
// whether the reader was near the end of what it held or in its fast path,
// and however much of the file lay beyond its buffer.
class FileTail : public InputFile, public testing::WithParamInterface<dialog_cases::tail_case> {};

TEST_P(FileTail, IsLeftForTheNextReader)
{
    for (const std::uint32_t count : {1U, 500U}) {
        ASSERT_EQ(ftruncate(fd_, 0), 0);
        ASSERT_EQ(lseek(fd_, 0, SEEK_SET), 0);
        hold(dialog_cases::data_set(count) + GetParam().tail);
        const auto run = run_on_file();
        EXPECT_EQ(run.exit.exit_status, 0) << run.err;
        EXPECT_EQ(rest(), GetParam().tail) << count << " elements";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileTail, testing::ValuesIn(dialog_cases::tails()),
                         test_support::row_name);

TEST_F(InputFile, OffsetIsLeftAloneAfterAFailure)
{
    const std::string text = "2 1 x 3 4\nREST\n";
    hold(text);
    const auto run = run_on_file();
    EXPECT_EQ(run.exit.exit_status, 1);
    EXPECT_EQ(rest(), "") << "the program read the whole short file and gave nothing back";
}

// Standard output a file that holds the prompts and no more, as a full disk
// (RLIMIT_FSIZE, with SIGXFSZ ignored): the result cannot be written, and
// the input's offset stays where reading stopped, never set back as after
// a success.
TEST_F(InputFile, OffsetIsLeftAloneWhenTheResultCannotBeWritten)
{
    if (test_support::sucet_runs_through_runner()) {
        GTEST_SKIP() << "the limit would bind what " << std::getenv("SUCET_TEST_RUNNER")
                     << ", the runner, writes of its own, not only the program's output";
    }
    hold("1 1 2\nREST\n");
    const std::string prompts = dialog_cases::count_prompt + dialog_cases::array_prompt("1", 'a') +
                                dialog_cases::array_prompt("1", 'b');
    std::string output_path = testing::TempDir() + "sucet-output-XXXXXX";
    const int output_fd = mkstemp(output_path.data());
    const bool created = output_fd >= 0;
    if (created) {
        close(output_fd); // run_piped opens it by its name
    }
    ASSERT_TRUE(created);
    pipe_options options;
    options.stdin_fd = fd_;
    options.stdout_path = output_path;
    options.child.file_size_limit = static_cast<long>(prompts.size());
    options.child.ignored_signals = {SIGXFSZ};
    const auto run = run_piped("", options);
    std::ifstream output(output_path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(output),
                              std::istreambuf_iterator<char>()};
    unlink(output_path.c_str());
    EXPECT_EQ(run.exit.exit_status, 1);
    EXPECT_EQ(run.err, write_failed);
    EXPECT_EQ(written, prompts);
    EXPECT_EQ(rest(), "") << "the program read the whole short file and gave nothing back";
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

// An array that cannot be had is one "Chyba" line, never an abort: memory
// limited to 1 GiB (through the sanitizer's allocator limit, or else the
// address-space limit), or, for a 32-bit program, a count whose array
// cannot fit in its address space at all (2 GiB and more, or less by an
// array cookie's room), with no limit needed.
struct unallocatable_case {
    std::string name;
    std::string count;
};

class ArrayThatCannotBeAllocated : public testing::TestWithParam<unallocatable_case> {};

TEST_P(ArrayThatCannotBeAllocated, IsReported)
{
    pipe_options options;
    if (test_support::sucet_has_32_bit_addresses()) {
        // Every row is beyond what 32 bits address.
    } else if (test_support::sucet_runs_through_runner()) {
        GTEST_SKIP() << "an address-space limit would stop the runner itself";
    } else if (test_support::sucet_uses_address_sanitizer()) {
        options.child.extra_environment = {
            "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1024"};
    } else {
        options.child.address_space_limit = 1L << 30;
    }
    const std::string& count = GetParam().count;
    const auto run = run_piped(count + "\n1 2 3\n", options);
    EXPECT_EQ(run.out, dialog_cases::count_prompt);
    EXPECT_EQ(without_sanitizer_allocation_warning(run.err),
              "Chyba: nie je dost pamate pre " + count + " prvkov pola a.\n");
    EXPECT_TRUE(run.exit.exited) << "signal " << run.exit.signal;
    EXPECT_EQ(run.exit.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrayThatCannotBeAllocated,
                         testing::Values(unallocatable_case{"JustUnderTwoGibibytes", "536870911"},
                                         unallocatable_case{"TwoGibibytes", "536870912"},
                                         unallocatable_case{"FourGibibytes", "1073741823"},
                                         unallocatable_case{"EightGibibytes", "2000000000"},
                                         unallocatable_case{"LargestCount", "4294967295"}),
                         test_support::row_name);

// With memory almost gone, from just above what the loader needs upwards,
// every run that gets to the dialog either gives the right sums or says
// in one line that memory ran out: never an abort, as when the C++
// runtime has no room to make the exception it uses inside a failing
// allocation. Limits too low for the loader end before the program runs.
enum class short_of_memory { before_the_program, no_sums, sums };

void expect_one_line_of_no_memory(const test_support::piped_run& run, const std::string& at)
{
    EXPECT_EQ(run.exit.exit_status, 1) << at;
    EXPECT_EQ(run.err.rfind("Chyba: nie je dost pamate pre 3 prvkov ", 0), 0U) << at;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << at;
}

short_of_memory expect_sums_or_one_line(long limit)
{
    pipe_options options;
    options.child.address_space_limit = limit;
    const auto run = run_piped("3\n1 2 3\n4 5 6\n", options);
    const std::string at = std::to_string(limit / 1024) + " KiB: " + run.err;
    EXPECT_TRUE(run.exit.exited) << "signal " << run.exit.signal << " at " << at;
    if (run.out.empty()) {
        return short_of_memory::before_the_program; // the loader could not map it all
    }
    if (run.exit.exit_status == 0) {
        EXPECT_EQ(run.out, dialog_cases::finished("3", "5 7 9 ")) << at;
        EXPECT_EQ(run.err, "") << at;
        return short_of_memory::sums;
    }
    expect_one_line_of_no_memory(run, at);
    return short_of_memory::no_sums;
}

TEST(ProgramOverPipes, KeepsItsWordWithMemoryAlmostGone)
{
    if (test_support::sucet_runs_through_runner() || test_support::sucet_uses_address_sanitizer()) {
        GTEST_SKIP() << "an address-space limit binds the runner or the sanitizer first";
    }
    int runs_of_the_program = 0;
    int runs_with_sums = 0;
    constexpr long kib = 1024;
    for (long limit = 2048 * kib; limit <= 16384 * kib && !HasFailure(); limit += 32 * kib) {
        const short_of_memory outcome = expect_sums_or_one_line(limit);
        runs_of_the_program += outcome != short_of_memory::before_the_program ? 1 : 0;
        runs_with_sums += outcome == short_of_memory::sums ? 1 : 0;
    }
    EXPECT_GT(runs_of_the_program, 0);
    EXPECT_GT(runs_with_sums, 0) << "memory never sufficed";
}

// A small stack (ulimit -s 64, where a C++ hello world needs about 24 KiB)
// still runs the whole program: no large buffer lives on it.
TEST(ProgramOverPipes, RunsOnASmallStack)
{
    if (test_support::sucet_runs_through_runner() || test_support::sucet_uses_address_sanitizer()) {
        GTEST_SKIP() << "a stack limit binds the runner or the sanitizer's larger frames first";
    }
    pipe_options options;
    options.child.stack_limit = 64L * 1024;
    constexpr std::uint32_t count = 20000;
    std::string sums;
    for (std::uint32_t index = 0; index < count; ++index) {
        // a holds index * 12345, b (count + index) * 12345, both modulo 2^32.
        const std::uint32_t sum = index * 12345U + (count + index) * 12345U;
        sums += std::to_string(static_cast<std::int32_t>(sum)) + " ";
    }
    const test_support::piped_run run = run_piped(dialog_cases::data_set(count), options);
    EXPECT_TRUE(run.exit.exited) << "ended by signal " << run.exit.signal;
    EXPECT_EQ(run.exit.exit_status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, as_written(dialog_cases::finished(std::to_string(count), sums)));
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

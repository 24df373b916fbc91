// The built program on a real pseudo-terminal that is its controlling
// terminal: prompts before each read, the closing key wait, and the
// terminal's mode afterwards.

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "case_names.h"
#include "child_process.h"
#include "pseudo_terminal.h"

namespace {

using test_support::PrintTo;

using test_support::exit_report;
using test_support::patience;
using test_support::pseudo_terminal;
using test_support::same_mode;

// The terminal translates each line end on output to CR LF.
const std::string result_line = "5 7 9 \r\n";

// The program with the terminal as its controlling terminal and its standard
// output and error; standard input is the terminal too, or else a pipe
// holding the given text.
class ProgramOnTerminal : public testing::Test {
protected:
    void start(bool input_from_terminal, const std::string& piped_input = "",
               const std::string& typed_before_start = "")
    {
        mode_before_ = tty_.mode();
        // Typed before the program runs, this waits on the terminal however
        // fast the program is.
        tty_.type(typed_before_start);
        test_support::child_setup setup;
        setup.ignored_signals = ignored_signals_;
        setup.leaked_descriptors = leaked_descriptors_;
        setup.descriptor_limit = descriptor_limit_;
        setup.stack_limit = stack_limit_;
        setup.fixed_stack_start = stack_limit_ > 0;
        setup.extra_environment = extra_environment_;
        setup.stdout_fd = tty_.terminal_fd();
        setup.stderr_fd = tty_.terminal_fd();
        setup.controlling_terminal = tty_.name();
        std::array<int, 2> input_pipe{-1, -1};
        if (input_from_terminal) {
            setup.stdin_fd = tty_.terminal_fd();
        } else {
            test_support::make_pipe(input_pipe);
            setup.stdin_fd = input_pipe[0];
        }
        pid_ = test_support::spawn_sucet(setup);
        if (!input_from_terminal) {
            close(input_pipe[0]);
            ASSERT_EQ(write(input_pipe[1], piped_input.data(), piped_input.size()),
                      static_cast<ssize_t>(piped_input.size()));
            close(input_pipe[1]);
        }
    }

    void TearDown() override
    {
        exit_report ignored;
        if (pid_ > 0 && !test_support::has_exited(pid_, ignored)) {
            kill(pid_, SIGKILL);
            test_support::wait_for_exit(pid_, patience);
        }
    }

    exit_report wait_for_exit()
    {
        // Reaped here, or killed and reaped on the deadline.
        const pid_t pid = std::exchange(pid_, -1);
        return test_support::wait_for_exit(pid, patience);
    }

    [[nodiscard]] bool still_running() const
    {
        exit_report ignored;
        return !test_support::has_exited(pid_, ignored);
    }

    // The program ends with this status, the terminal's mode as it was.
    void expect_exit_with_the_mode_back(int status = 0)
    {
        const exit_report report = wait_for_exit();
        EXPECT_TRUE(report.exited);
        EXPECT_EQ(report.exit_status, status);
        EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
    }

    // The program ends by this signal, the terminal's mode as it was.
    void expect_end_by_with_the_mode_back(int signal_number)
    {
        const exit_report report = wait_for_exit();
        EXPECT_FALSE(report.exited);
        EXPECT_EQ(report.signal, signal_number);
        EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
    }

    // The program ends by itself after its result, with status 0 and the
    // terminal's mode as it was.
    void expect_exit_without_a_key()
    {
        expect_exit_with_the_mode_back();
        EXPECT_TRUE(tty_.wait_for_screen("2 \r\n"));
    }

    // How long after since the program ended, waiting at most the given
    // time; the report says how.
    [[nodiscard]] std::chrono::steady_clock::duration
    time_to_exit(std::chrono::steady_clock::time_point since, std::chrono::seconds at_most,
                 exit_report& report) const
    {
        while (!test_support::has_exited(pid_, report) &&
               std::chrono::steady_clock::now() - since < at_most) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::chrono::steady_clock::now() - since;
    }

    // The key mode set and the program asleep in its wait: a signal sent
    // from here on interrupts that sleep, never the steps before it.
    void expect_asleep_in_the_wait() const
    {
        ASSERT_TRUE(tty_.wait_for_key_mode());
        ASSERT_TRUE(test_support::wait_until_waiting(pid_))
            << "not asleep in the wait (state " << test_support::process_state(pid_) << ")";
    }

    // The wait holds for a while, then a key ends it as usual, with the
    // terminal's mode put back.
    void expect_wait_until_key()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(still_running());
        tty_.type("k");
        EXPECT_EQ(wait_for_exit().exit_status, 0);
        EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
    }

    pseudo_terminal tty_;
    termios mode_before_{};
    pid_t pid_ = -1;
    std::vector<int> ignored_signals_;
    int leaked_descriptors_ = 0;
    long descriptor_limit_ = 0;
    long stack_limit_ = 0;
    std::vector<std::string> extra_environment_;
};

// With no room for the signals' pipe (four descriptors: the three standard
// ones and the terminal), signals could not be noted during the wait, and
// Ctrl-C would leave the terminal in the key mode: there is no wait, and
// the mode is never touched.
TEST_F(ProgramOnTerminal, MakesNoWaitWithoutRoomForItsSignalNotes)
{
    if (test_support::sucet_uses_address_sanitizer()) {
        GTEST_SKIP() << "the sanitizers' own checks need descriptors of their own";
    }
    descriptor_limit_ = 4;
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    expect_exit_without_a_key();
}

// Started by a parent that leaks descriptors, the program's terminal
// descriptor has a high number: the wait still hears the key.
TEST_F(ProgramOnTerminal, KeyEndsTheWaitWithManyDescriptorsOpen)
{
    leaked_descriptors_ = 1100;
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    tty_.type("k");
    expect_exit_with_the_mode_back();
}

// The key mode leaves a read waiting for one byte whatever the terminal
// was set to before: a terminal left at "min 0 time 0" still needs a key.
TEST_F(ProgramOnTerminal, OneKeyIsNeededWhateverTheReadTimer)
{
    termios no_wait = tty_.mode();
    no_wait.c_cc[VMIN] = 0;
    no_wait.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(tty_.terminal_fd(), TCSANOW, &no_wait), 0);
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    EXPECT_EQ(tty_.mode().c_cc[VMIN], 1);
    expect_wait_until_key();
}

// A mode that someone else set during the wait is theirs: the program does
// not put its saved mode over it.
TEST_F(ProgramOnTerminal, LeavesAModeSetByOthersDuringTheWait)
{
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    termios others = tty_.mode();
    others.c_cc[VERASE] = 'X';
    ASSERT_EQ(tcsetattr(tty_.terminal_fd(), TCSANOW, &others), 0);
    tty_.type("k");
    EXPECT_EQ(wait_for_exit().exit_status, 0);
    EXPECT_TRUE(same_mode(tty_.mode(), others));
}

TEST_F(ProgramOnTerminal, PromptsBeforeEachReadThenOneKeyWithoutEchoEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_TRUE(tty_.wait_for_screen("\r\nZadajte pocet prvkov poli a a b: "));
    tty_.type("3\n");
    ASSERT_TRUE(tty_.wait_for_screen("Zadajte 3 prvkov pola a:\r\n"));
    tty_.type("1 2\n3\n");
    ASSERT_TRUE(tty_.wait_for_screen("Zadajte 3 prvkov pola b:\r\n"));
    tty_.type("4 5 6\n");
    ASSERT_TRUE(tty_.wait_for_screen(result_line));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    EXPECT_EQ(tty_.mode().c_lflag & ECHO, 0U);

    tty_.type("x"); // no Enter
    const exit_report report = wait_for_exit();
    EXPECT_TRUE(report.exited);
    EXPECT_EQ(report.exit_status, 0);
    EXPECT_EQ(tty_.screen_after(result_line), "") << "the key was echoed";
    EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
}

TEST_F(ProgramOnTerminal, WaitsForKeyAfterFailureToo)
{
    ASSERT_NO_FATAL_FAILURE(start(false, "2 1 x\n"));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    EXPECT_TRUE(tty_.wait_for_screen("Chyba: 2. prvok pola a"));
    tty_.type("q");
    const exit_report report = wait_for_exit();
    EXPECT_EQ(report.exit_status, 1);
    EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
}

// One call of the terminal's mode fails once, as on a real terminal: a
// signal interrupts it, or the terminal cannot be read. Whatever fails,
// the terminal is left in the mode it had, and where the key mode was set
// a key still ends the wait. Where the mode cannot be put back at all,
// the program says so and ends with status 1.
enum class fault_outcome {
    no_wait,   // the key mode is never set; the program ends with 0
    waits,     // a key ends the wait, with the mode put back
    mode_lost, // a key ends the wait; the mode stays the key mode, reported
};

struct terminal_fault_case {
    std::string name;
    std::string fault; // CALL:N[+]:ERROR, for the preloaded shim
    fault_outcome outcome;
};

class FailingTerminalCall : public ProgramOnTerminal,
                            public testing::WithParamInterface<terminal_fault_case> {};

TEST_P(FailingTerminalCall, LeavesTheModeAsItWas)
{
    const terminal_fault_case& test = GetParam();
    // The sanitizer, linked into the program, would refuse to come second
    // to a preloaded library.
    extra_environment_ = {std::string("LD_PRELOAD=") + SUCET_TERMINAL_FAULTS,
                          "SUCET_TERMINAL_FAULT=" + test.fault,
                          "ASAN_OPTIONS=verify_asan_link_order=0"};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    switch (test.outcome) {
    case fault_outcome::no_wait: {
        const exit_report report = wait_for_exit();
        EXPECT_EQ(report.exit_status, 0);
        EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
        break;
    }
    case fault_outcome::waits:
        ASSERT_TRUE(tty_.wait_for_key_mode());
        expect_wait_until_key();
        break;
    case fault_outcome::mode_lost: {
        ASSERT_TRUE(tty_.wait_for_key_mode());
        tty_.type("k");
        const exit_report report = wait_for_exit();
        EXPECT_EQ(report.exit_status, 1);
        EXPECT_TRUE(tty_.wait_for_screen(
            "2 \r\nChyba: povodny rezim terminalu sa nepodarilo obnovit.\r\n"));
        EXPECT_TRUE(tty_.in_key_mode());
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingTerminalCall,
    testing::Values(
        // The calls, in order: the mode read, the key mode set and read back;
        // after the key, the mode read again and the saved one put back.
        terminal_fault_case{"ModeCannotBeRead", "tcgetattr:1:EIO", fault_outcome::no_wait},
        terminal_fault_case{"KeyModeInterrupted", "tcsetattr:1:EINTR", fault_outcome::waits},
        terminal_fault_case{"KeyModeCannotBeReadBack", "tcgetattr:2:EIO", fault_outcome::waits},
        terminal_fault_case{"ModeCannotBeReadBeforePuttingBack", "tcgetattr:3:EIO",
                            fault_outcome::waits},
        terminal_fault_case{"PutBackInterrupted", "tcsetattr:2:EINTR", fault_outcome::waits},
        terminal_fault_case{"PutBackFailsOnce", "tcsetattr:2:EIO", fault_outcome::waits},
        // Eight tries in all, the last one final: the report says what the
        // terminal shows.
        terminal_fault_case{"PutBackFailsAllButItsLastTry", "tcsetattr:2-8:EIO",
                            fault_outcome::waits},
        terminal_fault_case{"PutBackFailsEveryTry", "tcsetattr:2-9:EIO", fault_outcome::mode_lost},
        terminal_fault_case{"PutBackNeverSucceeds", "tcsetattr:2+:EIO", fault_outcome::mode_lost}),
    test_support::row_name);

// Numbers the dialog left unread, on the terminal or in a redirected
// standard input, are not a key press.
struct unread_input_case {
    std::string name;
    bool input_from_terminal;
    std::string piped_input;
    std::string typed_ahead;
};

class UnreadInput : public ProgramOnTerminal,
                    public testing::WithParamInterface<unread_input_case> {};

TEST_P(UnreadInput, DoesNotEndTheWait)
{
    const unread_input_case& test = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(test.input_from_terminal, test.piped_input, test.typed_ahead));
    ASSERT_TRUE(tty_.wait_for_screen(result_line));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    // Time enough for any leftover to end the wait, if it could.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(still_running());

    tty_.type("k");
    const exit_report report = wait_for_exit();
    EXPECT_EQ(report.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadInput,
    testing::Values(unread_input_case{"TypedAheadLines", true, "", "3\n1 2 3\n4 5 6\n7 8 9\n"},
                    // Without Enter the last line stays on the terminal, not in standard
                    // input's buffer.
                    unread_input_case{"TypedAheadUnfinishedLine", true, "", "3\n1 2 3\n4 5 6\n7 8"},
                    unread_input_case{"InRedirectedInput", false, "3 1 2 3 4 5 6 7 8 9\n", ""},
                    unread_input_case{"KeysTypedBeforeTheResult", false, "3 1 2 3 4 5 6\n", "xyz"}),
    test_support::row_name);

// A key that sends several bytes is one press, and so is a paste: none of
// it is left for the shell, and the terminal's output flows afterwards.
struct key_case {
    std::string name;
    std::string bytes;
    std::chrono::milliseconds apart{0}; // between the bytes, as a slow link sends them
};

class KeyPress : public ProgramOnTerminal, public testing::WithParamInterface<key_case> {
protected:
    void press(const key_case& key) const
    {
        if (key.apart.count() > 0) {
            // Kept from typing for longer than the wait's quiet pause, the
            // typist would send two presses: that proves nothing.
            if (tty_.type_apart(key.bytes, key.apart) > std::chrono::milliseconds(40)) {
                GTEST_SKIP() << "the machine kept the bytes of the key apart too long";
            }
        } else {
            EXPECT_EQ(tty_.paste(key.bytes), key.bytes.size()) << "the paste was not taken in";
        }
    }
};

TEST_P(KeyPress, EndsTheWaitAndLeavesNothingBehind)
{
    const key_case& test = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    press(test);
    if (IsSkipped()) {
        return;
    }
    EXPECT_EQ(wait_for_exit().exit_status, 0);
    EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
    EXPECT_EQ(tty_.unread_input(), "");
    EXPECT_TRUE(tty_.output_flows()) << "output frozen, as by a Ctrl-S taken for flow control";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPress,
    testing::Values(key_case{"Letter", "q"}, key_case{"Enter", "\r"}, key_case{"ArrowUp", "\x1b[A"},
                    key_case{"F5", "\x1b[15~"}, key_case{"LetterZWithCaron", "\xc5\xbe"},
                    key_case{"ArrowUpBytesApart", "\x1b[A", std::chrono::milliseconds(10)},
                    key_case{"LetterZWithCaronBytesApart", "\xc5\xbe",
                             std::chrono::milliseconds(10)},
                    key_case{"TwoKeysInOneWrite", "qq"}, key_case{"CtrlS", "\x13"},
                    key_case{"Paste", std::string(20000, 'p') + "\n"}),
    test_support::row_name);

// The drain after the key takes in only what comes with it: a command typed
// a moment later is the shell's.
TEST_F(ProgramOnTerminal, LeavesALaterCommandLineToTheShell)
{
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    tty_.type("k");
    // Later than the key by far more than the drain's quiet pause, counted
    // from when the program has the key.
    ASSERT_TRUE(tty_.wait_for_input_taken());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tty_.type("echo later\n");
    EXPECT_EQ(wait_for_exit().exit_status, 0);
    EXPECT_EQ(tty_.unread_input(), "echo later\n");
}

// Keys that come for about a second, each well within the quiet pause of
// the one before (a slow paste, a key held down), are all one press: none
// is left for the shell. A round in which the machine kept the typist from
// typing for longer than the pause proves nothing, and is tried again.
class KeysForASecond : public ProgramOnTerminal {
protected:
    // One round: false when the machine kept the typist too long.
    bool round_counts()
    {
        start(false, "1 1 1\n");
        EXPECT_TRUE(!HasFatalFailure() && tty_.wait_for_key_mode());
        const auto longest_gap =
            tty_.type_apart(std::string(100, 'x'), std::chrono::milliseconds(10));
        const exit_report report = wait_for_exit();
        const std::string left = tty_.unread_input();
        if (longest_gap > std::chrono::milliseconds(40)) {
            return false;
        }
        EXPECT_EQ(report.exit_status, 0);
        EXPECT_EQ(left, "") << "the wait ended before the keys did";
        return true;
    }
};

TEST_F(KeysForASecond, AreAllOnePress)
{
    for (int round = 0; round < 3; ++round) {
        if (round_counts()) {
            return;
        }
    }
    GTEST_SKIP() << "the machine never let the keys come in time";
}

// Keys that never stop coming (a held key, a stuck paste) are cut off 1.5 s
// after the first: the wait ends while they still come, never before.
TEST_F(ProgramOnTerminal, EndsAnEndlessPasteAfterItsCutOff)
{
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    const auto first_key = std::chrono::steady_clock::now();
    std::atomic<bool> ended{false};
    std::thread typist([this, &ended] {
        (void)tty_.type_apart(std::string(1000, 'x'), std::chrono::milliseconds(10), &ended);
    });
    exit_report report;
    const auto waited = time_to_exit(first_key, std::chrono::seconds(10), report);
    ended = true;
    typist.join();
    pid_ = -1;
    EXPECT_TRUE(report.exited);
    EXPECT_EQ(report.exit_status, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(1500)) << "cut off too soon";
    // Well before the 10 s the keys go on for, however loaded the machine.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

// The numbers in a file, one a line.
std::vector<int> numbers_in(const std::string& path)
{
    std::vector<int> numbers;
    std::ifstream file(path);
    for (int number = 0; file >> number;) {
        numbers.push_back(number);
    }
    return numbers;
}

// Waits until a file that a shim writes holds this many lines.
bool wait_for_lines(const std::string& path, std::size_t count)
{
    const auto give_up = std::chrono::steady_clock::now() + test_support::patience;
    for (;;) {
        std::ifstream file(path);
        std::size_t lines = 0;
        for (std::string line; std::getline(file, line);) {
            ++lines;
        }
        if (lines >= count) {
            return true;
        }
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(test_support::poll_interval);
    }
}

// Another reader of the same terminal (a pager, a second job) can take the
// key that woke the wait: the wait's read then finds nothing. The race is
// settled by the preloaded shim, which has the program's first read of the
// terminal lose it. The wait then goes back to waiting, and the next key,
// or a signal, ends it as usual.
class AnotherReader : public ProgramOnTerminal {
protected:
    // The key is taken from under the program, which then waits again. The
    // shim notes in a file when it took the key: the terminal's queue may
    // look empty before a key typed at the master side has even reached
    // it.
    void takes_the_key()
    {
        extra_environment_ = {
            std::string("LD_PRELOAD=") + SUCET_TERMINAL_FAULTS, "SUCET_TERMINAL_FAULT=read:1:TAKEN",
            "SUCET_TERMINAL_FAULT_NOTE=" + note_path_, "ASAN_OPTIONS=verify_asan_link_order=0"};
        start(false, "1 1 1\n");
        ASSERT_TRUE(!HasFatalFailure() && tty_.wait_for_key_mode());
        tty_.type("k");
        ASSERT_TRUE(wait_for_lines(note_path_, 1)) << "the key was not read";
        expect_waiting_again();
    }

    void TearDown() override
    {
        ProgramOnTerminal::TearDown();
        unlink(note_path_.c_str());
    }

    std::string note_path_ = testing::TempDir() + "sucet-taken-" + std::to_string(getpid()) + "-" +
                             testing::UnitTest::GetInstance()->current_test_info()->name();

    // Blocked again, with the key mode still in force: in its wait, not on
    // its way out.
    void expect_waiting_again()
    {
        ASSERT_TRUE(test_support::wait_until_waiting(pid_))
            << "the program did not go back to waiting (state " << test_support::process_state(pid_)
            << ")";
        ASSERT_TRUE(tty_.in_key_mode()) << "the wait ended";
        ASSERT_TRUE(still_running());
    }
};

TEST_F(AnotherReader, TakingTheKeyLeavesTheWaitForTheNextKey)
{
    ASSERT_NO_FATAL_FAILURE(takes_the_key());
    tty_.type("j");
    expect_exit_with_the_mode_back();
}

TEST_F(AnotherReader, TakingTheKeyLeavesTheWaitForSignals)
{
    ASSERT_NO_FATAL_FAILURE(takes_the_key());
    kill(pid_, SIGTERM);
    expect_end_by_with_the_mode_back(SIGTERM);
}

// Where poll refuses terminals, as macOS's does (the preloaded shim makes
// Linux's answer so), the wait still sleeps until a key or a signal: in
// select where the descriptors' numbers fit in its sets, else in ticks,
// as with a parent that leaves 1,100 descriptors open.
struct refusing_poll_case {
    std::string name;
    int leaked_descriptors;
};

class PollRefusingTerminals : public ProgramOnTerminal,
                              public testing::WithParamInterface<refusing_poll_case> {
protected:
    void start_waiting()
    {
        unlink(timeout_note_.c_str());
        extra_environment_ = {std::string("LD_PRELOAD=") + SUCET_POLL_REFUSING_TERMINALS,
                              "SUCET_POLL_TIMEOUT_NOTE=" + timeout_note_,
                              "ASAN_OPTIONS=verify_asan_link_order=0"};
        leaked_descriptors_ = GetParam().leaked_descriptors;
        ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
        ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    }

    void TearDown() override
    {
        ProgramOnTerminal::TearDown();
        unlink(timeout_note_.c_str());
    }

    // Where the shim notes the timeout of every sleep that it lets through.
    std::string timeout_note_ =
        testing::TempDir() + "sucet-timeouts-" + std::to_string(getpid()) + "-" + GetParam().name;
};

// A spin would use the whole 2 s; the wait uses a few milliseconds.
TEST_P(PollRefusingTerminals, SleepsUntilAKey)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting());
    const auto before = test_support::processor_time(pid_);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto after = test_support::processor_time(pid_);
    ASSERT_TRUE(before && after);
    EXPECT_LT(*after - *before, std::chrono::milliseconds(100))
        << "the wait spun for " << (*after - *before).count() << " ms of 2000";
    tty_.type("k");
    expect_exit_with_the_mode_back();
}

TEST_P(PollRefusingTerminals, TakesAPasteAsOnePress)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting());
    const std::string paste = std::string(20000, 'p') + "\n";
    EXPECT_EQ(tty_.paste(paste), paste.size()) << "the paste was not taken in";
    EXPECT_EQ(wait_for_exit().exit_status, 0);
    EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
    EXPECT_EQ(tty_.unread_input(), "");
}

// A slow paste, a byte every 40 ms for a second, is one press; the wait
// sleeps between its bytes rather than spinning for the quiet pause: the
// shim notes every sleep's timeout, and none is shorter than a
// millisecond (a timeout given in microseconds where milliseconds are
// meant would be).
TEST_P(PollRefusingTerminals, SleepsThroughASlowPaste)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting());
    (void)tty_.type_apart(std::string(25, 'p'), std::chrono::milliseconds(40));
    EXPECT_EQ(wait_for_exit().exit_status, 0);
    const std::vector<int> timeouts = numbers_in(timeout_note_);
    EXPECT_TRUE(std::any_of(timeouts.begin(), timeouts.end(), [](int timeout_ms) {
        return timeout_ms >= 0;
    })) << "no sleep with a timeout during the paste";
    EXPECT_TRUE(std::all_of(timeouts.begin(), timeouts.end(), [](int timeout_ms) {
        return timeout_ms == -1 || timeout_ms >= 1;
    })) << "a sleep shorter than a millisecond";
}

TEST_P(PollRefusingTerminals, EndsByASignal)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting());
    kill(pid_, SIGTERM);
    expect_end_by_with_the_mode_back(SIGTERM);
}

// A signal that comes just before the wait goes into select (the shim
// makes select start late) wakes it at once through the pipe.
TEST_F(ProgramOnTerminal, ASignalJustBeforeSelectWakesIt)
{
    extra_environment_ = {
        std::string("LD_PRELOAD=") + SUCET_POLL_REFUSING_TERMINALS + " " + SUCET_TERMINAL_FAULTS,
        "SUCET_TERMINAL_FAULT=select:1:LATE", "ASAN_OPTIONS=verify_asan_link_order=0"};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_TRUE(tty_.wait_for_key_mode());
    ASSERT_TRUE(test_support::wait_until_in_call(pid_, {SYS_clock_nanosleep, SYS_nanosleep}))
        << "select was not made late";
    kill(pid_, SIGTERM);
    expect_end_by_with_the_mode_back(SIGTERM);
}

// In ticks, no sleep is longer than the tick (10 ms): a key waits no
// longer than that to be seen.
TEST_F(ProgramOnTerminal, TicksAreShort)
{
    const std::string note = testing::TempDir() + "sucet-ticks-" + std::to_string(getpid());
    unlink(note.c_str());
    extra_environment_ = {std::string("LD_PRELOAD=") + SUCET_POLL_REFUSING_TERMINALS,
                          "SUCET_POLL_TIMEOUT_NOTE=" + note,
                          "ASAN_OPTIONS=verify_asan_link_order=0"};
    leaked_descriptors_ = 1100;
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tty_.type("k");
    expect_exit_with_the_mode_back();
    const std::vector<int> timeouts = numbers_in(note);
    unlink(note.c_str());
    EXPECT_GT(timeouts.size(), 1U);
    EXPECT_TRUE(std::all_of(timeouts.begin(), timeouts.end(), [](int timeout_ms) {
        return timeout_ms >= 0 && timeout_ms <= 10;
    })) << "a sleep without end, or longer than the tick";
}

// A line typed while the program is stopped (SIGSTOP, so the program
// cannot see the stop) is not left for the shell when a signal then ends
// the wait: the mode is put back with what the terminal holds dropped.
TEST_F(ProgramOnTerminal, DropsWhatWasTypedWhileStoppedWhenASignalEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    kill(pid_, SIGSTOP);
    ASSERT_TRUE(test_support::wait_until_stopped(pid_));
    const std::string line = "echo typed while stopped\n";
    tty_.type(line);
    ASSERT_TRUE(tty_.wait_for_input_queued(static_cast<int>(line.size())));
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT);
    expect_end_by_with_the_mode_back(SIGTERM);
    EXPECT_EQ(tty_.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PollRefusingTerminals,
                         testing::Values(refusing_poll_case{"InSelect", 0},
                                         // The terminal 1023, the pipe's read end 1024:
                                         // only one fits select's sets.
                                         refusing_poll_case{"InTicksWherePipeIsPastFdSetSize",
                                                            1020},
                                         refusing_poll_case{"InTicksPastFdSetSize", 1100}),
                         test_support::row_name);

// The sanitizers' options that leave the faults to take their own way,
// not the sanitizer's report, which ends the program with a status
// instead.
const std::string faults_their_own_way =
    "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0";

// Ended by a signal during the wait, the program restores the terminal's
// mode and then ends by that same signal.
struct signal_case {
    std::string name;
    int signal;
    std::string typed; // the key that sends it, or empty for kill()
};

class SignalDuringWait : public ProgramOnTerminal,
                         public testing::WithParamInterface<signal_case> {};

TEST_P(SignalDuringWait, RestoresModeAndEndsBySameSignal)
{
    const signal_case& test = GetParam();
    extra_environment_ = {"ASAN_OPTIONS=" + faults_their_own_way};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    if (test.typed.empty()) {
        kill(pid_, test.signal);
    } else {
        tty_.type(test.typed);
    }
    const exit_report report = wait_for_exit();
    EXPECT_FALSE(report.exited);
    EXPECT_EQ(report.signal, test.signal);
    EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalDuringWait,
    testing::Values(
        signal_case{"CtrlC", SIGINT, "\x03"}, signal_case{"CtrlBackslash", SIGQUIT, "\x1c"},
        signal_case{"Terminate", SIGTERM, ""}, signal_case{"HangUp", SIGHUP, ""},
        signal_case{"User1", SIGUSR1, ""}, signal_case{"User2", SIGUSR2, ""},
        signal_case{"Alarm", SIGALRM, ""}, signal_case{"VirtualAlarm", SIGVTALRM, ""},
        signal_case{"Profiling", SIGPROF, ""}, signal_case{"CpuLimit", SIGXCPU, ""},
        signal_case{"FileSizeLimit", SIGXFSZ, ""}, signal_case{"BrokenPipe", SIGPIPE, ""},
        signal_case{"Abort", SIGABRT, ""}, signal_case{"InputOutputPossible", SIGIO, ""},
        signal_case{"LowestRealTime", SIGRTMIN, ""}, signal_case{"RealTime", SIGRTMIN + 1, ""},
        signal_case{"HighestRealTime", SIGRTMAX, ""},
        // Kept by the C library for itself, whose sigaction refuses them.
        signal_case{"TheCLibrarysFirstOwn", 32, ""}, signal_case{"TheCLibrarysSecondOwn", 33, ""},
        // Faults, as if of the program's own making.
        signal_case{"SegmentationFault", SIGSEGV, ""}, signal_case{"BusError", SIGBUS, ""},
        signal_case{"IllegalInstruction", SIGILL, ""},
        signal_case{"FloatingPointError", SIGFPE, ""}, signal_case{"BadSystemCall", SIGSYS, ""},
        signal_case{"Trap", SIGTRAP, ""}),
    test_support::row_name);

// A signal that comes while the mode is put back after the key ends the
// program by that signal, as one during the wait does: the shim makes the
// put-back (the second change of the mode) start late, and the signal
// comes meanwhile.
struct put_back_signal_case {
    std::string name;
    int signal;
};

class SignalDuringThePutBack : public ProgramOnTerminal,
                               public testing::WithParamInterface<put_back_signal_case> {};

TEST_P(SignalDuringThePutBack, EndsTheProgramByItOnceTheModeIsBack)
{
    const std::string note = testing::TempDir() + "sucet-late-put-back-" + std::to_string(getpid());
    unlink(note.c_str());
    extra_environment_ = {
        std::string("LD_PRELOAD=") + SUCET_TERMINAL_FAULTS, "SUCET_TERMINAL_FAULT=tcsetattr:2:LATE",
        "SUCET_TERMINAL_FAULT_NOTE=" + note, "ASAN_OPTIONS=verify_asan_link_order=0"};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    tty_.type("k");
    const bool putting_back = wait_for_lines(note, 1);
    unlink(note.c_str());
    ASSERT_TRUE(putting_back) << "the put-back did not begin";
    kill(pid_, GetParam().signal);
    expect_end_by_with_the_mode_back(GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalDuringThePutBack,
                         testing::Values(put_back_signal_case{"Terminate", SIGTERM},
                                         put_back_signal_case{"User1", SIGUSR1},
                                         put_back_signal_case{"LowestRealTime", SIGRTMIN},
                                         put_back_signal_case{"RealTime", SIGRTMIN + 6},
                                         put_back_signal_case{"TheCLibrarysOwn", 32}),
                         test_support::row_name);

// A storm of SIGCONT, each a job-control signal that the wait looks into,
// neither ends the wait nor leaves the mode changed, and a key still ends
// it. The storm goes on while the program ends. (LeakSanitizer's check at
// exit can stall under such a storm, so it is off for this test.)
TEST_F(ProgramOnTerminal, ASignalStormNeitherEndsTheWaitNorKeepsTheKeyOut)
{
    extra_environment_ = {"ASAN_OPTIONS=detect_leaks=0"};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    std::atomic<bool> storming{true};
    const pid_t program = pid_;
    std::thread storm([&storming, program] {
        while (storming) {
            kill(program, SIGCONT);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const char state_in_storm = test_support::process_state(program);
    tty_.type("k");
    // Not reaped until the storm is over, so that its process id is not
    // taken by another.
    const bool ended = test_support::wait_until_ended(program);
    storming = false;
    storm.join();
    EXPECT_NE(state_in_storm, 'Z') << "the storm ended the wait";
    EXPECT_TRUE(ended);
    expect_exit_with_the_mode_back();
}

// Many signals at once, however many, end the program by a fatal one with
// the mode put back: the handlers take them one at a time, rather than a
// frame each at once on the alternate stack, which would overflow it.
// Sent while the program is stopped, they are all pending when it is
// continued.
struct signal_burst_case {
    std::string name;
    bool while_stopped;
    std::vector<int> signals;
    int ends_by; // or 0: by one of those sent
};

class SignalBurst : public ProgramOnTerminal,
                    public testing::WithParamInterface<signal_burst_case> {};

TEST_P(SignalBurst, EndsByAFatalOneWithTheModeBack)
{
    const signal_burst_case& test = GetParam();
    // LeakSanitizer's check at exit can stall under many signals.
    extra_environment_ = {"ASAN_OPTIONS=detect_leaks=0:" + faults_their_own_way};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    if (test.while_stopped) {
        kill(pid_, SIGSTOP);
        ASSERT_TRUE(test_support::wait_until_stopped(pid_));
    }
    for (const int signal_number : test.signals) {
        kill(pid_, signal_number);
    }
    if (test.while_stopped) {
        kill(pid_, SIGCONT);
    }
    const exit_report report = wait_for_exit();
    EXPECT_FALSE(report.exited);
    if (test.ends_by != 0) {
        EXPECT_EQ(report.signal, test.ends_by);
    } else {
        EXPECT_NE(std::find(test.signals.begin(), test.signals.end(), report.signal),
                  test.signals.end())
            << "ended by signal " << report.signal;
    }
    EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
}

// The real-time signals from the lowest on, this many.
std::vector<int> real_time_signals(int count)
{
    std::vector<int> signals;
    for (int signal_number = SIGRTMIN; signal_number < SIGRTMIN + count; ++signal_number) {
        signals.push_back(signal_number);
    }
    return signals;
}

// Every signal a process can catch, in order, the C library's own among
// them.
std::vector<int> every_catchable_signal()
{
    std::vector<int> signals;
    for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
        if (signal_number != SIGKILL && signal_number != SIGSTOP) {
            signals.push_back(signal_number);
        }
    }
    return signals;
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalBurst,
                         testing::Values(signal_burst_case{"ThirtyRealTimeSignalsWhileStopped",
                                                           true, real_time_signals(30), SIGRTMIN},
                                         signal_burst_case{"EveryCatchableSignalWhileStopped", true,
                                                           every_catchable_signal(), 0},
                                         signal_burst_case{"EveryCatchableSignal", false,
                                                           every_catchable_signal(), 0}),
                         test_support::row_name);

// Under the sanitizers, a fault in the wait still reaches their handler,
// which reports it, after the mode is back: the guard hands it on to the
// action that was there before, not to the default one.
class UnderTheSanitizers : public ProgramOnTerminal {
protected:
    void SetUp() override
    {
        if (!test_support::sucet_uses_address_sanitizer()) {
            GTEST_SKIP() << "a build without the sanitizers";
        }
    }
};

TEST_F(UnderTheSanitizers, AFaultInTheWaitStillGetsTheirReport)
{
    extra_environment_ = {"ASAN_OPTIONS=handle_segv=1:detect_leaks=0"};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    kill(pid_, SIGSEGV);
    EXPECT_TRUE(tty_.wait_for_screen("AddressSanitizer: SEGV"));
    // The sanitizer's own status after its report, not the signal.
    expect_exit_with_the_mode_back(1);
}

// A Ctrl-Z whose put-back fails every try leaves the key mode in force as
// far as the program knows (the stop itself is discarded: the program runs
// as an orphaned process group), and a fault after it still puts the mode
// it first found back.
TEST_F(ProgramOnTerminal, AFaultAfterAFailedPutBackStillPutsTheModeBack)
{
    const std::string note = testing::TempDir() + "sucet-put-back-" + std::to_string(getpid());
    unlink(note.c_str());
    extra_environment_ = {std::string("LD_PRELOAD=") + SUCET_TERMINAL_FAULTS,
                          "SUCET_TERMINAL_FAULT=tcsetattr:2-9:EIO",
                          "SUCET_TERMINAL_FAULT_NOTE=" + note,
                          "ASAN_OPTIONS=verify_asan_link_order=0:handle_segv=0"};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    tty_.type("\x1a");
    const bool every_try_failed = wait_for_lines(note, 8);
    unlink(note.c_str());
    ASSERT_TRUE(every_try_failed) << "the put-back was not tried eight times";
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    kill(pid_, SIGSEGV);
    expect_end_by_with_the_mode_back(SIGSEGV);
}

// A signal that comes while the wait sleeps at the very end of the stack
// (the shim's poll sleeps with under 2 KiB left) is noted on the
// alternate stack, as no signal's frame fits there, and ends the program
// as usual.
TEST_F(ProgramOnTerminal, ASignalAtTheEndOfTheStackIsNotedOnTheAlternateOne)
{
    stack_limit_ = 1024L * 1024;
    extra_environment_ = {std::string("LD_PRELOAD=") + SUCET_TERMINAL_FAULTS,
                          "SUCET_TERMINAL_FAULT=poll:1:DEEP",
                          "ASAN_OPTIONS=verify_asan_link_order=0:handle_segv=0"};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    kill(pid_, SIGTERM);
    expect_end_by_with_the_mode_back(SIGTERM);
}

// A fault during the wait ends the program by its signal, as it would,
// with the terminal's mode put back first: one the program makes (the
// shim's poll overflows the stack, aborts, traps, or queues the program a
// fault's signal that no instruction makes again), or one sent by
// another process. Its signal ignored when the program started, a real
// fault is the program's own all the same, as the system makes it. The
// guard's put-back is tried as often as the wait's, and where every try
// fails the fault still ends the program.
struct fault_case {
    std::string name;
    std::string planted;      // the shim's fault
    std::vector<int> ignored; // ignored when the program starts
    int sent;                 // sent to the sleeping wait, or 0
    int ends_by;
    bool mode_back = true;
};

class FaultInTheWait : public ProgramOnTerminal, public testing::WithParamInterface<fault_case> {};

TEST_P(FaultInTheWait, EndsTheProgramByItsSignalWithTheModeBack)
{
    const fault_case& test = GetParam();
    ignored_signals_ = test.ignored;
    extra_environment_ = {std::string("LD_PRELOAD=") + SUCET_TERMINAL_FAULTS,
                          "SUCET_TERMINAL_FAULT=" + test.planted,
                          "ASAN_OPTIONS=verify_asan_link_order=0:" + faults_their_own_way};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    if (test.sent != 0) {
        ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
        kill(pid_, test.sent);
    }
    const exit_report report = wait_for_exit();
    EXPECT_FALSE(report.exited);
    EXPECT_EQ(report.signal, test.ends_by);
    EXPECT_EQ(same_mode(tty_.mode(), mode_before_), test.mode_back);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultInTheWait,
    testing::Values(
        fault_case{"StackOverflow", "poll:1:OVERFLOW", {}, 0, SIGSEGV},
        fault_case{"StackOverflowWithItsSignalIgnored", "poll:1:OVERFLOW", {SIGSEGV}, 0, SIGSEGV},
        // A failed _FORTIFY_SOURCE check of poll's, a failed assertion,
        // std::terminate.
        fault_case{"Abort", "poll:1:ABORT", {}, 0, SIGABRT},
        fault_case{"AbortWithItsSignalIgnored", "poll:1:ABORT", {SIGABRT}, 0, SIGABRT},
        fault_case{"TrapWithItsSignalIgnored", "poll:1:INT3", {SIGTRAP}, 0, SIGTRAP},
        fault_case{"QueuedSegmentationFault", "poll:1:SEGV_MAPERR", {}, 0, SIGSEGV},
        fault_case{"QueuedIllegalInstruction", "poll:1:ILL_ILLOPC", {}, 0, SIGILL},
        fault_case{"QueuedDivisionByZero", "poll:1:FPE_INTDIV", {}, 0, SIGFPE},
        fault_case{"MemoryErrorFoundInTheBackground", "poll:1:BUS_MCEERR_AO", {}, 0, SIGBUS},
        fault_case{"QueuedSegmentationFaultWithItsSignalIgnored",
                   "poll:1:SEGV_MAPERR",
                   {SIGSEGV},
                   0,
                   SIGSEGV},
        // The calls of tcsetattr: 1 set the key mode; the guard's put-back
        // is 2 and on.
        fault_case{"SentWhileTheGuardsPutBackFailsOnce", "tcsetattr:2:EIO", {}, SIGSEGV, SIGSEGV},
        fault_case{
            "SentWhileTheGuardsPutBackFailsTwice", "tcsetattr:2-3:EIO", {}, SIGSEGV, SIGSEGV},
        fault_case{"SentWhileTheGuardsPutBackFailsAllButItsLastTry",
                   "tcsetattr:2-8:EIO",
                   {},
                   SIGBUS,
                   SIGBUS},
        fault_case{"SentWhileTheGuardsPutBackFailsEveryTry",
                   "tcsetattr:2+:EIO",
                   {},
                   SIGSEGV,
                   SIGSEGV,
                   false}),
    test_support::row_name);

// On a stack of 16 KiB (ulimit -s 16) the whole program runs, the wait
// too, where poll watches the terminal and where it refuses to (select):
// a key ends it with the mode put back.
struct small_stack_case {
    std::string name;
    std::vector<std::string> environment;
};

class SmallStack : public ProgramOnTerminal, public testing::WithParamInterface<small_stack_case> {
protected:
    void SetUp() override
    {
        if (test_support::sucet_uses_address_sanitizer()) {
            GTEST_SKIP() << "the sanitizers' own frames need a larger stack";
        }
    }
};

TEST_P(SmallStack, TheWaitEndsByAKeyWithTheModeBack)
{
    extra_environment_ = GetParam().environment;
    stack_limit_ = 16L * 1024;
    ASSERT_NO_FATAL_FAILURE(start(false, "3 1 2 3 4 5 6\n"));
    ASSERT_TRUE(tty_.wait_for_screen(result_line));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    tty_.type("k");
    expect_exit_with_the_mode_back();
}

// Stopped on a small stack, ten signals, then continued: each is taken on
// its own, and the first ends the program with the mode back.
TEST_P(SmallStack, TenSignalsWhileStoppedEndItWithTheModeBack)
{
    extra_environment_ = GetParam().environment;
    stack_limit_ = 16L * 1024;
    ASSERT_NO_FATAL_FAILURE(start(false, "3 1 2 3 4 5 6\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    kill(pid_, SIGSTOP);
    ASSERT_TRUE(test_support::wait_until_stopped(pid_));
    for (const int signal_number : real_time_signals(10)) {
        kill(pid_, signal_number);
    }
    kill(pid_, SIGCONT);
    expect_end_by_with_the_mode_back(SIGRTMIN);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallStack,
                         testing::Values(small_stack_case{"WherePollWatchesTheTerminal", {}},
                                         small_stack_case{"WherePollRefusesTerminals",
                                                          {std::string("LD_PRELOAD=") +
                                                           SUCET_POLL_REFUSING_TERMINALS}}),
                         test_support::row_name);

// A signal that was ignored when the program started (SIGHUP under nohup)
// stays ignored: the wait goes on, and a key ends it as usual. SIGINT or
// SIGQUIT alone ignored is not a job started with & by a script, which
// ignores both: the wait happens.
struct ignored_signal_case {
    std::string name;
    int signal;
    // Queued (sigqueue's SI_QUEUE) with the program's own process id
    // written in as the sender's, which the kernel leaves to the sender.
    bool in_the_programs_name = false;
};

class IgnoredSignal : public ProgramOnTerminal,
                      public testing::WithParamInterface<ignored_signal_case> {};

TEST_P(IgnoredSignal, StaysIgnoredAndTheWaitHappens)
{
    ignored_signals_ = {GetParam().signal};
    // The sanitizers' own handlers would take the faults' signals over.
    extra_environment_ = {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0"};
    ASSERT_NO_FATAL_FAILURE(start(false, "1 1 1\n"));
    ASSERT_NO_FATAL_FAILURE(expect_asleep_in_the_wait());
    if (GetParam().in_the_programs_name) {
        siginfo_t info{};
        info.si_signo = GetParam().signal;
        info.si_code = SI_QUEUE;
        info.si_pid = pid_;
        info.si_uid = getuid();
        ASSERT_EQ(syscall(SYS_rt_sigqueueinfo, pid_, GetParam().signal, &info), 0);
    } else {
        kill(pid_, GetParam().signal);
    }
    expect_wait_until_key();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredSignal,
    testing::Values(ignored_signal_case{"HangUp", SIGHUP},
                    ignored_signal_case{"InterruptAlone", SIGINT},
                    ignored_signal_case{"QuitAlone", SIGQUIT},
                    // Sent by another process, a fault's signal
                    // is no fault of the program's.
                    ignored_signal_case{"SegmentationFault", SIGSEGV},
                    ignored_signal_case{"BusError", SIGBUS}, ignored_signal_case{"Abort", SIGABRT},
                    ignored_signal_case{"SegmentationFaultQueuedInTheProgramsName", SIGSEGV, true}),
    test_support::row_name);

// The result sent to a pipe (or a file) is not on the screen, and another
// program of the same job may own the terminal: the program ends without a
// key and never touches the terminal's mode, which would also have dropped
// what was typed ahead.
TEST(ProgramWithOutputElsewhere, EndsWithoutAKeyAndLeavesTheTerminalAlone)
{
    pseudo_terminal tty;
    const termios mode_before = tty.mode();
    tty.type("typed ahead");
    std::array<int, 2> output{-1, -1};
    test_support::make_pipe(output);
    test_support::child_setup setup;
    setup.stdout_fd = output[1];
    setup.stderr_fd = tty.terminal_fd();
    setup.controlling_terminal = tty.name();
    std::array<int, 2> input{-1, -1};
    test_support::make_pipe(input);
    setup.stdin_fd = input[0];
    const pid_t pid = test_support::spawn_sucet(setup);
    close(input[0]);
    close(output[1]);
    ASSERT_EQ(write(input[1], "1 1 2\n", 6), 6);
    close(input[1]);
    const exit_report report = test_support::wait_for_exit(pid, patience);
    std::string sent;
    std::array<char, 256> chunk{};
    for (ssize_t got = 0; (got = read(output[0], chunk.data(), chunk.size())) > 0;) {
        sent.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(output[0]);
    EXPECT_TRUE(report.exited);
    EXPECT_EQ(report.exit_status, 0);
    EXPECT_NE(sent.find("Sucet poli a a b je:\n3 \n"), std::string::npos) << sent;
    EXPECT_TRUE(same_mode(tty.mode(), mode_before));
    EXPECT_EQ(tty.unread_input(), "typed ahead");
}

// Standard input, output and error all on the terminal.
test_support::child_setup all_streams_on(const pseudo_terminal& tty)
{
    test_support::child_setup setup;
    setup.stdin_fd = tty.terminal_fd();
    setup.stdout_fd = tty.terminal_fd();
    setup.stderr_fd = tty.terminal_fd();
    return setup;
}

// Closing the window during the wait ends the program as the hang-up it
// is, also when the terminal reads as ended before any SIGHUP comes: here
// the session leader is a shell that survives the hang-up, as a terminal
// emulator's shell may, so the kernel sends the program no SIGHUP at all.
// Immune to the hang-up (SIGHUP ignored from the start, as by trap '' HUP),
// the program ends the wait and exits with its own status.
struct hang_up_case {
    std::string name;
    bool hang_up_ignored;
    exit_report expected;
    bool poll_refuses_terminals = false;
};

class ProgramWithTerminalClosed : public testing::TestWithParam<hang_up_case> {};

TEST_P(ProgramWithTerminalClosed, EndsAsTheHangUpSays)
{
    const hang_up_case& test = GetParam();
    pseudo_terminal tty;
    test_support::child_setup setup = all_streams_on(tty);
    setup.controlling_terminal = tty.name();
    if (test.hang_up_ignored) {
        setup.ignored_signals = {SIGHUP}; // which the shell, too, cannot trap then
    }
    if (test.poll_refuses_terminals) {
        setup.extra_environment = {std::string("LD_PRELOAD=") + SUCET_POLL_REFUSING_TERMINALS,
                                   "ASAN_OPTIONS=verify_asan_link_order=0"};
    }
    const pid_t shell = test_support::spawn_process({"/bin/sh", "-c",
                                                     "trap : HUP; echo 1 1 2 | " +
                                                         test_support::sucet_shell_command() +
                                                         "; status=$?; exit $status"},
                                                    setup);
    ASSERT_TRUE(tty.wait_for_key_mode());
    tty.hang_up();
    const exit_report report = test_support::wait_for_exit(shell, patience);
    EXPECT_TRUE(report.exited);
    EXPECT_EQ(report.exit_status, test.expected.exit_status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramWithTerminalClosed,
    testing::Values(
        hang_up_case{"ByTheHangUp", false, {true, 128 + SIGHUP, 0}},
        hang_up_case{"WithItsOwnStatusWhenHangUpIsIgnored", true, {true, 0, 0}},
        hang_up_case{"ByTheHangUpWherePollRefusesTerminals", false, {true, 128 + SIGHUP, 0}, true}),
    test_support::row_name);

// A terminal on standard input is not a controlling terminal: with none, the
// wait returns at once instead of reading standard input.
TEST(ProgramWithoutControllingTerminal, ReturnsAtOnceEvenWithTerminalInput)
{
    pseudo_terminal tty;
    const pid_t pid = test_support::spawn_sucet(all_streams_on(tty));
    tty.type("1 1 1\n");
    ASSERT_TRUE(tty.wait_for_screen("2 \r\n"));
    const exit_report report = test_support::wait_for_exit(pid, patience);
    EXPECT_EQ(report.exit_status, 0);
}

} // namespace

// The built program on a real pseudo-terminal that is its controlling
// terminal: prompts before each read, the closing key wait, and the
// terminal's mode afterwards.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "child_process.h"

namespace {

// Generous, for a loaded machine: a test waits this long for the program
// to reach a state before it fails.
constexpr std::chrono::seconds patience{20};
constexpr std::chrono::milliseconds poll_interval{2};
using test_support::exit_report;

// The parent keeps the terminal's master side to type and to read the
// screen, and a descriptor of its own on the terminal to watch the mode.
class pseudo_terminal {
public:
    pseudo_terminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        name_ = ptsname(master_);
        terminal_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal_ < 0) {
            throw std::runtime_error("cannot open " + name_);
        }
    }
    ~pseudo_terminal()
    {
        close(terminal_);
        close(master_);
    }
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] int terminal_fd() const { return terminal_; }

    void type(const std::string& keys) const
    {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads the screen until it shows text; false when it does not in time.
    bool wait_for_screen(const std::string& text)
    {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        while (screen_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            read_screen(50);
        }
        return true;
    }

    // What the screen shows after text, once the program has fallen silent.
    std::string screen_after(const std::string& text)
    {
        while (read_screen(100)) {
        }
        const std::size_t at = screen_.find(text);
        return at == std::string::npos ? "<not shown>" : screen_.substr(at + text.size());
    }

    [[nodiscard]] termios mode() const
    {
        termios current{};
        tcgetattr(terminal_, &current);
        return current;
    }

    // The program has switched the terminal to take a single key.
    [[nodiscard]] bool wait_for_key_mode() const
    {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        while ((mode().c_lflag & ICANON) != 0) {
            if (std::chrono::steady_clock::now() > give_up) {
                return false;
            }
            std::this_thread::sleep_for(poll_interval);
        }
        return true;
    }

    // Input still waiting on the terminal: what a shell would read next.
    [[nodiscard]] std::string unread_input() const
    {
        termios raw = mode();
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(terminal_, TCSANOW, &raw);
        char buffer[256];
        const ssize_t got = read(terminal_, buffer, sizeof buffer);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
    }

private:
    bool read_screen(int timeout_ms)
    {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        screen_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    int terminal_ = -1;
    std::string name_;
    std::string screen_;
};

bool same_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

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
        const exit_report report = test_support::wait_for_exit(pid_, patience);
        pid_ = -1;
        return report;
    }

    [[nodiscard]] bool still_running() const
    {
        exit_report ignored;
        return !test_support::has_exited(pid_, ignored);
    }

    pseudo_terminal tty_;
    termios mode_before_{};
    pid_t pid_ = -1;
};

TEST_F(ProgramOnTerminal, PromptsBeforeEachReadThenOneKeyWithoutEchoEndsIt)
{
    start(true);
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
    start(false, "2 1 x\n");
    ASSERT_TRUE(tty_.wait_for_key_mode());
    EXPECT_TRUE(tty_.wait_for_screen("Chyba: 2. prvok pola a"));
    tty_.type("q");
    const exit_report report = wait_for_exit();
    EXPECT_EQ(report.exit_status, 1);
    EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
}

// Numbers the dialog left unread, on the terminal or in a redirected
// standard input, are not a key press.
struct unread_input_case {
    std::string name;
    bool input_from_terminal;
    std::string piped_input;
    std::string typed_ahead;
};

void PrintTo(const unread_input_case& test, std::ostream* out)
{
    *out << test.name;
}

class UnreadInput : public ProgramOnTerminal,
                    public testing::WithParamInterface<unread_input_case> {};

TEST_P(UnreadInput, DoesNotEndTheWait)
{
    const unread_input_case& test = GetParam();
    start(test.input_from_terminal, test.piped_input, test.typed_ahead);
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
    [](const auto& test_info) { return test_info.param.name; });

// A key that sends several bytes is one press, and none of its bytes is left
// for the shell.
struct key_case {
    std::string name;
    std::string bytes;
};

void PrintTo(const key_case& test, std::ostream* out)
{
    *out << test.name;
}

class KeyPress : public ProgramOnTerminal, public testing::WithParamInterface<key_case> {};

TEST_P(KeyPress, EndsTheWaitAndLeavesNothingBehind)
{
    start(false, "1 1 1\n");
    ASSERT_TRUE(tty_.wait_for_key_mode());
    tty_.type(GetParam().bytes);
    const exit_report report = wait_for_exit();
    EXPECT_EQ(report.exit_status, 0);
    EXPECT_TRUE(same_mode(tty_.mode(), mode_before_));
    EXPECT_EQ(tty_.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyPress,
                         testing::Values(key_case{"Letter", "q"}, key_case{"Enter", "\r"},
                                         key_case{"ArrowUp", "\x1b[A"}, key_case{"F5", "\x1b[15~"},
                                         key_case{"LetterZWithCaron", "\xc5\xbe"}),
                         [](const auto& test_info) { return test_info.param.name; });

// Ended by a signal during the wait, the program restores the terminal's
// mode and then ends by that same signal.
struct signal_case {
    std::string name;
    int signal;
    std::string typed; // the key that sends it, or empty for kill()
};

void PrintTo(const signal_case& test, std::ostream* out)
{
    *out << test.name;
}

class SignalDuringWait : public ProgramOnTerminal,
                         public testing::WithParamInterface<signal_case> {};

TEST_P(SignalDuringWait, RestoresModeAndEndsBySameSignal)
{
    const signal_case& test = GetParam();
    start(false, "1 1 1\n");
    ASSERT_TRUE(tty_.wait_for_key_mode());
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

INSTANTIATE_TEST_SUITE_P(Cases, SignalDuringWait,
                         testing::Values(signal_case{"CtrlC", SIGINT, "\x03"},
                                         signal_case{"CtrlBackslash", SIGQUIT, "\x1c"},
                                         signal_case{"Terminate", SIGTERM, ""},
                                         signal_case{"HangUp", SIGHUP, ""}),
                         [](const auto& test_info) { return test_info.param.name; });

// A terminal on standard input is not a controlling terminal: with none, the
// wait returns at once instead of reading standard input.
TEST(ProgramWithoutControllingTerminal, ReturnsAtOnceEvenWithTerminalInput)
{
    pseudo_terminal tty;
    test_support::child_setup setup;
    setup.stdin_fd = tty.terminal_fd();
    setup.stdout_fd = tty.terminal_fd();
    setup.stderr_fd = tty.terminal_fd();
    const pid_t pid = test_support::spawn_sucet(setup);
    tty.type("1 1 1\n");
    ASSERT_TRUE(tty.wait_for_screen("2 \r\n"));
    const exit_report report = test_support::wait_for_exit(pid, patience);
    EXPECT_EQ(report.exit_status, 0);
}

} // namespace

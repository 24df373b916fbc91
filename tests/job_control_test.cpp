// The key wait under a job-control shell. The program runs as a job of a
// real interactive shell on a pseudo-terminal, driven as a person would:
// Ctrl-Z, fg, bg, kill %1 and jobs started in the background. (A child
// started in a session of its own is an orphaned process group, where the
// system discards terminal stop signals: only a shell makes them real.)
//
// bash mends the terminal itself when a job stops or is killed; dash does
// not, so under dash the terminal shows exactly what the program left.

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "case_names.h"
#include "child_process.h"
#include "pseudo_terminal.h"

namespace {

using test_support::PrintTo;

using test_support::patience;
using test_support::pseudo_terminal;
using test_support::same_mode;

enum class shell { bash, dash, zsh };

// Typed after a command, this shows its status; the quotes keep the typed
// line itself from matching.
const std::string show_status = R"(; echo "[st""atus $?]")";

std::string status_shown(int status)
{
    return "[status " + std::to_string(status) + "]";
}

struct job_case;

class JobControl : public testing::TestWithParam<job_case> {
public:
    // Where the shell is missing or does not start, the case is skipped,
    // naming it; where SUCET_TEST_EVERY_SHELL is set (CI, which installs
    // them all), it fails.
    static void shell_unusable(const std::string& why)
    {
        if (std::getenv("SUCET_TEST_EVERY_SHELL") != nullptr) {
            FAIL() << why;
        }
        GTEST_SKIP() << why;
    }

    static std::optional<std::string> found_on_path(const std::string& name)
    {
        const char* const path = std::getenv("PATH");
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        for (std::size_t start = 0; start <= folders.size();) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (end > start && access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            start = end + 1;
        }
        return std::nullopt;
    }

    void start_shell(shell which, bool fixed_stack_start = false)
    {
        shell_ = which;
        const std::string name = which == shell::bash  ? "bash"
                                 : which == shell::zsh ? "zsh"
                                                       : "dash";
        const std::optional<std::string> shell_path = found_on_path(name);
        if (!shell_path) {
            shell_unusable(name + " is not installed (not on PATH)");
            return;
        }
        initial_mode_ = tty_.mode();
        input_path_ = scratch_file("1 1 2\n");
        output_path_ = scratch_file("");
        test_support::child_setup setup;
        setup.stdin_fd = tty_.terminal_fd();
        setup.stdout_fd = tty_.terminal_fd();
        setup.stderr_fd = tty_.terminal_fd();
        setup.controlling_terminal = tty_.name();
        setup.fixed_stack_start = fixed_stack_start;
        // No start-up files, no line-editing escapes, a plain prompt.
        setup.extra_environment = {"PS1=$ ", "TERM=dumb", "INPUTRC=/dev/null",
                                   "ENV=", "HISTFILE=/dev/null"};
        const std::vector<std::string> command =
            which == shell::bash
                ? std::vector<std::string>{*shell_path, "--norc", "--noprofile", "-i"}
            : which == shell::zsh ? std::vector<std::string>{*shell_path, "-f", "-i"}
                                  : std::vector<std::string>{*shell_path, "-i"};
        shell_pid_ = test_support::spawn_process(command, setup);
        run(R"(echo "rea""dy")");
        const bool ready = tty_.wait_for_screen_while("ready\r\n", 0, [this] {
            const char state = test_support::process_state(shell_pid_);
            return state != 'Z' && state != '\0';
        });
        if (!ready) {
            const char state = test_support::process_state(shell_pid_);
            if (state == 'Z' || state == '\0') {
                shell_unusable(name + " (" + *shell_path + ") did not start; it wrote:\n" +
                               tty_.screen_from(0));
                return;
            }
            FAIL() << name << " started but never answered; the screen:\n" << tty_.screen_from(0);
        }
    }

    void TearDown() override
    {
        if (shell_pid_ > 1) {
            kill(shell_pid_, SIGKILL);
            (void)test_support::wait_for_exit(shell_pid_, patience);
        }
        if (job_pid_ > 1) {
            kill(job_pid_, SIGKILL);
        }
        for (const std::string& path : {input_path_, output_path_}) {
            if (!path.empty()) {
                unlink(path.c_str());
            }
        }
    }

    static std::string scratch_file(const std::string& text)
    {
        std::string path = testing::TempDir() + "sucet-job-XXXXXX";
        const int fd = mkstemp(path.data());
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        return path;
    }

    void run(const std::string& line) const
    {
        if (!failed()) {
            tty_.type(line + "\n");
        }
    }

    // After a fatal failure in one of these helpers, the ones that follow do
    // nothing: the scenario ends at once instead of waiting out each step.
    [[nodiscard]] static bool failed() { return testing::Test::HasFatalFailure(); }

    // The job just started in the background, whose process id the shell
    // has shown as "[job PID]", is stopped by the system.
    void expect_background_job_stopped()
    {
        if (failed()) {
            return;
        }
        ASSERT_TRUE(tty_.wait_for_screen("[job ", seen_));
        const std::size_t at = tty_.screen_from(0).find("[job ", seen_) + 5;
        ASSERT_TRUE(tty_.wait_for_screen("]", at));
        const std::string shown = tty_.screen_from(at);
        job_pid_ = std::stoi(shown.substr(0, shown.find(']')));
        seen_ = tty_.screen_end();
        ASSERT_TRUE(test_support::wait_until_stopped(job_pid_)) << "the job did not stop";
    }

    // Waits for text to appear from here on; the next wait starts after it.
    void expect_screen(const std::string& text) { expect_screen_since(text, seen_); }

    // Waits for text to appear from an earlier place on the screen (see
    // screen_place); the next wait starts after what the screen shows then.
    void expect_screen_since(const std::string& text, std::size_t place)
    {
        if (failed()) {
            return;
        }
        ASSERT_TRUE(tty_.wait_for_screen(text, place)) << "not shown: " << text << "\nscreen:\n"
                                                       << tty_.screen_from(0);
        seen_ = tty_.screen_end();
    }

    // Where the next wait for the screen starts.
    [[nodiscard]] std::size_t screen_place() const { return seen_; }

    // The program as the shell is to start it, with the case's environment
    // (a shim to preload) before it.
    [[nodiscard]] std::string program() const
    {
        return environment_ + test_support::sucet_shell_command();
    }

    // The program in the foreground, its result shown, asleep in its wait
    // for a key: a signal sent from here on interrupts that sleep, never
    // the steps before it.
    void start_in_foreground()
    {
        if (failed()) {
            return;
        }
        const std::string command = program() + " < " + input_path_;
        // Set up in a subshell that then becomes the program: SIGCONT
        // ignored, as a program may inherit it, or a small stack.
        run((subshell_setup_.empty() ? command
                                     : "(" + subshell_setup_ + " exec env " + command + ")") +
            show_status);
        expect_screen("Sucet poli a a b je:\r\n3 \r\n");
        ASSERT_TRUE(tty_.wait_for_key_mode());
        job_pid_ = tty_.foreground_process_group(); // the job is the program alone
        ASSERT_GT(job_pid_, 1) << "no job in the foreground";
        expect_key_mode();
    }

    // The job's process has ended. It counts as ended once it is a zombie:
    // bash, having just continued a job in order to kill it, can miss its
    // end and leave it unreaped until later.
    [[nodiscard]] bool job_has_ended() const
    {
        return kill(job_pid_, 0) != 0 || test_support::process_state(job_pid_) == 'Z';
    }

    void expect_job_gone() const
    {
        if (failed()) {
            return;
        }
        ASSERT_GT(job_pid_, 1);
        const auto give_up = std::chrono::steady_clock::now() + patience;
        while (!job_has_ended()) {
            ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the job is still there";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The program waiting in the foreground, then stopped by Ctrl-Z.
    void stop_with_ctrl_z()
    {
        if (failed()) {
            return;
        }
        start_in_foreground();
        tty_.type("\x1a");
        expect_screen(status_shown(128 + SIGTSTP));
    }

    // In the key mode, and where the job's process is known, asleep in the
    // wait again, so that what is typed or sent next meets the wait itself.
    void expect_key_mode() const
    {
        if (failed()) {
            return;
        }
        ASSERT_TRUE(tty_.wait_for_key_mode()) << "the wait is not in the key mode";
        if (job_pid_ > 1) {
            // A job stopped with the key mode on (its put-back failed) is
            // in that mode before fg has continued it.
            const auto give_up = std::chrono::steady_clock::now() + patience;
            while (test_support::process_state(job_pid_) == 'T' &&
                   std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(test_support::poll_interval);
            }
            ASSERT_TRUE(test_support::wait_until_waiting(job_pid_))
                << "not asleep in the wait (state " << test_support::process_state(job_pid_) << ")";
        }
    }

    // Under dash nothing but the program sets the mode: it must be the
    // terminal's mode from before. (bash sets its own mode at its prompt.)
    void expect_initial_mode_under_dash() const
    {
        if (shell_ == shell::dash) {
            EXPECT_TRUE(tty_.wait_for_mode(
                [this](const termios& mode) { return same_mode(mode, initial_mode_); }));
        }
    }

    // One key with no Enter ends the wait; the key is not shown. The key is
    // one that no text on the screen has (the scratch files' names have
    // letters and digits).
    void press_key_and_expect_exit()
    {
        if (failed()) {
            return;
        }
        const std::size_t before_key = tty_.screen_end();
        tty_.type("#");
        expect_screen(status_shown(0));
        const std::string shown = tty_.screen_from(before_key);
        EXPECT_EQ(shown.find('#'), std::string::npos) << "the key was echoed: " << shown;
    }

    [[nodiscard]] std::string output_file() const
    {
        std::string text;
        if (FILE* file = std::fopen(output_path_.c_str(), "rb")) {
            std::array<char, 256> chunk{};
            const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
            text.assign(chunk.data(), got);
            (void)std::fclose(file);
        }
        return text;
    }

    pseudo_terminal tty_;
    shell shell_ = shell::bash;
    std::string environment_;    // assignments before the program's command
    std::string subshell_setup_; // commands before the program, in its subshell
    termios initial_mode_{};
    pid_t shell_pid_ = -1;
    pid_t job_pid_ = -1;
    std::size_t seen_ = 0;
    std::string input_path_;
    std::string output_path_;
};

struct job_case {
    std::string name;
    shell under;
    std::function<void(JobControl&)> scenario;
    std::string environment{}; // assignments before the program's command
    bool small_stack = false;  // 16 KiB (ulimit -s 16)
};

TEST_P(JobControl, KeyWaitTakesPartInJobControl)
{
    if (GetParam().small_stack) {
        if (test_support::sucet_uses_address_sanitizer()) {
            GTEST_SKIP() << "the sanitizers' own frames need a larger stack";
        }
        subshell_setup_ = "ulimit -s 16;";
    }
    environment_ = GetParam().environment;
    start_shell(GetParam().under, GetParam().small_stack);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    GetParam().scenario(*this);
}

// Ctrl-Z during the wait: the mode is put back before the job stops, and
// fg brings the wait back, in the key mode again.
void stop_then_fg(JobControl& t)
{
    t.stop_with_ctrl_z();
    t.expect_initial_mode_under_dash();
    t.run("fg" + show_status);
    t.expect_key_mode();
    t.press_key_and_expect_exit();
    t.expect_initial_mode_under_dash();
}

// Killed while stopped: the job is gone at once, ended by that signal, as
// the shell reports at its next prompt ("Terminated", where a job that
// exited by itself is "Done"). (bash continues a stopped job it signals,
// so that the signal takes effect; dash leaves that to the user, for any
// program.)
void stop_then_kill(JobControl& t)
{
    t.stop_with_ctrl_z();
    t.run("kill %1");
    t.expect_job_gone();
    // bash reports the end at a prompt once it has reaped the job, which it
    // may miss until another child of its own ends.
    t.run("/bin/true");
    t.expect_screen("Terminated");
    t.expect_initial_mode_under_dash();
}

// Continued in the background: the wait ends without a key, and without
// touching the terminal.
void stop_then_bg(JobControl& t)
{
    t.stop_with_ctrl_z();
    t.run("bg; wait %1" + show_status);
    t.expect_screen(status_shown(0));
    t.expect_initial_mode_under_dash();
}

// Stopped by SIGSTOP, which cannot be caught: dash leaves the terminal in
// the key mode. Continued in the background, the program puts its mode back
// from there, which must not stop it again (SIGTTOU).
void sigstop_then_bg(JobControl& t)
{
    t.start_in_foreground();
    ASSERT_GT(t.job_pid_, 1);
    kill(t.job_pid_, SIGSTOP);
    t.expect_screen(status_shown(128 + SIGSTOP));
    t.run("bg; wait %1" + show_status);
    t.expect_screen(status_shown(0));
    t.expect_initial_mode_under_dash();
}

// Ctrl-Z and fg with SIGCONT ignored (dash passes on an ignored signal):
// only the stop's own way, not SIGCONT's note, can set the key mode again.
void stop_then_fg_with_continue_ignored(JobControl& t)
{
    t.subshell_setup_ = "trap '' CONT;";
    stop_then_fg(t);
}

// Stopped by SIGSTOP, which it cannot see, then brought back by fg: the
// shell has set its own mode meanwhile, and the program sets the key mode
// again, so that one key without Enter ends the wait, unechoed.
void sigstop_then_fg(JobControl& t)
{
    t.start_in_foreground();
    ASSERT_GT(t.job_pid_, 1);
    kill(t.job_pid_, SIGSTOP);
    t.expect_screen(status_shown(128 + SIGSTOP));
    t.run("fg" + show_status);
    t.expect_key_mode();
    t.press_key_and_expect_exit();
}

// The same on a terminal without flow control (stty -ixon), where the
// shell's mode and the key mode differ only in their local flags.
void sigstop_then_fg_without_flow_control(JobControl& t)
{
    t.run("stty -ixon");
    sigstop_then_fg(t);
}

// Started in the background: it writes its result and ends by itself.
void started_in_background(JobControl& t)
{
    t.run(t.program() + " < " + t.input_path_ + " > " + t.output_path_ + " & wait %1" +
          show_status);
    t.expect_screen(status_shown(0));
    EXPECT_NE(t.output_file().find("Sucet poli a a b je:\n3 \n"), std::string::npos)
        << t.output_file();
    t.expect_initial_mode_under_dash();
}

// Started in the background with its input at the terminal: the system
// stops it at its first read, as any program; after fg it reads what is
// typed and waits for a key as usual.
void started_in_background_then_fg(JobControl& t)
{
    // Brought to the foreground once the system has stopped it at its read.
    // Its prompt comes before its read, so before or after the shell's
    // "[job PID]", as the two processes race.
    const std::size_t started = t.screen_place();
    t.run(t.program() + R"( & echo "[jo""b $!]")");
    t.expect_background_job_stopped();
    t.run("fg" + show_status);
    t.expect_screen_since("Zadajte pocet prvkov poli a a b: ", started);
    t.run("1 1 2");
    t.expect_screen("Sucet poli a a b je:\r\n3 \r\n");
    t.expect_key_mode();
    t.press_key_and_expect_exit();
}

// Stopped, continued and stopped again: the mode is put back at every stop.
void stop_twice_then_fg(JobControl& t)
{
    t.stop_with_ctrl_z();
    t.expect_initial_mode_under_dash();
    t.run("fg" + show_status);
    t.expect_key_mode();
    t.tty_.type("\x1a");
    t.expect_screen(status_shown(128 + SIGTSTP));
    t.expect_initial_mode_under_dash();
    t.run("fg" + show_status);
    t.expect_key_mode();
    t.press_key_and_expect_exit();
    t.expect_initial_mode_under_dash();
}

// The second process of a pipeline is in the foreground as well: its
// process group, not its own process, is the terminal's.
void second_in_pipeline(JobControl& t)
{
    t.run("printf '1 1 2' | " + t.program() + show_status);
    t.expect_screen("Sucet poli a a b je:\r\n3 \r\n");
    t.expect_key_mode();
    t.press_key_and_expect_exit();
    t.expect_initial_mode_under_dash();
}

// Started with & by a script, or any shell without job control: such a
// job runs in the script's own process group, in the foreground, with
// SIGINT and SIGQUIT ignored. Nobody waits on it, and the script may end
// before it: an interactive bash or zsh then takes the terminal's mode
// as it finds it for its own. The program makes no key wait, so that the
// mode it finds is the one from before.
void started_in_background_by_a_script(JobControl& t)
{
    t.run("sh -c '" + test_support::sucet_shell_command() + " < " + t.input_path_ + " & sleep 1'" +
          show_status);
    t.expect_screen("Sucet poli a a b je:\r\n3 \r\n");
    t.expect_screen(status_shown(0));
    t.run(R"(echo "[mo""de $(stty -a | tr ' ;' '\n\n' | grep -c -x -e -icanon -e -echo)]")");
    t.expect_screen("[mode 0]");
}

// The program with a shim preloaded: the sanitizer, linked into it, would
// refuse to come second to a preloaded library.
std::string preloading(const std::string& shim, const std::string& more = "")
{
    return "LD_PRELOAD=" + shim + " ASAN_OPTIONS=verify_asan_link_order=0 " + more;
}

// The program waiting, then the first signal, and the second once the
// shim holds the program up after it (a late poll, or a late change of the
// mode, of 100 ms): both come before the loop acts on either.
void signal_twice_before_the_loop_acts(JobControl& t, int first, int second)
{
    t.start_in_foreground();
    ASSERT_GT(t.job_pid_, 1);
    kill(t.job_pid_, first);
    ASSERT_TRUE(test_support::wait_until_in_call(t.job_pid_, {SYS_clock_nanosleep, SYS_nanosleep}))
        << "the program was not held up";
    kill(t.job_pid_, second);
}

// Ctrl-Z and at once fg, both before the program gets back to its loop
// (the shim makes its interrupted poll 100 ms late): the continue cancels
// the stop, as the kernel's own job control does, and the program goes on
// waiting instead of stopping itself after the fg. A key typed at once is
// not dropped by a put-back and a new key mode either: it ends the wait.
void stop_and_continue_at_once(JobControl& t)
{
    ASSERT_NO_FATAL_FAILURE(signal_twice_before_the_loop_acts(t, SIGTSTP, SIGCONT));
    t.tty_.type("#");
    t.expect_screen(status_shown(0));
}

// fg and at once Ctrl-Z, before the loop acts: the stop, which came last,
// holds, as with the kernel's own job control. fg brings the wait back.
void continue_and_stop_at_once(JobControl& t)
{
    ASSERT_NO_FATAL_FAILURE(signal_twice_before_the_loop_acts(t, SIGCONT, SIGTSTP));
    t.expect_screen(status_shown(128 + SIGTSTP));
    t.run("fg" + show_status);
    t.expect_key_mode();
    t.press_key_and_expect_exit();
}

// A continue that comes while the stop's put-back is under way (the shim
// makes it start 100 ms late) cancels the stop: the program goes on
// waiting, in the key mode.
void continued_during_the_stops_put_back(JobControl& t)
{
    ASSERT_NO_FATAL_FAILURE(signal_twice_before_the_loop_acts(t, SIGTSTP, SIGCONT));
    t.expect_key_mode();
    t.press_key_and_expect_exit();
}

// The stop's put-back fails every time (dash leaves the key mode on the
// terminal then): the mode found at fg is the program's own, not the one
// to put back, and the first mode is back at the end.
void stop_with_failed_put_back_then_fg(JobControl& t)
{
    t.stop_with_ctrl_z();
    t.run("fg" + show_status);
    t.expect_key_mode();
    t.press_key_and_expect_exit();
    t.expect_initial_mode_under_dash();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobControl,
    testing::Values(
        job_case{"CtrlZThenFgUnderBash", shell::bash, stop_then_fg},
        job_case{"CtrlZThenFgUnderDash", shell::dash, stop_then_fg},
        job_case{"CtrlZThenFgUnderDashWherePollRefusesTerminals", shell::dash, stop_then_fg,
                 preloading(SUCET_POLL_REFUSING_TERMINALS)},
        job_case{"CtrlZThenFgOnASmallStackUnderDash", shell::dash, stop_then_fg, "", true},
        job_case{"CtrlZThenFgOnASmallStackUnderDashWherePollRefusesTerminals", shell::dash,
                 stop_then_fg, preloading(SUCET_POLL_REFUSING_TERMINALS), true},
        job_case{"CtrlZAndFgBeforeTheLoopActsUnderBash", shell::bash, stop_and_continue_at_once,
                 preloading(SUCET_TERMINAL_FAULTS, "SUCET_TERMINAL_FAULT=poll:1:LATE ")},
        job_case{"FgAndCtrlZBeforeTheLoopActsUnderBash", shell::bash, continue_and_stop_at_once,
                 preloading(SUCET_TERMINAL_FAULTS, "SUCET_TERMINAL_FAULT=poll:1:LATE ")},
        job_case{"FgDuringTheStopsPutBackUnderBash", shell::bash,
                 continued_during_the_stops_put_back,
                 preloading(SUCET_TERMINAL_FAULTS, "SUCET_TERMINAL_FAULT=tcsetattr:2:LATE ")},
        // The stop's put-back, tried eight times: calls 2 to 9 (1 set the
        // key mode); 10, at the end, puts the first mode back.
        job_case{"CtrlZWhosePutBackFailsThenFgUnderDash", shell::dash,
                 stop_with_failed_put_back_then_fg,
                 preloading(SUCET_TERMINAL_FAULTS, "SUCET_TERMINAL_FAULT=tcsetattr:2-9:EIO ")},
        job_case{"CtrlZThenKillUnderBash", shell::bash, stop_then_kill},
        job_case{"CtrlZThenBgUnderBash", shell::bash, stop_then_bg},
        job_case{"CtrlZThenBgUnderDash", shell::dash, stop_then_bg},
        job_case{"SigstopThenBgUnderDash", shell::dash, sigstop_then_bg},
        job_case{"SigstopThenFgUnderBash", shell::bash, sigstop_then_fg},
        job_case{"SigstopThenFgWithoutFlowControlUnderBash", shell::bash,
                 sigstop_then_fg_without_flow_control},
        job_case{"CtrlZThenFgWithContinueIgnoredUnderDash", shell::dash,
                 stop_then_fg_with_continue_ignored},
        job_case{"StartedInBackgroundUnderBash", shell::bash, started_in_background},
        job_case{"StartedInBackgroundUnderDash", shell::dash, started_in_background},
        job_case{"StartedInBackgroundThenFgUnderBash", shell::bash, started_in_background_then_fg},
        job_case{"CtrlZTwiceUnderDash", shell::dash, stop_twice_then_fg},
        job_case{"SecondInPipelineUnderBash", shell::bash, second_in_pipeline},
        job_case{"SecondInPipelineUnderDash", shell::dash, second_in_pipeline},
        job_case{"StartedInBackgroundByAScriptUnderBash", shell::bash,
                 started_in_background_by_a_script},
        job_case{"StartedInBackgroundByAScriptUnderZsh", shell::zsh,
                 started_in_background_by_a_script}),
    test_support::row_name);

} // namespace

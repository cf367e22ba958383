// The console on a terminal, through a stand-in checker: keys and their
// codes, keys typed ahead, the terminal put back after the signals that end
// or stop a program, Ctrl-Z and fg under a wrapper shell, and a terminal
// without escape sequences.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

const std::string probe = CONSOLE_PROBE_PATH;
const std::string job_shell = JOB_SHELL_PATH;
const std::string wait_break_probe = WAIT_BREAK_PROBE_PATH;

ProgramRun run_probe(int keys, const TerminalScript& script) {
    std::string folder = make_scratch_folder();
    write_file(folder, "PROBE.CNT", std::to_string(keys));
    return run_under_terminal(probe, folder, script);
}

TEST(ConsoleKeys, KeysWithoutACodeGiveZeroThenTheirScanCode) {
    TerminalScript script;
    script.keys = "\x1b[A\x1bOP\x1b[15~\x1b[6~\x1b[3~a\r\x7f\xd0\x96";  // Up F1 F5 PgDn Del a Enter Backspace Ж
    ProgramRun run = run_probe(14, script);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_output, "0\n72\n0\n59\n0\n63\n0\n81\n0\n83\n97\n13\n8\n134\n");
    EXPECT_TRUE(run.terminal_modes_unchanged);
    // Echo is off: none of the keys shows on the terminal.
    EXPECT_EQ(plain_text(parse_terminal(run.terminal)), "Натисніть клавішу\r\n");
}

TEST(ConsoleKeys, EscapeAloneIsTheEscKey) {
    TerminalScript script;
    script.keys = "\x1b";
    ProgramRun run = run_probe(1, script);
    EXPECT_EQ(run.standard_output, "27\n");
}

TEST(ConsoleKeys, AKeyTypedAheadEndsTheWaitAtOnce) {
    TerminalScript script;
    script.keys_before_start = "k";
    ProgramRun run = run_probe(1, script);
    EXPECT_EQ(run.standard_output, "107\n");
    EXPECT_FALSE(run.waited_for_key);
    EXPECT_TRUE(run.terminal_modes_unchanged);
}

TEST(ConsoleKeys, WithoutATerminalTheWaitEndsAtOnce) {
    std::string folder = make_scratch_folder();
    write_file(folder, "PROBE.CNT", "2");
    ProgramRun run = run_without_terminal(probe, folder);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_output, "13\n13\n");
    EXPECT_EQ(run.standard_error, "Натисніть клавішу\r\n");
}

TEST(ConsoleSignals, TheTerminalIsPutBackBeforeTheSignalEndsTheProgram) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
        TerminalScript script;
        script.signal_to_send = signal_number;
        ProgramRun run = run_probe(1, script);
        EXPECT_EQ(run.signal_number, signal_number);
        EXPECT_TRUE(run.waited_for_key);
        EXPECT_TRUE(run.terminal_modes_unchanged) << signal_number;
        expect_colours_reset_at_exit(run);
    }
}

// A Ctrl-C that lands after the last look at a recorded break and just
// before a call that waits on the system (the probe raises it there itself;
// nothing is typed): the wait does not swallow it, the break ends the
// program with the caret-C line and 255 and the terminal is put back.
TEST(ConsoleSignals, CtrlCJustBeforeAWaitOnTheSystemStillEndsTheProgram) {
    for (const char* way : {"open", "read", "key"}) {
        SCOPED_TRACE(way);
        const std::string folder = make_scratch_folder();
        ASSERT_EQ(mkfifo((folder + "/WAIT.FIFO").c_str(), 0600), 0);
        TerminalScript script;
        script.arguments = {way};
        script.act_after_ms = 60000;  // never: the run ends or is killed first
        script.time_limit_ms = 10000;
        const ProgramRun run = run_under_terminal(wait_break_probe, folder, script);
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(run.standard_output, "");
        EXPECT_EQ(run.standard_error, "");
        EXPECT_EQ(plain_text(parse_terminal(run.terminal)), "^C\r\n");
        EXPECT_TRUE(run.terminal_modes_unchanged);
    }
}

TEST(ConsoleSignals, CtrlCDuringTheWaitShowsCaretCOnceAndEndsWith255) {
    TerminalScript script;
    script.send_interrupt = true;
    ProgramRun run = run_probe(1, script);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(plain_text(parse_terminal(run.terminal)), "Натисніть клавішу\r\n^C\r\n");
    EXPECT_TRUE(run.terminal_modes_unchanged);
}

// The probe as `sh -c PROBE`, a job of a shell with job control: stopped
// while it waits for its key, resumed with fg, then given the key. Typed, the
// Ctrl-Z stops the wrapper and the probe in any order; the stand-in shell can
// also stop the wrapper first and take the terminal back before the probe
// gets its SIGTSTP, the order in which the probe suspends from the
// background, and there either leave the modes to the probe or set its own
// first (which the probe must then leave alone).
TEST(ConsoleSuspension, CtrlZThenFgUnderAWrapperShellGoesOnWaitingForTheKey) {
    const struct {
        const char* name;
        int stop_signal;  // 0: Ctrl-Z typed; else the stand-in shell's signal for "shell first"
    } cases[] = {{"typed", 0}, {"shell first", SIGUSR1}, {"shell first with its own modes", SIGUSR2}};
    for (const auto& c : cases) {
        std::string folder = make_scratch_folder();
        write_file(folder, "PROBE.CNT", "1");
        write_file(folder, "JOB.CMD", "'" + probe + "'\n");  // quoted for sh
        TerminalScript script;
        if (c.stop_signal != 0) {
            script.signal_to_send = c.stop_signal;
        } else {
            script.keys = "\x1a";  // Ctrl-Z
        }
        script.keys_at_next_wait = std::string("x");  // GCC 12 warns falsely on a plain literal here
        ProgramRun run = run_under_terminal(job_shell, folder, script);
        // Exit code 0 is the probe's own, through the wrapper.
        EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.standard_error;
        // The key was read at once, without Enter: the key modes were on again.
        EXPECT_EQ(run.standard_output, "120\n");
        EXPECT_EQ(run.standard_error, "");
        EXPECT_TRUE(run.terminal_modes_unchanged);
        EXPECT_NE(plain_text(parse_terminal(run.terminal)).find("Натисніть клавішу\r\n"), std::string::npos);
    }
}

TEST(ConsoleTerminalTypes, ADumbTerminalGetsTheTextAndTheKeyWaitButNoEscapeSequence) {
    TerminalScript script;
    script.environment = {"TERM=dumb"};
    ProgramRun run = run_probe(1, script);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_EQ(run.standard_output, "120\n");
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_EQ(run.terminal, "Натисніть клавішу\r\n");
}

TEST(ConsoleTerminalTypes, WithoutTermTheColoursStay) {
    TerminalScript script;
    script.environment = {"TERM"};
    ProgramRun run = run_probe(1, script);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_EQ(run.standard_output, "120\n");
    EXPECT_TRUE(run.terminal_modes_unchanged);
    std::vector<ColouredRun> runs = visible_runs(run.terminal);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].foreground, 93);
    expect_colours_reset_at_exit(run);
}

}  // namespace

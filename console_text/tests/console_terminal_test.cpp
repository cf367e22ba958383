// The console on a terminal, through a stand-in checker: keys and their
// codes, keys typed ahead, and the terminal put back after the signals that
// end or stop a program.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "program_run.h"

namespace {

const std::string probe = CONSOLE_PROBE_PATH;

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

TEST(ConsoleSignals, CtrlCDuringTheWaitShowsCaretCOnceAndEndsWith255) {
    TerminalScript script;
    script.send_interrupt = true;
    ProgramRun run = run_probe(1, script);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(plain_text(parse_terminal(run.terminal)), "Натисніть клавішу\r\n^C\r\n");
    EXPECT_TRUE(run.terminal_modes_unchanged);
}

}  // namespace

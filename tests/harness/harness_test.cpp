// Tests of the end-to-end harness itself, against a fake console program
// whose behaviour each test picks through FAKE.CFG: what a run reports with
// and without a terminal, the key wait, Ctrl-C, the terminal-modes check,
// the time-out, and that runs leave no child or descriptor behind.
#include "program_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace {

const std::string fake_program = FAKE_CONSOLE_PROGRAM_PATH;

// "Тест" in UTF-8, the first word the fake program writes.
const std::string test_word = "\xd0\xa2\xd0\xb5\xd1\x81\xd1\x82";

std::string folder_with_behaviour(const std::string& words) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "FAKE.CFG", words);
    return folder;
}

// Runs `action` and returns how many non-fatal failures it reported, keeping
// them out of the test's own result.
int failures_reported_by(const std::function<void()>& action) {
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        action();
    }
    return failures.size();
}

int open_descriptor_count() {
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
    return count;
}

// --- The terminal stream reader ---------------------------------------------

struct ParseCase {
    const char* what;
    std::string raw;
    std::vector<ColouredRun> runs;
    std::vector<std::string> controls;
};

TEST(ParseTerminal, AppliesColoursAndSetsControlsApart) {
    const ParseCase cases[] = {
        {"plain text keeps its line ends", "ab\r\ncd", {{0, 0, false, "ab\r\ncd"}}, {}},
        {"colour, then reset by 0 and by an empty list",
         "\x1b[31mred\x1b[0m x\x1b[33my\x1b[mz",
         {{31, 0, false, "red"}, {0, 0, false, " x"}, {33, 0, false, "y"}, {0, 0, false, "z"}},
         {}},
        {"equal colours merge across sequences and controls",
         "\x1b[91ma\x1b[91mb\x1b[2Jc",
         {{91, 0, false, "abc"}},
         {"\x1b[2J"}},
        {"several codes in one sequence, defaults one by one",
         "\x1b[5;33;44mA\x1b[39mB\x1b[49mC\x1b[25mD",
         {{33, 44, true, "A"}, {0, 44, true, "B"}, {0, 0, true, "C"}, {0, 0, false, "D"}},
         {}},
        {"a colour with no text after it makes no run", "\x1b[32m\x1b[0mq", {{0, 0, false, "q"}}, {}},
        {"extended colour arguments are not codes", "\x1b[38;5;31mv", {{0, 0, false, "v"}}, {}},
        {"controls of every form, in order",
         "\x1b[H\x1b[?25l\x1b" "7\x1b(B\x1b]0;title\x07t",
         {{0, 0, false, "t"}},
         {"\x1b[H", "\x1b[?25l", "\x1b" "7", "\x1b(B", "\x1b]0;title\x07"}},
        {"a sequence cut off at the end", "k\x1b[3", {{0, 0, false, "k"}}, {"\x1b[3"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TerminalStream stream = parse_terminal(c.raw);
        ASSERT_EQ(stream.runs.size(), c.runs.size());
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(stream.runs[i].foreground, c.runs[i].foreground) << "run " << i;
            EXPECT_EQ(stream.runs[i].background, c.runs[i].background) << "run " << i;
            EXPECT_EQ(stream.runs[i].blink, c.runs[i].blink) << "run " << i;
            EXPECT_EQ(stream.runs[i].text, c.runs[i].text) << "run " << i;
        }
        EXPECT_EQ(stream.controls, c.controls);
    }
}

// --- Scratch folders and fixture files --------------------------------------

TEST(ScratchFolder, HoldsExactBytesAndEachCallGetsAFreshFolder) {
    const std::string first = make_scratch_folder();
    const std::string bytes("a\r\nb\0c\x1a\xff", 8);
    write_file(first, "DATA.BIN", bytes);
    EXPECT_TRUE(file_exists(first, "DATA.BIN"));
    EXPECT_EQ(read_file(first, "DATA.BIN"), bytes);

    const std::string second = make_scratch_folder();
    EXPECT_NE(second, first);
    EXPECT_EQ(second, first + "_2");
    EXPECT_FALSE(file_exists(second, "DATA.BIN"));

    std::string missing = "unset";
    EXPECT_EQ(failures_reported_by([&] { missing = read_file(second, "NONE.TXT"); }), 1);
    EXPECT_EQ(missing, "");
}

// --- Runs without a terminal ------------------------------------------------

TEST(RunWithoutTerminal, ConsoleTextGoesToStandardErrorAndTheKeyWaitIsSkipped) {
    const std::string folder = folder_with_behaviour("wait exit 7");
    const ProgramRun run = run_without_terminal(fake_program, folder);
    EXPECT_EQ(run.exit_code, 7);
    EXPECT_EQ(run.signal_number, 0);
    EXPECT_EQ(run.standard_error, test_word + " ready\n");
    EXPECT_EQ(run.standard_output, "no key\n");
    EXPECT_FALSE(run.waited_for_key);
}

TEST(RunWithoutTerminal, HangingProgramIsKilledAtTheTimeLimit) {
    const std::string folder = folder_with_behaviour("hang");
    ProgramRun run;
    EXPECT_EQ(failures_reported_by([&] { run = run_without_terminal(fake_program, folder, 500); }),
              1);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.signal_number, SIGKILL);
    EXPECT_EQ(run.standard_error, test_word + " ready\n");  // what came before the kill is kept
}

TEST(RunWithoutTerminal, MissingProgramFailsTheTest) {
    const std::string folder = make_scratch_folder();
    ProgramRun run;
    EXPECT_EQ(failures_reported_by([&] { run = run_without_terminal(folder + "/none", folder); }),
              1);
    EXPECT_EQ(run.exit_code, -1);
}

// --- Runs under a pseudo-terminal -------------------------------------------

TEST(RunUnderTerminal, SeesColoursWaitsForTheKeyAndDeliversIt) {
    const std::string folder = folder_with_behaviour("wait");
    const ProgramRun run = run_under_terminal(fake_program, folder);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_EQ(run.standard_output, "key 120\n");
    EXPECT_EQ(run.standard_error, "");
    EXPECT_TRUE(run.terminal_modes_unchanged);

    // The key was typed with echo off: the stream holds the program's text only.
    const TerminalStream stream = parse_terminal(run.terminal);
    ASSERT_EQ(stream.runs.size(), 2u) << run.terminal;
    EXPECT_EQ(stream.runs[0].foreground, 31);
    EXPECT_EQ(stream.runs[0].text, test_word);
    EXPECT_EQ(stream.runs[1].foreground, 0);
    EXPECT_EQ(stream.runs[1].text, " ready\r\n");  // onlcr of the cooked terminal
    EXPECT_TRUE(stream.controls.empty());
}

TEST(RunUnderTerminal, KeysOfSeveralBytesAndTypeAheadArrive) {
    {
        TerminalScript script;
        script.keys = "\x1b[A";
        const ProgramRun run = run_under_terminal(fake_program, folder_with_behaviour("wait"), script);
        EXPECT_TRUE(run.waited_for_key);
        EXPECT_EQ(run.standard_output, "key 27 91 65\n");
    }
    {
        // A key typed before the program starts ends its wait at once.
        TerminalScript script;
        script.keys_before_start = "q";
        const ProgramRun run = run_under_terminal(fake_program, folder_with_behaviour("wait"), script);
        EXPECT_FALSE(run.waited_for_key);
        EXPECT_EQ(run.standard_output, "key 113\n");
        EXPECT_EQ(run.exit_code, 0);
    }
    {
        // Also when no descriptor of the program holds the terminal until
        // it opens /dev/tty late.
        TerminalScript script;
        script.keys_before_start = "q";
        script.standard_input_from_null = true;
        const ProgramRun run =
            run_under_terminal(fake_program, folder_with_behaviour("delay_ms 100 wait"), script);
        EXPECT_FALSE(run.waited_for_key);
        EXPECT_EQ(run.standard_output, "key 113\n");
    }
}

TEST(RunUnderTerminal, CtrlCEndsTheProgramWithSigintEvenWhenTheTestIgnoresIt) {
    // A test binary started as a background job inherits SIGINT ignored; the
    // program must still get the default.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &previous);
    TerminalScript script;
    script.send_interrupt = true;
    const ProgramRun run = run_under_terminal(fake_program, folder_with_behaviour("wait"), script);
    sigaction(SIGINT, &previous, nullptr);

    EXPECT_TRUE(run.waited_for_key);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.signal_number, SIGINT);
    EXPECT_EQ(run.standard_output, "");
    // Killed in the wait, the program could not restore the modes.
    EXPECT_FALSE(run.terminal_modes_unchanged);
}

TEST(RunUnderTerminal, KeysCanGoAfterADelayToAProgramThatHasShownNothing) {
    // Asleep before its first text: only the delay makes the harness type.
    TerminalScript script;
    script.send_interrupt = true;
    script.act_after_ms = 200;
    const ProgramRun run = run_under_terminal(fake_program, folder_with_behaviour("delay_ms 20000 wait"), script);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_EQ(run.signal_number, SIGINT);
    EXPECT_GE(run.ms_from_keys_to_end, 0);
    EXPECT_LT(run.ms_from_keys_to_end, 10000);
}

TEST(RunUnderTerminal, ModesLeftChangedAreDetected) {
    const ProgramRun run =
        run_under_terminal(fake_program, folder_with_behaviour("wait leave_modes"));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_output, "key 120\n");
    EXPECT_FALSE(run.terminal_modes_unchanged);
}

TEST(RunUnderTerminal, ConsoleOpenedLateWithAllStreamsRedirectedIsStillRead) {
    // Until the program opens /dev/tty no descriptor holds the pty's slave,
    // and the master reads as hung up.
    TerminalScript script;
    script.standard_input_from_null = true;
    const ProgramRun run =
        run_under_terminal(fake_program, folder_with_behaviour("delay_ms 150 wait"), script);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_EQ(run.standard_output, "key 120\n");
    EXPECT_EQ(plain_text(parse_terminal(run.terminal)), test_word + " ready\r\n");
}

TEST(RunUnderTerminal, HangingProgramIsKilledAtTheTimeLimit) {
    TerminalScript script;
    script.quiet_ms = 100;
    script.time_limit_ms = 800;
    ProgramRun run;
    EXPECT_EQ(failures_reported_by([&] {
                  run = run_under_terminal(fake_program, folder_with_behaviour("hang"), script);
              }),
              1);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_EQ(run.signal_number, SIGKILL);
    EXPECT_EQ(plain_text(parse_terminal(run.terminal)), test_word + " ready\r\n");
}

TEST(ProgramRuns, GetTheirStreamsWhenTheTestProcessHasNoStandardStreams) {
    // CI may start the tests with standard input (or more) closed: the
    // harness's own descriptors then land on 0-2, and the program must still
    // get all three streams.
    const std::string folder = folder_with_behaviour("wait");
    // Copies above 0-2, so that a stream already closed stays closed.
    int saved[3];
    for (int fd = 0; fd < 3; ++fd) saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    for (int fd = 0; fd < 3; ++fd) close(fd);
    const ProgramRun alone = run_without_terminal(fake_program, folder);
    const ProgramRun with_terminal = run_under_terminal(fake_program, folder);
    for (int fd = 0; fd < 3; ++fd) {
        if (saved[fd] >= 0) {
            dup2(saved[fd], fd);
            close(saved[fd]);
        } else {
            close(fd);
        }
    }

    EXPECT_EQ(alone.standard_output, "no key\n");
    EXPECT_EQ(alone.standard_error, test_word + " ready\n");
    EXPECT_EQ(with_terminal.standard_output, "key 120\n");
    EXPECT_EQ(plain_text(parse_terminal(with_terminal.terminal)), test_word + " ready\r\n");
}

// --- Nothing left behind -----------------------------------------------------

TEST(ProgramRuns, LeaveNoChildAndNoDescriptorBehind) {
    const int descriptors_before = open_descriptor_count();
    ASSERT_GT(descriptors_before, 0);
    TerminalScript quick_hang;
    quick_hang.quiet_ms = 50;
    quick_hang.time_limit_ms = 300;
    for (int round = 0; round < 3; ++round) {
        run_without_terminal(fake_program, folder_with_behaviour("wait"));
        run_under_terminal(fake_program, folder_with_behaviour("wait"));
        failures_reported_by(
            [&] { run_under_terminal(fake_program, folder_with_behaviour("hang"), quick_hang); });
        failures_reported_by(
            [&] { run_without_terminal(fake_program, folder_with_behaviour("hang"), 200); });
    }
    EXPECT_EQ(open_descriptor_count(), descriptors_before);
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace

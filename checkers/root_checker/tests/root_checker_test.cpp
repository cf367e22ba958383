// root_checker end to end: the built program run in a scratch folder on
// fixture files, without a terminal (the console text then arrives on
// standard error as UTF-8) and under a pseudo-terminal (colours, the key
// wait, Ctrl-C).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"

#ifndef ROOT_CHECKER_PATH
#error "ROOT_CHECKER_PATH must name the root_checker binary"
#endif

namespace {

const std::string pass = " виконано вірно";
const std::string solution_ended = " Файл несподівано закінчився.\r\n";
const std::string empty_line = " Файл містить порожній рядок.\r\n";

std::string passed(int test) { return "Тест " + std::to_string(test) + pass + "\r\n"; }
std::string wrong_character(int test) { return "Не вірний символ в тесті " + std::to_string(test) + "\r\n"; }
// The first letter of the next two is the Latin capital B.
std::string too_short(int test) { return "B тесті " + std::to_string(test) + " не вистачає знаків\r\n"; }
std::string too_long(int test) { return "B тесті " + std::to_string(test) + " є зайві знаки\r\n"; }

// The score report for tests 1, 2, ... that earned these points.
std::string report(const std::vector<int>& points) {
    std::string text = "Успішно перевірених тестів: " + std::to_string(points.size()) + "\r\n";
    int sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        text += "Тест " + std::to_string(i + 1) + " : " + std::to_string(points[i]) + " балів\r\n";
        sum += points[i];
    }
    return text + "Загальна сума: " + std::to_string(sum) + " балів\r\n";
}

// A reference file: the count, then per test its points line and answer line.
struct ReferenceTest {
    int points;
    std::string answer;
};
std::string reference_file(int count, const std::vector<ReferenceTest>& tests) {
    std::string text = std::to_string(count) + "\r\n";
    for (const ReferenceTest& test : tests) text += std::to_string(test.points) + "\r\n" + test.answer + "\r\n";
    return text;
}
std::string reference_file(const std::vector<ReferenceTest>& tests) {
    return reference_file(static_cast<int>(tests.size()), tests);
}

ProgramRun run_on(const std::string& reference, const std::string& solution) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.ORI", reference);
    write_file(folder, "SQROOT.SOL", solution);
    return run_without_terminal(ROOT_CHECKER_PATH, folder);
}

// A normal end: exit code 0, nothing on standard output, this console text.
void expect_console(const ProgramRun& run, const std::string& console) {
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, console);
}

// A run-time error stop: its report on standard output, its number as the
// exit code, and the console text written before it.
void expect_run_time_error(const ProgramRun& run, int number, const std::string& console) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", number);
    EXPECT_EQ(run.exit_code, number);
    EXPECT_EQ(run.standard_output.rfind(std::string("Runtime error ") + digits + " at ", 0), 0u)
        << run.standard_output;
    EXPECT_EQ(run.standard_output.size(), std::string("Runtime error 000 at 0000:0000.\r\n").size());
    EXPECT_EQ(run.standard_output.substr(run.standard_output.size() - 3), ".\r\n");
    EXPECT_EQ(run.standard_error, console);
}

// One test whose reference answer is 1.414, against each kind of line.
TEST(RootCheckerVerdicts, EachSolutionLineGetsItsVerdict) {
    struct Case {
        std::string solution;
        std::string verdict;
        int points;
    };
    const std::vector<Case> cases = {
        {"1.414\r\n", passed(1), 10},
        {"1.414", passed(1), 10},             // the last line may lack its line end
        {"1.414\x1a", passed(1), 10},         // 26 ends the line as well
        {"1.414\r\n\r\nextra\r\n", passed(1), 10},  // lines after the last test are not read
        {"1.415\r\n", wrong_character(1), 0},
        {"1.5\r\n", wrong_character(1), 0},  // the first differing byte decides before any length
        {"1.41\r\n", too_short(1), 0},
        {"1.41", too_short(1), 0},
        {"1.4142\r\n", too_long(1), 0},
        {"1.414 \r\n", too_long(1), 0},
        {"1.414\n", too_long(1), 0},  // a lone LF is no line end
        {"1,414\r\n", wrong_character(1), 0},
        {"1.41\x1a" "4\r\n", too_short(1), 0},
    };
    const std::string reference = reference_file({{10, "1.414"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solution);
        expect_console(run_on(reference, c.solution), c.verdict + report({c.points}));
    }
}

// Each verdict, followed by a test that passes only if both files moved on
// to the right place.
TEST(RootCheckerVerdicts, EveryVerdictMovesBothFilesToTheNextTest) {
    const std::string reference = reference_file({{1, "1.414"},
                                                  {2, "1.414"},
                                                  {3, "2.000"},
                                                  {4, "1.414"},
                                                  {5, "2.000"},
                                                  {6, "1.414"},
                                                  {7, "2.000"},
                                                  {8, "3.162"}});
    const std::string solution = "1.414\r\n1.5\r\n2.000\r\n1.41\r\n2.000\r\n1.414xyz\r\n2.000\r\n3.162\r\n";
    expect_console(run_on(reference, solution), passed(1) + wrong_character(2) + passed(3) + too_short(4) +
                                                    passed(5) + too_long(6) + passed(7) + passed(8) +
                                                    report({1, 0, 3, 0, 5, 0, 7, 8}));
}

TEST(RootCheckerVerdicts, EqualLengthLinesDifferingInTheLastByteAreWrong) {
    expect_console(run_on(reference_file({{10, "1.414"}}), "1.413\r\n"), wrong_character(1) + report({0}));
}

// The reference may carry blanks and empty lines before a number and
// anything after it on its line; the answer is the whole next line.
TEST(RootCheckerVerdicts, ReferenceNumbersMayBeSurroundedByBlanks) {
    const std::string reference = "  2 tests\r\n\r\n 10 points\r\n 1.414\r\n\r\n20\r\n2.000\r\n";
    expect_console(run_on(reference, " 1.414\r\n2.000\r\n"), passed(1) + passed(2) + report({10, 20}));
}

TEST(RootCheckerVerdicts, WrongCharacterInTestThreeOfFive) {
    const std::string reference =
        reference_file({{1, "1.0"}, {2, "1.414"}, {3, "1.732"}, {4, "2.0"}, {5, "2.236"}});
    expect_console(run_on(reference, "1.0\r\n1.414\r\n1.733\r\n2.0\r\n2.236\r\n"),
                   passed(1) + passed(2) + wrong_character(3) + passed(4) + passed(5) + report({1, 2, 0, 4, 5}));
}

TEST(RootCheckerVerdicts, NegativeAndZeroPointsAreListedAsGiven) {
    const std::string reference = reference_file({{-5, "1"}, {0, "2"}, {32767, "3"}, {-32768, "4"}});
    expect_console(run_on(reference, "1\r\n2\r\n3\r\n5\r\n"),
                   passed(1) + passed(2) + passed(3) + wrong_character(4) + report({-5, 0, 32767, 0}));
}

// An empty reference answer cannot pass; its line end must not take the next
// test's points line with it.
TEST(RootCheckerVerdicts, EmptyReferenceAnswerFailsAndTheNextTestStillReads) {
    const std::string reference = reference_file({{10, ""}, {20, "1.414"}, {30, ""}});
    expect_console(run_on(reference, "1\r\n1.414\r\nx"),
                   wrong_character(1) + passed(2) + wrong_character(3) + report({0, 20, 0}));
}

// Tests the reference announces but lacks read 0 points and compare its end
// with the contestant's first byte, until the solution runs out.
TEST(RootCheckerVerdicts, ReferenceWithFewerTestsThanAnnounced) {
    const std::string solution = "1.414\r\n1.414\r\n1.414\r\n";
    const std::string listed = reference_file(4, {{10, "1.414"}});
    expect_console(run_on(listed, solution),
                   passed(1) + wrong_character(2) + wrong_character(3) + solution_ended + report({10, 0, 0}));
    expect_console(run_on(listed + "\x1a", solution),
                   passed(1) + wrong_character(2) + wrong_character(3) + solution_ended + report({10, 0, 0}));
}

TEST(RootCheckerEarlyEnds, SolutionWithoutALineForTheTest) {
    struct Case {
        std::string solution;
        std::string console;
    };
    const std::string reference = reference_file({{10, "1.414"}, {20, "2.000"}});
    const std::vector<Case> cases = {
        {"", solution_ended + report({})},
        {"\x1a" "1.414\r\n", solution_ended + report({})},
        {"1.414", passed(1) + solution_ended + report({10})},
        {"1.414\r\n", passed(1) + solution_ended + report({10})},
        {"1.41", too_short(1) + solution_ended + report({0})},
        {"1.414\x1a" "2.000\r\n", passed(1) + solution_ended + report({10})},
        // The lone LFs leave the first line unended: too long, and its rest
        // runs to the end of the file.
        {"1.414\n2.000\n", too_long(1) + solution_ended + report({0})},
        {"\r\n1.414\r\n", empty_line + report({})},
        {"1.414\r\n\r\n2.000\r\n", passed(1) + empty_line + report({10})},
        {"1.5\r\n\r\n", wrong_character(1) + empty_line + report({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solution);
        expect_console(run_on(reference, c.solution), c.console);
    }
}

TEST(RootCheckerCounts, NoTestsAreJudgedForACountBelowOne) {
    for (const std::string count : {"0", "-1", "-32768"}) {
        SCOPED_TRACE(count);
        expect_console(run_on(count + "\r\n10\r\n1.414\r\n", "1.414\r\n"), report({}));
    }
}

TEST(RootCheckerCounts, TwentyTestsAreListed) {
    std::vector<ReferenceTest> tests;
    std::string solution;
    std::string verdicts;
    std::vector<int> points;
    for (int test = 1; test <= 20; ++test) {
        tests.push_back({test, std::to_string(test * 11)});
        solution += std::to_string(test * 11) + "\r\n";
        verdicts += passed(test);
        points.push_back(test);
    }
    expect_console(run_on(reference_file(tests), solution), verdicts + report(points));
}

// Test 21 has no entry in the table of points: the run stops as it begins,
// after test 20's verdict, with no report.
TEST(RootCheckerCounts, TheTwentyFirstTestStopsTheRun) {
    std::vector<ReferenceTest> tests(21, {1, "1"});
    std::string verdicts;
    for (int test = 1; test <= 20; ++test) verdicts += passed(test);
    std::string solution;
    for (int test = 1; test <= 21; ++test) solution += "1\r\n";
    expect_run_time_error(run_on(reference_file(tests), solution), 201, verdicts);
}

TEST(RootCheckerCounts, NumbersOutsideSixteenBitsStopTheRun) {
    struct Case {
        std::string reference;
        int error;
        std::string console;
    };
    const std::vector<Case> cases = {
        {"32768\r\n", 201, ""},
        {"-32769\r\n", 201, ""},
        {"1\r\n32768\r\n1\r\n", 201, ""},
        {"2\r\n10\r\n1\r\n-32769\r\n1\r\n", 201, passed(1)},
        {"x\r\n", 106, ""},
        {"2\r\n10\r\n1\r\nten\r\n1\r\n", 106, passed(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        expect_run_time_error(run_on(c.reference, "1\r\n1\r\n"), c.error, c.console);
    }
}

// The sum is 16-bit signed: the run stops right after the line of the test
// whose points took it out of range, with no total line.
TEST(RootCheckerCounts, SumLeavingSixteenBitsStopsTheReport) {
    const std::string lines = "1\r\n2\r\n3\r\n";
    const std::string upward = reference_file({{20000, "1"}, {12767, "2"}, {1, "3"}});
    expect_run_time_error(run_on(upward, lines), 215,
                          passed(1) + passed(2) + passed(3) + "Успішно перевірених тестів: 3\r\n" +
                              "Тест 1 : 20000 балів\r\nТест 2 : 12767 балів\r\nТест 3 : 1 балів\r\n");
    const std::string downward = reference_file({{-20000, "1"}, {-20000, "2"}});
    expect_run_time_error(run_on(downward, lines), 215,
                          passed(1) + passed(2) + "Успішно перевірених тестів: 2\r\n" +
                              "Тест 1 : -20000 балів\r\nТест 2 : -20000 балів\r\n");
    const std::string at_the_edge = reference_file({{20000, "1"}, {12767, "2"}});
    expect_console(run_on(at_the_edge, lines), passed(1) + passed(2) + report({20000, 12767}));
}

TEST(RootCheckerFiles, MissingReferenceStopsWithErrorTwo) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.SOL", "1.414\r\n");
    expect_run_time_error(run_without_terminal(ROOT_CHECKER_PATH, folder), 2, "");

    const ProgramRun on_terminal = run_under_terminal(ROOT_CHECKER_PATH, folder);
    EXPECT_EQ(on_terminal.exit_code, 2);
    EXPECT_FALSE(on_terminal.waited_for_key);
    EXPECT_EQ(plain_text(parse_terminal(on_terminal.terminal)), "");
    EXPECT_TRUE(on_terminal.terminal_modes_unchanged);
}

TEST(RootCheckerFiles, MissingSolutionGivesTheMessageAndAnEmptyReport) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.ORI", reference_file({{10, "1.414"}}));
    expect_console(run_without_terminal(ROOT_CHECKER_PATH, folder),
                   "Помилка при відкритті файлу SQROOT.SOL\r\n" + report({}));
}

// A line far longer than the read windows, equal and differing at its end.
TEST(RootCheckerFiles, LongAnswerLinesAreJudgedWhole) {
    std::string line(700000, '5');
    line[0] = '1';
    line[1] = '.';
    const std::string reference = reference_file({{10, line}, {20, line}, {30, line}, {40, "2"}});
    std::string differing = line;
    differing.back() = '6';
    const std::string solution = line + "\r\n" + differing + "\r\n" + line + "5\r\n2\r\n";
    expect_console(run_on(reference, solution),
                   passed(1) + wrong_character(2) + too_long(3) + passed(4) + report({10, 0, 0, 40}));
}

// Under a terminal: each colour change is one SGR sequence before the text
// it colours; these are the runs of text in their colours.
struct Shown {
    int foreground;
    std::string text;
};

std::vector<Shown> shown_runs(const ProgramRun& run) {
    std::vector<Shown> runs;
    for (const ColouredRun& coloured : parse_terminal(run.terminal).runs) {
        EXPECT_EQ(coloured.background, coloured.foreground == 0 ? 0 : 40) << coloured.text;
        EXPECT_FALSE(coloured.blink);
        runs.push_back({coloured.foreground, coloured.text});
    }
    return runs;
}

void expect_runs(const ProgramRun& run, const std::vector<Shown>& expected) {
    const std::vector<Shown> runs = shown_runs(run);
    ASSERT_EQ(runs.size(), expected.size()) << plain_text(parse_terminal(run.terminal));
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].foreground, expected[i].foreground) << i;
        EXPECT_EQ(runs[i].text, expected[i].text) << i;
    }
}

constexpr int red = 31;
constexpr int yellow = 93;
constexpr int white = 97;

TEST(RootCheckerTerminal, VerdictsInRedAndTheFinalReportInYellow) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.ORI", reference_file({{10, "1.414"}, {20, "2.000"}}));
    write_file(folder, "SQROOT.SOL", "1.414\r\n2.001\r\n");
    const ProgramRun run = run_under_terminal(ROOT_CHECKER_PATH, folder);
    expect_clean_end_after_key_wait(run);
    expect_runs(run, {{red, passed(1) + wrong_character(2)}, {yellow, report({10, 0})}});
    expect_colours_reset_at_exit(run);
}

TEST(RootCheckerTerminal, ReportOfACutShortRunStaysRed) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.ORI", reference_file({{10, "1.414"}, {20, "2.000"}}));
    write_file(folder, "SQROOT.SOL", "1.414\r\n\r\n");
    const ProgramRun run = run_under_terminal(ROOT_CHECKER_PATH, folder);
    expect_clean_end_after_key_wait(run);
    expect_runs(run, {{red, passed(1) + empty_line + report({10})}});
    expect_colours_reset_at_exit(run);
}

TEST(RootCheckerTerminal, MissingSolutionIsReportedInTheColourFoundAtStart) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.ORI", reference_file({{10, "1.414"}}));
    const ProgramRun run = run_under_terminal(ROOT_CHECKER_PATH, folder);
    expect_clean_end_after_key_wait(run);
    expect_runs(run, {{0, "Помилка при відкритті файлу SQROOT.SOL\r\n" + report({})}});
}

// Ctrl-C during the key wait: the caret-C line once, in the wait's white,
// and exit code 255 with the terminal as it was found.
TEST(RootCheckerTerminal, CtrlCDuringTheKeyWait) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.ORI", reference_file({{10, "1.414"}}));
    write_file(folder, "SQROOT.SOL", "1.414\r\n");
    TerminalScript script;
    script.send_interrupt = true;
    const ProgramRun run = run_under_terminal(ROOT_CHECKER_PATH, folder, script);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_EQ(run.standard_output, "");
    expect_runs(run, {{red, passed(1)}, {yellow, report({10})}, {white, "^C\r\n"}});
    expect_colours_reset_at_exit(run);
}

// Ctrl-C while the checker waits on its reference: blocked in the open of a
// FIFO that no one writes, or reading the endless blanks of /dev/zero.
TEST(RootCheckerTerminal, CtrlCEndsAWaitOnTheReferenceFile) {
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO with no writer" : "/dev/zero");
        const std::string folder = make_scratch_folder();
        if (fifo) {
            ASSERT_EQ(mkfifo((folder + "/SQROOT.ORI").c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink("/dev/zero", folder + "/SQROOT.ORI");
        }
        write_file(folder, "SQROOT.SOL", "1.414\r\n");
        const ProgramRun run = run_under_terminal(ROOT_CHECKER_PATH, folder, interrupt_while_waiting());
        expect_ended_by_break(run);
        EXPECT_EQ(plain_text(parse_terminal(run.terminal)), "^C\r\n");
    }
}

}  // namespace

// details_checker as a jury runs it: the built program in a scratch folder
// with a "DETAILS.ORI" and a "DETAILS.SOL", without a terminal (the console
// text on standard error) and under a pseudo-terminal (colours, key wait,
// Ctrl-C).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

const std::string program = DETAILS_CHECKER_PATH;
const std::string crlf = "\r\n";

// One test's block of the reference: header, then one row per machine.
std::string test_block(int n, int optimum, int worth, const std::vector<std::string>& rows) {
    std::string block = std::to_string(n) + " " + std::to_string(optimum) + " " + std::to_string(worth) + crlf;
    for (const std::string& row : rows) block += row + crlf;
    return block;
}

std::string reference(int test_count, const std::vector<std::string>& blocks) {
    std::string text = std::to_string(test_count) + crlf;
    for (const std::string& block : blocks) text += block;
    return text;
}

// The 3 x 3 test most cases use. Its only optimal schedule is 2 1 3
// (times 1, 2, 2: time 2, while their sum would be 5); 2 3 1 is a valid
// schedule of time 5.
const std::vector<std::string> three_rows = {"4,1,7", "2,6,3", "5,9,2"};
std::string three_by_three(int worth = 10) { return test_block(3, 2, worth, three_rows); }
const std::string one_test = reference(1, {three_by_three()});

std::string passed(int test) { return "Тест " + std::to_string(test) + " розв'язано вірно" + crlf; }
std::string error_in_line(int line) { return " Помилка в рядку " + std::to_string(line) + crlf; }
std::string line_ended(int line) { return " Рядок " + std::to_string(line) + " несподівано закінчився." + crlf; }
std::string named_twice(int line, int detail) {
    return " Помилка в рядку " + std::to_string(line) + "  " + std::to_string(detail) +
           "-а деталь виготовляється на двох верстатах" + crlf;
}
const std::string file_ended = " Файл несподівано закінчився.\r\n";
const std::string wrong_time = "Не вірно обчислений час виготовлення деталей\r\n";
const std::string not_optimal = "Знайдено не оптимальний розв'язок\r\n";
const std::string open_failure = "Помилка при відкритті файлу DETAILS.SOL\r\n";
const std::string too_many_tests = "Файл DETAILS.ORI містить більше 20 тестів\r\n";
std::string too_many_details(int test) {
    return "Тест " + std::to_string(test) + " у файлі DETAILS.ORI має більше 50 деталей" + crlf;
}

// The score report for tests that earned these points, in order.
std::string report(const std::vector<int>& points) {
    std::string text = "Успішно перевірених тестів: " + std::to_string(points.size()) + crlf;
    int sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        text += "Тест " + std::to_string(i + 1) + " : " + std::to_string(points[i]) + " балів" + crlf;
        sum += points[i];
    }
    return text + "Загальна сума: " + std::to_string(sum) + " балів" + crlf;
}

ProgramRun judge(const std::string& reference_text, const std::string& solution_text) {
    std::string folder = make_scratch_folder();
    write_file(folder, "DETAILS.ORI", reference_text);
    write_file(folder, "DETAILS.SOL", solution_text);
    return run_without_terminal(program, folder);
}

// "Runtime error NNN at XXXX:XXXX.\r\n" with that number.
void expect_run_time_error(const ProgramRun& run, int number) {
    EXPECT_EQ(run.exit_code, number);
    EXPECT_EQ(run.standard_error, "");
    char digits[4];
    snprintf(digits, sizeof digits, "%03d", number);
    const std::string& out = run.standard_output;
    ASSERT_EQ(out.size(), std::string("Runtime error 000 at 0000:0000.\r\n").size()) << out;
    EXPECT_EQ(out.substr(0, 21), "Runtime error " + std::string(digits) + " at ");
    EXPECT_EQ(out[25], ':');
    for (int i : {21, 22, 23, 24, 26, 27, 28, 29}) EXPECT_NE(std::string("0123456789ABCDEF").find(out[i]), std::string::npos);
    EXPECT_EQ(out.substr(30), ".\r\n");
}

struct JudgingCase {
    const char* name;
    std::string reference_text;
    std::string solution_text;
    std::string expected_console;
};

// Failures name the case, not its bytes.
void PrintTo(const JudgingCase& judging_case, std::ostream* out) { *out << judging_case.name; }

class Judging : public testing::TestWithParam<JudgingCase> {};

TEST_P(Judging, ShowsTheVerdictsAndTheReport) {
    ProgramRun run = judge(GetParam().reference_text, GetParam().solution_text);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, GetParam().expected_console);
    EXPECT_EQ(run.standard_output, "");
}

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// Passes and the hand-over to the report.
INSTANTIATE_TEST_SUITE_P(
    Passes, Judging,
    testing::Values(
        JudgingCase{"OptimalSchedule", one_test, "2 1 3\r\n2\r\n", passed(1) + report({10})},
        JudgingCase{"TimeIsTheLargestNotTheSum", one_test, "2 1 3\r\n5\r\n", wrong_time + report({})},
        JudgingCase{"FailureAfterTwoPassesListsTwo",
                    reference(3, {three_by_three(10), three_by_three(15), three_by_three(20)}),
                    "2 1 3\r\n2\r\n2 1 3\r\n2\r\n2 3 1\r\n5\r\n",
                    passed(1) + passed(2) + not_optimal + report({10, 15})},
        // A passed test records the low 8 bits of its worth.
        JudgingCase{"PointsKeepTheirLow8Bits", reference(1, {three_by_three(300)}), "2 1 3\r\n2\r\n",
                    passed(1) + report({44})},
        // Header numbers keep their low 16 bits: 65539 details are 3.
        JudgingCase{"HeaderKeepsLow16Bits", "1\r\n65539 65538 10\r\n4,1,7\r\n2,6,3\r\n5,9,2\r\n",
                    "2 1 3\r\n2\r\n", passed(1) + report({10})},
        // read_integer passes over line ends; the rest of the worth's line is dropped.
        JudgingCase{"HeaderOverTwoLines", "1\r\n3 2\r\n10 not read\r\n4,1,7\r\n2,6,3\r\n5,9,2\r\n",
                    "2 1 3\r\n2\r\n", passed(1) + report({10})},
        JudgingCase{"TestCountZeroReadsNoSolution", reference(0, {}), "", report({})},
        // 65536 keeps its low 16 bits, 0.
        JudgingCase{"TestCountOfLow16BitsZero", reference(65536, {three_by_three()}), "", report({})},
        // detail_taken is cleared for the next test, which uses the same details.
        JudgingCase{"SmallerTestAfterLargerOne",
                    reference(2, {three_by_three(), test_block(2, 9, 3, {"9,1", "1,9"})}),
                    "2 1 3\r\n2\r\n1 2\r\n9\r\n", passed(1) + passed(2) + report({10, 3})},
        // The second test's time lines are lines 3 and 4 of the solution.
        JudgingCase{"LinesCountOverTests", reference(2, {three_by_three(), three_by_three()}),
                    "2 1 3\r\n2\r\n2 1 3\r\n2 \r\n", passed(1) + error_in_line(4) + report({10})},
        JudgingCase{"FiftyDetails",
                    reference(1, {test_block(50, 7, 1, std::vector<std::string>(50, repeated("7,", 49) + "7"))}),
                    [] {
                        std::string line;
                        for (int d = 50; d >= 1; --d) line += std::to_string(d) + " ";
                        return line + "\r\n7\r\n";
                    }(),
                    passed(1) + report({1})},
        // Twenty tests fill the table exactly.
        JudgingCase{"TwentyTests", reference(20, std::vector<std::string>(20, three_by_three(5))),
                    repeated("2 1 3\r\n2\r\n", 20),
                    [] {
                            std::string lines;
                            for (int t = 1; t <= 20; ++t) lines += passed(t);
                            return lines;
                        }() +
                        report(std::vector<int>(20, 5))}),
    [](const testing::TestParamInfo<JudgingCase>& info) { return info.param.name; });

// How the detail line is cut at single blanks and judged position by position.
INSTANTIATE_TEST_SUITE_P(
    DetailLine, Judging,
    testing::Values(
        // The appended blank makes the first field of an empty line empty.
        JudgingCase{"EmptyLine", one_test, "\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"LineEndsAfterTwoNumbers", one_test, "2 1\r\n2\r\n", line_ended(1) + report({})},
        JudgingCase{"LineEndsAfterOneNumber", one_test, "2\r\n2\r\n", line_ended(1) + report({})},
        JudgingCase{"BlankBeforeFirstNumber", one_test, " 2 1 3\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"TwoBlanksBetweenNumbers", one_test, "2  1 3\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"BlankAfterShortLine", one_test, "2 1 \r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"NumbersAfterTheLastAreIgnored", one_test, "2 1 3 3 junk\r\n2\r\n", passed(1) + report({10})},
        JudgingCase{"CharacterStuckToLastNumber", one_test, "2 1 3x\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"TabIsNoSeparator", one_test, "2\t1 3\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"DetailZero", one_test, "2 0 3\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"NegativeDetail", one_test, "2 -1 3\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"DetailAboveN", one_test, "2 1 4\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"LeadingZerosAndPlusSign", one_test, "+2 001 +03\r\n2\r\n", passed(1) + report({10})},
        JudgingCase{"DetailNamedTwice", one_test, "2 1 2\r\n2\r\n", named_twice(1, 2) + report({})},
        JudgingCase{"RepetitionNamedAtItsSecondPlace", one_test, "3 3 3\r\n2\r\n", named_twice(1, 3) + report({})},
        // Position by position: an out-of-range number before a later repetition.
        JudgingCase{"RangeBeforeLaterRepetition", one_test, "2 9 2\r\n2\r\n", error_in_line(1) + report({})},
        JudgingCase{"RepetitionBeforeLaterRangeFault", one_test, "2 2 9\r\n2\r\n", named_twice(1, 2) + report({})},
        // A lone line feed belongs to the line and sticks to the number.
        JudgingCase{"LoneLineFeedInLine", one_test, "2 1 3\n\r\n2\r\n", error_in_line(1) + report({})},
        // A long detail line keeps its first 255 bytes; the rest is skipped.
        JudgingCase{"LongLineRestSkipped", one_test, "2 1 3 " + std::string(300, 'x') + "\r\n2\r\n",
                    passed(1) + report({10})},
        // 254 bytes: the appended blank closes the last number.
        JudgingCase{"Line254BytesEndsWithANumber", one_test, "2 1 " + std::string(249, '0') + "3\r\n2\r\n",
                    passed(1) + report({10})},
        // 255 bytes: no room for the blank, so the last number is no closed field.
        JudgingCase{"Line255BytesLosesItsLastNumber", one_test, "2 1 " + std::string(250, '0') + "3\r\n2\r\n",
                    error_in_line(1) + report({})}),
    [](const testing::TestParamInfo<JudgingCase>& info) { return info.param.name; });

// The time line, the two time tests and the end of the solution file.
INSTANTIATE_TEST_SUITE_P(
    TimeLine, Judging,
    testing::Values(
        JudgingCase{"BlanksBeforeTime", one_test, "2 1 3\r\n   2\r\n", passed(1) + report({10})},
        JudgingCase{"BlankAfterTime", one_test, "2 1 3\r\n2 \r\n", error_in_line(2) + report({})},
        JudgingCase{"EmptyTimeLine", one_test, "2 1 3\r\n\r\n", error_in_line(2) + report({})},
        JudgingCase{"TwoNumbersOnTimeLine", one_test, "2 1 3\r\n2 2\r\n", error_in_line(2) + report({})},
        JudgingCase{"HexadecimalTime", one_test, "2 1 3\r\n$2\r\n", passed(1) + report({10})},
        // Compared as whole numbers: 65538 is not 2.
        JudgingCase{"TimeIsNotCutTo16Bits", one_test, "2 1 3\r\n65538\r\n", wrong_time + report({})},
        // Wrong and not optimal at once: only the stated time is reported.
        JudgingCase{"WrongTimeOfNonOptimalSchedule", one_test, "2 3 1\r\n2\r\n", wrong_time + report({})},
        JudgingCase{"RightTimeOfNonOptimalSchedule", one_test, "2 3 1\r\n5\r\n", not_optimal + report({})},
        // Equality: a schedule better than the jury's optimum fails as well.
        JudgingCase{"BelowTheReferenceOptimum", reference(1, {test_block(3, 3, 10, three_rows)}),
                    "2 1 3\r\n2\r\n", not_optimal + report({})},
        JudgingCase{"EmptySolutionFile", one_test, "", file_ended + report({})},
        JudgingCase{"EndsAfterDetailLine", one_test, "2 1 3\r\n", file_ended + report({})},
        JudgingCase{"EndsInsideDetailLine", one_test, "2 1 3", file_ended + report({})},
        JudgingCase{"EndOfTextBeforeTimeLine", one_test, "2 1 3\r\n\x1a" "2\r\n", file_ended + report({})},
        JudgingCase{"TimeLineWithoutLineEnd", one_test, "2 1 3\r\n2", passed(1) + report({10})},
        JudgingCase{"EndsBeforeSecondTest", reference(2, {three_by_three(), three_by_three()}), "2 1 3\r\n2\r\n",
                    passed(1) + file_ended + report({10})},
        // n = 0: the detail line is not looked at; the time must be 0 and optimal.
        JudgingCase{"NoDetails", reference(1, {test_block(0, 0, 7, {})}), "anything at all\r\n 0\r\n",
                    passed(1) + report({7})},
        JudgingCase{"NoDetailsButOptimumFive", reference(1, {test_block(0, 5, 7, {})}), "\r\n0\r\n",
                    not_optimal + report({})},
        JudgingCase{"NoDetailsNeedsItsDetailLine", reference(1, {test_block(0, 0, 7, {})}), "",
                    file_ended + report({})}),
    [](const testing::TestParamInfo<JudgingCase>& info) { return info.param.name; });

// The jury's file: rows cut at commas only, fields that do not convert are 0.
INSTANTIATE_TEST_SUITE_P(
    Reference, Judging,
    testing::Values(
        // Row 1 has one field: its time for detail 2 is 0, so 2 1 takes 1.
        JudgingCase{"RowWithTooFewFields", reference(1, {test_block(2, 1, 4, {"5", "1,1"})}), "2 1\r\n1\r\n",
                    passed(1) + report({4})},
        JudgingCase{"BlankSeparatedRowsReadAsZeros", reference(1, {test_block(2, 0, 4, {"5 6", "7 8"})}),
                    "1 2\r\n0\r\n", passed(1) + report({4})},
        // A blank before a field's number is passed over, one after it makes the field 0.
        JudgingCase{"BlanksAroundRowFields", reference(1, {test_block(2, 4, 4, {" 3, 4", "9 ,1"})}),
                    "2 1\r\n4\r\n", passed(1) + report({4})},
        // A row of 255 bytes or more keeps 255, without the closing comma: its
        // unclosed last field (8) is 0; the rest of the row is skipped.
        JudgingCase{"LongRowLosesItsLastField",
                    reference(1, {test_block(2, 1, 4, {std::string(252, ' ') + "7,8,9,9", "1,1"})}),
                    "2 1\r\n1\r\n", passed(1) + report({4})},
        // A reference that ends early: the missing header reads as n = 0,
        // optimum 0, worth 0.
        JudgingCase{"ReferenceEndsEarly", reference(2, {three_by_three()}), "2 1 3\r\n2\r\n\r\n0\r\n",
                    passed(1) + passed(2) + report({10, 0})},
        // Missing rows read as zeros.
        JudgingCase{"MissingRowsReadAsZeros", "1\r\n2 0 6\r\n", "1 2\r\n0\r\n", passed(1) + report({6})},
        JudgingCase{"MoreThan20Tests", reference(21, std::vector<std::string>(21, three_by_three())),
                    repeated("2 1 3\r\n2\r\n", 21), too_many_tests + report({})},
        // -1 keeps its low 16 bits, 65535.
        JudgingCase{"NegativeTestCountIsTooMany", reference(-1, {three_by_three()}), "2 1 3\r\n2\r\n",
                    too_many_tests + report({})},
        JudgingCase{"MoreThan50Details",
                    reference(2, {three_by_three(), test_block(51, 1, 1, std::vector<std::string>(51, "1"))}),
                    "2 1 3\r\n2\r\n1\r\n1\r\n", passed(1) + too_many_details(2) + report({10})}),
    [](const testing::TestParamInfo<JudgingCase>& info) { return info.param.name; });

TEST(DetailsChecker, MissingSolutionFileShowsMessageAndEmptyReport) {
    std::string folder = make_scratch_folder();
    write_file(folder, "DETAILS.ORI", one_test);
    ProgramRun run = run_without_terminal(program, folder);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, open_failure + report({}));
    EXPECT_EQ(run.standard_output, "");
}

TEST(DetailsChecker, MissingReferenceStopsWithRunTimeError2) {
    std::string folder = make_scratch_folder();
    write_file(folder, "DETAILS.SOL", "2 1 3\r\n2\r\n");
    expect_run_time_error(run_without_terminal(program, folder), 2);
}

TEST(DetailsChecker, HeaderThatIsNoNumberStopsWithRunTimeError106) {
    // After a passed test: no report at all, only the error report.
    ProgramRun run = judge(reference(2, {three_by_three(), "3 x 5\r\n"}), "2 1 3\r\n2\r\n");
    EXPECT_EQ(run.exit_code, 106);
    EXPECT_EQ(run.standard_error, passed(1));
    EXPECT_EQ(run.standard_output.substr(0, 21), "Runtime error 106 at ");
    ProgramRun first_test = judge(reference(1, {"3 2 ten\r\n"}), "2 1 3\r\n2\r\n");
    expect_run_time_error(first_test, 106);
}

ProgramRun judge_on_terminal(const std::string& reference_text, const std::string* solution_text,
                             const TerminalScript& script = {}) {
    std::string folder = make_scratch_folder();
    write_file(folder, "DETAILS.ORI", reference_text);
    if (solution_text != nullptr) write_file(folder, "DETAILS.SOL", *solution_text);
    return run_under_terminal(program, folder, script);
}

TEST(DetailsCheckerOnTerminal, PassLinesMagentaReportYellowAfterTheLastTest) {
    const std::string solution = "2 1 3\r\n2\r\n";
    ProgramRun run = judge_on_terminal(one_test, &solution);
    expect_clean_end_after_key_wait(run);
    std::vector<ColouredRun> runs = visible_runs(run.terminal);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].foreground, 35);
    EXPECT_EQ(runs[0].background, 40);
    EXPECT_EQ(runs[0].text, passed(1));
    EXPECT_EQ(runs[1].foreground, 93);
    EXPECT_EQ(runs[1].background, 40);
    EXPECT_EQ(runs[1].text, report({10}));
    expect_colours_reset_at_exit(run);
}

TEST(DetailsCheckerOnTerminal, FaultAndItsReportStayMagenta) {
    const std::string solution = "2 1 3\r\n2\r\n2 1 2\r\n2\r\n";
    ProgramRun run = judge_on_terminal(reference(2, {three_by_three(), three_by_three()}), &solution);
    expect_clean_end_after_key_wait(run);
    std::vector<ColouredRun> runs = visible_runs(run.terminal);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].foreground, 35);
    EXPECT_EQ(runs[0].background, 40);
    EXPECT_EQ(runs[0].text, passed(1) + named_twice(3, 2) + report({10}));
}

TEST(DetailsCheckerOnTerminal, MissingSolutionFileInMagenta) {
    ProgramRun run = judge_on_terminal(one_test, nullptr);
    expect_clean_end_after_key_wait(run);
    std::vector<ColouredRun> runs = visible_runs(run.terminal);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].foreground, 35);
    EXPECT_EQ(runs[0].text, open_failure + report({}));
}

TEST(DetailsCheckerOnTerminal, CtrlCDuringTheKeyWaitEndsWith255) {
    const std::string solution = "2 1 3\r\n2\r\n";
    TerminalScript script;
    script.send_interrupt = true;
    ProgramRun run = judge_on_terminal(one_test, &solution, script);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_EQ(run.standard_output, "");
    std::vector<ColouredRun> runs = visible_runs(run.terminal);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, report({10}));
    // The caret-C line, once, in the white of the key wait.
    EXPECT_EQ(runs[2].foreground, 97);
    EXPECT_EQ(runs[2].text, "^C\r\n");
}

// Ctrl-C while the checker waits on the solution: blocked in the open of a
// FIFO that no one writes, or passing over the endless line of /dev/zero.
TEST(DetailsCheckerOnTerminal, CtrlCEndsAWaitOnTheSolutionFile) {
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO with no writer" : "/dev/zero");
        const std::string folder = make_scratch_folder();
        write_file(folder, "DETAILS.ORI", one_test);
        if (fifo) {
            ASSERT_EQ(mkfifo((folder + "/DETAILS.SOL").c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink("/dev/zero", folder + "/DETAILS.SOL");
        }
        const ProgramRun run = run_under_terminal(program, folder, interrupt_while_waiting());
        expect_ended_by_break(run);
        EXPECT_EQ(plain_text(parse_terminal(run.terminal)), "^C\r\n");
    }
}

}  // namespace

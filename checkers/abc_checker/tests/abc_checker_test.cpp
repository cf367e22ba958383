// abc_checker as a jury runs it: the built program in a scratch folder with
// an "ABC.SOL", once without a terminal (the console text on standard error)
// and under a pseudo-terminal (colours, no key wait, the terminal's modes, the
// line left for the shell, a terminal without escape sequences).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"

namespace {

const std::string program = ABC_CHECKER_PATH;
const std::string accepted = "Задача розв'язана вірно\r\n";
const std::string rejected = "Задача розв'язана невірно.\r\n";

// count pairwise different printable bytes, so the string is square-free.
std::string distinct_bytes(int count, char first = '0') {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(first + i);
    return text;
}

// The digits 0 to 9 over and over, count bytes of them.
std::string decimal_digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
    return text;
}

ProgramRun judge(const std::string& answer_file) {
    std::string folder = make_scratch_folder();
    write_file(folder, "ABC.SOL", answer_file);
    return run_without_terminal(program, folder);
}

// The rejection display: verdict, empty line, the answer, then the four
// pieces on one line without a line end (without a terminal, their colours
// are not shown, so the line reads as the pieces one after the other).
std::string rejection(const std::string& answer, const std::string& pieces) {
    return rejected + "\r\n" + answer + "\r\n" + pieces;
}

struct VerdictCase {
    const char* name;
    std::string answer_file;
    std::string expected_console;
};

void PrintTo(const VerdictCase& verdict_case, std::ostream* out) { *out << verdict_case.name; }

class Verdicts : public testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, ShowsTheVerdictAndThePairOnTheConsole) {
    ProgramRun run = judge(GetParam().answer_file);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, GetParam().expected_console);
    EXPECT_EQ(run.standard_output, "");
}

const std::string square_free_75 = distinct_bytes(75);
const std::string repeat_at_end = distinct_bytes(74) + distinct_bytes(74).back();
const std::string abcbc = "ABCBC" + distinct_bytes(70);

INSTANTIATE_TEST_SUITE_P(
    AbcChecker, Verdicts,
    testing::Values(
        VerdictCase{"SquareFreeWithCrLf", square_free_75 + "\r\nrest is not read\r\n", accepted},
        VerdictCase{"SquareFreeWithoutLineEnd", square_free_75, accepted},
        VerdictCase{"SquareFreeBeforeEndOfText", square_free_75 + "\x1a" + "more", accepted},
        VerdictCase{"OnlyRepeatAtTheLastTwoPositions", repeat_at_end, rejection(repeat_at_end, repeat_at_end)},
        VerdictCase{"FirstPairEndsAtFive", abcbc + "\r\n", rejection(abcbc, abcbc)},
        VerdictCase{"SeventyFourBytes", distinct_bytes(74), rejection(distinct_bytes(74), distinct_bytes(74))},
        VerdictCase{"SeventySixBytesShowFirst75", distinct_bytes(76),
                    rejection(distinct_bytes(76), distinct_bytes(75))},
        VerdictCase{"TrailingBlankMakesItTooLong", square_free_75 + " \r\n",
                    rejection(square_free_75 + " ", square_free_75)},
        VerdictCase{"LoneLineFeedIsPartOfTheLineAndShown", square_free_75 + "\n",
                    rejection(square_free_75 + "◙", square_free_75)},
        VerdictCase{"OnlyTheFirst100BytesAreRead", decimal_digits(120),
                    rejection(decimal_digits(100), decimal_digits(75))},
        VerdictCase{"EmptyFile", "", rejected + "\r\n\r\n"}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

TEST(AbcChecker, EveryByteOfTheAnswerIsShownAsItsGlyph) {
    // Every control byte that a line can hold (all but CR and 26, which end
    // it), bell, backspace and LF among them, with DEL and code page 1125
    // letters: 74 bytes, so the answer is shown back.
    std::string answer;
    for (int byte = 0; byte < 32; ++byte) {
        if (byte != 13 && byte != 26) answer += static_cast<char>(byte);
    }
    answer += '\x7f';
    for (int byte = 0x80; answer.size() < 74; ++byte) answer += static_cast<char>(byte);
    ProgramRun run = judge(answer);
    std::string glyphs = " ☺☻♥♦♣♠•◘○◙♂♀♫☼►◄↕‼¶§▬↨↑↓←∟↔▲▼⌂АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийк";
    ASSERT_EQ(answer.size(), 74u);
    EXPECT_EQ(run.standard_error, rejection(glyphs, glyphs));
}

TEST(AbcChecker, UkrainianLettersAndSignsAreShownAsTheirGlyphs) {
    std::string answer;
    for (int byte = 0xE0; byte <= 0xFF; ++byte) answer += static_cast<char>(byte);
    ProgramRun run = judge(answer);
    std::string glyphs = "рстуфхцчшщъыьэюяЁёҐґЄєІіЇї·√№¤■\u00A0";
    EXPECT_EQ(run.standard_error, rejection(glyphs, glyphs));
}

TEST(AbcChecker, MissingAnswerFileStopsWithRunTimeError2) {
    std::string folder = make_scratch_folder();
    ProgramRun run = run_without_terminal(program, folder);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.standard_error, "");
    ASSERT_EQ(run.standard_output.size(), std::string("Runtime error 002 at 0000:0000.\r\n").size());
    EXPECT_EQ(run.standard_output.substr(0, 21), "Runtime error 002 at ");
    EXPECT_EQ(run.standard_output.substr(run.standard_output.size() - 3), ".\r\n");
}

TEST(AbcCheckerOnTerminal, ClearsTheScreenAndColoursTheFirstPair) {
    std::string folder = make_scratch_folder();
    write_file(folder, "ABC.SOL", abcbc + "\r\n");
    ProgramRun run = run_under_terminal(program, folder);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(run.waited_for_key);
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_EQ(run.standard_output, "");
    TerminalStream screen = parse_terminal(run.terminal);
    ASSERT_GE(screen.controls.size(), 2u);
    EXPECT_EQ(screen.controls[0], "\x1b[2J");
    EXPECT_EQ(screen.controls[1], "\x1b[H");
    std::vector<ColouredRun> runs = visible_runs(run.terminal);
    ASSERT_EQ(runs.size(), 5u);
    // White on black: the verdict, the empty line, the answer and the prefix.
    EXPECT_EQ(runs[0].foreground, 97);
    EXPECT_EQ(runs[0].text, rejected + "\r\n" + abcbc + "\r\n" + "A");
    EXPECT_EQ(runs[1].foreground, 93);
    EXPECT_EQ(runs[1].text, "BC");
    EXPECT_EQ(runs[2].foreground, 95);
    EXPECT_EQ(runs[2].text, "BC");
    EXPECT_EQ(runs[3].foreground, 97);
    EXPECT_EQ(runs[3].text, abcbc.substr(5));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(runs[i].background, 40);
        EXPECT_FALSE(runs[i].blink);
    }
    // In the terminal's own colours again, the line end left for the shell.
    EXPECT_EQ(runs[4].foreground, 0);
    EXPECT_EQ(runs[4].background, 0);
    EXPECT_EQ(runs[4].text, "\r\n");
}

// The last line of a rejection has no line end of its own: on a terminal
// one follows the colour reset, so the shell's prompt starts a line of its
// own. A verdict that ends its line gets none.
TEST(AbcCheckerOnTerminal, EndsWithTheCursorAtTheStartOfALine) {
    const struct {
        const char* name;
        std::string answer;
        std::string ending;
    } cases[] = {
        {"rejected", abcbc + "\r\n", abcbc.substr(5) + "\x1b[0m\r\n"},
        {"accepted", square_free_75 + "\r\n", "вірно\r\n\x1b[0m"},
    };
    for (const auto& c : cases) {
        std::string folder = make_scratch_folder();
        write_file(folder, "ABC.SOL", c.answer);
        ProgramRun run = run_under_terminal(program, folder);
        EXPECT_EQ(run.exit_code, 0) << c.name;
        ASSERT_GE(run.terminal.size(), c.ending.size()) << c.name;
        EXPECT_EQ(run.terminal.substr(run.terminal.size() - c.ending.size()), c.ending) << c.name;
    }
}

// Bell, backspaces and a lone LF could move the cursor back over the echoed
// answer and show another string than the one judged: they come out as
// their glyphs, and only the program's own line ends move the cursor.
TEST(AbcCheckerOnTerminal, BellBackspaceAndLoneLineFeedReachTheTerminalAsGlyphs) {
    std::string folder = make_scratch_folder();
    write_file(folder, "ABC.SOL", "ab\x07\x08\x08XY\n" + std::string(70, 'a') + "\r\n");
    ProgramRun run = run_under_terminal(program, folder);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.terminal.find('\x07'), std::string::npos);
    EXPECT_EQ(run.terminal.find('\x08'), std::string::npos);
    for (size_t at = run.terminal.find('\n'); at != std::string::npos; at = run.terminal.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && run.terminal[at - 1] == '\r') << "an LF without a CR at " << at;
    }
    std::string shown = "ab•◘◘XY◙" + std::string(70, 'a');
    EXPECT_EQ(plain_text(parse_terminal(run.terminal)),
              rejected + "\r\n" + shown + "\r\n" + shown.substr(0, shown.size() - 3) + "\r\n");
}

TEST(AbcCheckerOnTerminal, ADumbTerminalGetsTheVerdictWithoutAnyEscapeSequence) {
    std::string folder = make_scratch_folder();
    write_file(folder, "ABC.SOL", abcbc + "\r\n");
    TerminalScript script;
    script.environment = {"TERM=dumb"};
    ProgramRun run = run_under_terminal(program, folder, script);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_EQ(run.terminal, rejection(abcbc, abcbc) + "\r\n");
}

TEST(AbcCheckerOnTerminal, EscapeSequencesInTheAnswerAreShownAsText) {
    std::string folder = make_scratch_folder();
    std::string answer = "\x1b[2J\x1b]0;title\x07";  // clear screen, then an OSC title ended by BEL
    write_file(folder, "ABC.SOL", answer + "\r\n");
    ProgramRun run = run_under_terminal(program, folder);
    TerminalStream screen = parse_terminal(run.terminal);
    // Only the program's own clear: the answer's bytes come out as glyphs.
    ASSERT_EQ(screen.controls.size(), 2u);
    EXPECT_EQ(screen.controls[0], "\x1b[2J");
    EXPECT_NE(run.terminal.find("←[2J←]0;title•"), std::string::npos);
    EXPECT_TRUE(run.terminal_modes_unchanged);
}

TEST(AbcCheckerOnTerminal, MissingFileLeavesTheTerminalAsItWas) {
    std::string folder = make_scratch_folder();
    ProgramRun run = run_under_terminal(program, folder);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.standard_output.substr(0, 21), "Runtime error 002 at ");
    EXPECT_FALSE(run.waited_for_key);
    EXPECT_TRUE(run.terminal_modes_unchanged);
}

}  // namespace

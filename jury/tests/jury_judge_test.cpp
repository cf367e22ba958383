// jury judge end to end: the built jury, with the four judging programs
// beside it in the build tree, run in scratch folders on rooms of contestant
// folders. The expected points come from the checkers themselves, run by hand
// on the same files; slow and crashing checkers are stand-in scripts beside a
// copy of the jury binary, which looks for its checkers in its own folder
// first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <thread>

#include "jury_run.h"
#include "program_run.h"
#include "workbook_reading.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What a checker run by hand reports: the listed points, and the total (-1
// when the report has none). ABC: total 1 accepted, 0 rejected.
struct HandReport {
    // Points in the order of the report's lines; the test number printed there is read but not
    // kept, so index 0 is simply the first test reported.
    std::vector<int> tests;
    int total = -1;
};

// Splits at CR LF only: a lone LF stays inside its line. Text after the last CR LF counts as a
// line, but a final CR LF adds no empty one, so "a\r\nb" and "a\r\nb\r\n" both give two lines, and
// empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Puts the files into a scratch folder of their own, runs one checker on it and reads the points
// back from standard error. Lines that match none of the known sentences are passed over, so a
// report cut short keeps the points it got as far as printing.
HandReport run_by_hand(const std::string& checker, const std::map<std::string, std::string>& files) {
    const std::string folder = make_scratch_folder();
    for (const auto& [name, bytes] : files) write_file(folder, name, bytes);
    ProgramRun run = run_without_terminal(bin_folder + "/" + checker, folder);
    HandReport report;
    for (const std::string& line : lines_of(run.standard_error)) {
        int test = 0, points = 0;
        // Catches text after the word for points. With such a tail sscanf counts one conversion
        // more (3 instead of 2 for a test, 2 instead of 1 for the sum), so the line is not taken.
        // "Тест 2 : 20 балів" counts 2 and gives 20 points.
        char rest[64] = {};
        if (checker == "abc_checker") {
            // Both verdicts are compared as whole lines, and only the rejecting one ends in a full
            // stop. A change in either sentence leaves the total at -1.
            if (line == "Задача розв'язана вірно") report.total = 1;
            if (line == "Задача розв'язана невірно.") report.total = 0;
        } else if (std::sscanf(line.c_str(), "Тест %d : %d балів%63s", &test, &points, rest) == 2) {
            report.tests.push_back(points);
        } else if (std::sscanf(line.c_str(), "Загальна сума: %d балів%63s", &points, rest) == 1) {
            report.total = points;
        }
    }
    // A checker that failed has no valid total even if it printed one. The tests read so far stay,
    // and -1 matches what rows_of makes of a null total, so the two sides can be compared
    // directly.
    if (run.exit_code != 0) report.total = -1;
    return report;
}

// The parser throws on text that is not JSON, an empty file included, so a broken results file
// fails the calling test here instead of passing on an empty value.
json read_json(const std::string& folder, const std::string& name) { return json::parse(read_file(folder, name)); }

// One contestant's row of the JSON results.
struct Row {
    std::string contestant;
    std::vector<int> tests;  // -1 for null
    int total = -1;          // -1 for null
    std::vector<std::string> notes;
};
// Uses at() throughout, so a key absent from the results throws instead of reading as null. Null
// itself, for a test without points or a total that could not be given, becomes -1 and stays
// distinct from an earned 0.
std::vector<Row> rows_of(const json& results) {
    std::vector<Row> rows;
    for (const json& item : results) {
        Row row;
        row.contestant = item.at("contestant").get<std::string>();
        for (const json& test : item.at("tests")) row.tests.push_back(test.is_null() ? -1 : test.get<int>());
        row.total = item.at("total").is_null() ? -1 : item.at("total").get<int>();
        row.notes = item.at("notes").get<std::vector<std::string>>();
        rows.push_back(row);
    }
    return rows;
}

// Ends each note with a line feed, so a search for a phrase cannot match across the border of two
// notes.
std::string joined(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) text += note + "\n";
    return text;
}

// --- random answers ------------------------------------------------------

const std::vector<std::string> sqroot_answers = {"1.414", "1.732", "2.236", "0.", "255.998", "10.000"};
// Runs parallel to sqroot_answers: the same index is the same test, and both must keep the same
// length. The points add up to 100 (10 + 20 + 5 + 5 + 35 + 25), which is the total other tests
// expect for right_sqroot_answer.
const std::vector<int> sqroot_points = {10, 20, 5, 5, 35, 25};

// Builds the reference from the two lists: the number of tests, then a line of points and a line
// with the answer for each. It begins "6", "10", "1.414", "20", "1.732", every line ended by CR
// LF.
std::string sqroot_reference() {
    std::string text = std::to_string(sqroot_answers.size()) + "\r\n";
    for (size_t k = 0; k < sqroot_answers.size(); ++k) {
        text += std::to_string(sqroot_points[k]) + "\r\n" + sqroot_answers[k] + "\r\n";
    }
    return text;
}

// Starts from the right answers and damages some lines, so that a room holds full, partial and
// failed results. A line is left alone in two of the six draws, and in most cases of the emptying
// draw as well.
std::string random_sqroot_answer(std::mt19937& random) {
    std::string text;
    // Gives 0 to 7 lines for six tests: answers that are empty or stop early, complete ones, and
    // some with one line too many. The seventh line wraps round to the first answer, hence the
    // modulo below.
    size_t lines = random() % (sqroot_answers.size() + 2);
    for (size_t k = 0; k < lines; ++k) {
        std::string line = sqroot_answers[k % sqroot_answers.size()];
        switch (random() % 6) {
            // The position may be that of the decimal point, and the new digit may equal the old
            // one, so this draw does not always spoil the line. The answers in the list are never
            // empty, which keeps the modulo valid.
            case 0: line[random() % line.size()] = static_cast<char>('0' + random() % 10); break;
            case 1: line.pop_back(); break;
            case 2: line += random() % 2 ? " " : "7"; break;
            // The second draw makes an empty line rare, 1 in 24 overall.
            case 3: if (random() % 4 == 0) line.clear(); break;
            default: break;
        }
        // About one line in twelve ends in LF alone, so rooms also mix both line ends within one
        // file.
        text += line + (random() % 12 == 0 ? "\n" : "\r\n");
    }
    return text;
}

// Three tests: n, optimum, points and the rows of times.
const std::string details_reference =
    "3\r\n"
    "2 3 10\r\n1,5\r\n4,3\r\n"
    "3 4 20\r\n4,9,9\r\n9,4,9\r\n9,9,4\r\n"
    "3 5 30\r\n6,7,1\r\n2,6,8\r\n9,5,6\r\n";

// Answers 0 to 3 of the tests, each either with the right schedule or with a random one. A right
// time is the largest of the times picked: schedule "3 1 2" of the third test takes 1, 2 and 5
// from its three rows, so its time is 5.
std::string random_details_answer(std::mt19937& random) {
    // The optimal schedule of each test and its time, and the test's size.
    static const std::vector<std::string> right = {"1 2\r\n3\r\n", "1 2 3\r\n4\r\n", "3 1 2\r\n5\r\n"};
    static const std::vector<int> sizes = {2, 3, 3};
    std::string text;
    size_t tests = random() % 4;
    for (size_t test = 0; test < tests; ++test) {
        // Half of the answered tests are copied as they are; without them full marks would hardly
        // turn up among random permutations.
        if (random() % 2 == 0) {
            text += right[test];
            continue;
        }
        std::vector<int> details(static_cast<size_t>(sizes[test]));
        std::iota(details.begin(), details.end(), 1);
        std::shuffle(details.begin(), details.end(), random);
        // Overwrites the first number with the last, so one detail appears twice and another not
        // at all: 1 2 3 becomes 3 2 3.
        if (random() % 5 == 0) details[0] = details.back();
        std::string line;
        for (size_t k = 0; k < details.size(); ++k) line.append(k ? " " : "").append(std::to_string(details[k]));
        // A word where a number is expected, to cover the checker's handling of unreadable input.
        if (random() % 8 == 0) line = "x " + line;
        // Drawn without regard to the schedule, so even an optimal permutation usually comes with
        // a time that does not fit it.
        const std::string time = std::to_string(random() % 10);
        text += line + "\r\n" + (random() % 10 == 0 ? " " : "") + time + "\r\n";
    }
    return text;
}

// A square-free string over a, b, c: the gaps between the 0s of the
// Thue-Morse sequence.
std::string square_free_string(size_t length) {
    // Term k is the parity of the number of 1 bits in k, which gives 0 1 1 0 1 0 0 1 1 0 and so
    // on.
    const auto thue_morse = [](unsigned k) { return __builtin_popcount(k) % 2; };
    std::string text;
    // Walks over the positions of the 0s and emits one letter for each, until the text is long
    // enough.
    for (unsigned k = 0; text.size() < length; ++k) {
        if (thue_morse(k) != 0) continue;
        unsigned ones = 0;
        while (thue_morse(k + 1 + ones) == 1) ++ones;
        // The sequence has no three equal terms in a row, so the run of 1s after a 0 is 0, 1 or 2
        // long and the letter is a, b or c. The 0s at 0, 3, 5, 6 and 9 are followed by 2, 1, 0, 2
        // and 0 ones: "cbaca".
        text += static_cast<char>('a' + ones);
    }
    return text;
}

// Takes a square-free string of 75 letters, the length the accepted answer in AbcHasNoTestColumns
// has, and in three of five draws changes one letter, drops the last or adds one. The letter drawn
// may equal the one it replaces, so a changed answer can still be the original string.
std::string random_abc_answer(std::mt19937& random) {
    std::string text = square_free_string(75);
    switch (random() % 5) {
        case 0: text[random() % 75] = static_cast<char>('a' + random() % 3); break;
        case 1: text.pop_back(); break;
        case 2: text += "a"; break;
        default: break;
    }
    return text + (random() % 6 == 0 ? "\n" : "\r\n");
}

// One task of RandomRoom: the name jury knows it by, the checker to run by hand, the files both
// sides read, and the generator of answers. The generator takes the engine by reference, so
// successive contestants get different answers from one seed.
struct RoomCase {
    const char* task;
    const char* checker;
    // An empty string means that the task has no reference file; nothing is written then, and the
    // reference folder stays empty.
    const char* reference_file;
    std::string reference;
    const char* answer_file;
    std::string (*answer)(std::mt19937&);
};

// ctest and gtest name a case by this, not by its object's bytes.
void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.task; }

class RandomRoom : public testing::TestWithParam<RoomCase> {};

// Gives the same bytes to both sides: jury judges all 36 folders in one run, while the checker is
// run by hand on one answer at a time. Results are matched by index, so a row out of place fails
// as surely as a wrong total.
TEST_P(RandomRoom, GivesTheTotalsAndTestCellsOfTheCheckerRunByHand) {
    const RoomCase& room_case = GetParam();
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    // Tests the first character, so it is false for the empty name of a task without a reference.
    if (*room_case.reference_file) write_file(reference, room_case.reference_file, room_case.reference);
    // A fixed seed repeats the same room on every run, so that a failure can be reproduced.
    std::mt19937 random(20240611);

    std::vector<std::string> arguments = {"judge", room_case.task, reference, "--json", work + "/results.json",
                                          "--jobs", "4"};
    std::vector<HandReport> expected;
    for (int k = 0; k < 36; ++k) {
        const std::string name = numbered("contestant", k);
        const std::string answer = room_case.answer(random);
        write_file(folder_of(work, name), room_case.answer_file, answer);
        arguments.push_back(work + "/" + name);
        std::map<std::string, std::string> files = {{room_case.answer_file, answer}};
        if (*room_case.reference_file) files[room_case.reference_file] = room_case.reference;
        // Runs in a folder of its own with copies of the files, so the hand run cannot touch what
        // jury is about to read.
        expected.push_back(run_by_hand(room_case.checker, files));
    }
    JuryRun run = run_program(jury, arguments, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;

    std::vector<Row> rows = rows_of(read_json(work, "results.json"));
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same k.
    ASSERT_EQ(rows.size(), expected.size());
    std::set<int> totals;
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE("contestant " + std::to_string(k));
        EXPECT_EQ(rows[k].contestant, numbered("contestant", static_cast<int>(k)));
        EXPECT_EQ(rows[k].total, expected[k].total);
        totals.insert(rows[k].total);
        // Cells past the end of the hand report must be null. If the checker stopped after 10 and
        // 0 in a task of six tests, the row has to read 10, 0 and four times -1. The size check
        // after the loop covers the other direction, a row shorter than the report.
        for (size_t test = 0; test < rows[k].tests.size(); ++test) {
            EXPECT_EQ(rows[k].tests[test], test < expected[k].tests.size() ? expected[k].tests[test] : -1);
        }
        EXPECT_GE(rows[k].tests.size(), expected[k].tests.size());
    }
    // Guards against an empty success: if neither side could be read, every total would be -1 and
    // all comparisons above would still hold.
    EXPECT_GE(totals.size(), 2u) << "the random answers should not all score alike";
}

// The task name becomes the last part of the test's name, so it has to be unique and made of
// characters gtest accepts there. The abc case has no reference file, and its rows have no test
// cells to compare.
INSTANTIATE_TEST_SUITE_P(
    EachTask, RandomRoom,
    testing::Values(RoomCase{"sqroot", "root_checker", "SQROOT.ORI", sqroot_reference(), "SQROOT.SOL", random_sqroot_answer},
                    RoomCase{"details", "details_checker", "DETAILS.ORI", details_reference, "DETAILS.SOL",
                             random_details_answer},
                    RoomCase{"abc", "abc_checker", "", "", "ABC.SOL", random_abc_answer}),
    [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.task); });

// --- answer files that are not plain files ----------------------------------

const std::string right_sqroot_answer = [] {
    // Runs during static initialization, so sqroot_answers must stay defined above this constant
    // in the same file. The result is 42 bytes long.
    std::string text;
    for (const std::string& line : sqroot_answers) text += line + "\r\n";
    return text;
}();

// Judges one good answer and eight unusable ones in a single run, so a contestant who blocks or
// breaks the run would also cost the others their results. The first row is the control: it must
// get 100 in spite of its neighbours.
TEST(AnswerIntake, RefusedAndLfOnlyAnswersGetZeroAndTheirNoteWithoutAHang) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    write_file(folder_of(work, "right"), "SQROOT.SOL", right_sqroot_answer);
    // Called only to make the folder: an existing folder without an answer has to get a different
    // note from a folder that does not exist.
    folder_of(work, "missing");
    // The link leads to a right answer, so following it would earn 100; a total of 0 shows that it
    // was refused.
    fs::create_symlink(work + "/right/SQROOT.SOL", folder_of(work, "symlink") + "/SQROOT.SOL");
    fs::create_directories(folder_of(work, "folder") + "/SQROOT.SOL");
    ASSERT_EQ(mkfifo((folder_of(work, "fifo") + "/SQROOT.SOL").c_str(), 0600), 0);
    // Reading this device never reaches an end, so a reader that followed the link would not
    // finish by itself.
    fs::create_symlink("/dev/zero", folder_of(work, "device_link") + "/SQROOT.SOL");
    std::string lf_only = right_sqroot_answer;
    std::erase(lf_only, '\r');
    write_file(folder_of(work, "lf_only"), "SQROOT.SOL", lf_only);
    // With the 42 bytes of the right answer this makes 242, over the limit of 100 given below,
    // while the right answer itself stays under it.
    write_file(folder_of(work, "large"), "SQROOT.SOL", right_sqroot_answer + std::string(200, '9'));

    // The order matters: rows come back in the order of the arguments, with "right" first. The
    // last folder is deliberately not created.
    std::vector<std::string> names = {"right", "missing", "symlink", "folder", "fifo", "device_link", "lf_only",
                                      "large", "no_such_folder"};
    std::vector<std::string> arguments = {"judge", "sqroot", reference, "--json", "results.json", "--max-size", "100",
                                          "--time-limit", "20"};
    for (const std::string& name : names) arguments.push_back(work + "/" + name);
    JuryRun run = run_program(jury, arguments, work, {}, {}, 60000);
    // Refused answers are ordinary results, not failures of the run, so the exit code stays 0. A
    // checker that fails gives 1, and a run that cannot take place gives 2, as later tests expect.
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;

    // Leaves out "right", so the entry for row k is k - 1. Only the second string is compared; the
    // first is there for the reader.
    const std::vector<std::pair<std::string, std::string>> expected_notes = {
        {"missing", "немає файлу SQROOT.SOL"},
        {"symlink", "символьне посилання"},
        {"folder", "тека, а не файл"},
        {"fifo", "канал (FIFO)"},
        {"device_link", "символьне посилання"},
        {"lf_only", "закінчуються самим LF"},
        {"large", "--max-size"},
        {"no_such_folder", "немає теки учасника"},
    };
    std::vector<Row> rows = rows_of(read_json(work, "results.json"));
    ASSERT_EQ(rows.size(), names.size());
    EXPECT_EQ(rows[0].total, 100);
    for (size_t k = 1; k < rows.size(); ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(rows[k].contestant, names[k]);
        EXPECT_EQ(rows[k].total, 0);
        EXPECT_NE(joined(rows[k].notes).find(expected_notes[k - 1].second), std::string::npos) << joined(rows[k].notes);
    }
    // Judging must not convert the contestant's own file in place.
    EXPECT_EQ(read_file(work + "/lf_only", "SQROOT.SOL"), lf_only);
}

// The case above reaches a device through a symlink; this one puts the
// device itself (/dev/null's numbers) in the answer's place.
TEST(AnswerIntake, ACharacterDeviceIsNotOpened) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    const std::string device = folder_of(work, "device") + "/SQROOT.SOL";
    // Making a device node usually needs privileges that a test run lacks, so a refusal here skips
    // the test and does not fail it.
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
    }
    JuryRun run = run_program(jury, {"judge", "sqroot", reference, work + "/device", "--json", "r.json"}, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    std::vector<Row> rows = rows_of(read_json(work, "r.json"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].total, 0);
    // A refused answer still has a cell for each of the six tests, all null, beside a total of 0.
    EXPECT_EQ(rows[0].tests, std::vector<int>(sqroot_points.size(), -1));
    EXPECT_EQ(rows[0].notes, std::vector<std::string>{"SQROOT.SOL — файл пристрою, його не відкрито"});
}

// The same LF-only answer gets 0 in the test of refused answers; with --line-ends crlf a converted
// copy is judged and earns full marks. The rest of the test makes sure that the contestant's
// folder shows no trace of it.
TEST(AnswerIntake, LfOnlyRightAnswerGetsFullMarksWithCrlfAndKeepsItsFile) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    std::string lf_only = right_sqroot_answer;
    std::erase(lf_only, '\r');
    const std::string contestant = folder_of(work, "linux_editor");
    write_file(contestant, "SQROOT.SOL", lf_only);
    // Taken before the run so that the time of the last change can be compared afterwards. That
    // catches a file rewritten with the same bytes, which comparing the contents would miss.
    struct stat before {};
    ASSERT_EQ(stat((contestant + "/SQROOT.SOL").c_str(), &before), 0);

    JuryRun run = run_program(jury, {"judge", "sqroot", reference, contestant, "--line-ends", "crlf", "--json", "r.json"},
                              work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    std::vector<Row> rows = rows_of(read_json(work, "r.json"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].total, 100);
    EXPECT_EQ(rows[0].tests, std::vector<int>(sqroot_points.begin(), sqroot_points.end()));
    // The record says whose file was changed, and how.
    EXPECT_EQ(rows[0].notes,
              std::vector<std::string>{"рядки SQROOT.SOL закінчувалися самим LF: перевірено копію з кінцями CR LF"});

    struct stat after {};
    ASSERT_EQ(stat((contestant + "/SQROOT.SOL").c_str(), &after), 0);
    EXPECT_EQ(read_file(contestant, "SQROOT.SOL"), lf_only);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(fs::directory_iterator(contestant)->path().filename(), "SQROOT.SOL");
}

// Checks three outputs with different rules for one set of names: the terminal table shows control
// characters and bad bytes as visible escapes, CSV keeps the bytes, and JSON replaces only what is
// not valid UTF-8.
TEST(Table, FolderNamesWithEscapeSequencesAndBadBytesShowAsText) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    // The literal with \x9b is split in two because a hex escape takes every hex digit that
    // follows; written in one piece, the 2 would become part of the escape. The bytes c2 9b are
    // valid UTF-8 for the control character U+009B, so checking for valid UTF-8 alone would let
    // them through to the terminal.
    const std::vector<std::string> names = {"red\x1b[31mname", std::string("title\x1b]0;x\x07"), "bad\xff\xfe",
                                            "c1\xc2\x9b" "2J", "ok"};
    std::vector<std::string> arguments = {"judge", "sqroot", reference, "--csv", "r.csv", "--json", "r.json"};
    for (const std::string& name : names) {
        write_file(folder_of(work, name), "SQROOT.SOL", right_sqroot_answer);
        // The trailing slash is intended: the name shown must still be the last folder of the
        // path, not an empty string.
        arguments.push_back(work + "/" + name + "/");
    }
    JuryRun run = run_program(jury, arguments, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_output.find('\x1b'), std::string::npos) << run.standard_output;
    EXPECT_EQ(run.standard_output.find('\x07'), std::string::npos);
    EXPECT_EQ(run.standard_output.find("\xc2\x9b"), std::string::npos);
    for (const char* shown : {"red\\x1b[31mname", "title\\x1b]0;x\\x07", "bad\\xff\\xfe", "c1\\u009b2J"}) {
        EXPECT_NE(run.standard_output.find(shown), std::string::npos) << shown << "\n" << run.standard_output;
    }
    // CSV keeps the names exactly.
    const std::string csv = read_file(work, "r.csv");
    // The line feed in front and the comma behind pin the name to a whole first field. None of
    // these names has a comma, quote or line break, so none of them needs quoting.
    for (const std::string& name : names) EXPECT_NE(csv.find("\n" + name + ","), std::string::npos) << name;
    // JSON stays valid UTF-8: what is not UTF-8 becomes U+FFFD.
    std::vector<Row> rows = rows_of(read_json(work, "r.json"));
    ASSERT_EQ(rows.size(), names.size());
    // The escape character is legal in JSON once escaped, so parsing gives the name back
    // unchanged. In the third name each of the two bad bytes turns into a U+FFFD of its own.
    EXPECT_EQ(rows[0].contestant, names[0]);
    EXPECT_EQ(rows[2].contestant, "bad\ufffd\ufffd");
}

// Uses names whose byte count and width differ: "Петро-Кирило" has 12 characters in 23 bytes and
// "Іваненко" 8 in 16. Padding by bytes would shift their rows against "li".
TEST(Table, IsAlignedByDisplayWidth) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    std::vector<std::string> arguments = {"judge", "sqroot", reference};
    for (const std::string name : {"Іваненко", "li", "Петро-Кирило"}) {
        write_file(folder_of(work, name), "SQROOT.SOL", right_sqroot_answer);
        arguments.push_back(work + "/" + name);
    }
    JuryRun run = run_program(jury, arguments, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    // Every line puts its total at the same column.
    std::vector<size_t> columns;
    std::istringstream lines(run.standard_output);
    for (std::string line; std::getline(lines, line);) {
        // The first line is the header, and the others belong to contestants with full marks. No
        // test is worth 100 and no name contains it, so the first match is the total.
        std::string total = columns.empty() ? "сума" : "100";
        size_t at = line.find(total);
        ASSERT_NE(at, std::string::npos) << line;
        size_t width = 0;
        // Counts every byte except UTF-8 continuation bytes (10xxxxxx), which gives the number of
        // characters. It runs to the end of the match because the column is aligned on the right:
        // the header word is 4 wide and "100" is 3, so only their ends coincide.
        for (size_t k = 0; k < at + total.size(); ++k) width += (static_cast<unsigned char>(line[k]) & 0xC0) != 0x80;
        columns.push_back(width);
    }
    // One header and three contestants; any other line on standard output would already have
    // failed the search above.
    ASSERT_EQ(columns.size(), 4u);
    for (size_t column : columns) EXPECT_EQ(column, columns[0]) << run.standard_output;
}

// --- checkers that fail ----------------------------------------------------------

TEST(FailingChecker, TwentyOneTestReferenceLeavesTheTotalEmptyWithError201) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    std::string reference_text = "21\r\n", answer;
    // Both texts grow in the same loop, so the answer is right in all 21 tests and the failure can
    // only come from their number.
    for (int test = 1; test <= 21; ++test) reference_text += "1\r\n1.000\r\n", answer += "1.000\r\n";
    write_file(reference, "SQROOT.ORI", reference_text);
    write_file(folder_of(work, "anna"), "SQROOT.SOL", answer);
    folder_of(work, "nobody");

    // jury check refuses such a reference; judged anyway, the row says so.
    JuryRun run = run_program(jury, {"judge", "sqroot", reference, work + "/anna", work + "/nobody", "--csv", "r.csv",
                                     "--skip-reference-check"},
                              work);
    // A total that could not be given makes the exit code 1, though the table is still written.
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    const std::vector<std::string> csv = lines_of(read_file(work, "r.csv"));
    ASSERT_EQ(csv.size(), 3u);
    const std::string unchecked = "еталон не перевірено перед перевіркою (--skip-reference-check); ";
    // One comma after the name, 20 more and one after the empty total make 22, which separates 20
    // test cells, a total and the notes. So the table has 20 test columns even though the
    // reference announces 21.
    EXPECT_EQ(csv[1], "anna," + std::string(20, ',') + "," + unchecked + "помилка виконання 201 (вихід за межі діапазону)");
    // Without an answer file the row gets its 0 and the note on the absent file, not error 201,
    // although the reference is the same.
    EXPECT_EQ(csv[2], "nobody," + std::string(20, ',') + "0," + unchecked + "немає файлу SQROOT.SOL");
}

// Covers three ways for a checker to end badly: stopped at the limit, killed by a signal, and
// leaving with a nonzero code. Each must give a null total with its reason, since a 0 would blame
// the contestant.
TEST(FailingChecker, KilledAtTheTimeLimitOrCrashingLeavesTheTotalEmpty) {
    struct Case {
        const char* script;
        const char* time_limit;
        const char* note;
    };
    for (const Case& checker_case : {Case{"exec sleep 60\n", "1", "перевищено ліміт часу"},
                                     Case{"kill -SEGV $$\n", "30", "SIGSEGV"},
                                     Case{"exit 3\n", "30", "кодом 3"}}) {
        SCOPED_TRACE(checker_case.script);
        const std::string work = make_scratch_folder();
        // The script takes the place of the checker for abc, a task without a reference file, so
        // the scratch folder itself can serve as the reference folder in the command below.
        const std::string own_jury = jury_beside(work, {{"abc_checker", checker_case.script}});
        write_file(folder_of(work, "contestant"), "ABC.SOL", "abc\r\n");
        const auto started = std::chrono::steady_clock::now();
        JuryRun run = run_program(own_jury, {"judge", "abc", work, work + "/contestant", "--time-limit", checker_case.time_limit, "--json",
                                             "r.json"},
                                  work);
        // The bound lies between the limit of 1 second and the 60 seconds of sleep, so a jury that
        // waited for the script to finish would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(45));
        EXPECT_EQ(run.exit_code, 1) << run.standard_error;
        std::vector<Row> rows = rows_of(read_json(work, "r.json"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].total, -1);
        EXPECT_TRUE(rows[0].tests.empty());
        EXPECT_NE(joined(rows[0].notes).find(checker_case.note), std::string::npos) << joined(rows[0].notes);
    }
}

// Ctrl-C and Ctrl-\ from the terminal.
class Interruption : public testing::TestWithParam<int> {};

// Interrupts jury while three checkers are at work and more contestants are waiting, then looks
// for what could be left behind: processes, scratch folders, partial results and a core file.
TEST_P(Interruption, KillsTheCheckersAndRemovesEveryScratchFolder) {
    const int signal_number = GetParam();
    const std::string work = make_scratch_folder();
    // Becomes TMPDIR for this run, so that every entry in it belongs to this jury and can be
    // counted.
    const std::string temporary = folder_of(work, "tmp");
    const std::string pids = work + "/checker_pids";
    // Each checker notes its process number first and then sleeps. With exec the sleep takes over
    // that same process, so the number stays valid and no child is left that a kill of the shell
    // would miss.
    const std::string own_jury = jury_beside(work, {{"root_checker", "echo $$ >> '" + pids + "'\nexec sleep 60\n"}});
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    // The stand-in checker would not pass the reference check's dry run.
    std::vector<std::string> arguments = {"judge", "sqroot", reference, "--jobs", "3", "--csv", "r.csv",
                                          "--xlsx", "r.xlsx", "--skip-reference-check"};
    // Eight contestants for three jobs leave five waiting, so the final count of three also shows
    // that no further checker was started after the signal.
    for (int k = 0; k < 8; ++k) {
        write_file(folder_of(work, numbered("c", k)), "SQROOT.SOL", right_sqroot_answer);
        arguments.push_back(work + "/" + numbered("c", k));
    }
    const auto scratch_count = [&] {
        return std::distance(fs::directory_iterator(temporary), fs::directory_iterator());
    };
    long seen_running = 0;
    JuryRun run = run_program(own_jury, arguments, work, {"TMPDIR=" + temporary}, [&](pid_t jury_process) {
        // Once all three checkers have started, Ctrl-C.
        const auto started_checkers = [&] {
            // The file does not exist until the first checker has written to it. Each checker adds
            // one line, so the line feeds count the checkers started.
            if (!fs::exists(pids)) return 0L;
            const std::string text = read_file(work, "checker_pids");
            return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
        };
        // Waits at most 3000 times 10 ms, about 30 seconds. If the checkers do not start in that
        // time, the signal is sent anyway and the counts below fail, so the test cannot wait
        // forever.
        for (int wait = 0; wait < 3000 && started_checkers() < 3; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Has to be read before the signal, because jury removes the folders as it ends.
        seen_running = scratch_count();
        kill(jury_process, signal_number);
    });
    // Jury must end by the signal itself and not with an exit code, so that a calling shell can
    // see it was interrupted.
    EXPECT_EQ(run.signal_number, signal_number) << run.standard_error;
    EXPECT_EQ(seen_running, 3);
    EXPECT_EQ(scratch_count(), 0);
    EXPECT_FALSE(file_exists(work, "r.csv"));
    EXPECT_FALSE(file_exists(work, "r.xlsx"));
    EXPECT_NE(run.standard_error.find("перервано"), std::string::npos);
    std::istringstream started(read_file(work, "checker_pids"));
    int count = 0;
    // Signal 0 only asks whether the process exists. A killed process that nobody has waited for
    // still exists as a zombie, so the checkers must have been collected as well as killed.
    for (pid_t pid; started >> pid; ++count) EXPECT_NE(kill(pid, 0), 0) << "checker " << pid << " still runs";
    EXPECT_EQ(count, 3);
    // The default action of SIGQUIT can write a core file, so ending by that signal must not leave
    // one in the working folder.
    EXPECT_FALSE(file_exists(work, "core"));
}

// The cases are named INT and QUIT, as sigabbrev_np, a GNU extension, returns the names without
// the SIG prefix.
INSTANTIATE_TEST_SUITE_P(BySignal, Interruption, testing::Values(SIGINT, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// --- the tool cannot do its work -----------------------------------------------------

TEST(CannotWork, ExitsWithTwoAndWritesNothing) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    const std::string contestant = folder_of(work, "alice");
    write_file(contestant, "SQROOT.SOL", right_sqroot_answer);
    const std::string empty = folder_of(work, "empty");
    // Opening a FIFO for reading would wait for a writer that never comes.
    const std::string fifo_reference = folder_of(work, "fifo_reference");
    ASSERT_EQ(mkfifo((fifo_reference + "/SQROOT.ORI").c_str(), 0600), 0);
    // A copy of jury with no checkers beside it. Together with the PATH set for these runs, this
    // leaves it nowhere to find one.
    const std::string lonely_jury = jury_beside(folder_of(work, "alone"), {});

    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        // Empty by default, and a search for an empty string succeeds at once, so cases without a
        // text only need some error output.
        std::string says = "";  // a part of the error line, where it matters
    };
    // Each case has one reason to stop before judging: an unknown task, an unusable reference, no
    // contestants, an option out of range, or an output that is empty, would land in a judged
    // folder, or names the same file as another. "same" and "./same" differ as text but are one
    // file. 1073741825 is just one above the largest size allowed, which the message has to name.
    const std::vector<Case> cases = {
        {jury, {"judge", "sqrt", reference, contestant}},
        {jury, {"judge", "sqroot", work + "/no_such_folder", contestant}},
        {jury, {"judge", "sqroot", empty, contestant}},
        {jury, {"judge", "sqroot", fifo_reference, contestant}, "канал FIFO"},
        {jury, {"judge", "details", reference, contestant}},
        {jury, {"judge", "abc", work + "/no_such_folder", contestant}},
        {jury, {"judge", "sqroot", reference}},
        {jury, {"judge", "sqroot", reference, contestant, "--jobs", "0"}},
        {jury, {"judge", "sqroot", reference, contestant, "--line-ends", "lf"}},
        {jury, {"judge", "sqroot", reference, contestant, "--time-limit", "-1"}},
        // Read as unsigned numbers, these would wrap round to no limit at all.
        {jury, {"judge", "sqroot", reference, contestant, "--max-size", "-1"}, "--max-size"},
        {jury, {"judge", "sqroot", reference, contestant, "--max-size", "18446744073709551616"}, "--max-size"},
        {jury, {"judge", "sqroot", reference, contestant, "--max-size", "1073741825"}, "1073741824"},
        {jury, {"judge", "sqroot", reference, contestant, "--csv", contestant + "/SQROOT.SOL"}},
        {jury, {"judge", "sqroot", reference, contestant, "--json", reference + "/results.json"}},
        {jury, {"judge", "sqroot", reference, contestant, "--csv", "same", "--json", "same"}},
        {jury, {"judge", "sqroot", reference, contestant, "--csv", ""}, "--csv"},
        {jury, {"judge", "sqroot", reference, contestant, "--json", ""}, "--json"},
        {jury, {"judge", "sqroot", reference, contestant, "--xlsx", ""}, "--xlsx: порожня назва файлу"},
        {jury, {"judge", "sqroot", reference, contestant, "--xlsx", reference + "/results.xlsx"}, "не пише в теки"},
        {jury, {"judge", "sqroot", reference, contestant, "--json", "same", "--xlsx", "./same"},
         "--json і --xlsx називають той самий файл"},
        {jury, {"judge", "sqroot", reference, contestant, "--xlsx", "no_folder/r.xlsx"}, "no_folder/r.xlsx"},
        {lonely_jury, {"judge", "sqroot", reference, contestant}},
    };
    for (const Case& bad : cases) {
        std::string shown;
        for (const std::string& word : bad.arguments) shown += word + " ";
        SCOPED_TRACE(shown);
        JuryRun run = run_program(bad.program, bad.arguments, work, {"PATH=/nonexistent"}, {}, 30000);
        EXPECT_EQ(run.exit_code, 2) << run.standard_error;
        EXPECT_EQ(run.standard_output, "");
        EXPECT_NE(run.standard_error, "");
        EXPECT_NE(run.standard_error.find(bad.says), std::string::npos) << run.standard_error;
    }
    // Looks at the places the refused outputs pointed to: the answer must keep its contents and
    // none of the result files may exist.
    EXPECT_EQ(read_file(contestant, "SQROOT.SOL"), right_sqroot_answer);
    EXPECT_FALSE(file_exists(reference, "results.json"));
    EXPECT_FALSE(file_exists(reference, "results.xlsx"));
    EXPECT_FALSE(file_exists(work, "same"));
}

// A failure of jury itself ends the whole run with exit code 2 and no table,
// and nothing of it is left running or on disk; it is never a contestant's
// empty total.
TEST(CannotWork, NoScratchFolderStopsTheRunWithTwo) {
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    write_file(folder_of(work, "alice"), "SQROOT.SOL", right_sqroot_answer);
    // Points TMPDIR at a folder that was never made, so the first scratch folder cannot be
    // created.
    JuryRun run = run_program(jury, {"judge", "sqroot", reference, work + "/alice", "--csv", "r.csv"}, work,
                              {"TMPDIR=" + work + "/no_such_folder"});
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
    EXPECT_NE(run.standard_error.find("не вдалося зробити тимчасову теку"), std::string::npos) << run.standard_error;
    // The system's own English text for this error begins with these words; it must not show up in
    // the message.
    EXPECT_EQ(run.standard_error.find("No such"), std::string::npos) << run.standard_error;
    EXPECT_FALSE(file_exists(work, "r.csv"));
}

// One checker sleeps while the copy of the other answer fails. Jury has to stop the sleeper, clear
// its scratch folders and end with 2, without waiting for the checker already started.
TEST(CannotWork, AScratchFileThatCannotBeWrittenStopsTheCheckersStillRunning) {
    const std::string work = make_scratch_folder();
    const std::string temporary = folder_of(work, "tmp");
    const std::string pids = work + "/checker_pids";
    const std::string own_jury = jury_beside(work, {{"root_checker", "echo $$ >> '" + pids + "'\nexec sleep 60\n"}});
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    write_file(folder_of(work, "small"), "SQROOT.SOL", right_sqroot_answer);
    // Past the file size limit below: its copy cannot be written.
    write_file(folder_of(work, "large"), "SQROOT.SOL", right_sqroot_answer + std::string(8 << 20, '7'));
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead
    // of ending jury; dash counts the limit in blocks of 512 bytes.
    const auto started = std::chrono::steady_clock::now();
    // The shell sets the limit and then becomes jury through exec, which keeps both the limit and
    // the ignored signal. The word "sh" after the script fills $0, so "$@" starts with the jury
    // binary.
    JuryRun run = run_program("/bin/sh",
                              {"-c", "ulimit -f 256 && trap '' XFSZ && exec \"$@\"", "sh", own_jury, "judge", "sqroot",
                               reference, work + "/small", work + "/large", "--jobs", "2", "--json", "r.json",
                               "--skip-reference-check"},
                              work, {"TMPDIR=" + temporary});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(45)) << "the checker was not stopped";
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
    EXPECT_NE(run.standard_error.find("не вдалося записати"), std::string::npos) << run.standard_error;
    EXPECT_NE(run.standard_error.find("завеликий"), std::string::npos) << run.standard_error;
    EXPECT_FALSE(file_exists(work, "r.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(temporary), fs::directory_iterator()), 0);
    // The copy may fail before the first checker has started, and then there is no list of process
    // numbers to check.
    if (fs::exists(pids)) {
        std::istringstream started_checkers(read_file(work, "checker_pids"));
        for (pid_t pid; started_checkers >> pid;) EXPECT_NE(kill(pid, 0), 0) << "checker " << pid << " still runs";
    }
}

// --- CSV, JSON and XLSX ---------------------------------------------------------------------

TEST(Results, CsvAndJsonHaveTheirShapeAndKeepTheOrderOfTheFolders) {
    // The four slow answers come first and eight jobs run at once, so writing rows in the order of
    // finishing would put later folders ahead and fail the checks below.
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    std::vector<std::string> arguments = {"judge", "sqroot", reference, "--jobs", "8", "--csv", "r.csv",
                                          "--json", "r.json"};
    // Large answers first, so that later folders finish earlier.
    std::vector<std::string> names;
    for (int k = 0; k < 24; ++k) {
        std::string name = k == 5 ? "comma, \"quoted\"" : numbered("p", k);
        std::string answer = k < 4 ? "1.414\r\n1.732" + std::string(4000000, '3') + "\r\n" : right_sqroot_answer;
        write_file(folder_of(work, name), "SQROOT.SOL", answer);
        names.push_back(name);
        arguments.push_back(work + "/" + name);
    }
    JuryRun run = run_program(jury, arguments, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;

    const std::string csv = read_file(work, "r.csv");
    const std::vector<std::string> lines = lines_of(csv);
    ASSERT_EQ(lines.size(), names.size() + 1);
    EXPECT_EQ(lines[0], "contestant,test 1,test 2,test 3,test 4,test 5,test 6,total,notes");
    // The first test earns 10, the second 0 because of the extra digits, and the file ends there,
    // so four cells stay empty. The two notes share one field, joined by a semicolon, while JSON
    // below keeps them as two strings.
    EXPECT_EQ(lines[1], "p0,10,0,,,,,10,B тесті 2 є зайві знаки; Файл несподівано закінчився.");
    EXPECT_EQ(lines[6], "\"comma, \"\"quoted\"\"\",10,20,5,5,35,25,100,");
    // Needs its own check because lines_of gives the same lines with or without a final CR LF.
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");

    const json results = read_json(work, "r.json");
    ASSERT_EQ(results.size(), names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(results[k].at("contestant"), names[k]);
        // Exactly the five keys contestant, tests, total, notes and console_text; a new key in the
        // results has to be added here too.
        EXPECT_EQ(results[k].size(), 5u);
    }
    EXPECT_EQ(results[0].at("tests"), json::parse("[10, 0, null, null, null, null]"));
    EXPECT_EQ(results[0].at("total"), 10);
    EXPECT_EQ(results[0].at("notes"), json::parse(R"(["B тесті 2 є зайві знаки", "Файл несподівано закінчився."])"));
    const std::string console_text = results[0].at("console_text");
    // The checker's text is kept as printed, with its CR LF line ends.
    EXPECT_NE(console_text.find("Тест 1 виконано вірно\r\n"), std::string::npos) << console_text;
    EXPECT_NE(console_text.find("Загальна сума: 10 балів\r\n"), std::string::npos) << console_text;
}

// The room's workbook read back as a spreadsheet program reads it: the
// task's sheet alone, row by row as the JSON results in the order of the
// folders given, points as numbers; a name is text however it looks (a
// number, a formula), Cyrillic intact, control bytes and bad UTF-8 shown as
// the terminal table shows them.
TEST(Results, XlsxIsTheTasksSheetWithNumbersAsNumbersAndEveryNameAsText) {
    if (!openpyxl_present()) GTEST_SKIP() << "no python3-openpyxl for /usr/bin/python3";
    const std::string work = make_scratch_folder();
    const std::string reference = folder_of(work, "reference");
    write_file(reference, "SQROOT.ORI", sqroot_reference());
    struct Contestant {
        std::string folder;
        std::string shown;
        std::string answer;  // "": no answer file
    };
    // The names look like a formula, a number or a sum, or contain bytes that a workbook cannot
    // hold. The second column is what the cell must show, which differs from the folder name only
    // for control and bad bytes.
    const std::vector<Contestant> room = {
        {"Ярослава Ґудзь-Їжак", "Ярослава Ґудзь-Їжак", right_sqroot_answer},
        {"=HYPERLINK(\"http:x\",\"y\")", "=HYPERLINK(\"http:x\",\"y\")", "1.414\r\n"},
        {"42", "42", right_sqroot_answer},
        {"+1-2@3", "+1-2@3", "1.414\r\n1.733\r\n"},
        {"red\x1b[31mname", "red\\x1b[31mname", right_sqroot_answer},
        {"bad\xff\xfe", "bad\\xff\\xfe", right_sqroot_answer},
        {"absent", "absent", ""},
    };
    std::vector<std::string> arguments = {"judge", "sqroot", reference, "--jobs", "4", "--xlsx", "r.xlsx", "--json", "r.json"};
    for (const Contestant& contestant : room) {
        const std::string folder = folder_of(work, contestant.folder);
        if (!contestant.answer.empty()) write_file(folder, "SQROOT.SOL", contestant.answer);
        arguments.push_back(folder);
    }
    JuryRun run = run_program(jury, arguments, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;

    const json sheets = read_workbook(work + "/r.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]["name"], "SQROOT");
    const json& rows = sheets[0]["rows"];
    json header = json::array({cell_text("Учасник")});
    for (int test = 1; test <= 6; ++test) header.push_back(cell_text("Тест " + std::to_string(test)));
    header.insert(header.end(), {cell_text("Бали"), cell_text("Примітки")});
    EXPECT_EQ(rows[0], header);
    // Written out in full so that one row does not depend on the JSON results. A row without notes
    // has an empty cell, read back as null, not an empty text.
    EXPECT_EQ(rows[1], json::array({cell_text(room[0].shown), cell_number(10), cell_number(20), cell_number(5),
                                    cell_number(5), cell_number(35), cell_number(25), cell_number(100), nullptr}));
    const json results = read_json(work, "r.json");
    ASSERT_EQ(rows.size(), room.size() + 1);
    // The remaining rows are compared with the JSON of the same run, which ties the two formats
    // together: null points become an empty cell, and the notes are joined with "; " as in CSV.
    for (size_t k = 0; k < room.size(); ++k) {
        SCOPED_TRACE(room[k].shown);
        json expected = json::array({cell_text(room[k].shown)});
        for (const json& points : results[k].at("tests")) expected.push_back(points.is_null() ? json() : cell_number(points));
        expected.push_back(cell_number(results[k].at("total")));
        std::string notes;
        for (const std::string note : results[k].at("notes")) notes += (notes.empty() ? "" : "; ") + note;
        expected.push_back(notes.empty() ? json() : cell_text(notes));
        EXPECT_EQ(rows[k + 1], expected);
    }
    // Row 7 is the seventh contestant after the header, and column 8 follows the name, six tests
    // and the total.
    EXPECT_EQ(rows[7][8], cell_text("немає файлу SQROOT.SOL"));
}

// Checks in all three formats that a task without separate tests goes straight from the name to
// the total, with 1 for an accepted answer and 0 otherwise. An absent answer also gets 0, told
// apart from a rejected one only by its note.
TEST(Results, AbcHasNoTestColumns) {
    const std::string work = make_scratch_folder();
    write_file(folder_of(work, "accepted"), "ABC.SOL", square_free_string(75) + "\r\n");
    // Two equal letters side by side are the shortest square, so the checker rejects this answer.
    write_file(folder_of(work, "rejected"), "ABC.SOL", "aa\r\n");
    folder_of(work, "absent");
    JuryRun run = run_program(jury, {"judge", "abc", work, work + "/accepted", work + "/rejected", work + "/absent",
                                     "--csv", "r.csv", "--json", "r.json", "--xlsx", "r.xlsx"},
                              work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(lines_of(read_file(work, "r.csv")),
              (std::vector<std::string>{"contestant,total,notes", "accepted,1,", "rejected,0,Задача розв'язана невірно.",
                                        "absent,0,немає файлу ABC.SOL"}));
    const json results = read_json(work, "r.json");
    // An empty list and not null, so a reader can loop over it as for the other tasks.
    EXPECT_EQ(results[0].at("tests"), json::array());
    EXPECT_EQ(results[1].at("total"), 0);
    // Returns instead of skipping, because the CSV and JSON checks above have already run and
    // should count as a pass.
    if (!openpyxl_present()) return;
    const json sheets = read_workbook(work + "/r.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]["name"], "ABC");
    EXPECT_EQ(sheets[0]["rows"], json::parse(R"([[["s", "Учасник"], ["s", "Бали"], ["s", "Примітки"]],
                                                   [["s", "accepted"], ["n", 1], null],
                                                   [["s", "rejected"], ["n", 0], ["s", "Задача розв'язана невірно."]],
                                                   [["s", "absent"], ["n", 0], ["s", "немає файлу ABC.SOL"]]])"));
}

}  // namespace

// jury judge end to end on files as contestants and juries really save them:
// Notepad's UTF-16, a UTF-8 BOM, LF line ends, names in another case or with
// more after them, equal folder names from two rooms, the same folder twice,
// and references that jury check would refuse. The right answers and the
// references are the examples' own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "jury_run.h"
#include "program_run.h"

#if !defined(JURY_PATH) || !defined(JURY_EXAMPLES_DIR)
#error "JURY_PATH must name the jury binary, JURY_EXAMPLES_DIR the examples folder"
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Has to be an absolute path: the tests read through it from their own working folder, and also
// pass it to jury, which runs inside a scratch folder where a relative path would point elsewhere.
const std::string examples = JURY_EXAMPLES_DIR;

// Splits the path because read_file takes a folder and a file name separately. For
// "contest/sqroot/SQROOT.ORI" the folder is examples/contest/sqroot and the name SQROOT.ORI.
std::string example(const std::string& path) {
    const fs::path file = fs::path(examples) / path;
    return read_file(file.parent_path().string(), file.filename().string());
}

// Drops each CR in the text, not just those before an LF, so a CR LF file becomes one with bare LF
// ends and is otherwise unchanged. Text without a CR comes back as it was.
std::string without_carriage_returns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// One contestant's entry in the JSON report, reduced to what the tests compare.
struct Row {
    std::string contestant;
    int total = -1;  // -1 for null
    std::string notes;  // joined with "\n"
};

// Keeps the order of the report's array, and the tests index the rows by the order in which the
// folders were given to jury. Each note is followed by "\n", the last one too, so an exact
// comparison has to end in "\n", while a contestant without notes gives "". A missing key makes
// at() throw, which fails the test.
std::vector<Row> rows_of(const std::string& folder, const std::string& name) {
    std::vector<Row> rows;
    for (const json& item : json::parse(read_file(folder, name))) {
        Row row{item.at("contestant").get<std::string>(), item.at("total").is_null() ? -1 : item.at("total").get<int>(), ""};
        for (const json& note : item.at("notes")) row.notes += note.get<std::string>() + "\n";
        rows.push_back(row);
    }
    return rows;
}

// A task with a known right answer, so that one test body can run over different tasks. The paths
// are relative to the examples folder.
struct TaskCase {
    const char* task;
    const char* reference;  // the folder under examples/
    const char* answer_file;
    const char* right_answer;  // under examples/
    // What the right answer must earn. For abc it is 1, so there anything below full marks is 0 or
    // the -1 that stands for null.
    int full_marks;
};

const TaskCase tasks[] = {
    {"sqroot", "contest/sqroot", "SQROOT.SOL", "contest/room/andriy/SQROOT.SOL", 100},
    {"details", "contest/details", "DETAILS.SOL", "contest/room/andriy/DETAILS.SOL", 60},
    {"abc", "contest/abc", "ABC.SOL", "contest/room/accepted/ABC.SOL", 1},
};

// As submitted, each is judged as its bytes are and named for what it is;
// with --repair, the exact conversion gets full marks and says so, and the
// contestant's file stays as it was.
TEST(SavedFiles, Utf16AndBomAndLfAnswersAreNamedAndRepairedOnRequest) {
    for (const TaskCase& task : tasks) {
        SCOPED_TRACE(task.task);
        const std::string work = make_scratch_folder();
        const std::string right = example(task.right_answer);
        // The order here is shared by names below and by the rows of both reports: index 0 is
        // UTF-16, 1 has a UTF-8 BOM, 2 has bare LF ends, 3 is UTF-16 with bare LF ends. A new
        // variant needs the same place in each, and the loop bound and row counts raised.
        const std::string answers[] = {notepad_unicode(right), "\xef\xbb\xbf" + right, without_carriage_returns(right),
                                       notepad_unicode(without_carriage_returns(right))};
        const char* names[] = {"notepad", "bom", "linux", "notepad_lf"};
        // The common start of both command lines. Each run copies it and adds its own options, so
        // the two runs judge the same folders in the same order.
        std::vector<std::string> arguments = {"judge", task.task, examples + "/" + task.reference};
        for (size_t k = 0; k < 4; ++k) {
            write_file(folder_of(work, names[k]), task.answer_file, answers[k]);
            arguments.push_back(work + "/" + names[k]);
        }

        std::vector<std::string> as_is = arguments;
        as_is.insert(as_is.end(), {"--json", "as_is.json"});
        // jury runs with work as its current folder, so the bare name as_is.json lands there and
        // rows_of can read it back.
        JuryRun run = run_program(jury, as_is, work);
        EXPECT_EQ(run.exit_code, 0) << run.standard_error;
        std::vector<Row> rows = rows_of(work, "as_is.json");
        // ASSERT and not EXPECT, because the lines below index rows[0] to rows[3] and a shorter
        // report would be read past its end.
        ASSERT_EQ(rows.size(), 4u);
        const std::string file = task.answer_file;
        EXPECT_NE(rows[0].notes.find(file + " збережено в UTF-16 (LE, з BOM), а програма перевірки читає байти"),
                  std::string::npos)
            << rows[0].notes;
        EXPECT_NE(rows[1].notes.find(file + " починається з BOM (байти EF BB BF)"), std::string::npos) << rows[1].notes;
        EXPECT_NE(rows[2].notes.find("закінчуються самим LF"), std::string::npos) << rows[2].notes;
        EXPECT_NE(rows[3].notes.find("UTF-16"), std::string::npos) << rows[3].notes;
        // Index 3 does have bare LF ends, but inside UTF-16. Until the file is converted only the
        // encoding is reported, so the LF note must be absent here; it is expected for the same
        // file in the repaired run.
        for (size_t k : {0, 1, 3}) {
            EXPECT_EQ(rows[k].notes.find("самим LF"), std::string::npos) << names[k] << ": " << rows[k].notes;
        }
        // A total of null is read as -1, so it counts as below full marks too.
        for (const Row& row : rows) EXPECT_LT(row.total, task.full_marks) << row.contestant;

        std::vector<std::string> repaired = arguments;
        // notepad_lf needs both options: turned into bytes it still has bare LF ends, which by
        // themselves cost the linux folder its full marks in the first run.
        repaired.insert(repaired.end(), {"--repair", "bom,utf16", "--line-ends", "crlf", "--json", "repaired.json",
                                         "--csv", "repaired.csv"});
        run = run_program(jury, repaired, work);
        EXPECT_EQ(run.exit_code, 0) << run.standard_error;
        rows = rows_of(work, "repaired.json");
        ASSERT_EQ(rows.size(), 4u);
        for (const Row& row : rows) EXPECT_EQ(row.total, task.full_marks) << row.contestant << ": " << row.notes;
        EXPECT_NE(rows[0].notes.find("перевірено копію, де кожен символ (усі вони ASCII) став одним байтом"),
                  std::string::npos)
            << rows[0].notes;
        EXPECT_NE(rows[1].notes.find("починався з BOM (байти EF BB BF): перевірено копію без нього"), std::string::npos)
            << rows[1].notes;
        EXPECT_NE(rows[2].notes.find("закінчувалися самим LF: перевірено копію з кінцями CR LF"), std::string::npos)
            << rows[2].notes;
        EXPECT_NE(rows[3].notes.find("самим LF: перевірено копію"), std::string::npos) << rows[3].notes;
        // The CSV keeps the same record.
        const std::string csv = read_file(work, "repaired.csv");
        // The leading CR LF shows that the row begins a line of its own after an earlier line, and
        // that the CSV uses CR LF ends.
        EXPECT_NE(csv.find("\r\nnotepad,"), std::string::npos);
        EXPECT_NE(csv.find("перевірено копію без нього"), std::string::npos) << csv;
        // Compared after both runs, so a repair that wrote back into the contestant's folder, and
        // not to a copy, would show up here.
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(read_file(work + "/" + names[k], task.answer_file), answers[k]);
    }
}

// UTF-16 with a character outside ASCII cannot be made bytes exactly: it is
// judged as it is, and the note says why.
TEST(SavedFiles, Utf16ThatIsNotAllAsciiIsLeftAsItIs) {
    const std::string work = make_scratch_folder();
    // The length 6 is needed because the literal holds zero bytes; without it the string would
    // stop after "\r". The bytes are three little-endian units: 56 04 is U+0456, then CR and LF.
    // "1.414", CR and LF make seven characters before it, hence place 8 in the note.
    write_file(folder_of(work, "ivan"), "SQROOT.SOL", notepad_unicode("1.414\r\n") + std::string("\x56\x04\r\0\n\0", 6));
    JuryRun run = run_program(jury, {"judge", "sqroot", examples + "/contest/sqroot", work + "/ivan", "--repair",
                                     "utf16", "--json", "r.json"},
                              work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    const std::vector<Row> rows = rows_of(work, "r.json");
    ASSERT_EQ(rows.size(), 1u);
    // The repair is all or nothing: the first line is plain ASCII, yet it is not converted on its
    // own, and the whole file is judged as UTF-16 bytes.
    EXPECT_EQ(rows[0].total, 0);
    EXPECT_NE(rows[0].notes.find("але символ U+0456 на місці 8 не є ASCII: точно перетворити його на байти неможливо, "
                                 "перевірено як є"),
              std::string::npos)
        << rows[0].notes;
}

// Four folders cover the choice of file. One name differing only in case is taken with a note; two
// such names are ambiguous and neither is taken; longer names are listed but not taken; an exact
// name wins without a note. Folders two and both hold names that differ only in case, so the test
// needs a file system that tells case apart.
TEST(SavedFiles, AnswerNamesInAnyCaseAreTakenAndLongerNamesOnlyNamed) {
    for (const TaskCase& task : tasks) {
        SCOPED_TRACE(task.task);
        const std::string work = make_scratch_folder();
        const std::string right = example(task.right_answer);
        std::string lower = task.answer_file;
        // The cast to unsigned char keeps the argument in the range tolower accepts; a negative
        // char would be undefined behaviour.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string file = task.answer_file;
        write_file(folder_of(work, "lower"), lower, right);
        write_file(folder_of(work, "two"), lower, right);
        // First letter in capitals, the rest small: for SQROOT.SOL this gives Sqroot.sol beside
        // sqroot.sol, two candidates and no exact name.
        write_file(work + "/two", file.substr(0, 1) + lower.substr(1), right);
        write_file(folder_of(work, "txt"), file + ".txt", right);
        write_file(work + "/txt", file + " (1)", right);
        // Puts the number before the extension and makes the extension small: SQROOT.SOL has its
        // dot at index 6, which gives "SQROOT (2).sol". Both names have the dot at the same index,
        // since only the case differs.
        const std::string browser_copy = file.substr(0, file.find('.')) + " (2)" + lower.substr(lower.find('.'));
        write_file(work + "/txt", browser_copy, right);
        write_file(folder_of(work, "both"), file, right);
        // The contents are junk so that taking this file in place of the exact name would lose the
        // marks expected of rows[3].
        write_file(work + "/both", lower, "junk");
        JuryRun run = run_program(jury, {"judge", task.task, examples + "/" + task.reference, work + "/lower",
                                         work + "/two", work + "/txt", work + "/both", "--json", "r.json"},
                                  work);
        EXPECT_EQ(run.exit_code, 0) << run.standard_error;
        const std::vector<Row> rows = rows_of(work, "r.json");
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].total, task.full_marks);
        EXPECT_EQ(rows[0].notes, "взято файл «" + lower + "»: файлу " + file +
                                     " немає, а ця назва відрізняється від нього лише регістром літер\n");
        EXPECT_EQ(rows[1].total, 0);
        // The names are expected in byte order, not in the order they were written: a capital
        // letter comes before a small one, so Sqroot.sol precedes sqroot.sol.
        EXPECT_EQ(rows[1].notes, "немає файлу " + file + "; файли «" + file.substr(0, 1) + lower.substr(1) + "», «" +
                                     lower + "» відрізняються від цієї назви лише регістром літер, і з кількох жоден не взято\n");
        EXPECT_EQ(rows[2].total, 0);
        // Byte order again: a space (0x20) sorts before a dot (0x2E), so "SQROOT (2).sol" and
        // "SQROOT.SOL (1)" come before "SQROOT.SOL.txt".
        EXPECT_EQ(rows[2].notes, "немає файлу " + file + "; файли «" + browser_copy + "», «" + file + " (1)», «" + file +
                                     ".txt» мають довші назви, їх не взято\n");
        EXPECT_EQ(rows[3].total, task.full_marks);
        EXPECT_EQ(rows[3].notes, "");
    }
}

// abc_checker asks for no alphabet; the jury is told of a character other
// than a, b, c in either case (also in a repaired copy), the verdict stays.
TEST(SavedFiles, AbcLettersOtherThanABCAreNotedOnceEscapedAndTheVerdictKept) {
    const std::string work = make_scratch_folder();
    std::string right = example("contest/room/accepted/ABC.SOL");
    std::string capitals = right;
    for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string with_d = right, with_escape = right;
    // Index 40 is the character that the notes call place 41, as they count from 1. The example
    // answer must stay longer than 40 characters for this to hold.
    with_d[40] = 'd';
    with_escape[40] = '\x1b';
    write_file(folder_of(work, "capitals"), "ABC.SOL", capitals);
    write_file(folder_of(work, "notepad"), "ABC.SOL", notepad_unicode(capitals));
    // Sent as UTF-16 on purpose: place 41 is then right only if the letters are looked at in the
    // converted copy, because in the file itself each character takes two bytes.
    write_file(folder_of(work, "with_d"), "ABC.SOL", notepad_unicode(with_d));
    write_file(folder_of(work, "escape"), "ABC.SOL", with_escape);
    write_file(folder_of(work, "right"), "ABC.SOL", right);
    // The jury folder is the scratch folder itself, which holds only the contestants' folders, so
    // abc is judged here without any reference file. The task name in capitals is accepted as
    // well.
    JuryRun run = run_program(jury, {"judge", "ABC", work, work + "/capitals", work + "/notepad", work + "/with_d",
                                     work + "/escape", work + "/right", "--repair", "utf16", "--json", "r.json"},
                              work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    const std::vector<Row> rows = rows_of(work, "r.json");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].total, 1);
    EXPECT_EQ(rows[0].notes, "");
    EXPECT_EQ(rows[1].total, 1);
    // This row carries the note about the UTF-16 repair, so it cannot be compared with ""; only
    // the note about letters has to be absent.
    EXPECT_EQ(rows[1].notes.find("літер"), std::string::npos) << rows[1].notes;
    EXPECT_NE(rows[2].notes.find("у відповіді є символ, відмінний від літер a, b, c (малих чи великих): «d» на місці 41 "
                                 "(програма перевірки літер не перевіряє, оцінку не змінено)"),
              std::string::npos)
        << rows[2].notes;
    // After JSON parsing the note holds the real escape character, while the printed table must
    // show it as the visible text \x1b. The check for two backslashes makes sure that it is not
    // escaped a second time on its way to the screen.
    EXPECT_NE(rows[3].notes.find("«\x1b» на місці 41"), std::string::npos) << rows[3].notes;
    EXPECT_NE(run.standard_output.find("«\\x1b» на місці 41"), std::string::npos) << run.standard_output;
    EXPECT_EQ(run.standard_output.find("\\\\x1b"), std::string::npos) << run.standard_output;
    EXPECT_EQ(rows[4].total, 1);
    EXPECT_EQ(rows[4].notes, "");
}

// The text with a blank put before the CR LF of the given lines (from 1).
std::string with_blanks_at_line_ends(const std::string& text, const std::map<int, std::string>& blanks) {
    std::string out;
    int line = 1;
    for (char c : text) {
        // The blank goes in before the CR itself is copied, and the line number grows only
        // afterwards, so a CR belongs to the line it ends. With {{2, " "}}, "a\r\nb\r\n" becomes
        // "a\r\nb \r\n". Lines without a CR are not counted, so text with bare LF ends comes back
        // unchanged.
        if (c == '\r') {
            if (auto blank = blanks.find(line); blank != blanks.end()) out += blank->second;
            ++line;
        }
        out += c;
    }
    return out;
}

// The commonest slip after the line ends: blanks before them. Each is named
// (SQROOT by its test, DETAILS by its line), the verdict stays the checker's.
TEST(SavedFiles, BlanksBeforeTheLineEndsAreNamedAndTheVerdictKept) {
    const std::string work = make_scratch_folder();
    write_file(folder_of(work, "blanks"), "SQROOT.SOL",
               with_blanks_at_line_ends(example("contest/room/andriy/SQROOT.SOL"), {{1, " "}, {2, "\t"}}));
    // Goes into the same folder as SQROOT.SOL: one contestant's folder serves both runs, and each
    // run reports only on its own task's file.
    write_file(work + "/blanks", "DETAILS.SOL", with_blanks_at_line_ends(example("contest/room/andriy/DETAILS.SOL"), {{2, " "}}));
    JuryRun run = run_program(jury, {"judge", "sqroot", examples + "/contest/sqroot", work + "/blanks", "--json",
                                     "s.json"},
                              work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    std::vector<Row> rows = rows_of(work, "s.json");
    ASSERT_EQ(rows.size(), 1u);
    // One note covers both lines, though one ends in a space and the other in a tab.
    EXPECT_NE(rows[0].notes.find("у кінці рядків тестів 1, 2 SQROOT.SOL є пропуски чи табуляції (оцінку не змінено)"),
              std::string::npos)
        << rows[0].notes;
    run = run_program(jury, {"judge", "details", examples + "/contest/details", work + "/blanks", "--json", "d.json"},
                      work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    rows = rows_of(work, "d.json");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].notes.find("у кінці рядка 2 DETAILS.SOL є пропуск чи табуляція (оцінку не змінено)"), std::string::npos) << rows[0].notes;
}

// The folders are given relative to work. A last folder name that occurs once is shown alone, as
// bob; names that collide are shown with enough of the path to differ. The repeated folder is
// spelled "./r1/ada", so comparing the arguments as plain text would not find it.
TEST(SavedFiles, EqualFolderNamesAreToldApartAndTheSameFolderIsJudgedOnce) {
    const std::string work = make_scratch_folder();
    const std::string right = example("contest/room/andriy/SQROOT.SOL");
    for (const char* folder : {"r1/ada", "r2/ada", "r1/bob"}) write_file(folder_of(work, folder), "SQROOT.SOL", right);
    JuryRun run = run_program(jury, {"judge", "Sqroot", examples + "/contest/sqroot", "r1/ada", "r2/ada/", "r1/bob",
                                     "./r1/ada", "--csv", "r.csv", "--json", "r.json"},
                              work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    // The line break before and the space after pin the whole label at the start of a table line;
    // for bob this also rules out "r1/bob".
    EXPECT_NE(run.standard_output.find("\nr1/ada "), std::string::npos) << run.standard_output;
    EXPECT_NE(run.standard_output.find("\nr2/ada "), std::string::npos) << run.standard_output;
    EXPECT_NE(run.standard_output.find("\nbob "), std::string::npos) << run.standard_output;
    // Compared in full, so the repeated folder is the only thing reported there, and it leaves the
    // exit code at 0.
    EXPECT_EQ(run.standard_error, "jury: «./r1/ada» — та сама тека, що й «r1/ada»: її перевірено один раз\n");
    const std::vector<Row> rows = rows_of(work, "r.json");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].contestant, "r1/ada");
    EXPECT_EQ(rows[1].contestant, "r2/ada");
    EXPECT_EQ(rows[2].contestant, "bob");
    const std::string csv = read_file(work, "r.csv");
    // The scores add up to the total, 10+20+15+25+30 = 100, and the comma after it ends in an
    // empty notes field. The three rows must follow each other directly, and the slash at the end
    // of "r2/ada/" is gone from the name.
    EXPECT_NE(csv.find("\r\nr1/ada,10,20,15,25,30,100,\r\nr2/ada,10,20,15,25,30,100,\r\nbob,"), std::string::npos) << csv;
}

// A reference that would give right answers wrong scores stops the run
// before anyone is judged, with jury check's own lines.
TEST(SavedFiles, TheReferenceIsCheckedBeforeAnyoneIsJudged) {
    // A damaged reference and the line jury must print about it. The field says starts at the file
    // name; the test puts "reference/" before it, the folder as given on the command line.
    struct Case {
        const char* name;
        const char* task;
        const char* reference_file;
        std::string reference;
        const char* says;
    } cases[] = {
        {"an LF reference", "sqroot", "SQROOT.ORI", without_carriage_returns(example("contest/sqroot/SQROOT.ORI")),
         "SQROOT.ORI:1: рядок закінчується самим LF"},
        {"a raised optimum", "details", "DETAILS.ORI", [] {
             std::string text = example("contest/details/DETAILS.ORI");
             // Raises the optimum from 2 to 3 without changing the length of the line. If the
             // example no longer had "3 2 10", find would give npos and replace would throw, so
             // the test cannot go on with an undamaged reference.
             text.replace(text.find("3 2 10"), 6, "3 3 10");
             return text;
         }(),
         "DETAILS.ORI:2: оптимум 3 не є найменшим можливим часом таблиці: найменший час 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string work = make_scratch_folder();
        const std::string reference = folder_of(work, "reference");
        write_file(reference, c.reference_file, c.reference);
        const std::string task_room = examples + "/contest/room/";
        const std::vector<std::string> judged = {"judge", c.task, "reference", task_room + "andriy", task_room + "sample",
                                                 "--csv", "r.csv", "--json", "r.json"};
        JuryRun run = run_program(jury, judged, work);
        // Exit code 1 means that the reference was read and found wrong; a reference that is
        // missing gives 2, as the last test expects.
        EXPECT_EQ(run.exit_code, 1) << run.standard_error;
        EXPECT_NE(run.standard_output.find("reference/" + std::string(c.says)), std::string::npos) << run.standard_output;
        // Neither the word for a contestant nor a CSV file may appear: the run has to stop before
        // it produces any results, not just warn beside them.
        EXPECT_EQ(run.standard_output.find("учасник"), std::string::npos) << run.standard_output;
        EXPECT_NE(run.standard_error.find("--skip-reference-check"), std::string::npos) << run.standard_error;
        EXPECT_FALSE(file_exists(work, "r.csv"));

        // The same command with one more option. The CSV was just shown not to exist, so the one
        // read below comes from this run.
        std::vector<std::string> skipped = judged;
        skipped.push_back("--skip-reference-check");
        run = run_program(jury, skipped, work);
        EXPECT_EQ(run.exit_code, 0) << run.standard_error;
        const std::string unchecked = "еталон не перевірено перед перевіркою (--skip-reference-check)";
        EXPECT_NE(run.standard_output.find("andriy"), std::string::npos);
        EXPECT_NE(run.standard_output.find(unchecked), std::string::npos) << run.standard_output;
        EXPECT_NE(read_file(work, "r.csv").find(unchecked), std::string::npos);
        // The warning must be the first note of each row, ahead of anything said about that
        // contestant's own file, so a report read on its own still shows that the reference was
        // not checked.
        for (const Row& row : rows_of(work, "r.json")) EXPECT_TRUE(row.notes.starts_with(unchecked + "\n")) << row.notes;
    }
}

// A reference saved under a name in another case is judged with, and named.
TEST(SavedFiles, AReferenceInAnotherCaseIsTakenWithANote) {
    const std::string work = make_scratch_folder();
    write_file(folder_of(work, "reference"), "details.ori", example("contest/details/DETAILS.ORI"));
    JuryRun run = run_program(jury, {"judge", "DETAILS", "reference", examples + "/contest/room/andriy"}, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "reference/details.ori: взято файл «details.ori»: файлу DETAILS.ORI немає, а ця назва "
                                  "відрізняється від нього лише регістром літер\n");
    // The spacing is part of the check, so a change to the table's column widths breaks it. The
    // scores add up to 10+20+30 = 60, full marks for details.
    EXPECT_NE(run.standard_output.find("andriy   10  20  30    60"), std::string::npos) << run.standard_output;

    // jury solve finds it the same way.
    run = run_program(jury, {"solve", "Details", "reference"}, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_NE(run.standard_error.find("jury solve: reference/details.ori: взято файл «details.ori»"), std::string::npos)
        << run.standard_error;
    // Compared byte for byte with the right answer, which is why the note about the file name has
    // to go to standard error: on standard output it would become part of the solution.
    EXPECT_EQ(run.standard_output, example("contest/room/andriy/DETAILS.SOL"));

    write_file(work + "/reference", "DETAILS.ORI.txt", "");
    // Without this the small-letter file would still be taken. Afterwards only the longer name is
    // left, and it is named but not used, so its empty contents do not matter.
    fs::remove(work + "/reference/details.ori");
    run = run_program(jury, {"judge", "details", "reference", examples + "/contest/room/andriy"}, work);
    // A missing reference ends the run, unlike a contestant's missing answer, which scores 0 while
    // the run still exits with 0.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.standard_error,
              "jury: немає файлу DETAILS.ORI; файл «DETAILS.ORI.txt» має довшу назву, його не взято у теці журі reference\n");
}

}  // namespace

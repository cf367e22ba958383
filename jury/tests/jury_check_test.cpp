// jury check end to end: the built jury in scratch folders, with the four
// judging programs beside it in the build tree. The example references pass;
// each fault planted into a copy of a good folder is reported at its file
// and line; bad input gets a clear line and no crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <thread>
#include <csignal>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "jury_run.h"
#include "program_run.h"

#ifndef JURY_EXAMPLES_DIR
#error "JURY_EXAMPLES_DIR must name the examples folder"
#endif

namespace {

namespace fs = std::filesystem;

// A good folder of all three references and DETAILS.DAT. Lines of
// DETAILS.ORI: 1 count, 2 header, 3-5 rows, 6 header, 7-8 rows; of
// DETAILS.DAT: the same with n for the header; of SQROOT.ORI: 1 count, then
// points and answer lines 2-3, 4-5, 6-7; of SQROOT.DAT: 1 count, then N and
// D lines 2-3, 4-5, 6-7.
const std::string good_data = "3\r\n2\r\n3\r\n65535\r\n10\r\n16384\r\n2\r\n";
// The answers are cut, not rounded, to D digits: the root of 2 to 3 digits is 1.414, and that of
// 16384 to 2 digits is 128.00. The points add up to 60.
const std::string good_answers = "3\r\n10\r\n1.414\r\n20\r\n255.9980468675\r\n30\r\n128.00\r\n";
// A header is the number of details, the optimum and the points. A row is a machine, and a
// schedule gives each machine one detail; its time is the largest time chosen. In test 1 the
// choices 1, 2 and 2 (details 2, 1, 3) give 2. In test 2 the schedule «1 2» gives max(1, 4) = 4
// and «2 1» gives max(5, 3) = 5, so the optimum is 4. Changing a time may change the optimum too.
const std::string good_details = "2\r\n3 2 10\r\n4,1,7\r\n2,6,3\r\n5,9,2\r\n2 4 20\r\n1,5\r\n3,4\r\n";
// The same tables as in good_details, with spaces for commas. The two must change together, as
// jury check compares counts and times between the files.
const std::string good_details_data = "2\r\n3\r\n4 1 7\r\n2 6 3\r\n5 9 2\r\n2\r\n1 5\r\n3 4\r\n";

// All four files agree with one another, so a test that spoils one of them knows that whatever is
// reported comes from its own change.
std::string good_folder() {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", good_data);
    write_file(folder, "SQROOT.ORI", good_answers);
    write_file(folder, "DETAILS.ORI", good_details);
    write_file(folder, "DETAILS.DAT", good_details_data);
    return folder;
}

// Only the first match changes, so a short `from` may hit an earlier place than meant; the fault
// table adds neighbouring line ends or numbers to pin the place down. When nothing matches, the
// test fails but goes on with the text unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture has no " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced again
// without end. `from` must not be empty, for an empty one would match forever.
std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Every line jury writes is a problem line or nothing: valid for a script and
// safe for a terminal (no control character but the line end).
void expect_clean_lines(const std::string& output) {
    // The messages are UTF-8, whose bytes above 0x7F are negative where char is signed; without
    // the cast each of them would count as below 0x20.
    for (char c : output) {
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte < 0x20 && byte != '\n') << "control byte " << int(byte) << " in:\n" << output;
    }
}

// The folders are given relative to the examples folder, which is the working folder of the run. A
// pass means exit code 0 and nothing at all on standard output.
TEST(JuryCheck, ExampleReferenceFoldersPass) {
    for (const char* reference : {"contest/sqroot", "contest/details"}) {
        JuryRun run = run_program(JURY_PATH, {"check", reference}, JURY_EXAMPLES_DIR);
        EXPECT_EQ(run.exit_code, 0) << reference << "\n" << run.standard_output << run.standard_error;
        EXPECT_EQ(run.standard_output, "") << reference;
    }
}

// The example under each file's heading of judging-files(5) (between .nf
// and .fi), each line ended with CR LF as the page tells.
std::string page_example(const std::string& page, const std::string& file) {
    // The line ends on both sides make this match a whole heading line, not a mention of the file
    // in the text.
    const size_t heading = page.find("\n.SH " + file + "\n");
    if (heading == std::string::npos) return "";
    const size_t start = page.find("\n.nf\n", heading);
    // The search starts one past this heading so as not to find it again. In the last section the
    // result is npos, larger than any position, so the check below still lets its example through.
    const size_t next_heading = page.find("\n.SH ", heading + 1);
    if (start == std::string::npos || start > next_heading) return "";
    const size_t end = page.find("\n.fi\n", start);
    std::string example;
    // The 5 skips "\n.nf\n", and the length runs up to and including the line end before .fi, so
    // the last line of the example is whole. With start at 100 and end at 130, 26 characters are
    // taken, 105 to 130.
    std::istringstream lines(page.substr(start + 5, end - start - 4));
    for (std::string line; std::getline(lines, line);) example += line + "\r\n";
    return example;
}

// The page on the tasks' files shows an example of each; the examples are
// what the programs read and write: the references pass jury check with
// root_solver's answers, and the answers get full marks.
TEST(JuryCheck, TheTasksFilesPageExamplesAreRightOnes) {
    const std::string page = read_file(JURY_EXAMPLES_DIR "/../man", "judging-files.5");
    const std::string folder = make_scratch_folder();
    for (const char* file : {"SQROOT.DAT", "SQROOT.ORI", "SQROOT.SOL", "DETAILS.DAT", "DETAILS.ORI", "DETAILS.SOL",
                             "ABC.SOL", "contest.toml", "appeals.toml"}) {
        const std::string example = page_example(page, file);
        EXPECT_NE(example, "") << "no example under " << file;
        // The two settings files need only have an example on the page; they are not written out
        // or run.
        if (std::string(file).ends_with(".toml")) continue;
        // Answers go to one folder and everything else to the other, because jury judge takes the
        // reference folder and the contestant's folder as separate arguments.
        write_file(folder_of(folder, std::string(file).ends_with(".SOL") ? "contestant" : "reference"), file, example);
    }
    const std::string reference = folder + "/reference";
    JuryRun check = run_program(jury, {"check", reference}, folder);
    EXPECT_EQ(check.exit_code, 0) << check.standard_output << check.standard_error;
    // Each task's CSV row ends with its total and empty notes.
    const std::pair<std::string, std::string> full_marks[] = {{"sqroot", ",30,\r\n"}, {"details", ",10,\r\n"},
                                                              {"abc", ",1,\r\n"}};
    for (const auto& [task, row_end] : full_marks) {
        JuryRun judged = run_program(jury, {"judge", task, reference, folder + "/contestant", "--csv", "r.csv"}, folder);
        EXPECT_EQ(judged.exit_code, 0) << judged.standard_error;
        const std::string csv = read_file(folder, "r.csv");
        // The CSV names the contestant by the folder, and the line end before the name makes sure
        // that it starts a row of its own after the heading.
        EXPECT_NE(csv.find("\r\ncontestant,"), std::string::npos) << csv;
        EXPECT_NE(csv.find(row_end), std::string::npos) << task << ": " << csv;
    }
}

// With no folder argument the current one is checked. Exit code 0 with an empty standard output is
// what the fault tests below rely on: the good files give no problem lines of their own.
TEST(JuryCheck, AGoodFolderPassesWithBareNamesInTheCurrentFolder) {
    const std::string folder = good_folder();
    JuryRun run = run_program(JURY_PATH, {"check"}, folder);
    EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
}

// One row of the fault table: a single replacement in one good file, and the problem line it must
// bring about. Other problem lines may appear beside it, as one fault often has several
// consequences.
struct PlantedFault {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    // One of the four names good_file knows.
    const char* file;
    std::string from, to;  // the first `from` of the good file becomes `to`
    int line;  // 0: a line-less problem, PATH: message
    // A part of the message that must stand on the same output line as the path and line number.
    const char* says;
};

// ctest and gtest name a case by this, not by its object's bytes.
void PrintTo(const PlantedFault& c, std::ostream* out) { *out << c.name; }

// Any name but the first three gives the text of DETAILS.ORI, so a mistyped name in the table
// would plant its fault in the wrong text.
std::string good_file(const std::string& name) {
    return name == "SQROOT.DAT"    ? good_data
           : name == "SQROOT.ORI"  ? good_answers
           : name == "DETAILS.DAT" ? good_details_data
                                   : good_details;
}

// Holds nothing itself: it ties the test below to the table of faults, so that each row runs as a
// test of its own.
class JuryCheckFault : public testing::TestWithParam<PlantedFault> {};

// The folder is given by its full path and jury runs in "/", so the problem lines must begin with
// the path as it was given, not with a bare file name.
TEST_P(JuryCheckFault, IsReportedAtItsFileAndLine) {
    const PlantedFault& fault = GetParam();
    const std::string folder = good_folder();
    write_file(folder, fault.file, replaced(good_file(fault.file), fault.from, fault.to));
    JuryRun run = run_program(JURY_PATH, {"check", folder}, "/");
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    std::string expected = folder + "/" + fault.file;
    // A line-less problem keeps the form "PATH: message", and with a line it is "PATH:LINE:
    // message".
    if (fault.line != 0) expected.append(":").append(std::to_string(fault.line));
    expected += ": ";
    bool found = false;
    // The same file and line may be reported more than once, so each match is tried until one
    // fits. A match counts only at the start of an output line, and `says` is looked for no
    // further than that line's end; a path quoted inside another message therefore proves nothing.
    for (size_t at = run.standard_output.find(expected); at != std::string::npos && !found;
         at = run.standard_output.find(expected, at + 1)) {
        found = (at == 0 || run.standard_output[at - 1] == '\n') &&
                run.standard_output.substr(at, run.standard_output.find('\n', at) - at).find(fault.says) != std::string::npos;
    }
    EXPECT_TRUE(found) << "expected a line " << expected << "… " << fault.says << "\ngot:\n" << run.standard_output;
    expect_clean_lines(run.standard_output);
}

// Added to the row "4,1,7," it makes 306 characters, well past the 255 that are kept.
const std::string long_tail(300, '9');

INSTANTIATE_TEST_SUITE_P(
    Faults, JuryCheckFault,
    testing::Values(
        // Every file.
        PlantedFault{"LoneLineFeeds", "DETAILS.ORI", "\r\n4,1,7\r\n", "\n4,1,7\n", 2, "самим LF"},
        PlantedFault{"LoneCarriageReturn", "SQROOT.ORI", "10\r\n", "10\r", 2, "самим CR"},
        PlantedFault{"NoLastLineEnd", "DETAILS.ORI", "3,4\r\n", "3,4", 8, "останній рядок"},
        PlantedFault{"EndOfTextBeforeTheEnd", "SQROOT.DAT", "65535\r\n", "65535\r\n\x1a", 5, "байт 26"},
        PlantedFault{"RowLongerThan255", "DETAILS.ORI", "4,1,7", "4,1,7," + long_tail, 3, "довший за 255"},
        PlantedFault{"TextAfterTheNumber", "SQROOT.DAT", "\r\n2\r\n", "\r\n2 x\r\n", 2, "текст після числа"},
        PlantedFault{"TextAfterTheHeader", "DETAILS.ORI", "2 4 20", "2 4 20 5", 6, "текст після числа"},
        PlantedFault{"FileEndsBeforeItsTests", "SQROOT.ORI", "3\r\n10", "4\r\n10", 7,
                     "файл закінчився після тесту 3, хоча кількість тестів обіцяє 4"},
        PlantedFault{"FileEndsInsideItsLastTest", "SQROOT.DAT", "\r\n16384\r\n2\r\n", "\r\n16384\r\n", 6,
                     "файл закінчився посеред тесту 3, останнього з 3, які обіцяє кількість тестів"},
        PlantedFault{"ReferenceWithABom", "SQROOT.ORI", "3\r\n10", "\xef\xbb\xbf" "3\r\n10", 1, "файл починається з BOM"},
        PlantedFault{"TheBomIsNamedInTheNumber", "SQROOT.DAT", "3\r\n2", "\xef\xbb\xbf" "3\r\n2", 1,
                     "«\\ufeff3» не є числом (на його початку BOM — байти EF BB BF)"},
        PlantedFault{"TokenLongerThan32", "SQROOT.DAT", "\r\n10\r\n", "\r\n000000000000000000000000000000010\r\n", 5,
                     "довше за 32"},
        PlantedFault{"TextAfterTheLastTest", "DETAILS.ORI", "3,4\r\n", "3,4\r\n1 0 0\r\n", 9, "після останнього тесту"},
        // SQROOT.DAT.
        PlantedFault{"DataValueOutside16Bits", "SQROOT.DAT", "16384", "70000", 6, "тобто 4464"},
        PlantedFault{"DataCountWrittenAsMinusOne", "SQROOT.DAT", "3\r\n2", "-1\r\n2", 1, "тобто 65535"},
        PlantedFault{"DataLineNotANumber", "SQROOT.DAT", "16384", "16x84", 6, "не є числом"},
        PlantedFault{"SolverStopsOnItsLargestTest", "SQROOT.DAT", "\r\n10\r\n", "\r\n10919\r\n", 4, "215"},
        // SQROOT.ORI.
        PlantedFault{"MistypedDigit", "SQROOT.ORI", "255.9980468675", "255.9980468676", 5, "символі 14"},
        PlantedFault{"TwentyFirstTest", "SQROOT.ORI", "3\r\n10", "21\r\n10", 1, "201"},
        PlantedFault{"TwentyFifthTestPastTheEnd", "SQROOT.ORI", "3\r\n10", "25\r\n10", 0,
                     "на правильних відповідях: зараховано тестів 3 з 25"},
        PlantedFault{"CountBelowZero", "SQROOT.ORI", "3\r\n10", "-1\r\n10", 1, "жодного тесту"},
        PlantedFault{"CountDiffersFromData", "SQROOT.ORI", "3\r\n10", "2\r\n10", 1, "не дорівнює"},
        PlantedFault{"PointsOutside16Bits", "SQROOT.ORI", "30\r\n", "40000\r\n", 6, "−32768..32767"},
        PlantedFault{"PointsSumOverflows", "SQROOT.ORI", "20\r\n", "32760\r\n", 4, "215"},
        PlantedFault{"NoPoints", "SQROOT.ORI", "20\r\n", "0\r\n", 4, "бали тесту 2 — 0: root_checker їх приймає"},
        PlantedFault{"NegativePoints", "SQROOT.ORI", "30\r\n", "-5\r\n", 6, "бали тесту 3 — -5: root_checker їх приймає й віднімає"},
        PlantedFault{"NoDetailsPoints", "DETAILS.ORI", "2 4 20", "2 4 0", 6, "бали тесту 2 — 0"},
        PlantedFault{"EmptyAnswer", "SQROOT.ORI", "1.414", "", 3, "порожній рядок відповіді"},
        PlantedFault{"AnswerNotDigitsPointDigits", "SQROOT.ORI", "128.00", "128,00", 7,
                     "не має вигляду «цифри, крапка, цифри», який пише root_solver: вигляд порушено на символі 4, «128,00»"},
        // DETAILS.ORI.
        PlantedFault{"WrongOptimum", "DETAILS.ORI", "2 4 20", "2 3 20", 6, "оптимум 3 не є найменшим можливим часом таблиці: найменший час 4, його дає розклад «1 2»"},
        PlantedFault{"WrongOptimumOfNoDetails", "DETAILS.ORI", "2 4 20\r\n1,5\r\n3,4\r\n", "0 4 20\r\n", 6,
                     "найменший час 0, його дає порожній розклад (деталей немає)"},
        PlantedFault{"PointsKeptAsLow8Bits", "DETAILS.ORI", "3 2 10", "3 2 300", 2, "тобто 44"},
        PlantedFault{"RowOneTimeShort", "DETAILS.ORI", "2,6,3", "2,6", 4, "2 з 3"},
        PlantedFault{"FieldNotANumber", "DETAILS.ORI", "5,9,2", "5,x,2", 5, "поле 2"},
        PlantedFault{"FieldOutside16Bits", "DETAILS.ORI", "5,9,2", "5,9,65536", 5, "поле 3"},
        PlantedFault{"MoreFieldsThanDetails", "DETAILS.ORI", "5,9,2", "5,9,2,8", 5, "більше 3 чисел"},
        PlantedFault{"HeaderValueOutside16Bits", "DETAILS.ORI", "3 2 10", "3 65538 10", 2, "тобто 2"},
        PlantedFault{"FileEndsInsideAHeader", "DETAILS.ORI", "2 4 20\r\n1,5\r\n3,4\r\n", "2 70000\r\n", 6, "тобто 4464"},
        PlantedFault{"MoreThan50Details", "DETAILS.ORI", "2 4 20", "51 4 20", 6, "більша за 50"},
        PlantedFault{"MoreThan20Tests", "DETAILS.ORI", "2\r\n3 2", "21\r\n3 2", 1, "більша за 20"},
        PlantedFault{"DetailsCountWrittenAsMinusOne", "DETAILS.ORI", "2\r\n3 2", "-1\r\n3 2", 1, "тобто 65535"},
        // DETAILS.DAT, and its tables against those of DETAILS.ORI.
        PlantedFault{"DataLoneLineFeeds", "DETAILS.DAT", "\r\n4 1 7\r\n", "\n4 1 7\n", 2, "самим LF"},
        PlantedFault{"DataNoLastLineEnd", "DETAILS.DAT", "3 4\r\n", "3 4", 8, "останній рядок"},
        PlantedFault{"DataRowOneTimeShort", "DETAILS.DAT", "2 6 3", "2 6", 4, "тест 1, рядок 2 таблиці: у рядку 2 з 3 чисел"},
        PlantedFault{"DataRowOfCommas", "DETAILS.DAT", "2 6 3", "2,6,3", 4, "«2,6,3» не є цілим числом"},
        PlantedFault{"DataMoreTimesThanDetails", "DETAILS.DAT", "5 9 2", "5 9 2 8", 5, "більше 3 чисел"},
        PlantedFault{"DataTimeOutside16Bits", "DETAILS.DAT", "5 9 2", "5 9 65536", 5, "час 65536 поза межами 0..65535"},
        PlantedFault{"DataTextAfterN", "DETAILS.DAT", "\r\n2\r\n1 5", "\r\n2 2\r\n1 5", 6, "текст після числа"},
        PlantedFault{"DataMoreThan50Details", "DETAILS.DAT", "\r\n2\r\n1 5", "\r\n51\r\n1 5", 6, "кількість деталей 51"},
        PlantedFault{"DataMoreThan20Tests", "DETAILS.DAT", "2\r\n3\r\n", "21\r\n3\r\n", 1, "більша за 20"},
        PlantedFault{"DataEndsBeforeItsTests", "DETAILS.DAT", "2\r\n3\r\n", "3\r\n3\r\n", 8,
                     "закінчився після тесту 2, хоча кількість тестів обіцяє 3"},
        PlantedFault{"DataCountDiffersFromReference", "DETAILS.DAT", "2\r\n3\r\n", "1\r\n3\r\n", 1,
                     "кількість тестів 1 не дорівнює кількості тестів у DETAILS.ORI (2)"},
        PlantedFault{"DataDetailCountDiffers", "DETAILS.DAT", "\r\n2\r\n1 5\r\n3 4\r\n", "\r\n1\r\n1\r\n", 6,
                     "тест 2: кількість деталей 1 не дорівнює кількості деталей у DETAILS.ORI (2, рядок 6)"},
        PlantedFault{"DataTimeDiffersFromReference", "DETAILS.DAT", "\r\n3 4\r\n", "\r\n4 3\r\n", 8,
                     "тест 2: верстат 2, деталь 1: час 4 не дорівнює часу у DETAILS.ORI (3, рядок 8)"}),
    [](const testing::TestParamInfo<PlantedFault>& info) { return std::string(info.param.name); });

// A row that reaches the 255 characters details_checker keeps has no room
// for the comma that closes its last field: that field reads as 0 however
// many numbers the row shows.
TEST(JuryCheck, RowsAtThe255CharacterLimitNameTheFieldLeftOpen) {
    // The rows are built to the character. "5,9," with 250 zeros and "2" is exactly 255, so field
    // 3 is left open. "5," with 300 zeros is cut inside field 2, so fields 2 and 3 are both lost.
    // "5," with 252 zeros and a comma is again 255, but that comma closes field 2, and only field
    // 3 is missing.
    struct Case {
        const char* name;
        std::string row;  // in place of row 3 of test 1, "5,9,2"
        // The whole of standard output, not a part of it. No line on the optimum is expected: the
        // zeros read in row 3 do not lower it, because row 2 is 2,6,3 and no schedule can take
        // less than its smallest time, 2.
        std::string lines;
    } cases[] = {
        {"exactly 255", "5,9," + std::string(250, '0') + "2",
         "DETAILS.ORI:5: поле 3 доходить до межі в 255 символів і лишається не закритим комою: details_checker читає його як 0\n"},
        {"longer, open field", "5," + std::string(300, '0') + "9,2",
         "DETAILS.ORI:5: рядок довший за 255 символів: details_checker бере лише перші 255\n"
         "DETAILS.ORI:5: поле 2 доходить до межі в 255 символів і лишається не закритим комою: details_checker читає "
         "його й поле 3 як 0\n"},
        {"longer, fields closed", "5," + std::string(252, '0') + "," + std::string(50, '0') + "2",
         "DETAILS.ORI:5: рядок довший за 255 символів: details_checker бере лише перші 255\n"
         "DETAILS.ORI:5: у перших 255 символах рядка 2 з 3 чисел: решту details_checker читає як 0\n"},
    };
    for (const Case& c : cases) {
        const std::string folder = make_scratch_folder();
        // DETAILS.ORI is alone in the folder, so no comparison with DETAILS.DAT can add lines to
        // the exact output expected.
        write_file(folder, "DETAILS.ORI", replaced(good_details, "5,9,2", c.row));
        JuryRun run = run_program(JURY_PATH, {"check"}, folder);
        EXPECT_EQ(run.exit_code, 1) << c.name;
        EXPECT_EQ(run.standard_output, c.lines) << c.name;
    }
}

// The replaced checker gives 10 + 0 + 30 = 40 points where the reference promises 60.
TEST(JuryCheck, DryRunReportsACheckerThatDoesNotPassTheAnswers) {
    // The file checks find nothing; a checker that gives test 2 no points
    // is caught by running it on the correct answers.
    const std::string stingy =
        "#!/bin/sh\nprintf 'Успішно перевірених тестів: 3\\r\\nТест 1 : 10 балів\\r\\nТест 2 : 0 балів\\r\\n"
        "Тест 3 : 30 балів\\r\\nЗагальна сума: 40 балів\\r\\n' >&2\n";
    const std::string jury = jury_with({{"root_checker", stingy}}, {"root_solver"});
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", good_data);
    write_file(folder, "SQROOT.ORI", good_answers);
    // The fake checker names its shell by full path, so it starts even though PATH leads nowhere.
    JuryRun run = run_program(jury, {"check"}, folder, {"PATH=/nowhere"});
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    // The whole output is compared, which also shows that the checks of the files themselves found
    // nothing. The problem has no line number, since it comes from a run and not from a place in
    // the file.
    EXPECT_EQ(run.standard_output,
              "SQROOT.ORI: пробний запуск root_checker на правильних відповідях: тест 2 отримав 0 балів замість 20\n");
}

TEST(JuryCheck, ACheckerThatStopsIsNamedWithItsRunTimeError) {
    // The stop is shown in two ways, the run-time error line and the exit code, both 201 as in a
    // Pascal program; jury adds the meaning in Ukrainian.
    const std::string stopping = "#!/bin/sh\nprintf 'Runtime error 201 at 0000:0000.\\r\\n'\nexit 201\n";
    const std::string jury = jury_with({{"details_checker", stopping}}, {});
    const std::string folder = make_scratch_folder();
    write_file(folder, "DETAILS.ORI", good_details);
    // The reference is good, so exit code 1 comes from the checker's stop alone: a checker that
    // fails on right answers is a problem found, not a reason for exit code 2.
    JuryRun run = run_program(jury, {"check"}, folder, {"PATH=/nowhere"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_output.find("DETAILS.ORI: пробний запуск details_checker на правильних відповідях: "
                                       "помилка виконання 201 (вихід за межі діапазону)"),
              std::string::npos)
        << run.standard_output;
}

TEST(JuryCheck, CtrlCKillsRootSolverAndRemovesTheScratchFolders) {
    // root_solver runs in a session of its own, out of reach of the
    // terminal's Ctrl-C: jury itself must end it.
    const std::string work = make_scratch_folder();
    // A temporary folder of this test's own, so that being empty at the end shows jury removed
    // what it made there. The pid file is kept outside it and does not disturb that check.
    const std::string temporary = work + "/tmp";
    fs::create_directory(temporary);
    const std::string pid_file = work + "/solver_pid";
    // $$ is the shell's pid, and exec keeps it for the program that takes the shell's place, so
    // the pid in the file is that of the process jury has to end.
    const std::string jury =
        jury_with({{"root_solver", "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 60\n"}}, {"root_checker", "details_checker"});
    const std::string folder = good_folder();
    JuryRun run = run_program(jury, {"check", folder}, "/", {"PATH=/nowhere", "TMPDIR=" + temporary}, [&](pid_t jury_process) {
        // Waits at most 3000 × 10 ms = 30 seconds for root_solver to start; a signal sent earlier
        // would not test the ending of a running solver.
        for (int wait = 0; wait < 3000 && !fs::exists(pid_file); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The shell creates the file before echo fills it, so the file may be seen while still
        // empty; the pause gives the pid time to be written.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Only jury gets the signal, so root_solver can end only through jury.
        kill(jury_process, SIGINT);
    });
    // jury must die of the signal itself and not exit with a code, so that whoever started it sees
    // an interrupted program.
    EXPECT_EQ(run.signal_number, SIGINT) << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
    EXPECT_TRUE(fs::is_empty(temporary));
    // Must hold before the pid is read, because std::stoi throws on an empty text.
    ASSERT_TRUE(fs::exists(pid_file));
    pid_t solver = std::stoi(read_file(work, "solver_pid"));
    // Signal 0 is not delivered; the call only tells whether the process exists. A killed process
    // that nobody has waited for still exists, so this also asks that it was reaped.
    EXPECT_NE(kill(solver, 0), 0) << "root_solver " << solver << " still runs";
}

// Exit code 2 stands for a check that could not be made, against 1 for problems found. The reason
// goes to standard error and standard output stays empty, so a script reading problem lines never
// takes the reason for one.
TEST(JuryCheck, CannotWorkExitsWith2) {
    const std::string empty = make_scratch_folder();
    // A jury without root_checker beside it; the folder checked with it is good, so the missing
    // program is the only cause of failure.
    const std::string no_checker = jury_with({}, {"root_solver"});
    const std::string folder = good_folder();
    struct Case {
        std::vector<std::string> arguments;
        std::string jury;
        std::string says;
    } cases[] = {
        {{"check", empty + "/missing"}, JURY_PATH, "jury check: теки «" + empty + "/missing» немає\n"},
        {{"check", folder + "/SQROOT.DAT"}, JURY_PATH, "jury check: «" + folder + "/SQROOT.DAT» не є текою\n"},
        {{"check", empty}, JURY_PATH, "немає жодного з файлів"},
        {{"check", "--bogus", folder}, JURY_PATH, "jury: невідомий параметр: --bogus"},
        {{"check", ""}, JURY_PATH, "jury check: теки «» немає"},
        {{"--bogus"}, JURY_PATH, "невідомий параметр або команда: --bogus"},
        {{"check", folder, "extra"}, JURY_PATH, "зайві аргументи"},
        {{"check", folder}, no_checker, "root_checker"},
    };
    for (const Case& c : cases) {
        JuryRun run = run_program(c.jury, c.arguments, "/", {"PATH=/nowhere"});
        EXPECT_EQ(run.exit_code, 2) << c.arguments[1];
        EXPECT_NE(run.standard_error.find(c.says), std::string::npos) << run.standard_error;
        EXPECT_EQ(run.standard_output, "");
    }
}

// Bad input: each gets its line and exit 1, or exit 2 when nothing at all
// could be read; never a crash, a hang or a control byte on the terminal.
TEST(JuryCheck, BadInputGetsALineAndNoCrash) {
    std::string junk;
    // The bytes look random but are the same in each run, so a failure can be repeated. Adding i /
    // 13 keeps the pattern from repeating every 256 bytes, and the largest product, 4095 × 7919,
    // fits an int.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    // Each text replaces DETAILS.ORI in an otherwise good folder. Since the other files can still
    // be read, the exit code is 1 for each case, even for the empty file.
    struct Case {
        const char* name;
        std::string details;  // DETAILS.ORI beside the good SQROOT files
        const char* says;
    } cases[] = {
        {"binary junk", junk, "DETAILS.ORI"},
        {"empty file", "", "DETAILS.ORI: у файлі немає кількості тестів"},
        {"n = 65535", "1\r\n65535 0 0\r\n", "DETAILS.ORI:2: кількість деталей 65535 більша за 50"},
        {"header written as -1", "1\r\n-1 -1 -1\r\n", "DETAILS.ORI:2: значення -1"},
        {"a 16 MB row", "1\r\n1 0 0\r\n" + std::string(16 << 20, 'x') + "\r\n", "DETAILS.ORI:3: рядок довший за 255"},
    };
    for (const Case& c : cases) {
        const std::string folder = good_folder();
        write_file(folder, "DETAILS.ORI", c.details);
        JuryRun run = run_program(JURY_PATH, {"check"}, folder);
        EXPECT_EQ(run.exit_code, 1) << c.name << "\n" << run.standard_output << run.standard_error;
        EXPECT_NE(run.standard_output.find(c.says), std::string::npos) << c.name << "\n" << run.standard_output;
        expect_clean_lines(run.standard_output);
    }
}

// A path may exist and still not be a regular file. The folder and the FIFO must each be named for
// what they are, while the good SQROOT.DAT that is left keeps the exit code at 1.
TEST(JuryCheck, SomethingElseInAFilesPlace) {
    const std::string folder = good_folder();
    // Only the two replaced names may give lines here, as the output is compared whole.
    fs::remove(folder + "/DETAILS.DAT");
    fs::remove(folder + "/SQROOT.ORI");
    fs::create_directory(folder + "/SQROOT.ORI");
    fs::remove(folder + "/DETAILS.ORI");
    // Opening a FIFO to read waits until somebody writes to it, and nobody does here: a jury that
    // opened it without looking at its kind first would hang.
    ASSERT_EQ(mkfifo((folder + "/DETAILS.ORI").c_str(), 0644), 0);
    JuryRun run = run_program(JURY_PATH, {"check"}, folder);
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    EXPECT_EQ(run.standard_output,
              "SQROOT.ORI: на місці файлу стоїть тека, а не звичайний файл\n"
              "DETAILS.ORI: на місці файлу стоїть канал FIFO, а не звичайний файл\n");

    // With nothing readable at all there is nothing to check.
    fs::remove(folder + "/SQROOT.DAT");
    // A link to itself: the target is looked up from the link's own folder, so following it never
    // ends and the system gives up with an error. It is now the only one of the files left, hence
    // exit code 2.
    fs::create_symlink("SQROOT.DAT", folder + "/SQROOT.DAT");
    run = run_program(JURY_PATH, {"check"}, folder);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.standard_output.find("SQROOT.DAT: не вдається прочитати: замкнене коло символьних посилань\n"),
              std::string::npos)
        << run.standard_output;
}

TEST(JuryCheck, ProblemsComeInTheOrderOfTheFile) {
    const std::string folder = good_folder();
    std::string details = replaced(good_details, "3 2 10", "3 2 300");
    details = replaced(details, "5,9,2", "5,x,2");
    details = replaced(details, "2 4 20", "2 3 20 5");
    write_file(folder, "DETAILS.ORI", replaced_all(details, "\r\n", "\n"));
    JuryRun run = run_program(JURY_PATH, {"check"}, folder);
    EXPECT_EQ(run.exit_code, 1);
    std::vector<int> lines;
    // The 12 is the length of "DETAILS.ORI:", so the number after it is read up to the next colon.
    // A problem without a line number would read as 0 and break the order unless it came first.
    for (size_t at = 0; (at = run.standard_output.find("DETAILS.ORI:", at)) != std::string::npos; ++at) {
        lines.push_back(std::atoi(run.standard_output.c_str() + at + 12));
    }
    // Equal numbers in a row are allowed, since one line may have several problems.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << run.standard_output;
    // An empty or very short list would be sorted whatever jury did, so the faults must really
    // have been reported.
    EXPECT_GE(lines.size(), 3u) << run.standard_output;
}

// --- files as people save them ------------------------------------------------

TEST(JuryCheck, AReferenceInUtf16IsNamedSoAndNotAsLoneLineEnds) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "DETAILS.ORI", notepad_unicode(good_details));
    JuryRun run = run_program(JURY_PATH, {"check"}, folder);
    EXPECT_EQ(run.exit_code, 1);
    // The encoding has to be the first thing said, as it is the cause of whatever else the file's
    // bytes seem to show.
    EXPECT_TRUE(run.standard_output.starts_with("DETAILS.ORI:1: файл збережено в UTF-16 (LE, з BOM): програми читають "
                                                "байти"))
        << run.standard_output;
    // In UTF-16 LE the pair CR LF is the bytes 0D 00 0A 00. Read byte by byte, no CR is followed
    // by an LF, and each line would be reported twice over for line ends that are in fact right.
    EXPECT_EQ(run.standard_output.find("самим LF"), std::string::npos) << run.standard_output;
    EXPECT_EQ(run.standard_output.find("самим CR"), std::string::npos) << run.standard_output;
    expect_clean_lines(run.standard_output);
}

// A name differing only in case is taken, and the note about it goes to standard error, so it
// neither counts as a problem nor changes exit code 0. These cases need a file system that tells
// upper case from lower.
TEST(JuryCheck, ReferenceNamesInAnotherCaseAreTakenWithANoteAndLongerOnesOnlyNamed) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "sqroot.dat", good_data);
    write_file(folder, "Sqroot.Ori", good_answers);
    // A longer name may be some other file, so it is named in a note and left unread; the sqroot
    // pair alone is checked.
    write_file(folder, "DETAILS.ORI.txt", good_details);
    JuryRun run = run_program(JURY_PATH, {"check"}, folder);
    EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
    EXPECT_NE(run.standard_error.find("sqroot.dat: взято файл «sqroot.dat»: файлу SQROOT.DAT немає, а ця назва "
                                      "відрізняється від нього лише регістром літер\n"),
              std::string::npos)
        << run.standard_error;
    EXPECT_NE(run.standard_error.find("Sqroot.Ori: взято файл «Sqroot.Ori»"), std::string::npos) << run.standard_error;
    EXPECT_NE(run.standard_error.find("DETAILS.ORI: немає файлу DETAILS.ORI; файл «DETAILS.ORI.txt» має довшу назву, "
                                      "його не взято"),
              std::string::npos)
        << run.standard_error;

    // Two names in other cases: neither is taken, both are named.
    const std::string two = make_scratch_folder();
    // Either file would do, so taking one would be a guess. With nothing else in the folder
    // nothing is left to check, and the exit code is 2. The message lists the names in byte order,
    // capitals first, not in the order they were made.
    write_file(two, "details.ori", good_details);
    write_file(two, "Details.Ori", good_details);
    run = run_program(JURY_PATH, {"check"}, two);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.standard_error.find("файли «Details.Ori», «details.ori» відрізняються від цієї назви лише регістром "
                                      "літер, і з кількох жоден не взято"),
              std::string::npos)
        << run.standard_error;
}

// A wrong digit deep in a long line is quoted around itself.
TEST(JuryCheck, AWrongCharacterIsQuotedAroundTheDifference) {
    const std::string folder = make_scratch_folder();
    // One test with N = 4 and D = 3000, whose right answer is "2." and 3000 zeros.
    write_file(folder, "SQROOT.DAT", "1\r\n4\r\n3000\r\n");
    std::string answer = "2." + std::string(3000, '0');
    // Index 2500 counts from 0 and the message counts characters from 1, hence the 2501 below.
    answer[2500] = '1';
    write_file(folder, "SQROOT.ORI", "1\r\n10\r\n" + answer + "\r\n");
    JuryRun run = run_program(JURY_PATH, {"check"}, folder);
    EXPECT_EQ(run.exit_code, 1);
    const std::string zeros(20, '0');
    // The quote holds 20 characters before the difference and 20 from it on: 20 zeros, the 1 and
    // 19 zeros from the file, against 40 zeros from root_solver. The ellipses on both sides show
    // that each line was cut there.
    EXPECT_NE(run.standard_output.find("SQROOT.ORI:3: відповідь тесту 1 не збігається з рядком, який пише root_solver "
                                       "(перша відмінність у символі 2501): у файлі «…" + zeros + "1" +
                                       zeros.substr(1) + "…», а root_solver пише «…" + zeros + zeros + "…»\n"),
              std::string::npos)
        << run.standard_output;
}

// The cause before its consequence: an optimum is only as right as the
// table it is read with.
TEST(JuryCheck, AnOptimumOfATableWithProblemsNamesTheTablesFirstProblem) {
    const std::string folder = make_scratch_folder();
    // Row 2 of test 2 loses its second time, which is then read as 0. The schedule «1 2» now takes
    // max(1, 0) = 1, so the stated optimum 4 looks wrong although only the row is.
    write_file(folder, "DETAILS.ORI", replaced(good_details, "3,4\r\n", "3\r\n"));
    JuryRun run = run_program(JURY_PATH, {"check"}, folder);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.standard_output.starts_with(
        "DETAILS.ORI:6: таблиця цього тесту має проблеми (перша — у рядку 8), тож details_checker читає її не так, "
        "як записано; для прочитаної таблиці оптимум 4 не є найменшим можливим часом: найменший час 1, його дає "
        "розклад «1 2»\n"
        "DETAILS.ORI:8: у рядку 1 з 2 чисел: решту details_checker читає як 0\n"))
        << run.standard_output;
}

}  // namespace

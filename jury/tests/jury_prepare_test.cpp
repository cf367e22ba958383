// jury prepare end to end: the built jury in scratch folders, with the four
// judging programs beside it in the build tree. From the examples' tests it
// writes the examples' reference files byte for byte; every input the
// checker could not hold as given is refused with exit 2 and nothing
// written; an existing file is replaced only with --force; and the check
// after writing decides the exit code.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "jury_run.h"
#include "program_run.h"

#ifndef JURY_EXAMPLES_DIR
#error "JURY_EXAMPLES_DIR must name the examples folder"
#endif

namespace {

namespace fs = std::filesystem;

// The macro is required above, so a build without the examples folder stops at compile time, not
// with failing tests.
const fs::path examples = JURY_EXAMPLES_DIR;

// `file` is a path below the examples folder, such as contest/sqroot/SQROOT.DAT. The result serves
// both as input and as the expected bytes.
std::string example(const std::string& file) { return read_file(examples.string(), file); }

// Direct children of the folder, subfolders and hidden files included, so a leftover temporary
// file shows up whatever its name. A set makes the comparison independent of the order in which
// the folder lists its entries.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// `folder` is the working folder of the run, not the FOLDER argument of the command: a test passes
// "." to get messages that begin with "./", or "/" together with an absolute path. `arguments` is
// taken by value, so putting "prepare" in front does not change the caller's list.
JuryRun prepare(const std::string& folder, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "prepare");
    return run_program(JURY_PATH, arguments, folder);
}

// A DETAILS.DAT of one test of n details, every time `time` but the row
// given, which replaces machine 1's.
std::string details_data(int n, const std::string& time, const std::string& first_row = "") {
    std::string data = "1\r\n" + std::to_string(n) + "\r\n";
    for (int machine = 0; machine < n; ++machine) {
        std::string row = first_row;
        // Only machine 0 can keep `first_row`, and it is copied unchecked: details_data(3, "1", "1
        // 2") gives a first row of two times where three are due. An empty `first_row` means no
        // replacement, so this function cannot make an empty first row.
        if (machine != 0 || first_row.empty()) {
            row.clear();
            for (int detail = 0; detail < n; ++detail) {
                if (detail != 0) row += ' ';
                row += time;
            }
        }
        data += row + "\r\n";
    }
    return data;
}

// 50 times: `wide` of them 65535 and the rest 1000, so that the row of
// DETAILS.ORI has 49 commas, 5 × wide + 4 × (50 − wide) digits.
std::string row_of_50(int wide) {
    std::string row;
    for (int detail = 0; detail < 50; ++detail) {
        if (detail != 0) row += ' ';
        // The wide times come first. With 5 of them the row is 5 × 5 + 45 × 4 + 49 = 254
        // characters, with 6 it is 255, which are the two sides of the limit tested below.
        row += detail < wide ? "65535" : "1000";
    }
    return row;
}

TEST(JuryPrepare, WritesTheExamplesReferenceFilesByteForByte) {
    // `input` and `output` are paths below the examples folder. In the scratch folder only their
    // file names are used.
    struct Case {
        const char* task;
        const char* input;
        std::vector<std::string> options;
        const char* output;
    };
    // The last two cases are each other's inverse: the data and the points give the reference, and
    // the reference alone gives the data back.
    const Case cases[] = {
        {"sqroot", "contest/sqroot/SQROOT.DAT", {"--points", "10,20,15,25,30"}, "contest/sqroot/SQROOT.ORI"},
        {"details", "contest/details/DETAILS.DAT", {"--points", "10,20,30"}, "contest/details/DETAILS.ORI"},
        {"details", "contest/details/DETAILS.ORI", {"--from-reference"}, "contest/details/DETAILS.DAT"},
    };
    for (const Case& c : cases) {
        const std::string folder = make_scratch_folder();
        write_file(folder, fs::path(c.input).filename().string(), example(c.input));
        std::vector<std::string> arguments = {c.task, folder};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // Run from "/" with an absolute FOLDER, so the path in the message checked below is the
        // absolute one.
        JuryRun run = prepare("/", arguments);
        const std::string written = fs::path(c.output).filename().string();
        EXPECT_EQ(run.exit_code, 0) << c.output << "\n" << run.standard_output << run.standard_error;
        // Standard output carries the problems the check finds, so a good run leaves it empty. The
        // confirmation and the check's closing line go to standard error.
        EXPECT_EQ(run.standard_output, "") << c.output;
        EXPECT_NE(run.standard_error.find("записано " + folder + "/" + written), std::string::npos) << run.standard_error;
        EXPECT_NE(run.standard_error.find("jury check: проблем не знайдено"), std::string::npos) << run.standard_error;
        EXPECT_EQ(read_file(folder, written), example(c.output)) << c.output;
        // Two names are the input and the file just written. A third would be something prepare
        // did not clean up.
        EXPECT_EQ(names_in(folder).size(), 2u) << c.output << ": a temporary file left behind";
    }
}

// One refused run: the single file in the folder, the options, and a piece of the message that
// must appear.
struct RefusedInput {
    // This also becomes the last part of the test's name, so it has to be unique in the list and
    // made of letters and digits, with no spaces or dashes.
    const char* name;
    const char* file;  // the input written into the folder
    // Written as they stand, so line ends are spelled out: \r\n in the good files, a bare \n where
    // the line end is what gets refused.
    std::string bytes;
    std::vector<std::string> arguments;  // after TASK FOLDER
    std::string says;                    // on standard error, or on standard output as PATH:LINE: message
};

// Five tests of two lines each after the count: a number, then how many digits its root gets after
// the decimal point. A --points list therefore needs five values, while a single value stands for
// all five tests.
const std::string examples_data = "5\r\n2\r\n3\r\n65535\r\n10\r\n0\r\n4\r\n16384\r\n2\r\n3\r\n40\r\n";
// Two tests, of 3 and of 2 details, each with its square table. A list of points must have two
// values here.
const std::string details_tests = "2\r\n3\r\n4 1 7\r\n2 6 3\r\n5 9 2\r\n2\r\n1 5\r\n3 4\r\n";

// GoogleTest finds this through the argument's namespace, so it has to stay beside RefusedInput.
// Failures then show the case's short name and not its raw contents.
void PrintTo(const RefusedInput& input, std::ostream* out) { *out << input.name; }

// One test more than the 20 root_checker takes. Each is valid by itself, so the count is the sole
// ground for refusal.
std::string twenty_one_tests() {
    std::string data = "21\r\n";
    for (int test = 0; test < 21; ++test) data += "2\r\n3\r\n";
    return data;
}

class JuryPrepareRefusal : public testing::TestWithParam<RefusedInput> {};

// The folder starts with one file and must end with the same file and the same bytes. This covers
// the output, temporary files and damage to the input in one go.
TEST_P(JuryPrepareRefusal, WritesNothing) {
    const RefusedInput& input = GetParam();
    const std::string folder = make_scratch_folder();
    write_file(folder, input.file, input.bytes);
    // The task follows from the file's name, so a case does not repeat it. Anything that does not
    // begin with SQROOT counts as details.
    const std::string task = std::string(input.file).starts_with("SQROOT") ? "sqroot" : "details";
    std::vector<std::string> arguments = {task, "."};
    arguments.insert(arguments.end(), input.arguments.begin(), input.arguments.end());
    JuryRun run = prepare(folder, arguments);
    EXPECT_EQ(run.exit_code, 2) << run.standard_output << run.standard_error;
    // Problems at a line go to standard output and other refusals to standard error, so the text
    // is looked for in both together.
    EXPECT_NE((run.standard_output + run.standard_error).find(input.says), std::string::npos)
        << "expected " << input.says << "\ngot:\n" << run.standard_output << run.standard_error;
    EXPECT_EQ(names_in(folder), std::set<std::string>{input.file}) << "something was written";
    EXPECT_EQ(read_file(folder, input.file), input.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, JuryPrepareRefusal,
    testing::Values(
        // The points.
        RefusedInput{"ListOfTheWrongLength", "SQROOT.DAT", examples_data, {"--points", "10,20,30"}, "містить 3 чисел, а тестів 5"},
        RefusedInput{"PointsAboveWhatRootCheckerHolds", "SQROOT.DAT", examples_data, {"--points", "1,2,32768,4,5"},
                     "бали тесту 3 32768 поза межами −32768..32767"},
        RefusedInput{"PointsBelowWhatRootCheckerHolds", "SQROOT.DAT", examples_data, {"--points", "-32769"},
                     "бали усіх тестів -32769 поза межами"},
        RefusedInput{"PointsOfTwentyDigits", "SQROOT.DAT", examples_data, {"--points", "99999999999999999999"},
                     "поза межами −32768..32767"},
        RefusedInput{"PointsNotANumber", "SQROOT.DAT", examples_data, {"--points", "1,2,+3,4,5"}, "«+3» не є цілим числом"},
        RefusedInput{"EmptyPoints", "SQROOT.DAT", examples_data, {"--points", "1,,3,4,5"}, "тесту 2 «» не є цілим числом"},
        RefusedInput{"SumTheReportCannotShow", "SQROOT.DAT", examples_data, {"--points", "32000,0,767,1,0"},
                     "сума балів тестів 1..4 стає 32768"},
        RefusedInput{"NegativeSumTheReportCannotShow", "SQROOT.DAT", examples_data, {"--points", "-20000"},
                     "сума балів тестів 1..2 стає -40000"},
        RefusedInput{"PointsAboveWhatDetailsCheckerShows", "DETAILS.DAT", details_tests, {"--points", "10,256"},
                     "бали тесту 2 256 поза межами 0..255"},
        RefusedInput{"NegativeDetailsPoints", "DETAILS.DAT", details_tests, {"--points", "-1"}, "поза межами 0..255"},
        RefusedInput{"DetailsListOfTheWrongLength", "DETAILS.DAT", details_tests, {"--points", "1,2,3"},
                     "містить 3 чисел, а тестів 2"},
        // The tests.
        RefusedInput{"MoreThan20Tests", "SQROOT.DAT", twenty_one_tests(), {"--points", "1"},
                     "тестів 21, а root_checker перевіряє не більше 20"},
        RefusedInput{"SqrootDataWithLineFeeds", "SQROOT.DAT", "1\n2\n3\n", {"--points", "1"}, "./SQROOT.DAT:1: рядок закінчується самим LF"},
        RefusedInput{"RootSolverStops", "SQROOT.DAT", "1\r\n65535\r\n10919\r\n", {"--points", "1"},
                     "root_solver на ./SQROOT.DAT зупиняється на тесті 1"},
        RefusedInput{"DetailsDataWithLineFeeds", "DETAILS.DAT", "1\n1\n5\n", {"--points", "1"}, "./DETAILS.DAT:1: рядок закінчується самим LF"},
        RefusedInput{"RowOneTimeShort", "DETAILS.DAT", details_data(3, "1", "1 2"), {"--points", "1"},
                     "./DETAILS.DAT:3: тест 1, рядок 1 таблиці: у рядку 2 з 3 чисел"},
        RefusedInput{"MoreThan50Details", "DETAILS.DAT", "2\r\n1\r\n4\r\n51\r\n", {"--points", "1"},
                     "./DETAILS.DAT:4: тест 2: кількість деталей 51 поза межами 0..50"},
        RefusedInput{"TimeAbove16Bits", "DETAILS.DAT", details_data(2, "65536"), {"--points", "1"},
                     "./DETAILS.DAT:3: тест 1, рядок 1 таблиці: час 65536 поза межами 0..65535"},
        RefusedInput{"NegativeTime", "DETAILS.DAT", details_data(2, "3", "3 -1"), {"--points", "1"},
                     "./DETAILS.DAT:3: тест 1, рядок 1 таблиці: час -1 поза межами 0..65535"},
        RefusedInput{"RowThatCannotFitTheCheckersLine", "DETAILS.DAT", details_data(50, "1000", row_of_50(6)), {"--points", "1"},
                     "./DETAILS.DAT:3: тест 1, рядок 1 таблиці: у DETAILS.ORI цей рядок мав би 255 символів"},
        RefusedInput{"ReferenceWithARowShort", "DETAILS.ORI", "1\r\n2 3 5\r\n3,4\r\n5\r\n", {"--from-reference"},
                     "./DETAILS.ORI:4: у рядку 1 з 2 чисел"},
        // The options.
        RefusedInput{"DetailsWithoutPointsOrReference", "DETAILS.DAT", details_tests, {}, "потребує або --points, або --from-reference"},
        RefusedInput{"DetailsWithPointsAndReference", "DETAILS.ORI", "0\r\n", {"--points", "1", "--from-reference"},
                     "потребує або --points, або --from-reference"},
        RefusedInput{"SqrootFromReference", "SQROOT.DAT", examples_data, {"--from-reference"}, "--from-reference є лише"},
        RefusedInput{"SqrootWithoutPoints", "SQROOT.DAT", examples_data, {}, "потребує --points"}),
    [](const testing::TestParamInfo<RefusedInput>& info) { return std::string(info.param.name); });

// At the limits themselves the reference is written and passes the check:
// a row of exactly 254 characters with times of 65535, 50 details, a test
// of no details, a sum of exactly 32767 (points of 0 or less are a problem
// of their own, which jury check reports).
TEST(JuryPrepare, InputsAtTheCheckersLimitsAreWrittenAndPassTheCheck) {
    // Absolute path, because this run starts from "/".
    const std::string details = make_scratch_folder();
    // Two tests: the first one of details_data's, then one of no details.
    std::string data = details_data(50, "1000", row_of_50(5));
    data[0] = '2';
    data += "0\r\n";
    write_file(details, "DETAILS.DAT", data);
    JuryRun run = prepare("/", {"details", details, "--points", "255,1"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
    const std::string reference = read_file(details, "DETAILS.ORI");
    // The header holds the details, the optimum and the points. The optimum is 1000 despite the
    // times of 65535: machine 1 can take one of its 45 details of 1000, and the slowest machine
    // then needs 1000.
    EXPECT_TRUE(reference.starts_with("2\r\n50 1000 255\r\n")) << reference.substr(0, 40);
    std::string longest_row = "65535,65535,65535,65535,65535";
    for (int detail = 5; detail < 50; ++detail) longest_row += ",1000";
    // Guards the expectation itself: if row_of_50 and this row drifted from 254 characters, the
    // test would no longer stand at the limit.
    ASSERT_EQ(longest_row.size(), 254u);
    EXPECT_NE(reference.find("\r\n" + longest_row + "\r\n"), std::string::npos);
    // A test of no details has optimum 0, keeps its point and has no rows.
    EXPECT_TRUE(reference.ends_with("\r\n0 0 1\r\n"));

    const std::string sqroot = make_scratch_folder();
    write_file(sqroot, "SQROOT.DAT", examples_data);
    // 32000 + 1 + 764 + 1 + 1 = 32767, the largest sum accepted, with each test still worth at
    // least 1.
    run = prepare(sqroot, {"sqroot", ".", "--points", "32000,1,764,1,1"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
}

TEST(JuryPrepare, AnExistingFileIsReplacedOnlyWithForce) {
    // The option and its value are joined with "=", so each case fits in one argument whether or
    // not its option takes a value.
    struct Case {
        const char* task;
        const char* input;
        std::string bytes;
        const char* option;
        const char* output;
    };
    const Case cases[] = {
        {"sqroot", "SQROOT.DAT", examples_data, "--points=10,20,15,25,30", "SQROOT.ORI"},
        {"details", "DETAILS.DAT", details_tests, "--points=10", "DETAILS.ORI"},
        {"details", "DETAILS.ORI", example("contest/details/DETAILS.ORI"), "--from-reference", "DETAILS.DAT"},
    };
    for (const Case& c : cases) {
        const std::string folder = make_scratch_folder();
        write_file(folder, c.input, c.bytes);
        // Text that prepare could not produce, so one comparison tells whether the file was kept
        // or replaced.
        write_file(folder, c.output, "the jury's own\r\n");
        JuryRun run = prepare(folder, {c.task, ".", c.option});
        EXPECT_EQ(run.exit_code, 2) << c.output << "\n" << run.standard_error;
        EXPECT_NE(run.standard_error.find("./" + std::string(c.output) + " уже є"), std::string::npos) << run.standard_error;
        EXPECT_EQ(read_file(folder, c.output), "the jury's own\r\n");

        // The same command with --force added, in the same folder, so the flag alone accounts for
        // the different outcome.
        run = prepare(folder, {c.task, ".", c.option, "--force"});
        EXPECT_EQ(run.exit_code, 0) << c.output << "\n" << run.standard_output << run.standard_error;
        EXPECT_NE(read_file(folder, c.output), "the jury's own\r\n");
        EXPECT_EQ(names_in(folder), (std::set<std::string>{c.input, c.output})) << "a temporary file left behind";
    }
}

// A folder in the new file's place, even with --force: known before any
// work, and nothing changes.
TEST(JuryPrepare, AFolderInTheFilesPlaceGetsALineAndExit2) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", examples_data);
    // The folder takes the exact name of the output. --force replaces a file, but must not remove
    // or fill a folder.
    fs::create_directory(folder + "/SQROOT.ORI");
    JuryRun run = prepare(folder, {"sqroot", ".", "--points", "1", "--force"});
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    EXPECT_NE(run.standard_error.find("не вдалося записати ./SQROOT.ORI: на цьому місці стоїть тека"), std::string::npos)
        << run.standard_error;
    EXPECT_TRUE(fs::is_directory(folder + "/SQROOT.ORI"));
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"SQROOT.DAT", "SQROOT.ORI"}));
}

// A folder that cannot take the new file: nothing is left in it.
TEST(JuryPrepare, AFolderThatCannotBeWrittenGetsALineAndExit2) {
    // Permission bits do not hold root back, so the write would succeed and the test would fail
    // for no reason of prepare's.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", examples_data);
    // Reading and entering stay allowed, so the input can still be loaded and the run gets as far
    // as writing the new file.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    JuryRun run = prepare(folder, {"sqroot", ".", "--points", "1"});
    // Given back before the expectations, so the folder does not stay read-only whatever they
    // find.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    EXPECT_NE(run.standard_error.find("не вдалося записати ./SQROOT.ORI: немає прав"), std::string::npos) << run.standard_error;
    EXPECT_EQ(names_in(folder), std::set<std::string>{"SQROOT.DAT"});
}

// The verdict is the check's: a DETAILS.ORI whose optimum is wrong still
// gives its tables to DETAILS.DAT, and the check then reports the optimum
// at its line with exit 1.
TEST(JuryPrepare, TheCheckAfterWritingDecidesTheExitCode) {
    const std::string folder = make_scratch_folder();
    // The true optimum is 4: giving detail 1 to machine 1 and detail 2 to machine 2 takes 1 and 4,
    // while the other way round takes 5 and 3. The 9 is well formed but wrong.
    write_file(folder, "DETAILS.ORI", "1\r\n2 9 10\r\n1,5\r\n3,4\r\n");
    JuryRun run = prepare(folder, {"details", ".", "--from-reference"});
    EXPECT_EQ(run.exit_code, 1) << run.standard_output << run.standard_error;
    EXPECT_NE(run.standard_output.find("./DETAILS.ORI:2: оптимум 9 не є найменшим можливим часом таблиці: найменший час 4"),
              std::string::npos)
        << run.standard_output;
    // Only the size and the table pass into the data, with commas turned into spaces. The optimum
    // and the points are dropped, so the wrong 9 does no harm here.
    EXPECT_EQ(read_file(folder, "DETAILS.DAT"), "1\r\n2\r\n1 5\r\n3 4\r\n");

    // Prepared from that DETAILS.DAT, the reference is right again.
    run = prepare(folder, {"details", ".", "--points", "10", "--force"});
    EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
    EXPECT_EQ(read_file(folder, "DETAILS.ORI"), "1\r\n2 4 10\r\n1,5\r\n3,4\r\n");
}

// A root_checker that gives test 2 no points: the reference is written, and
// the dry run of the check after writing catches the checker.
TEST(JuryPrepare, ADryRunThatFailsAfterWritingEndsWith1) {
    // The script ignores its input and prints a fixed report on standard error. The backslashes
    // are doubled so that printf, not the C++ compiler, turns them into line ends.
    const std::string stingy =
        "#!/bin/sh\nprintf 'Успішно перевірених тестів: 3\\r\\nТест 1 : 10 балів\\r\\nТест 2 : 0 балів\\r\\n"
        "Тест 3 : 30 балів\\r\\nЗагальна сума: 40 балів\\r\\n' >&2\n";
    const std::string jury = jury_with({{"root_checker", stingy}}, {"root_solver"});
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", "3\r\n2\r\n3\r\n65535\r\n10\r\n16384\r\n2\r\n");
    JuryRun run = run_program(jury, {"prepare", "sqroot", ".", "--points", "10,20,30"}, folder, {"PATH=/nowhere"});
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    // Compared whole: tests 1 and 3 get their full points, so the line about test 2 must be the
    // only problem.
    EXPECT_EQ(run.standard_output,
              "./SQROOT.ORI: пробний запуск root_checker на правильних відповідях: тест 2 отримав 0 балів замість 20\n");
    // The reference stays in place even though the check failed. Exit 1 means written with
    // problems, unlike exit 2, where nothing is written.
    EXPECT_EQ(read_file(folder, "SQROOT.ORI"), "3\r\n10\r\n1.414\r\n20\r\n255.9980468675\r\n30\r\n128.00\r\n");
}

// Ctrl-C while root_solver runs: it is killed, and neither the reference
// nor a temporary file nor a scratch folder is left.
TEST(JuryPrepare, CtrlCWhileRootSolverRunsLeavesNothing) {
    // The pid file and the temporary folder live apart from the judged folder, so they do not
    // disturb the comparison of its names.
    const std::string work = make_scratch_folder();
    const std::string temporary = work + "/tmp";
    fs::create_directory(temporary);
    const std::string pid_file = work + "/solver_pid";
    // The shell writes its own process number and exec then replaces it without changing that
    // number, so the file names the process that must be gone at the end.
    const std::string jury =
        jury_with({{"root_solver", "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 60\n"}}, {"root_checker"});
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", examples_data);
    JuryRun run = run_program(jury, {"prepare", "sqroot", ".", "--points", "1"}, folder,
                              {"PATH=/nowhere", "TMPDIR=" + temporary}, [&](pid_t jury_process) {
                                  // Waits up to 3000 × 10 ms, or 30 seconds, for root_solver to
                                  // start. A signal sent earlier would test an interruption before
                                  // the solver runs.
                                  for (int wait = 0; wait < 3000 && !fs::exists(pid_file); ++wait) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                  }
                                  // The redirection creates the file before echo fills it, so the
                                  // pause gives the script time to write the number and move on.
                                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                  // The signal goes to jury alone, not to the whole process group
                                  // as a terminal's Ctrl-C would, so ending root_solver is left to
                                  // jury.
                                  kill(jury_process, SIGINT);
                              });
    // jury has to end by the signal itself, not with an exit code, so that a calling shell can see
    // it was interrupted.
    EXPECT_EQ(run.signal_number, SIGINT) << run.standard_error;
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_EQ(names_in(folder), std::set<std::string>{"SQROOT.DAT"});
    // An assertion, because without the file there is no number to convert below. It also catches
    // the case where the wait ran out.
    ASSERT_TRUE(fs::exists(pid_file));
    // Signal 0 delivers nothing and only asks whether the process exists, so a result other than 0
    // means that it is gone.
    EXPECT_NE(kill(std::stoi(read_file(work, "solver_pid")), 0), 0) << "root_solver still runs";
}

// Both lines are matched with their column spacing and line end, so realigning the help text means
// changing them here too.
TEST(JuryPrepare, SolveAndPrepareSayInTheirHelpWhoseFileTheyWrite) {
    JuryRun run = run_program(JURY_PATH, {"--help"}, "/");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.standard_output.find("  solve                       вивести правильну відповідь учасника (.SOL)\n"), std::string::npos)
        << run.standard_output;
    EXPECT_NE(run.standard_output.find("  prepare                     записати еталон журі (.ORI) з тестів і балів\n"), std::string::npos)
        << run.standard_output;
}

}  // namespace

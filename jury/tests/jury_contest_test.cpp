// jury contest end to end: the built jury on contest folders in scratch
// folders. The example contest's standings are checked against jury judge's
// own results for each task; ranking, provisional standings, the bad inputs,
// signals and the progress line each on a small contest of their own.
// Failing and slow checkers are stand-in scripts beside a copy of jury.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "jury_run.h"
#include "program_run.h"

#if !defined(JURY_PATH) || !defined(JURY_EXAMPLES_DIR) || !defined(PAGE_IN_BROWSER_SCRIPT) || !defined(JURY_ARTIFACTS_DIR)
#error "JURY_PATH must name the jury binary, JURY_EXAMPLES_DIR the examples folder, PAGE_IN_BROWSER_SCRIPT the browser's driver"
#endif

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string example_contest = std::string(JURY_EXAMPLES_DIR) + "/contest";

// CSV records split at CR LF and commas (the fields here hold neither).
std::vector<std::vector<std::string>> csv_records(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::vector<std::string> fields;
        const std::string line = text.substr(start, end - start);
        size_t from = 0;
        for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) {
            fields.push_back(line.substr(from, comma - from));
        }
        fields.push_back(line.substr(from));
        records.push_back(fields);
    }
    EXPECT_EQ(start, text.size()) << "the last record has no CR LF";
    return records;
}

// A copy of jury in a folder of its own with copies of the real programs,
// one checker wrapped by a script that finds the real one as real_<checker>.
std::string jury_wrapping(const std::string& folder, const std::string& checker, const std::string& script) {
    const std::string bin = folder_of(folder, "bin");
    for (const char* program : {"jury", "root_solver", "root_checker", "details_checker", "abc_checker"}) {
        fs::copy_file(bin_folder + "/" + program, bin + "/" + program, fs::copy_options::overwrite_existing);
    }
    fs::rename(bin + "/" + checker, bin + "/real_" + checker);
    write_file(bin, checker, "#!/bin/sh\n" + script);
    fs::permissions(bin + "/" + checker, fs::perms::owner_all);
    return bin + "/jury";
}

// The example contest's accepted answer.
const std::string accepted_abc = read_file(example_contest + "/room/accepted", "ABC.SOL");

// A contest of ABC alone: each name hands in the given answer.
std::string abc_contest(const std::string& work, const std::map<std::string, std::string>& answers,
                        const std::string& settings = "") {
    const std::string contest = folder_of(work, "contest");
    folder_of(contest, "abc");
    for (const auto& [name, answer] : answers) write_file(folder_of(contest + "/room", name), "ABC.SOL", answer);
    fs::create_directories(contest + "/room");
    if (!settings.empty()) write_file(contest, "contest.toml", settings);
    return contest;
}

// --- the example contest -------------------------------------------------------

// Every contestant's result in every task is what jury judge gives for that
// task on the same room, ABC counted as abc_points; sums and places follow.
TEST(JuryContest, ExampleContestAgreesWithJuryJudgeOfEachTask) {
    const std::string work = make_scratch_folder();
    JuryRun run = run_program(jury, {"contest", example_contest, "--csv", "s.csv", "--json", "s.json", "--jobs", "4"}, work);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const json contest = json::parse(read_file(work, "s.json"));
    const int abc_points = contest.at("abc_points").get<int>();
    EXPECT_EQ(abc_points, 50);
    EXPECT_EQ(contest.at("title"), "Зразкова олімпіада");
    EXPECT_EQ(contest.at("date"), "2026-03-15");
    EXPECT_FALSE(contest.at("provisional").get<bool>());
    ASSERT_EQ(contest.at("tasks").size(), 3u);
    EXPECT_EQ(contest.at("tasks")[0].at("test_points"), json({10, 20, 15, 25, 30}));
    EXPECT_EQ(contest.at("tasks")[0].at("maximum"), 100);
    EXPECT_EQ(contest.at("tasks")[2].at("maximum"), abc_points);

    std::map<std::string, json> by_name;
    for (const json& standing : contest.at("standings")) by_name[standing.at("contestant")] = standing;
    std::vector<std::string> room;
    for (const auto& entry : fs::directory_iterator(example_contest + "/room")) room.push_back(entry.path().string());
    std::sort(room.begin(), room.end());
    ASSERT_EQ(by_name.size(), room.size());
    for (const std::string task : {"sqroot", "details", "abc"}) {
        std::vector<std::string> arguments = {"judge", task, example_contest + "/" + task};
        arguments.insert(arguments.end(), room.begin(), room.end());
        arguments.insert(arguments.end(), {"--json", task + ".json"});
        JuryRun judged = run_program(jury, arguments, work);
        ASSERT_EQ(judged.exit_code, 0) << judged.standard_error;
        for (const json& row : json::parse(read_file(work, task + ".json"))) {
            SCOPED_TRACE(task + " " + row.at("contestant").get<std::string>());
            const json& in_contest = by_name.at(row.at("contestant")).at("tasks").at(task);
            EXPECT_EQ(in_contest.at("tests"), row.at("tests"));
            EXPECT_EQ(in_contest.at("notes"), row.at("notes"));
            EXPECT_EQ(in_contest.at("total"), task == "abc" ? json(row.at("total").get<int>() * abc_points) : row.at("total"));
            // The checker's whole report, for every answer that was judged.
            const bool judged = !row.at("notes").dump().starts_with("[\"немає файлу");
            EXPECT_EQ(in_contest.at("console_text").get<std::string>().empty(), !judged);
        }
    }
    // Places: sums down, shared sums share a range; the CSV says the same.
    const std::vector<std::vector<std::string>> csv = csv_records(read_file(work, "s.csv"));
    ASSERT_EQ(csv.size(), room.size() + 1);
    EXPECT_EQ(csv[0], (std::vector<std::string>{"place", "contestant", "sqroot", "details", "abc", "sum", "sqroot 1",
                                                "sqroot 2", "sqroot 3", "sqroot 4", "sqroot 5", "details 1", "details 2",
                                                "details 3"}));
    // Each place counted afresh from the sums: the first is one more than
    // the number of higher sums, the last the number of sums not lower.
    std::vector<int> sums;
    for (size_t k = 1; k < csv.size(); ++k) sums.push_back(std::stoi(csv[k][5]));
    bool some_shared = false;
    for (size_t k = 1; k < csv.size(); ++k) {
        SCOPED_TRACE(csv[k][1]);
        const json& standing = contest.at("standings")[k - 1];
        EXPECT_EQ(csv[k][1], standing.at("contestant"));
        const int sum = sums[k - 1];
        EXPECT_EQ(sum, std::stoi(csv[k][2]) + std::stoi(csv[k][3]) + std::stoi(csv[k][4]));
        if (k > 1) {
            EXPECT_LE(sum, sums[k - 2]);
        }
        const long first = 1 + std::count_if(sums.begin(), sums.end(), [&](int other) { return other > sum; });
        const long last = std::count_if(sums.begin(), sums.end(), [&](int other) { return other >= sum; });
        EXPECT_EQ(csv[k][0], first == last ? std::to_string(first) : std::to_string(first) + "\u2013" + std::to_string(last));
        EXPECT_EQ(standing.at("place"), json({{"first", first}, {"last", last}}));
        some_shared = some_shared || first != last;
    }
    // The table on standard output: title, header, then one line a
    // contestant holding the CSV's first six fields.
    std::istringstream table(run.standard_output);
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(table, line);) {
        std::istringstream words(line);
        lines.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    }
    ASSERT_EQ(lines.size(), csv.size() + 1) << run.standard_output;
    for (size_t k = 1; k < csv.size(); ++k) {
        EXPECT_EQ(lines[k + 1], std::vector<std::string>(csv[k].begin(), csv[k].begin() + 6));
    }
    EXPECT_TRUE(some_shared);
    EXPECT_TRUE(run.standard_output.starts_with("Зразкова олімпіада, 2026-03-15\nмісце  учасник   sqroot  details  abc  сума\n"))
        << run.standard_output;
    // Without a terminal there is no progress text at all.
    EXPECT_EQ(run.standard_error.find("перевірено"), std::string::npos) << run.standard_error;
}

// The standings page of the example contest in a real browser: the table in
// the DOM once its scripts ran is the CSV's, row for row and cell for cell.
// The page's screenshot is kept among the build's artifacts.
TEST(JuryContest, PageTableInTheBrowserEqualsTheCsv) {
    constexpr const char* chromium = "/usr/bin/chromium";
    constexpr const char* debian_python = "/usr/bin/python3";
    if (access(chromium, X_OK) != 0 || access(debian_python, X_OK) != 0) GTEST_SKIP() << "no chromium or Debian's python3";
    const std::string work = make_scratch_folder();
    JuryRun run = run_program(jury, {"contest", example_contest, "--csv", "s.csv", "--html", "standings.html", "--json",
                                     "s.json", "--xlsx", "s.xlsx"},
                              work);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_TRUE(file_exists(work, "s.xlsx"));
    ProgramRun browser = run_without_terminal(debian_python, work, {PAGE_IN_BROWSER_SCRIPT, work + "/standings.html", work},
                                              240000);
    ASSERT_EQ(browser.exit_code, 0) << browser.standard_error << "\nchromium's log: " << work << "/chromium.log";
    const json shown = json::parse(browser.standard_output);
    const auto csv = csv_records(read_file(work, "s.csv"));
    const json& rows = shown.at("initial");
    ASSERT_EQ(rows.size() + 1, csv.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::vector<std::string> standings_part(csv[k + 1].begin(), csv[k + 1].begin() + 6);
        EXPECT_EQ(rows[k].get<std::vector<std::string>>(), standings_part) << "row " << k + 1;
    }
    fs::create_directories(JURY_ARTIFACTS_DIR);
    fs::copy_file(work + "/screenshot.png", JURY_ARTIFACTS_DIR "/demo_standings.png", fs::copy_options::overwrite_existing);
}

// --- ranking ---------------------------------------------------------------------

// Equal sums share a place written as a range; within it the names follow the
// Ukrainian alphabet, not the order of their bytes (є, і, ї and ґ all lie
// past я in UTF-8).
TEST(JuryContest, SharedPlacesInUkrainianAlphabeticalOrder) {
    const std::string work = make_scratch_folder();
    const std::vector<std::string> names = {"Юрій", "Євген", "Ігор", "Ґанна", "Іван", "Їжак", "Галина", "Ельза", "Ярема", "Дарина", "Ирина", "Йосип"};
    std::map<std::string, std::string> answers;
    for (const std::string& name : names) answers[name] = "rejected\r\n";
    answers["Щука"] = accepted_abc;
    const std::string contest = abc_contest(work, answers, "abc_points = 7\n");
    JuryRun run = run_program(jury, {"contest", contest, "--csv", "s.csv"}, work);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const auto csv = csv_records(read_file(work, "s.csv"));
    std::vector<std::string> order;
    for (size_t k = 1; k < csv.size(); ++k) order.push_back(csv[k][1]);
    EXPECT_EQ(order, (std::vector<std::string>{"Щука", "Галина", "Ґанна", "Дарина", "Ельза", "Євген", "Ирина", "Іван",
                                               "Ігор", "Їжак", "Йосип", "Юрій", "Ярема"}));
    EXPECT_EQ(csv[1][0], "1");
    EXPECT_EQ(csv[1][3], "7");
    for (size_t k = 2; k < csv.size(); ++k) EXPECT_EQ(csv[k][0], "2\u201313") << csv[k][1];
}

// A reference saved under a name in another case is the one whose tests'
// points the standings show, as it is the one the checker judged with.
TEST(JuryContest, AReferenceInAnotherCaseGivesItsTestsPoints) {
    const std::string work = make_scratch_folder();
    const std::string contest = work + "/contest";
    fs::copy(example_contest, contest, fs::copy_options::recursive);
    fs::rename(contest + "/sqroot/SQROOT.ORI", contest + "/sqroot/sqroot.ori");
    JuryRun run = run_program(jury, {"contest", contest, "--json", "s.json"}, work);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const nlohmann::json sqroot = nlohmann::json::parse(read_file(work, "s.json"))["tasks"][0];
    EXPECT_EQ(sqroot["test_points"], nlohmann::json({10, 20, 15, 25, 30}));
    EXPECT_EQ(sqroot["maximum"], 100);
}

// A total the checker came to no verdict on: "?" in its cell, no place for
// that contestant, the standings provisional in every output, exit 1.
TEST(JuryContest, UnknownTotalMakesTheStandingsProvisional) {
    const std::string work = make_scratch_folder();
    const std::string own_jury =
        jury_wrapping(work, "abc_checker", "grep -q crash ABC.SOL && kill -SEGV $$\nexec \"$(dirname \"$0\")/real_abc_checker\"\n");
    const std::string contest = abc_contest(work, {{"anna", accepted_abc}, {"bohdan", "crash\r\n"}, {"vira", "x\r\n"}});
    JuryRun run = run_program(own_jury, {"contest", contest, "--csv", "s.csv", "--json", "s.json"}, work);
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    const auto csv = csv_records(read_file(work, "s.csv"));
    ASSERT_EQ(csv.size(), 5u);
    EXPECT_EQ(csv[1], (std::vector<std::string>{"1", "anna", "1", "1"}));
    EXPECT_EQ(csv[2], (std::vector<std::string>{"2", "vira", "0", "0"}));
    EXPECT_EQ(csv[3], (std::vector<std::string>{"", "bohdan", "?", "0"}));
    EXPECT_NE(csv[4][0].find("попередні"), std::string::npos);
    const json contest_json = json::parse(read_file(work, "s.json"));
    EXPECT_TRUE(contest_json.at("provisional").get<bool>());
    EXPECT_TRUE(contest_json.at("standings")[2].at("place").is_null());
    EXPECT_TRUE(contest_json.at("standings")[2].at("tasks").at("abc").at("total").is_null());
    EXPECT_NE(run.standard_output.find("попередні"), std::string::npos);
    EXPECT_NE(run.standard_output.find("\n-      bohdan     ?     0\n"), std::string::npos) << run.standard_output;
}

// --- the reference check before judging ------------------------------------------

TEST(JuryContest, ReferenceProblemsStopBeforeJudgingUnlessSkipped) {
    const std::string work = make_scratch_folder();
    const std::string contest = folder_of(work, "contest");
    // The optimum 9 is not the least possible time of the table.
    write_file(folder_of(contest, "details"), "DETAILS.ORI", "1\r\n2 9 10\r\n1,5\r\n5,1\r\n");
    write_file(folder_of(contest + "/room", "anna"), "DETAILS.SOL", "1 2\r\n");
    JuryRun stopped = run_program(jury, {"contest", contest, "--csv", "s.csv"}, work);
    EXPECT_EQ(stopped.exit_code, 1) << stopped.standard_error;
    EXPECT_NE(stopped.standard_output.find("DETAILS.ORI:2: оптимум 9"), std::string::npos) << stopped.standard_output;
    EXPECT_EQ(stopped.standard_output.find("учасник"), std::string::npos) << stopped.standard_output;
    EXPECT_FALSE(file_exists(work, "s.csv"));

    JuryRun skipped = run_program(jury, {"contest", contest, "--skip-reference-check", "--csv", "s.csv", "--json", "s.json"}, work);
    EXPECT_EQ(skipped.exit_code, 0) << skipped.standard_error;
    EXPECT_NE(skipped.standard_output.find("--skip-reference-check"), std::string::npos);
    EXPECT_NE(read_file(work, "s.csv").find("--skip-reference-check"), std::string::npos);
    EXPECT_TRUE(json::parse(read_file(work, "s.json")).at("reference_check_skipped").get<bool>());
}

// --- bad input ---------------------------------------------------------------------

TEST(JuryContest, BadContestFoldersAndSettingsExitWithTwoAndWriteNothing) {
    const std::string work = make_scratch_folder();
    const auto good = [&](const std::string& name) {
        return abc_contest(folder_of(work, name), {{"anna", accepted_abc}});
    };
    write_file(work, "plain_file", "");
    const std::string no_room = folder_of(folder_of(work, "no_room"), "abc");
    const std::string no_task = folder_of(folder_of(work, "no_task"), "room");
    const std::string task_file = good("task_file");
    write_file(task_file, "sqroot", "");
    const std::string unknown_key = good("unknown_key");
    write_file(unknown_key, "contest.toml", "title = \"Олімпіада\"\n\nabc_pionts = 3\n");
    const std::string wrong_type = good("wrong_type");
    write_file(wrong_type, "contest.toml", "title = \"Олімпіада\"\nabc_points = \"3\"\n");
    const std::string not_toml = good("not_toml");
    write_file(not_toml, "contest.toml", "title = \n");
    const std::string into_contest = good("into_contest");
    fs::create_directory_symlink(into_contest + "/room", work + "/link_to_room");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    for (const Case& bad : std::vector<Case>{
             {{"contest", work + "/missing"}, "немає теки змагання"},
             {{"contest", work + "/plain_file"}, "не є текою змагання"},
             {{"contest", no_room + "/.."}, "немає теки room/"},
             {{"contest", no_task + "/.."}, "немає жодної теки задачі"},
             {{"contest", task_file}, "sqroot не є текою задачі"},
             {{"contest", unknown_key}, "contest.toml:3: невідомий ключ «abc_pionts»"},
             {{"contest", wrong_type}, "contest.toml:2: abc_points має бути цілим числом"},
             {{"contest", not_toml},
              "contest.toml:1: синтаксична помилка TOML у стовпці 9 (бібліотека toml++ пояснює англійською: «Error while"},
             {{"contest", into_contest, "--csv", into_contest + "/abc/s.csv"}, "лежить у теці змагання"},
             {{"contest", into_contest, "--html", "link_to_room/s.html"}, "лежить у теці змагання"},
             {{"contest", into_contest, "--csv", "s.csv", "--json", "./s.csv"}, "--csv і --json називають той самий файл"},
             {{"contest", into_contest, "--xlsx", ""}, "--xlsx: порожня назва файлу"},
         }) {
        SCOPED_TRACE(bad.arguments[1]);
        std::vector<std::string> arguments = bad.arguments;
        arguments.insert(arguments.end(), {"--json", "bad.json"});
        if (bad.message.find("--json") != std::string::npos) arguments.resize(arguments.size() - 2);
        JuryRun run = run_program(jury, arguments, work);
        EXPECT_EQ(run.exit_code, 2) << run.standard_error;
        EXPECT_NE(run.standard_error.find(bad.message), std::string::npos) << run.standard_error;
        EXPECT_EQ(run.standard_output, "");
        EXPECT_FALSE(file_exists(work, "bad.json"));
        EXPECT_FALSE(file_exists(work, "s.csv"));
    }
    for (const auto& entry : fs::recursive_directory_iterator(into_contest)) {
        EXPECT_TRUE(entry.path().filename() != "s.csv" && entry.path().filename() != "s.html") << entry.path();
    }
}

// room/ entries that are not folders are named and skipped; a symlink to a
// folder outside the contest is not followed.
TEST(JuryContest, OnlyFoldersOfTheRoomAreContestants) {
    const std::string work = make_scratch_folder();
    const std::string contest = abc_contest(work, {{"anna", accepted_abc}});
    const std::string outside = folder_of(work, "outside");
    write_file(outside, "ABC.SOL", accepted_abc);
    fs::create_directory_symlink(outside, contest + "/room/linked");
    write_file(contest + "/room", "notes.txt", "");
    ASSERT_EQ(mkfifo((contest + "/room/pipe").c_str(), 0600), 0);
    JuryRun run = run_program(jury, {"contest", contest, "--csv", "s.csv"}, work);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    for (const char* skipped : {"room/linked", "room/notes.txt", "room/pipe"}) {
        EXPECT_NE(run.standard_error.find(std::string(skipped) + ": це не тека учасника"), std::string::npos)
            << run.standard_error;
    }
    const auto csv = csv_records(read_file(work, "s.csv"));
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[1][1], "anna");
}

// --- signals and the progress line ------------------------------------------------

class ContestInterruption : public testing::TestWithParam<int> {};

TEST_P(ContestInterruption, KillsTheCheckersAndWritesNoFile) {
    const int signal_number = GetParam();
    const std::string work = make_scratch_folder();
    const std::string temporary = folder_of(work, "tmp");
    const std::string pids = work + "/checker_pids";
    const std::string own_jury = jury_wrapping(work, "abc_checker", "echo $$ >> '" + pids + "'\nexec sleep 60\n");
    std::map<std::string, std::string> answers;
    for (const char* name : {"c0", "c1", "c2", "c3", "c4", "c5"}) answers[name] = accepted_abc;
    const std::string contest = abc_contest(work, answers);
    const auto started_checkers = [&] {
        if (!fs::exists(pids)) return 0L;
        const std::string text = read_file(work, "checker_pids");
        return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    };
    JuryRun run = run_program(own_jury,
                              {"contest", contest, "--jobs", "2", "--csv", "s.csv", "--json", "s.json", "--html", "s.html",
                               "--xlsx", "s.xlsx"},
                              work, {"TMPDIR=" + temporary}, [&](pid_t jury_process) {
                                  for (int wait = 0; wait < 3000 && started_checkers() < 2; ++wait) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                  }
                                  kill(jury_process, signal_number);
                              });
    EXPECT_EQ(run.signal_number, signal_number) << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
    EXPECT_TRUE(fs::is_empty(temporary));
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "bin" || name == "tmp" || name == "contest" || name == "checker_pids") << name;
    }
    std::istringstream started(read_file(work, "checker_pids"));
    for (pid_t pid; started >> pid;) EXPECT_NE(kill(pid, 0), 0) << "checker " << pid << " still runs";
}

INSTANTIATE_TEST_SUITE_P(BySignal, ContestInterruption, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// With standard error on a terminal: the progress line, drawn over itself
// with carriage returns at most ten times a second and wiped before the
// table comes. Each checker takes a while here, so the line has time to move.
TEST(JuryContest, ProgressLineOnATerminalIsWipedAtTheEnd) {
    const std::string work = make_scratch_folder();
    const std::string own_jury = jury_wrapping(work, "abc_checker", "sleep 0.1\nexec \"$(dirname \"$0\")/real_abc_checker\"\n");
    std::map<std::string, std::string> answers;
    for (char letter = 'a'; letter < 'a' + 12; ++letter) answers[std::string(1, letter)] = accepted_abc;
    const std::string contest = abc_contest(work, answers);
    const auto started = std::chrono::steady_clock::now();
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(own_jury.c_str(), own_jury.c_str(), "contest", contest.c_str(), "--jobs", "2", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t count; (count = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(count));
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
    const size_t table = shown.find("місце");
    ASSERT_NE(table, std::string::npos) << shown;
    const std::string before = shown.substr(0, table);
    size_t draws = 0;
    for (size_t at = 0; (at = before.find("\rперевірено ", at)) != std::string::npos; ++at) ++draws;
    EXPECT_GE(draws, 2u) << before;
    EXPECT_LE(draws, static_cast<size_t>(seconds * 10) + 2) << seconds << " s";
    EXPECT_NE(before.find("\rперевірено 0 з 12: abc 0/12"), std::string::npos) << before;
    // The wipe: a carriage return, blanks as wide as the line, a carriage
    // return again, right before the table.
    const size_t wipe_start = before.rfind('\r', before.size() - 2);
    ASSERT_NE(wipe_start, std::string::npos);
    const std::string wipe = before.substr(wipe_start);
    EXPECT_EQ(wipe.find_first_not_of(' ', 1), wipe.size() - 1) << wipe;
    EXPECT_GE(wipe.size(), std::string("перевірено 0 з 12: abc 0/12").size() / 2 + 2);
}

}  // namespace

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
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "jury_run.h"
#include "program_run.h"
#include "workbook_reading.h"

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
            // The example's one appeal: olena's third SQROOT test, after
            // judging, the judged points kept as "before".
            if (task == "sqroot" && row.at("contestant") == "olena") {
                EXPECT_EQ(in_contest.at("appeals"), json::parse(R"([{"test": 3, "before": null, "after": 15,
                    "total_before": 30, "total_after": 45,
                    "reason": "порожній рядок після відповіді тесту 2 — на думку журі, не помилка"}])"));
                EXPECT_EQ(row.at("total"), 30);
                EXPECT_EQ(in_contest.at("total"), 45);
                continue;
            }
            EXPECT_EQ(in_contest.at("appeals"), json::array());
            EXPECT_EQ(in_contest.at("tests"), row.at("tests"));
            EXPECT_EQ(in_contest.at("notes"), row.at("notes"));
            EXPECT_EQ(in_contest.at("total"), task == "abc" ? json(row.at("total").get<int>() * abc_points) : row.at("total"));
            // The checker's whole report, for every answer that was judged.
            const bool judged = !row.at("notes").dump().starts_with("[\"немає файлу");
            EXPECT_EQ(in_contest.at("console_text").get<std::string>().empty(), !judged);
        }
    }
    // Places: sums down, shared sums share a range; the CSV says the same,
    // and its last record, the remark, that appeals changed results.
    std::vector<std::vector<std::string>> csv = csv_records(read_file(work, "s.csv"));
    ASSERT_NE(csv.back()[0].find("appeals.toml"), std::string::npos);
    csv.pop_back();
    ASSERT_EQ(csv.size(), room.size() + 1);
    EXPECT_EQ(csv[0], (std::vector<std::string>{"place", "contestant", "sqroot", "details", "abc", "sum", "sqroot 1",
                                                "sqroot 2", "sqroot 3", "sqroot 4", "sqroot 5", "details 1", "details 2",
                                                "details 3", "sqroot notes", "details notes", "abc notes", "appeals"}));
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
    // After the title, the remark on appeals and the line on their mark.
    const size_t head = 4;
    ASSERT_EQ(lines.size(), csv.size() + head - 1) << run.standard_output;
    for (size_t k = 1; k < csv.size(); ++k) {
        SCOPED_TRACE(csv[k][1]);
        ASSERT_GE(lines[k + head - 1].size(), 6u);
        std::vector<std::string> words(lines[k + head - 1].begin(), lines[k + head - 1].begin() + 6);
        if (csv[k][1] == "olena") {
            EXPECT_EQ(words[2], "45*");
        }
        std::erase(words[2], '*');
        EXPECT_EQ(words, std::vector<std::string>(csv[k].begin(), csv[k].begin() + 6));
        // The notes column: the first note of each task that has one,
        // whole without a terminal.
        std::string notes;
        for (const std::string task : {"sqroot", "details", "abc"}) {
            const json& task_notes = by_name.at(csv[k][1]).at("tasks").at(task).at("notes");
            if (!task_notes.empty()) notes += (notes.empty() ? "" : "; ") + task + ": " + task_notes[0].get<std::string>();
        }
        EXPECT_TRUE(run.standard_output.find(notes.empty() ? "\n" : "  " + notes + "\n") != std::string::npos) << notes;
        // The CSV's fields are split at commas here; notes without one are
        // whole in their column.
        for (size_t t = 0; t < 3 && csv[k].size() == 18; ++t) {
            const json& task_notes = by_name.at(csv[k][1]).at("tasks").at(t == 0 ? "sqroot" : t == 1 ? "details" : "abc").at("notes");
            if (task_notes.size() == 1 && task_notes[0].get<std::string>().find_first_of(",\"") == std::string::npos) {
                EXPECT_EQ(csv[k][14 + t], task_notes[0]);
            }
        }
    }
    EXPECT_TRUE(some_shared);
    EXPECT_TRUE(run.standard_output.starts_with("Зразкова олімпіада, 2026-03-15\n")) << run.standard_output;
    EXPECT_NE(run.standard_output.find("\nмісце  учасник   sqroot  details  abc  сума  примітки\n"), std::string::npos)
        << run.standard_output;
    EXPECT_NE(run.standard_output.find("appeals.toml"), std::string::npos) << run.standard_output;
    // Each line of the reference check names its task.
    for (const char* task : {"sqroot", "details"}) {
        EXPECT_NE(run.standard_error.find("jury check (" + std::string(task) + "): проблем не знайдено\n"), std::string::npos)
            << run.standard_error;
    }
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
    auto csv = csv_records(read_file(work, "s.csv"));
    csv.pop_back();  // the remark on appeals
    const json& rows = shown.at("initial");
    ASSERT_EQ(rows.size() + 1, csv.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::vector<std::string> standings_part(csv[k + 1].begin(), csv[k + 1].begin() + 6);
        EXPECT_EQ(rows[k].get<std::vector<std::string>>(), standings_part) << "row " << k + 1;
        // The appealed total: marked for the eye (a star the style sheet
        // adds), its number the CSV's.
        if (csv[k + 1][1] == "olena") {
            EXPECT_NE(read_file(work, "standings.html").find("<td title=\"змінено за апеляцією\" class=\"s5 appealed\">45<"),
                      std::string::npos);
        }
    }
    // The example's appeal, as a reader sees it: olena's SQROOT total in the
    // table and her third test in the protocol, each outlined with a star.
    EXPECT_EQ(shown.at("appealed"), json::parse(R"([{"text": "45", "mark": "\"*\"", "outline": "solid"},
                                                    {"text": "15", "mark": "\"*\"", "outline": "solid"}])"));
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

// A total the checker came to no verdict on: "?" in its cell, the sum
// "known + ?", no place for that contestant and a row below every placed one
// (also one placed with 0), the standings provisional in every output, exit 1.
TEST(JuryContest, UnknownTotalMakesTheStandingsProvisional) {
    const std::string work = make_scratch_folder();
    const std::string own_jury =
        jury_wrapping(work, "abc_checker", "grep -q crash ABC.SOL && kill -SEGV $$\nexec \"$(dirname \"$0\")/real_abc_checker\"\n");
    const std::string contest = abc_contest(work, {{"anna", accepted_abc}, {"bohdan", "crash\r\n"}, {"vira", "x\r\n"}});
    JuryRun run = run_program(own_jury, {"contest", contest, "--csv", "s.csv", "--json", "s.json", "--html", "s.html",
                                         "--xlsx", "s.xlsx"},
                              work);
    EXPECT_EQ(run.exit_code, 1) << run.standard_error;
    const auto csv = csv_records(read_file(work, "s.csv"));
    ASSERT_EQ(csv.size(), 5u);
    const auto first_four = [&](size_t k) { return std::vector<std::string>(csv[k].begin(), csv[k].begin() + 4); };
    EXPECT_EQ(first_four(1), (std::vector<std::string>{"1", "anna", "1", "1"}));
    EXPECT_EQ(first_four(2), (std::vector<std::string>{"2", "vira", "0", "0"}));
    EXPECT_EQ(first_four(3), (std::vector<std::string>{"", "bohdan", "?", "0 + ?"}));
    EXPECT_NE(csv[4][0].find("попередні"), std::string::npos);
    const json contest_json = json::parse(read_file(work, "s.json"));
    EXPECT_TRUE(contest_json.at("provisional").get<bool>());
    EXPECT_EQ(contest_json.at("standings")[2].at("contestant"), "bohdan");
    EXPECT_TRUE(contest_json.at("standings")[2].at("place").is_null());
    EXPECT_EQ(contest_json.at("standings")[2].at("place_text"), "");
    EXPECT_EQ(contest_json.at("standings")[2].at("sum_text"), "0 + ?");
    EXPECT_TRUE(contest_json.at("standings")[2].at("tasks").at("abc").at("total").is_null());
    EXPECT_NE(run.standard_output.find("попередні"), std::string::npos);
    EXPECT_NE(run.standard_output.find("\n2      vira       0      0  abc: "), std::string::npos) << run.standard_output;
    EXPECT_NE(run.standard_output.find("\n-      bohdan     ?  0 + ?  abc: "), std::string::npos) << run.standard_output;
    const std::string page = read_file(work, "s.html");
    EXPECT_LT(page.find("<tr><td>2<td><a href=#p2>vira"), page.find("<tr><td>—<td><a href=#p3>bohdan"));
    EXPECT_NE(page.find("<td>0 + ?</tr>"), std::string::npos);
    if (openpyxl_present()) {
        const json rows = read_workbook(work + "/s.xlsx")[0]["rows"];
        ASSERT_GE(rows.size(), 3u);
        const json& last = rows[rows.size() - 1];
        EXPECT_EQ(last[1], cell_text("bohdan"));
        EXPECT_EQ(rows[rows.size() - 2][1], cell_text("vira"));
        EXPECT_EQ(last[0], cell_text("—"));
    }
}

// --- how answers are mended ------------------------------------------------------

// An ABC contest of three accepted answers saved three wrong ways: with a
// BOM, as Notepad's "Unicode", with LF line ends.
std::string saved_wrong_contest(const std::string& work) {
    std::string lf;
    for (char byte : accepted_abc) {
        if (byte != '\r') lf.push_back(byte);
    }
    return abc_contest(work, {{"anna", "\xEF\xBB\xBF" + accepted_abc}, {"bohdan", notepad_unicode(accepted_abc)}, {"vira", lf}});
}

// The repair of --repair and --line-ends, set on the command line, in
// contest.toml or in the task's table: the command line wins over the file,
// the task's table over the contest's; a list replaces a lower one, and the
// line ends come from the highest that names them.
TEST(JuryContest, RepairAndLineEndsFromTheCommandLineTheTaskAndTheContest) {
    struct Case {
        std::vector<std::string> options;
        std::string settings;
        std::string accepted;  // anna (BOM), bohdan (UTF-16), vira (LF): 1 when judged accepted
    };
    for (const Case& given : std::vector<Case>{
             {{}, "", "000"},
             {{"--repair", "bom,utf16,crlf"}, "", "111"},
             {{"--repair", "bom", "--line-ends", "crlf"}, "", "101"},
             {{}, "repair = [\"bom\", \"utf16\"]\nline_ends = \"crlf\"\n", "111"},
             {{}, "repair = [\"utf16\"]\n[abc]\nrepair = [\"bom\"]\n", "100"},
             {{}, "line_ends = \"crlf\"\n[abc]\nline_ends = \"as-is\"\n", "000"},
             {{"--repair", "bom"}, "repair = [\"bom\", \"utf16\", \"crlf\"]\n", "101"},
             {{"--line-ends", "as-is"}, "repair = [\"bom\", \"utf16\", \"crlf\"]\n", "110"},
         }) {
        SCOPED_TRACE(given.settings + (given.options.empty() ? "" : given.options[0] + " " + given.options[1]));
        const std::string work = make_scratch_folder();
        const std::string contest = saved_wrong_contest(work);
        if (!given.settings.empty()) write_file(contest, "contest.toml", given.settings);
        std::vector<std::string> arguments = {"contest", contest, "--json", "s.json"};
        arguments.insert(arguments.end(), given.options.begin(), given.options.end());
        JuryRun run = run_program(jury, arguments, work);
        ASSERT_EQ(run.exit_code, 0) << run.standard_error;
        std::map<std::string, std::string> accepted;
        const json judged = json::parse(read_file(work, "s.json"));
        for (const json& standing : judged.at("standings")) {
            accepted[standing.at("contestant").get<std::string>()] = std::to_string(standing.at("sum").get<int>());
        }
        EXPECT_EQ(accepted["anna"] + accepted["bohdan"] + accepted["vira"], given.accepted);
    }
}

TEST(JuryContest, BadRepairSettingsAreErrorsAtTheirLine) {
    const std::string work = make_scratch_folder();
    const std::string contest = saved_wrong_contest(work);
    for (const auto& [settings, message] : std::vector<std::pair<std::string, std::string>>{
             {"title = \"x\"\nrepair = [\"bom\", \"utf8\"]\n", "contest.toml:2: repair має бути списком"},
             {"repair = \"bom\"\n", "contest.toml:1: repair має бути списком"},
             {"[abc]\nline_ends = \"lf\"\n", "contest.toml:2: line_ends має бути \"as-is\" або \"crlf\""},
             {"repair = [\"crlf\"]\nline_ends = \"as-is\"\n", "суперечать одне одному"},
             {"[abc]\nsubmissions = \"files\"\n", "contest.toml:2: submissions має бути \"answers\", \"programs\" або \"either\""},
         }) {
        SCOPED_TRACE(settings);
        write_file(contest, "contest.toml", settings);
        JuryRun run = run_program(jury, {"contest", contest}, work);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.standard_error.find(message), std::string::npos) << run.standard_error;
        EXPECT_EQ(run.standard_output, "");
    }
    JuryRun both = run_program(jury, {"contest", contest, "--line-ends", "as-is", "--repair", "crlf"}, work);
    EXPECT_EQ(both.exit_code, 2);
    EXPECT_NE(both.standard_error.find("суперечать одне одному (довідка: jury contest --help)"), std::string::npos)
        << both.standard_error;
}

// Whatever a note of jury contest points to is an option jury contest takes:
// every "--name" in its table, CSV, JSON and page, over a contest that gets
// the notes of a saved form, a size limit, an unchecked reference and a
// program stopped by its wall-clock limit.
TEST(JuryContest, EveryOptionANoteNamesIsOneOfJuryContest) {
    const std::string work = make_scratch_folder();
    const std::string contest = saved_wrong_contest(work);
    write_file(folder_of(contest + "/room", "slow"), "abc.py", "import time\ntime.sleep(30)\n");
    write_file(folder_of(contest + "/room", "large"), "ABC.SOL", std::string(4000, 'a') + "\r\n");
    write_file(contest, "contest.toml", "[abc]\nsubmissions = \"either\"\ncpu_limit = 1\nwall_limit = 1\n");
    JuryRun run = run_program(jury, {"contest", contest, "--no-sandbox", "--skip-reference-check", "--max-size", "1000",
                                     "--csv", "s.csv", "--json", "s.json", "--html", "s.html"},
                              work);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const std::string help = run_program(jury, {"contest", "--help"}, work).standard_output;
    std::set<std::string> named;
    for (const std::string& text : {run.standard_output, run.standard_error, read_file(work, "s.csv"),
                                    read_file(work, "s.json"), read_file(work, "s.html")}) {
        for (size_t at = 0; (at = text.find("--", at)) != std::string::npos; at += 2) {
            size_t end = at + 2;
            while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
            if (end > at + 2) named.insert(text.substr(at, end - at));
        }
    }
    for (const char* expected : {"--repair", "--line-ends", "--max-size", "--skip-reference-check", "--no-sandbox"}) {
        EXPECT_EQ(named.count(expected), 1u) << expected;
    }
    for (const std::string& option : named) {
        EXPECT_NE(help.find("  " + option), std::string::npos) << option << " is not an option of jury contest";
    }
    EXPECT_NE(read_file(work, "s.json").find("wall_limit у [abc] contest.toml"), std::string::npos);
}

// --- what is judged -----------------------------------------------------------------

// submissions per task: "either" runs a contestant's program where there is
// one and judges the answer file handed in where there is none, each with a
// note of which; "answers" in a task's table holds beside programs in the
// others.
TEST(JuryContest, EitherJudgesTheProgramOrElseTheAnswerHandedIn) {
    const std::string work = make_scratch_folder();
    const std::string program = read_file(std::string(JURY_EXAMPLES_DIR) + "/programs/abc/maria", "abc.py");
    const std::string contest = abc_contest(work, {{"anna", accepted_abc}, {"bohdan", "rejected\r\n"}});
    write_file(contest + "/room/bohdan", "abc.py", program);
    write_file(folder_of(contest + "/room", "vira"), "abc.py", program);
    write_file(contest, "contest.toml", "submissions = \"programs\"\n[abc]\nsubmissions = \"either\"\n");
    JuryRun run = run_program(jury, {"contest", contest, "--no-sandbox", "--json", "s.json"}, work);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const json standings = json::parse(read_file(work, "s.json"));
    EXPECT_EQ(standings.at("tasks")[0].at("submissions"), "either");
    std::map<std::string, json> abc;
    for (const json& standing : standings.at("standings")) abc[standing.at("contestant")] = standing.at("tasks").at("abc");
    EXPECT_EQ(abc["anna"].at("total"), 1);
    EXPECT_EQ(abc["anna"].at("notes")[0], "програми немає: перевірено надісланий файл ABC.SOL");
    EXPECT_FALSE(abc["anna"].contains("run") && abc["anna"]["run"].at("verdict") != "");
    EXPECT_EQ(abc["vira"].at("total"), 1);
    EXPECT_EQ(abc["vira"].at("notes")[0], "перевірено програму abc.py");
    EXPECT_EQ(abc["vira"].at("run").at("verdict"), "judged");
    // Both handed in: the program's answer counts, the file is named.
    EXPECT_EQ(abc["bohdan"].at("total"), 1);
    EXPECT_NE(abc["bohdan"].at("notes").dump().find("ABC.SOL поруч із програмою не взято"), std::string::npos);

    // "answers" in the task's table: the program beside it is not run.
    write_file(contest, "contest.toml", "submissions = \"programs\"\n[abc]\nsubmissions = \"answers\"\n");
    JuryRun answers = run_program(jury, {"contest", contest, "--json", "s.json"}, work);
    ASSERT_EQ(answers.exit_code, 0) << answers.standard_error;
    const json judged = json::parse(read_file(work, "s.json"));
    for (const json& standing : judged.at("standings")) {
        const int expected = standing.at("contestant") == "anna" ? 1 : 0;
        EXPECT_EQ(standing.at("sum"), expected) << standing.at("contestant");
    }
}

// --- appeals and what changed -------------------------------------------------------

// An SQROOT and ABC contest with two contestants for the appeals.
std::string appeals_contest(const std::string& work) {
    const std::string contest = abc_contest(work, {{"anna", accepted_abc}, {"bohdan", "rejected\r\n"}});
    fs::copy(example_contest + "/sqroot", contest + "/sqroot", fs::copy_options::recursive);
    fs::copy_file(example_contest + "/room/olena/SQROOT.SOL", contest + "/room/anna/SQROOT.SOL");
    fs::copy_file(example_contest + "/room/andriy/SQROOT.SOL", contest + "/room/bohdan/SQROOT.SOL");
    return contest;
}

TEST(JuryContest, AppealsChangeResultsAndCompareListsWhatMoved) {
    const std::string work = make_scratch_folder();
    const std::string contest = appeals_contest(work);
    JuryRun before = run_program(jury, {"contest", contest, "--json", "old.json"}, work);
    ASSERT_EQ(before.exit_code, 0) << before.standard_error;
    // anna: 30 in SQROOT, ABC accepted (1); bohdan: 100, ABC rejected.
    write_file(contest, "appeals.toml",
               "[[appeal]]\ncontestant = \"anna\"\ntask = \"sqroot\"\ntest = 3\npoints = 15\nreason = \"дві відповіді\"\n\n"
               "[[appeal]]\ncontestant = \"bohdan\"\ntask = \"abc\"\npoints = 1\nreason = \"літера з великої\"\n");
    JuryRun run = run_program(jury, {"contest", contest, "--compare", "old.json", "--csv", "s.csv", "--json", "s.json",
                                     "--html", "s.html", "--xlsx", "s.xlsx"},
                              work);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const json standings = json::parse(read_file(work, "s.json"));
    EXPECT_TRUE(standings.at("appeals_applied").get<bool>());
    std::map<std::string, json> by_name;
    for (const json& standing : standings.at("standings")) by_name[standing.at("contestant")] = standing;
    EXPECT_EQ(by_name["anna"].at("tasks").at("sqroot").at("tests")[2], 15);
    EXPECT_EQ(by_name["anna"].at("tasks").at("sqroot").at("appeals"), json::parse(R"([{"test": 3, "before": null,
        "after": 15, "total_before": 30, "total_after": 45, "reason": "дві відповіді"}])"));
    EXPECT_EQ(by_name["anna"].at("sum"), 46);
    EXPECT_EQ(by_name["bohdan"].at("tasks").at("abc").at("appeals"), json::parse(R"([{"test": null, "before": 0,
        "after": 1, "total_before": 0, "total_after": 1, "reason": "літера з великої"}])"));
    EXPECT_EQ(by_name["bohdan"].at("sum"), 101);
    // The table marks the changed totals; the CSV keeps before and after.
    EXPECT_NE(run.standard_output.find("\n2      anna        45*    1    46  "), std::string::npos) << run.standard_output;
    EXPECT_NE(run.standard_output.find("\n1      bohdan      100   1*   101  "), std::string::npos) << run.standard_output;
    const std::string csv = read_file(work, "s.csv");
    EXPECT_NE(csv.find(",sqroot 3: ? → 15 (дві відповіді)\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",abc: 0 → 1 (літера з великої)\r\n"), std::string::npos) << csv;
    // The page: the marked cells and, in the protocols, the reasons.
    const std::string page = read_file(work, "s.html");
    EXPECT_NE(page.find("class=\"s5 appealed\">45<"), std::string::npos);
    EXPECT_NE(page.find("class=\"s10 appealed\">1<"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"full appealed\">15"), std::string::npos);
    EXPECT_NE(page.find("Змінено за апеляцією: тест 3, було ?, стало 15. Причина: дві відповіді"), std::string::npos);
    EXPECT_NE(page.find("Змінено за апеляцією: сума задачі, було 0, стало 1. Причина: літера з великої"), std::string::npos);
    if (openpyxl_present()) {
        const json sheets = read_workbook(work + "/s.xlsx");
        // The standings sheet: the two changed totals filled; the SQROOT
        // sheet: anna's third test and total, with the reason in the notes.
        EXPECT_EQ(sheets[0]["filled"].size(), 2u) << sheets[0].dump();
        const json& sqroot = sheets[1];
        bool said = false;
        for (const json& row : sqroot["rows"]) {
            for (const json& cell : row) said = said || (!cell.is_null() && cell[1].dump().find("апеляція: тест 3 ? → 15 (дві відповіді)") != std::string::npos);
        }
        EXPECT_TRUE(said) << sqroot.dump();
        EXPECT_EQ(sqroot["filled"].size(), 2u) << sqroot.dump();
    }
    // --compare: both moved, old and new side by side.
    EXPECT_NE(run.standard_output.find("Змінилося від old.json (було → стало):\n"
                                       "учасник  місце  сума     місце  сума\n"
                                       "bohdan       1   100  →      1   101\n"
                                       "anna         2    31  →      2    46\n"),
              std::string::npos)
        << run.standard_output;
    JuryRun same = run_program(jury, {"contest", contest, "--compare", "s.json"}, work);
    EXPECT_NE(same.standard_output.find("Від s.json місця й суми не змінилися\n"), std::string::npos) << same.standard_output;
    // An earlier file's texts reach the terminal as visible text only.
    write_file(work, "hostile.json", R"({"standings": [{"contestant": "anna\u001b[2J", "place_text": "\u001b]0;x\u0007",
                                                       "sum": 1, "sum_text": "\u001b[31m1"}]})");
    JuryRun hostile = run_program(jury, {"contest", contest, "--compare", "hostile.json"}, work);
    EXPECT_EQ(hostile.exit_code, 0) << hostile.standard_error;
    EXPECT_EQ(hostile.standard_output.find('\x1b'), std::string::npos) << hostile.standard_output;
    EXPECT_NE(hostile.standard_output.find("anna\\x1b[2J"), std::string::npos) << hostile.standard_output;
    write_file(work, "not.json", "[1, 2]");
    JuryRun wrong = run_program(jury, {"contest", contest, "--compare", "not.json"}, work);
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.standard_error.find("not.json: це не таблиця, яку записує jury contest --json"), std::string::npos);
    EXPECT_EQ(wrong.standard_output, "");
}

// An appeal the contest cannot take stops the run at its line before any
// judging, with exit 2 and nothing written.
TEST(JuryContest, AnAppealTheContestCannotTakeIsAnErrorAtItsLine) {
    const std::string work = make_scratch_folder();
    const std::string contest = appeals_contest(work);
    const std::string good = "[[appeal]]\ncontestant = \"anna\"\ntask = \"sqroot\"\ntest = 3\npoints = 15\nreason = \"так\"\n\n";
    for (const auto& [entry, message] : std::vector<std::pair<std::string, std::string>>{
             {"[[appeal]]\ncontestant = \"iryna\"\ntask = \"abc\"\npoints = 1\nreason = \"x\"\n", "appeals.toml:8: немає учасника «iryna»"},
             {"[[appeal]]\ncontestant = \"anna\"\ntask = \"details\"\npoints = 1\nreason = \"x\"\n", "appeals.toml:8: задачі details немає в змаганні"},
             {"[[appeal]]\ncontestant = \"anna\"\ntask = \"sqroot\"\ntest = 6\npoints = 1\nreason = \"x\"\n", "appeals.toml:8: у задачі sqroot немає тесту 6"},
             {"[[appeal]]\ncontestant = \"anna\"\ntask = \"sqroot\"\ntest = 2\npoints = 21\nreason = \"x\"\n", "appeals.toml:8: 21 балів більше, ніж вартий тест 2 sqroot (20)"},
             {"[[appeal]]\ncontestant = \"anna\"\ntask = \"abc\"\npoints = 2\nreason = \"x\"\n", "appeals.toml:8: 2 балів більше, ніж найбільша сума задачі abc (1)"},
             {"[[appeal]]\ncontestant = \"anna\"\ntask = \"abc\"\npoints = 1\n", "appeals.toml:8: апеляції бракує"},
             {"[[appeal]]\ncontestant = \"anna\"\ntask = \"abc\"\npoints = 1\nreason = \"x\"\ntset = 1\n", "appeals.toml:13: невідомий ключ «tset»"},
             {"[[appeal]]\ncontestant = \"anna\"\ntask = \"abc\"\npoints = -1\nreason = \"x\"\n", "appeals.toml:11: points має бути цілим числом від 0"},
         }) {
        SCOPED_TRACE(message);
        write_file(contest, "appeals.toml", good + entry);
        JuryRun run = run_program(jury, {"contest", contest, "--json", "s.json"}, work);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.standard_error.find(message), std::string::npos) << run.standard_error;
        EXPECT_EQ(run.standard_output, "");
        EXPECT_FALSE(file_exists(work, "s.json"));
    }
}

// On a terminal the notes column is cut to the terminal's width.
TEST(JuryContest, NotesAreCutToTheTerminalsWidth) {
    const std::string work = make_scratch_folder();
    const std::string contest = saved_wrong_contest(work);
    int terminal = -1;
    winsize size{};
    size.ws_col = 60;
    size.ws_row = 24;
    pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(jury.c_str(), jury.c_str(), "contest", contest.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t count; (count = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(count));
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    const size_t table = shown.find("місце");
    ASSERT_NE(table, std::string::npos) << shown;
    std::istringstream lines(shown.substr(table));
    size_t cut = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t characters = 0;
        for (unsigned char byte : line) characters += (byte & 0xC0) != 0x80;
        EXPECT_LE(characters, 60u) << line;
        cut += line.ends_with("…");
    }
    EXPECT_EQ(cut, 3u) << shown;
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

// The fixture of standings_fixture.h. The values are written out by hand
// rather than computed, so that a writer's mistake cannot repeat here.
#include "standings_fixture.h"

namespace {

// Makes one contestant's result in one task. With no console text but a known total it writes the
// checker's closing lines itself: four tests and a total of 29 give "Перевірено тестів: 4" and
// "Загальна сума: 29".
ContestantResult row(const std::string& name, std::vector<std::optional<int>> tests, std::optional<int> total,
                     std::vector<std::string> notes = {}, std::string console_text = "") {
    ContestantResult result;
    result.contestant = name;
    result.tests = std::move(tests);
    result.total = total;
    result.notes = std::move(notes);
    // The count is taken from result.tests because tests has been moved from by now. A known total
    // of 0 still gets the made-up text, since only an absent total turns it off.
    result.console_text = console_text.empty() && total ? "Перевірено тестів: " + std::to_string(result.tests.size()) +
                                                              "\r\nЗагальна сума: " + std::to_string(*total) + "\r\n"
                                                        : std::move(console_text);
    // Worked out once, here: whoever changes console_text later has to set checker_ran as well.
    result.checker_ran = !result.console_text.empty();
    return result;
}

// Puts the name into each task's result, which is why the rows below can be made with an empty
// one.
Standing standing(const std::string& name, std::optional<Place> place, int sum, std::vector<ContestantResult> tasks) {
    for (ContestantResult& task : tasks) task.contestant = name;
    return Standing{name, place, sum, std::move(tasks)};
}

}  // namespace

// Each of these names leaves its own trace if it gets through as markup: window.pwned becomes 1, 2
// or 3, and the last opens a dialog. The compile log below goes on with 4 and 5, so the value
// tells which text ran.
const std::string script_name = "<script>document.title='PWNED';window.pwned=1</script>";
// The quote after the first word would close a double-quoted attribute and let the rest in as a
// new one.
const std::string attribute_name = "Євген \" onmouseover=\"window.pwned=2";
const std::string image_name = "<img src=x onerror=window.pwned=3>";
const std::string alert_name = "<script>alert(1)</script>";

ContestResults standings_fixture() {
    ContestResults results;
    // The title already holds an entity, so a writer that escapes it properly gives &amp;amp; and
    // one that leaves existing entities alone is caught.
    results.title = "Олімпіада <b>&amp;</b> 2026";
    results.date = "20 грудня 2026";
    results.abc_points = 2;
    results.provisional = true;
    results.tasks = {{Task::sqroot, {5, 5, 10, 10}, 30}, {Task::details, {10, 10, 20}, 40}, {Task::abc, {}, 2}};
    // Kept in rank order, because the lines below and the tests pick contestants by index. Sums
    // are the known totals added up: 20 + 30 + 0 and 24 + 26 + 0 both make 50, so these two share
    // places 2 to 3 and the next is 4. The last has an unknown total, hence no place, and a sum of
    // 40 from the other tasks.
    results.standings = {
        standing("Іваненко Олена", Place{1, 1}, 71,
                 {row("", {5, 5, 10, 9}, 29), row("", {10, 10, 20}, 40), row("", {}, 2)}),
        standing(script_name, Place{2, 3}, 50,
                 {row("", {5, 5, 10, 0}, 20), row("", {10, 0, 20}, 30), row("", {}, 0, {"Задача розв'язана невірно."})}),
        standing(attribute_name, Place{2, 3}, 50,
                 {row("", {5, 0, 10, 9}, 24), row("", {10, 6, 10}, 26), row("", {}, 0, {"Задача розв'язана невірно."})}),
        standing(image_name, Place{4, 4}, 7, {row("", {5, 0, 0, 0}, 5), row("", {0, 0, 0}, 0), row("", {}, 2)}),
        standing(alert_name, Place{5, 5}, 0,
                 {row("", {0, 0, 0, 0}, 0, {"<b>не</b> число в рядку 1"},
                      "Відповідь: ab•◘◘XY◙\r\nbefore\rAFT\r\nescape \x1b[2J here\r\nЗагальна сума: 0\r\n"),
                  row("", {std::nullopt, std::nullopt, std::nullopt}, 0, {"немає файлу DETAILS.SOL"}, ""),
                  row("", {}, 0, {"Задача розв'язана невірно."})}),
        standing("Ґалаґан Ігор", std::nullopt, 40,
                 {row("", {5, 5, std::nullopt, std::nullopt}, std::nullopt,
                      {"програма перевірки завершилася сигналом 11"}, "Перевірено тестів: 4\r\n"),
                  row("", {10, 10, 20}, 40), row("", {}, 0, {"Задача розв'язана невірно."})}),
    };
    // Passing "" to row was not enough: the total of 0 is known, so row filled in a report and
    // marked the checker as run. Both are undone here.
    results.standings[4].tasks[1].console_text.clear();  // no answer: its checker never ran
    results.standings[4].tasks[1].checker_ran = false;
    // This result keeps the one line of console text it was given, so it stands for a checker that
    // stopped partway through its report.
    results.standings[5].tasks[0].checker_stop = "програма аварійно завершилася сигналом SIGSEGV";
    // Accepted means the full 2 points, which the first and fourth contestants have. A test that
    // changes the totals afterwards leaves these verdicts as they are.
    for (Standing& each : results.standings) each.tasks[2].accepted = each.tasks[2].total == 2;
    return results;
}

// Written by hand to match standings_fixture, so a change to a name, total or place there must be
// made here too. An unknown total reads "?" and its sum "40 + ?".
std::vector<std::vector<std::string>> fixture_table() {
    return {
        {"1", "Іваненко Олена", "29", "40", "2", "71"},
        {"2–3", script_name, "20", "30", "0", "50"},
        {"2–3", attribute_name, "24", "26", "0", "50"},
        {"4", image_name, "5", "0", "2", "7"},
        {"5", alert_name, "0", "0", "0", "0"},
        {"—", "Ґалаґан Ігор", "?", "40", "0", "40 + ?"},
    };
}

namespace {

// An empty optional means the figure does not exist. In the rows below a run ended by a signal has
// no exit code, and one that never started has no figures at all.
ProgramRunRecord program_run(std::string program, std::string language, std::string verdict,
                             std::optional<double> cpu, std::optional<double> wall, std::optional<double> memory,
                             std::optional<int> exit_code, std::string signal = "", std::string compile_log = "") {
    ProgramRunRecord run;
    run.program = std::move(program);
    run.language = std::move(language);
    run.verdict = std::move(verdict);
    run.cpu_seconds = cpu;
    run.wall_seconds = wall;
    run.memory_mib = memory;
    run.exit_code = exit_code;
    run.signal = std::move(signal);
    run.compile_log = std::move(compile_log);
    return run;
}

}  // namespace

using namespace std::string_literals;

// The s suffix keeps the text after the NUL, where a plain literal would end the string. The space
// after \xff matters too: without it the b, a and d of "bad" would be read as more hex digits.
const std::string hostile_compile_log =
    "sqroot.c: In function \u2018main\u2019:\n"
    "sqroot.c:3:5: error: <script>window.pwned=4</script> & <img src=x onerror=window.pwned=5>\n"
    "\tx = 1;\x1b[31m red\x07 nul \0 end\n"
    "over\rwrite\r\n"
    "\xff bad byte\n"s;

// Changes runs, notes and what the checker wrote, but no points, sums or places, so fixture_table
// holds for this contest as well.
ContestResults program_runs_fixture() {
    ContestResults results = standings_fixture();
    results.programs_run = true;
    std::vector<Standing>& standings = results.standings;
    standings[0].tasks[0].run = program_run("sqroot.cpp", "C++", "judged", 0.012, 0.034, 3.26, 0);
    standings[0].tasks[1].run = program_run("Details.PY", "Python", "judged", 0.5, 0.61, 12.04, 0);
    // A compile log beside a judged run: a compiler's note alone is no failure.
    standings[0].tasks[2].run = program_run("abc.pas", "Pascal", "judged", 0.001, 0.002, 0.6, 0, "",
                                            "abc.pas(3,1) Note: Local variable \"x\" not used\n");
    standings[1].tasks[0].run = program_run("SqRoot", "executable", "time limit", 1.004, 1.2, 0.6, std::nullopt, "SIGXCPU");
    standings[1].tasks[0].notes = {"перевищено ліміт часу: понад 1 с процесорного часу (SIGXCPU)"};
    // 1024.46 is shown with one decimal, and the note below has to carry the same rounded 1024.5.
    standings[1].tasks[1].run = program_run("details.c", "C", "memory limit", 0.3, 0.4, 1024.46, 0);
    standings[1].tasks[1].notes = {"перевищено ліміт пам'яті: 1024.5 МіБ із 256 МіБ"};
    standings[1].tasks[2].run = program_run("abc.c", "C", "run-time error", 0.01, 0.02, 1.0, 3);
    standings[1].tasks[2].notes = {"помилка виконання: код завершення 3"};
    standings[4].tasks[0].run = program_run("sqroot.c", "C", "compile error", std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, "", hostile_compile_log);
    standings[4].tasks[0].notes = {"помилка компіляції: sqroot.c:3:5: error: <script>window.pwned=4</script>"};
    // The program did not compile, so there was no answer to check; the report that came with
    // standings_fixture has to go, and the flag with it.
    standings[4].tasks[0].console_text.clear();
    standings[4].tasks[0].checker_ran = false;
    standings[4].tasks[1].run = program_run("", "", "no program", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    standings[4].tasks[2].run = program_run("abc.py", "Python", "run-time error", 0.02, 0.03, 9.5, std::nullopt, "SIGSEGV");
    return results;
}

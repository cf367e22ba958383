// The fixture of standings_fixture.h. The values are written out by hand
// rather than computed, so that a writer's mistake cannot repeat here.
#include "standings_fixture.h"

namespace {

ContestantResult row(const std::string& name, std::vector<std::optional<int>> tests, std::optional<int> total,
                     std::vector<std::string> notes = {}, std::string console_text = "") {
    ContestantResult result;
    result.contestant = name;
    result.tests = std::move(tests);
    result.total = total;
    result.notes = std::move(notes);
    result.console_text = console_text.empty() && total ? "Перевірено тестів: " + std::to_string(result.tests.size()) +
                                                              "\r\nЗагальна сума: " + std::to_string(*total) + "\r\n"
                                                        : std::move(console_text);
    return result;
}

Standing standing(const std::string& name, std::optional<Place> place, int sum, std::vector<ContestantResult> tasks) {
    for (ContestantResult& task : tasks) task.contestant = name;
    return Standing{name, place, sum, std::move(tasks)};
}

}  // namespace

const std::string script_name = "<script>document.title='PWNED';window.pwned=1</script>";
const std::string attribute_name = "Євген \" onmouseover=\"window.pwned=2";
const std::string image_name = "<img src=x onerror=window.pwned=3>";
const std::string alert_name = "<script>alert(1)</script>";

ContestResults standings_fixture() {
    ContestResults results;
    results.title = "Олімпіада <b>&amp;</b> 2026";
    results.date = "20 грудня 2026";
    results.abc_points = 2;
    results.provisional = true;
    results.tasks = {{Task::sqroot, {5, 5, 10, 10}, 30}, {Task::details, {10, 10, 20}, 40}, {Task::abc, {}, 2}};
    results.standings = {
        standing("Іваненко Олена", Place{1, 1}, 71,
                 {row("", {5, 5, 10, 9}, 29), row("", {10, 10, 20}, 40), row("", {}, 1)}),
        standing(script_name, Place{2, 3}, 50,
                 {row("", {5, 5, 10, 0}, 20), row("", {10, 0, 20}, 30), row("", {}, 0, {"Задача розв'язана невірно."})}),
        standing(attribute_name, Place{2, 3}, 50,
                 {row("", {5, 0, 10, 9}, 24), row("", {10, 6, 10}, 26), row("", {}, 0, {"Задача розв'язана невірно."})}),
        standing(image_name, Place{4, 4}, 7, {row("", {5, 0, 0, 0}, 5), row("", {0, 0, 0}, 0), row("", {}, 1)}),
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
    results.standings[4].tasks[1].console_text.clear();  // no answer: its checker never ran
    return results;
}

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

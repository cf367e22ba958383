// The standings page and workbook of a contest at its largest: 1,000
// contestants, SQROOT and DETAILS with 20 tests each and ABC, every report
// as long as a checker writes it (a line per test passed, a line of points
// per test, the sum), with a spread of results so that places are shared.
// Writes standings.html and standings.xlsx into the given folder and prints
// their sizes and the time each writer took. With "programs" after the
// folder, the same contest of programs: every row has its run's figures, and
// one SQROOT program in ten did not compile (a log of a dozen lines).
// bench/standings_page_bench.sh builds and runs it and then opens the page
// in headless Chromium.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "standings_page.h"
#include "standings_xlsx.h"

namespace {

constexpr int contestants = 1000;
constexpr int tests = 20;

ContestantResult test_task_row(std::mt19937& random, const char* pass_line, const std::vector<int>& points) {
    ContestantResult row;
    int total = 0, passed = 0;
    std::string passes, lines;
    for (int test = 0; test < tests; ++test) {
        int got = random() % 4 == 0 ? 0 : points[static_cast<size_t>(test)];
        row.tests.push_back(got);
        total += got;
        if (got > 0) {
            ++passed;
            passes += "Тест " + std::to_string(test + 1) + pass_line + "\r\n";
            lines += "Тест " + std::to_string(test + 1) + " : " + std::to_string(got) + " балів\r\n";
        }
    }
    row.total = total;
    row.console_text = passes + "Успішно перевірених тестів: " + std::to_string(passed) + "\r\n" + lines +
                       "Загальна сума: " + std::to_string(total) + " балів\r\n";
    if (passed < tests) row.notes.push_back("Знайдено не оптимальний розв'язок");
    return row;
}

// A run as jury contest records it, with the figures' full precision.
ProgramRunRecord judged_run(std::mt19937& random, const char* program, const char* language) {
    ProgramRunRecord run;
    run.program = program;
    run.language = language;
    run.verdict = "judged";
    run.cpu_seconds = static_cast<double>(random() % 2000) / 997;
    run.wall_seconds = *run.cpu_seconds + static_cast<double>(random() % 100) / 991;
    run.memory_mib = static_cast<double>(random() % 200000) / 1013;
    run.exit_code = 0;
    return run;
}

ProgramRunRecord compile_error_run() {
    ProgramRunRecord run;
    run.program = "sqroot.cpp";
    run.language = "C++";
    run.verdict = "compile error";
    run.compile_log = "sqroot.cpp: In function ‘int main()’:\n";
    for (int line = 0; line < 4; ++line) {
        run.compile_log += "sqroot.cpp:" + std::to_string(12 + line) +
                           ":9: error: ‘root’ was not declared in this scope; did you mean ‘roots’?\n"
                           "   12 |         root = next_root(root, digits);\n"
                           "      |         ^~~~\n";
    }
    return run;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "programs")) {
        std::fprintf(stderr, "usage: standings_page_bench FOLDER [programs]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool programs = argc == 3;
    std::mt19937 random(20261220);
    ContestResults results;
    results.programs_run = programs;
    results.title = "Обласна олімпіада з інформатики";
    results.date = "20 грудня 2026";
    results.abc_points = 10;
    const std::vector<int> points(tests, 5);
    results.tasks = {{Task::sqroot, points, 100}, {Task::details, points, 100}, {Task::abc, {}, 10}};
    for (int k = 0; k < contestants; ++k) {
        Standing standing;
        standing.contestant = "Учасник Прізвищенко " + std::to_string(k + 1);
        standing.tasks.push_back(test_task_row(random, " виконано вірно", points));
        standing.tasks.push_back(test_task_row(random, " розв'язано вірно", points));
        ContestantResult abc;
        bool accepted = random() % 2 == 0;
        abc.total = accepted ? 1 : 0;
        abc.console_text = accepted ? "Задача розв'язана вірно.\r\n" : "Задача розв'язана невірно.\r\n";
        standing.tasks.push_back(abc);
        if (programs) {
            standing.tasks[0].run = random() % 10 == 0 ? compile_error_run() : judged_run(random, "sqroot.cpp", "C++");
            standing.tasks[1].run = judged_run(random, "details.py", "Python");
            standing.tasks[2].run = judged_run(random, "abc.pas", "Pascal");
        }
        standing.sum = *standing.tasks[0].total + *standing.tasks[1].total + (accepted ? 10 : 0);
        results.standings.push_back(standing);
    }
    std::stable_sort(results.standings.begin(), results.standings.end(),
                     [](const Standing& a, const Standing& b) { return a.sum > b.sum; });
    for (size_t k = 0; k < results.standings.size();) {
        size_t last = k;
        while (last + 1 < results.standings.size() && results.standings[last + 1].sum == results.standings[k].sum) ++last;
        for (size_t j = k; j <= last; ++j) results.standings[j].place = Place{static_cast<int>(k + 1), static_cast<int>(last + 1)};
        k = last + 1;
    }

    auto start = std::chrono::steady_clock::now();
    {
        std::ofstream page(folder + "/standings.html", std::ios::binary);
        write_standings_page(page, results);
    }
    const double page_ms = milliseconds_since(start);
    start = std::chrono::steady_clock::now();
    std::string failure;
    if (!write_standings_xlsx(folder + "/standings.xlsx", results, failure)) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    const double xlsx_ms = milliseconds_since(start);
    std::ifstream page(folder + "/standings.html", std::ios::binary | std::ios::ate);
    std::ifstream xlsx(folder + "/standings.xlsx", std::ios::binary | std::ios::ate);
    std::printf("page:     %.2f MB (at most 5), written in %.0f ms\n", static_cast<double>(page.tellg()) / 1e6, page_ms);
    std::printf("workbook: %.2f MB, written in %.0f ms\n", static_cast<double>(xlsx.tellg()) / 1e6, xlsx_ms);
    return 0;
}

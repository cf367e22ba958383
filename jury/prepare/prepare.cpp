// jury prepare: the jury's reference written from what only the jury
// decides, the tests and their points. sqroot: SQROOT.ORI from SQROOT.DAT,
// with the answer lines root_solver itself writes; details: DETAILS.ORI from
// DETAILS.DAT, with each test's least possible time, or DETAILS.DAT, the
// contestants' input, from an existing DETAILS.ORI (--from-reference).
//
// The input is read and checked as jury check reads it, and every limit of
// the checker is tried before anything is written: a refusal writes
// nothing. The new file goes under a temporary name in the same folder and
// is renamed into place, so a stop halfway leaves the old file or none; then
// the task's files are checked exactly as jury check checks them, and that
// verdict is the run's.
#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>

#include "check.h"
#include "comma_list.h"
#include "commands.h"
#include "interruption.h"
#include "judging_programs.h"
#include "least_time.h"
#include "output_file.h"
#include "reference_checks.h"
#include "reference_reading.h"
#include "root_solver_run.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

int cannot_prepare(const std::string& why) {
    std::cerr << "jury prepare: " << why << '\n';
    return exit_cannot_work;
}

std::string shown(const fs::path& path) { return printable(path.string(), 400); }

// The points each test is given, within what the task's checker keeps
// unchanged.
struct PointsRange {
    int32_t lowest;
    int32_t highest;
    std::string_view range_text;
    std::string_view keeper;  // who keeps them: the checker, with why
};
constexpr PointsRange sqroot_points{INT16_MIN, INT16_MAX, "−32768..32767", "root_checker зберігає без змін"};
constexpr PointsRange details_points{0, 255, "0..255", "details_checker показує у звіті без змін"};

// --points: one whole number per test, comma-separated, or one for every
// test. failure says what is wrong with the list.
std::optional<std::vector<int32_t>> points_of_tests(const std::string& list, size_t test_count,
                                                    const PointsRange& range, std::string& failure) {
    const std::vector<std::string> items = comma_separated(list);
    if (items.size() != 1 && items.size() != test_count) {
        failure = "--points містить " + std::to_string(items.size()) + " чисел, а тестів " + std::to_string(test_count) +
                  ": потрібне одне число для всіх тестів або по одному на кожен тест";
        return std::nullopt;
    }
    std::vector<int32_t> points;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        const std::string whose = items.size() == 1 ? "усіх тестів" : "тесту " + std::to_string(i + 1);
        const size_t digits_from = item.starts_with('-') ? 1 : 0;
        if (item.size() == digits_from || item.find_first_not_of("0123456789", digits_from) != std::string::npos) {
            failure = "--points: бали " + whose + " «" + printable(item) + "» не є цілим числом";
            return std::nullopt;
        }
        int64_t value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (error != std::errc() || end != item.data() + item.size() || value < range.lowest || value > range.highest) {
            failure = "--points: бали " + whose + " " + printable(item) + " поза межами " + std::string(range.range_text) +
                      ", які " + std::string(range.keeper);
            return std::nullopt;
        }
        points.push_back(static_cast<int32_t>(value));
    }
    points.resize(test_count, points.front());
    return points;
}

// A test file that must be right before anything is made of it: its
// problems are shown as jury check shows them, and nothing is written.
int refuse_input(const ReferenceCheck& check, const std::string& input, const std::string& output) {
    for (const ReferenceProblem& problem : check.problems) print_problem(problem);
    std::cout.flush();
    return cannot_prepare(input + ": знайдено проблем: " + std::to_string(check.problems.size()) + "; " + output +
                          " не записано");
}

// The new file in place, then the task's files checked as jury check
// checks them; that check's exit code is the run's.
int write_and_check(const PrepareOptions& options, const fs::path& target, const std::string& bytes,
                    const std::string& what, InterruptionWatch& watch) {
    OutputWrite written = write_output_file(target, bytes, [&] { return watch.interrupted(); },
                                            options.force ? ExistingFile::replaced : ExistingFile::kept);
    if (!written.written) return written.failure.empty() ? exit_cannot_work : cannot_prepare(written.failure);
    std::cerr << "jury prepare: записано " << shown(target) << " (" << what << "); перевірка, як у jury check:\n";
    return check_reference_folder(CheckOptions{options.folder, options.task}, watch);
}

// Why nothing can be made, known before any work: the file it is made from
// is missing, or the new file could not take its place (one is there
// already and may not be replaced, or its folder cannot be written).
std::optional<std::string> making_failure(const PrepareOptions& options, const fs::path& source, const fs::path& target) {
    if (!something_at(source)) return "у теці " + shown(options.folder) + " немає " + source.filename().string();
    if (something_at(target) && !options.force) return shown(target) + " уже є: jury prepare не переписує його без --force";
    return output_file_failure(target);
}

std::string tests_written(size_t count) { return "тестів: " + std::to_string(count); }

int prepare_sqroot(const PrepareOptions& options, InterruptionWatch& watch) {
    const fs::path data = options.folder / "SQROOT.DAT", target = options.folder / "SQROOT.ORI";
    if (std::optional<std::string> failure = making_failure(options, data, target)) return cannot_prepare(*failure);
    std::optional<fs::path> solver = find_judging_program("root_solver");
    if (!solver) return cannot_prepare("потрібна програма root_solver, але її немає ні поруч із jury, ні в PATH");

    ReferenceCheck check = check_reference_file(ReferenceKind::sqroot_data, data, shown(data));
    if (!check.facts.read) return cannot_prepare(shown(data) + ": " + check.problems.front().message);
    if (!check.problems.empty()) return refuse_input(check, shown(data), "SQROOT.ORI");
    const size_t test_count = check.facts.data_count;
    if (test_count > 20) {
        return cannot_prepare(shown(data) + ": тестів " + std::to_string(test_count) +
                              ", а root_checker перевіряє не більше 20; SQROOT.ORI не записано");
    }
    std::string failure;
    std::optional<std::vector<int32_t>> points = points_of_tests(*options.points, test_count, sqroot_points, failure);
    if (!points) return cannot_prepare(failure);
    // root_checker adds the points of the tests up in their order, and the
    // report stops the moment the sum leaves its 16 bits.
    int32_t sum = 0;
    for (size_t test = 1; test <= test_count; ++test) {
        sum += (*points)[test - 1];
        if (sum < INT16_MIN || sum > INT16_MAX) {
            return cannot_prepare("--points: сума балів тестів 1.." + std::to_string(test) + " стає " + std::to_string(sum) +
                                  ", поза межами −32768..32767: root_checker не покаже її у звіті, а зупиниться з помилкою виконання 215");
        }
    }

    ScratchFolder scratch;
    RootSolverRun run = run_root_solver(data, *solver, scratch, watch.running());
    if (watch.interrupted()) return exit_cannot_work;
    if (!run.copy_failure.empty()) return cannot_prepare(shown(data) + ": " + run.copy_failure);
    if (!run.succeeded()) {
        return cannot_prepare("root_solver на " + shown(data) + " зупиняється на тесті " +
                              std::to_string(run.stopped_at_test) + ": " + describe_end(run.end) + "; SQROOT.ORI не записано");
    }
    // root_solver ends each of its lines with CR LF: each becomes the answer
    // line of its test, after the test's points.
    std::ifstream lines(scratch.path() / "SQROOT.SOL", std::ios::binary);
    std::string reference = std::to_string(test_count) + "\r\n", line;
    size_t test = 0;
    for (; test < test_count && std::getline(lines, line) && line.ends_with('\r'); ++test) {
        reference += std::to_string((*points)[test]) + "\r\n" + line + "\n";
    }
    if (test != test_count || lines.peek() != EOF) {
        return cannot_prepare("root_solver на " + shown(data) + " написав інше число рядків, ніж тестів (" +
                              std::to_string(test_count) + "); SQROOT.ORI не записано");
    }
    return write_and_check(options, target, reference, tests_written(test_count), watch);
}

std::string joined(const std::vector<int32_t>& times, size_t from, size_t count, char separator) {
    std::string row;
    for (size_t i = from; i < from + count; ++i) {
        if (i != from) row += separator;
        row += std::to_string(times[i]);
    }
    return row;
}

int prepare_details_reference(const PrepareOptions& options, InterruptionWatch& watch) {
    const fs::path data = options.folder / "DETAILS.DAT", target = options.folder / "DETAILS.ORI";
    if (std::optional<std::string> failure = making_failure(options, data, target)) return cannot_prepare(*failure);
    // The check of DETAILS.DAT holds every limit of the DETAILS.ORI made from
    // it: 20 tests, 50 details, times of 16 bits, rows within the line.
    ReferenceCheck check = check_reference_file(ReferenceKind::details_data, data, shown(data));
    if (!check.facts.read) return cannot_prepare(shown(data) + ": " + check.problems.front().message);
    if (!check.problems.empty()) return refuse_input(check, shown(data), "DETAILS.ORI");
    const std::vector<DetailsTable>& tables = check.facts.tables;
    std::string failure;
    std::optional<std::vector<int32_t>> points = points_of_tests(*options.points, tables.size(), details_points, failure);
    if (!points) return cannot_prepare(failure);

    std::string reference = std::to_string(tables.size()) + "\r\n";
    for (size_t test = 0; test < tables.size(); ++test) {
        const DetailsTable& given = tables[test];
        const size_t n = given.detail_count;
        TimeTable table;
        table.n = static_cast<int>(n);
        for (size_t at = 0; at < given.times.size(); ++at) table.time[at / n][at % n] = static_cast<uint16_t>(given.times[at]);
        reference += std::to_string(n) + " " + std::to_string(least_possible_time(table).time) + " " +
                     std::to_string((*points)[test]) + "\r\n";
        for (size_t machine = 0; machine < n; ++machine) reference += joined(given.times, machine * n, n, ',') + "\r\n";
    }
    return write_and_check(options, target, reference, tests_written(tables.size()), watch);
}

int prepare_details_data(const PrepareOptions& options, InterruptionWatch& watch) {
    const fs::path reference = options.folder / "DETAILS.ORI", target = options.folder / "DETAILS.DAT";
    if (std::optional<std::string> failure = making_failure(options, reference, target)) return cannot_prepare(*failure);
    ReferenceCheck check = check_reference_file(ReferenceKind::details_reference, reference, shown(reference));
    if (!check.facts.read) return cannot_prepare(shown(reference) + ": " + check.problems.front().message);
    // A wrong optimum or points leave the tables as the jury meant them; the
    // check after writing still reports them.
    if (check.problems.size() > check.facts.header_value_problems) return refuse_input(check, shown(reference), "DETAILS.DAT");
    const std::vector<DetailsTable>& tables = check.facts.tables;
    std::string data = std::to_string(tables.size()) + "\r\n";
    for (const DetailsTable& table : tables) {
        const size_t n = table.detail_count;
        data += std::to_string(n) + "\r\n";
        for (size_t machine = 0; machine < n; ++machine) data += joined(table.times, machine * n, n, ' ') + "\r\n";
    }
    return write_and_check(options, target, data, tests_written(tables.size()), watch);
}

int prepare(const PrepareOptions& options, InterruptionWatch& watch) {
    if (std::optional<std::string> failure = folder_failure(options.folder)) return cannot_prepare(*failure);
    // The check after writing needs the task's checker: missing, it is
    // missed before anything is written.
    if (options.task != Task::abc && !find_judging_program(task_files(options.task).checker)) {
        return cannot_prepare("потрібна програма " + std::string(task_files(options.task).checker) +
                              ", але її немає ні поруч із jury, ні в PATH");
    }
    if (options.task == Task::sqroot) {
        if (options.from_reference) return cannot_prepare("--from-reference є лише в jury prepare details");
        if (!options.points) return cannot_prepare("jury prepare sqroot потребує --points");
        return prepare_sqroot(options, watch);
    }
    if (options.task != Task::details) return cannot_prepare("задача ABC не має еталонного файлу");
    if (options.from_reference == options.points.has_value()) {
        return cannot_prepare("jury prepare details потребує або --points, або --from-reference");
    }
    return options.from_reference ? prepare_details_data(options, watch) : prepare_details_reference(options, watch);
}

}  // namespace

int run_prepare(const PrepareOptions& options) {
    // Ctrl-C kills root_solver and the checkers, which run in sessions of
    // their own; the scratch folders and a temporary file are gone before
    // jury ends.
    InterruptionWatch watch;
    int exit_code;
    try {
        exit_code = prepare(options, watch);
    } catch (const fs::filesystem_error& failure) {
        exit_code = cannot_prepare(printable(failure.what(), 400));
    }
    watch.finish_if_interrupted();
    return exit_code;
}

// jury check: the reference files of a folder, each read as its program
// reads it; then root_solver's own lines for SQROOT.DAT compared with the
// answers of SQROOT.ORI, the tables of DETAILS.DAT with those of
// DETAILS.ORI, and a dry run of each checker on a correct answer.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>

#include "answers.h"
#include "check.h"
#include "commands.h"
#include "judging_programs.h"
#include "interruption.h"
#include "unattended_run.h"
#include "reference_checks.h"
#include "reference_reading.h"
#include "saved_names.h"
#include "root_solver_run.h"
#include "scratch_folder.h"
#include "score_report.h"
#include "system_reason.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The checkers judge at most 20 tests: the limit only keeps a broken
// program from holding the jury.
constexpr auto checker_time_limit = std::chrono::milliseconds(2min);

struct ReferenceSlot {
    ReferenceKind kind;
    std::string_view name;
    std::string_view program;  // the judging program it needs; "" for none
    fs::path path;
    std::string shown;
    bool present = false;
    SavedName saved;
    ReferenceCheck check;
    std::vector<ReferenceProblem> more;  // found across files and in the dry run, after the file's own
};

// A judging program that could not be started at all (no pipe, no process,
// not executable): jury's own failure, which ends the check with exit 2.
struct ProgramCannotStart {
    std::string message;
};

ProgramEnd run_judging_program(const fs::path& program, const ScratchFolder& scratch, std::chrono::milliseconds limit,
                               RunningPrograms& running) {
    ProgramEnd end = run_unattended(program, scratch.path(), limit, &running);
    if (end.kind == ProgramEnd::Kind::not_started) {
        throw ProgramCannotStart{"не вдалося запустити " + printable(program.string(), 400) + ": " +
                                 system_reason(end.start_error)};
    }
    return end;
}

// The next line of root_solver's SQROOT.SOL against the next answer line of
// SQROOT.ORI as copied: bytes up to CR, then its LF. Byte by byte, so that a
// line of any length costs no memory; the bytes around the first difference
// are kept for the message, from each line.
struct LineComparison {
    bool both_present = false;
    bool equal = true;
    uint64_t first_difference = 0;  // 1-based character
    LineExcerpt solver, answer;
};

LineComparison compare_next_line(std::streambuf& solver, std::streambuf& answers) {
    LineComparison comparison;
    using traits = std::char_traits<char>;
    int solver_byte = solver.sgetc(), answer_byte = answers.sgetc();
    if (solver_byte == traits::eof() || answer_byte == traits::eof()) return comparison;
    comparison.both_present = true;
    bool solver_ended = false, answer_ended = false;
    for (uint64_t position = 1;; ++position) {
        if (!solver_ended) {
            solver_byte = solver.sbumpc();
            solver_ended = solver_byte == traits::eof() || solver_byte == '\r';
        }
        if (!answer_ended) {
            answer_byte = answers.sbumpc();
            answer_ended = answer_byte == traits::eof() || answer_byte == '\r';
        }
        bool same = solver_ended == answer_ended && (solver_ended || solver_byte == answer_byte);
        if (!same && comparison.equal) {
            comparison.equal = false;
            comparison.first_difference = position;
        }
        if (comparison.equal) {
            if (!solver_ended) comparison.solver.add_before(static_cast<char>(solver_byte));
            if (!answer_ended) comparison.answer.add_before(static_cast<char>(answer_byte));
        } else {
            if (!solver_ended) comparison.solver.add_after(static_cast<char>(solver_byte));
            if (!answer_ended) comparison.answer.add_after(static_cast<char>(answer_byte));
        }
        if (solver_ended && answer_ended) break;
    }
    if (solver.sgetc() == '\n') solver.sbumpc();
    if (answers.sgetc() == '\n') answers.sbumpc();
    return comparison;
}

// The reference's copy in a scratch folder, for a program to run on; a
// file that cannot be copied now, though it was read, is a problem of its
// own.
bool copy_into(ReferenceSlot& slot, const fs::path& copy) {
    std::string failure;
    if (copy_reference(slot.path, copy, failure)) return true;
    slot.more.push_back({slot.shown, 0, "копія для запуску " + std::string(slot.program) + ": " + failure});
    return false;
}

// root_solver on a copy of SQROOT.DAT; its run-time error is a problem of
// the test it stopped at. Its SQROOT.SOL stays in the scratch folder.
void run_solver_on(ReferenceSlot& data, const fs::path& program, const ScratchFolder& scratch,
                   RunningPrograms& running) {
    RootSolverRun run = run_root_solver(data.path, program, scratch, running);
    if (run.end.kind == ProgramEnd::Kind::not_started) {
        throw ProgramCannotStart{"не вдалося запустити " + printable(program.string(), 400) + ": " +
                                 system_reason(run.end.start_error)};
    }
    if (!run.copy_failure.empty()) {
        data.more.push_back({data.shown, 0, "копія для запуску root_solver: " + run.copy_failure});
        return;
    }
    if (run.succeeded()) return;
    const std::vector<uint64_t>& lines = data.check.facts.data_test_lines;
    const uint64_t test = run.stopped_at_test;
    uint64_t line = test <= lines.size() ? lines[test - 1] : 0;
    data.more.push_back({data.shown, line, "root_solver зупиняється на тесті " + std::to_string(test) + ": " + describe_end(run.end)});
}

void compare_with_solver(ReferenceSlot& reference, const ReferenceSlot& data, const fs::path& solver_lines,
                         const fs::path& answer_lines) {
    const ReferenceFacts& facts = reference.check.facts;
    if (!facts.checker_stops && static_cast<int32_t>(data.check.facts.data_count) != facts.reference_count) {
        reference.more.push_back({reference.shown, facts.count_line,
                                  "кількість тестів " + std::to_string(facts.reference_count) +
                                      " не дорівнює кількості тестів у SQROOT.DAT (" +
                                      std::to_string(data.check.facts.data_count) + ")"});
    }
    std::ifstream solver(solver_lines, std::ios::binary), answers(answer_lines, std::ios::binary);
    if (!solver || !answers) return;
    for (size_t test = 1; test <= facts.answer_lines.size(); ++test) {
        LineComparison comparison = compare_next_line(*solver.rdbuf(), *answers.rdbuf());
        if (!comparison.both_present) break;
        if (comparison.equal) continue;
        reference.more.push_back({reference.shown, facts.answer_lines[test - 1],
                                  "відповідь тесту " + std::to_string(test) +
                                      " не збігається з рядком, який пише root_solver (перша відмінність у символі " +
                                      std::to_string(comparison.first_difference) + "): у файлі " +
                                      comparison.answer.quoted() + ", а root_solver пише " + comparison.solver.quoted()});
    }
}

// DETAILS.DAT is what the contestants read of the tests DETAILS.ORI judges:
// the same count and, test by test, the same tables. A table with a problem
// of its own is reported at that problem only.
void compare_details_tables(ReferenceSlot& data, const ReferenceSlot& reference) {
    const ReferenceFacts& given = data.check.facts;
    const ReferenceFacts& judged = reference.check.facts;
    const std::string there = " у " + std::string(reference.name);
    // A count that could not be read is reported at its own line already.
    if (given.details_count >= 0 && judged.details_count >= 0 && given.details_count != judged.details_count) {
        data.more.push_back({data.shown, given.count_line,
                             "кількість тестів " + std::to_string(given.details_count) + " не дорівнює кількості тестів" +
                                 there + " (" + std::to_string(judged.details_count) + ")"});
    }
    for (size_t test = 1; test <= std::min(given.tables.size(), judged.tables.size()); ++test) {
        const DetailsTable& ours = given.tables[test - 1];
        const DetailsTable& theirs = judged.tables[test - 1];
        if (ours.faulty || theirs.faulty) continue;
        const std::string what = "тест " + std::to_string(test) + ": ";
        if (ours.detail_count != theirs.detail_count) {
            data.more.push_back({data.shown, ours.line,
                                 what + "кількість деталей " + std::to_string(ours.detail_count) +
                                     " не дорівнює кількості деталей" + there + " (" +
                                     std::to_string(theirs.detail_count) + ", рядок " + std::to_string(theirs.line) + ")"});
            continue;
        }
        auto differ = std::mismatch(ours.times.begin(), ours.times.end(), theirs.times.begin());
        if (differ.first == ours.times.end()) continue;
        const size_t at = static_cast<size_t>(differ.first - ours.times.begin());
        const size_t machine = at / ours.detail_count, detail = at % ours.detail_count;
        data.more.push_back({data.shown, ours.row_lines[machine],
                             what + "верстат " + std::to_string(machine + 1) + ", деталь " + std::to_string(detail + 1) +
                                 ": час " + std::to_string(*differ.first) + " не дорівнює часу" + there + " (" +
                                 std::to_string(*differ.second) + ", рядок " + std::to_string(theirs.row_lines[machine]) + ")"});
    }
}

// The dry run's verdict: every test passed with the reference's points.
void judge_dry_run(ReferenceSlot& reference, const ProgramEnd& end, const std::vector<int>& expected) {
    const std::string prefix = "пробний запуск " + std::string(reference.program) + " на правильних відповідях: ";
    if (end.kind != ProgramEnd::Kind::exited || end.exit_code != 0) {
        reference.more.push_back({reference.shown, 0, prefix + describe_end(end)});
        return;
    }
    ScoreReport report = read_score_report(end.console_text);
    std::string fault;
    for (size_t test = 1; test <= std::min(report.test_points.size(), expected.size()) && fault.empty(); ++test) {
        if (report.test_points[test - 1] != expected[test - 1]) {
            fault = "тест " + std::to_string(test) + " отримав " + std::to_string(report.test_points[test - 1]) +
                    " балів замість " + std::to_string(expected[test - 1]);
        }
    }
    if (fault.empty() && report.test_points.size() != expected.size()) {
        fault = "зараховано тестів " + std::to_string(report.test_points.size()) + " з " + std::to_string(expected.size());
    }
    if (fault.empty() && !report.total) fault = "звіт без загальної суми";
    if (fault.empty()) return;
    for (const std::string& message : report.messages) fault += "; «" + printable(message, 200) + "»";
    reference.more.push_back({reference.shown, 0, prefix + fault});
}

void dry_run_sqroot(ReferenceSlot& reference, const fs::path& checker, const ScratchFolder& scratch,
                    RunningPrograms& running) {
    if (!copy_into(reference, scratch.path() / "SQROOT.ORI")) return;
    const ReferenceFacts& facts = reference.check.facts;
    // Every test the count promises, those past the end of the file worth
    // 0 as root_checker reads them; over 20 it stops at test 21, which the
    // count's own line already says.
    std::vector<int> expected(facts.points.begin(), facts.points.end());
    expected.resize(static_cast<size_t>(std::max(facts.reference_count, 0)), 0);
    judge_dry_run(reference, run_judging_program(checker, scratch, checker_time_limit, running), expected);
}

void dry_run_details(ReferenceSlot& reference, const fs::path& checker, const ScratchFolder& scratch,
                     RunningPrograms& running) {
    if (!copy_into(reference, scratch.path() / "DETAILS.ORI")) return;
    const ReferenceFacts& facts = reference.check.facts;
    {
        std::ofstream answers(scratch.path() / "DETAILS.SOL", std::ios::binary);
        write_details_answers(facts.details_tests, answers);
    }
    std::vector<int> expected;
    for (const DetailsTestRead& test : facts.details_tests) expected.push_back(test.points);
    judge_dry_run(reference, run_judging_program(checker, scratch, checker_time_limit, running), expected);
}

std::string shown_name(std::string_view name) { return printable(name, 200); }

}  // namespace

void print_problem(const ReferenceProblem& problem) {
    std::cout << printable(problem.path, problem.path.size());
    if (problem.line != 0) std::cout << ':' << problem.line;
    std::cout << ": " << problem.message << '\n';
}

namespace {

// The names are notes on standard error, where the summary goes, not
// problems: a file taken in another case is opened on the programs' own
// platform, and a folder need not hold every reference.
void say_names_taken(std::span<const ReferenceSlot> slots) {
    for (const ReferenceSlot& slot : slots) {
        if (slot.saved.found == SavedName::Found::other_case) {
            std::cerr << printable(slot.shown, slot.shown.size()) << ": "
                      << other_case_note(slot.saved, slot.name, shown_name) << '\n';
        } else if (slot.saved.found == SavedName::Found::none && !names_not_taken(slot.saved, shown_name).empty()) {
            std::cerr << printable(slot.shown, 400) << ": " << missing_file_note(slot.saved, slot.name, shown_name)
                      << '\n';
        }
    }
}

// Each file's problems in the order of their lines, those of no line last;
// how many there were.
size_t print_problems(std::span<ReferenceSlot> slots) {
    size_t problem_count = 0;
    for (ReferenceSlot& slot : slots) {
        std::vector<ReferenceProblem> all = std::move(slot.check.problems);
        all.insert(all.end(), slot.more.begin(), slot.more.end());
        std::stable_sort(all.begin(), all.end(), [](const ReferenceProblem& a, const ReferenceProblem& b) {
            return (a.line == 0 ? UINT64_MAX : a.line) < (b.line == 0 ? UINT64_MAX : b.line);
        });
        for (const ReferenceProblem& problem : all) print_problem(problem);
        problem_count += all.size();
    }
    std::cout.flush();
    return problem_count;
}

int check_folder(const CheckOptions& options, InterruptionWatch& watch) {
    const fs::path folder = options.folder.value_or(fs::path("."));
    if (std::optional<std::string> failure = folder_failure(folder)) {
        std::cerr << options.said_as << ": " << *failure << '\n';
        return exit_cannot_work;
    }
    ReferenceSlot slots[] = {
        {ReferenceKind::sqroot_data, "SQROOT.DAT", "root_solver", {}, {}, false, {}, {}, {}},
        {ReferenceKind::sqroot_reference, "SQROOT.ORI", "root_checker", {}, {}, false, {}, {}, {}},
        {ReferenceKind::details_reference, "DETAILS.ORI", "details_checker", {}, {}, false, {}, {}, {}},
        {ReferenceKind::details_data, "DETAILS.DAT", "", {}, {}, false, {}, {}, {}},
    };
    constexpr size_t slot_count = std::size(slots);
    constexpr Task slot_task[slot_count] = {Task::sqroot, Task::sqroot, Task::details, Task::details};
    ReferenceSlot& data = slots[0];
    ReferenceSlot& sqroot = slots[1];
    ReferenceSlot& details = slots[2];
    ReferenceSlot& details_data = slots[3];

    bool any_present = false;
    std::string near_names;  // of the files not there: names found that were not taken
    std::optional<fs::path> programs[slot_count];
    for (size_t i = 0; i < slot_count; ++i) {
        ReferenceSlot& slot = slots[i];
        if (options.task && *options.task != slot_task[i]) continue;
        slot.saved = find_saved_name(folder, slot.name);
        slot.present = slot.saved.found != SavedName::Found::none;
        slot.path = folder / (slot.present ? slot.saved.name : std::string(slot.name));
        slot.shown = options.folder ? slot.path.string() : slot.path.filename().string();
        any_present = any_present || slot.present;
        if (!slot.present) near_names += names_not_taken(slot.saved, shown_name);
        if (!slot.present || slot.program.empty()) continue;
        programs[i] = find_judging_program(slot.program);
        if (!programs[i]) {
            std::cerr << options.said_as << ": для " << slot.name << " потрібна програма " << slot.program
                      << ", але її немає ні поруч із jury, ні в PATH\n";
            return exit_cannot_work;
        }
    }
    // ABC has no reference: nothing to prove.
    if (options.task == Task::abc) return exit_all_well;
    if (!any_present) {
        std::cerr << options.said_as << ": у теці «" << printable(folder.string(), 200) << "» немає жодного з файлів "
                  << (options.task == Task::sqroot    ? "SQROOT.DAT, SQROOT.ORI"
                      : options.task == Task::details ? "DETAILS.ORI, DETAILS.DAT"
                                                      : "SQROOT.DAT, SQROOT.ORI, DETAILS.ORI, DETAILS.DAT")
                  << near_names << '\n';
        return exit_cannot_work;
    }

    say_names_taken(slots);

    bool any_read = false;
    for (ReferenceSlot& slot : slots) {
        if (!slot.present) continue;
        slot.check = check_reference_file(slot.kind, slot.path, slot.shown);
        any_read = any_read || slot.check.facts.read;
    }

    if (details.check.facts.read && details_data.check.facts.read) compare_details_tables(details_data, details);

    // Everything from here works on copies in private scratch folders.
    std::optional<ScratchFolder> solver_folder, sqroot_folder, details_folder;
    if (data.check.facts.read && !data.check.facts.solver_stops) {
        solver_folder.emplace();
        run_solver_on(data, *programs[0], *solver_folder, watch.running());
    }
    if (sqroot.check.facts.read) {
        sqroot_folder.emplace();
        const fs::path answers = sqroot_folder->path() / "SQROOT.SOL";
        {
            std::ofstream out(answers, std::ios::binary);
            std::string failure;
            write_reference_answers(sqroot.path, out, failure);
        }
        if (solver_folder) compare_with_solver(sqroot, data, solver_folder->path() / "SQROOT.SOL", answers);
        // A reference the checker stops on is reported at its line already.
        if (!sqroot.check.facts.checker_stops) dry_run_sqroot(sqroot, *programs[1], *sqroot_folder, watch.running());
    }
    if (details.check.facts.read && details.check.facts.details_complete) {
        details_folder.emplace();
        dry_run_details(details, *programs[2], *details_folder, watch.running());
    }

    // An interrupted run reports nothing: its programs were killed, and the
    // scratch folders go on the way out.
    if (watch.interrupted()) return exit_cannot_work;

    const size_t problem_count = print_problems(slots);
    if (!any_read) return exit_cannot_work;
    if (problem_count == 0) {
        if (options.summary_when_clean) std::cerr << options.said_as << ": проблем не знайдено\n";
        return exit_all_well;
    }
    std::cerr << options.said_as << ": знайдено проблем: " << problem_count << '\n';
    return exit_problems_found;
}

}  // namespace

// jury's own failures end the check with exit 2 and a line, whichever
// command runs it.
int check_reference_folder(const CheckOptions& options, InterruptionWatch& watch) {
    try {
        return check_folder(options, watch);
    } catch (const fs::filesystem_error& failure) {
        if (std::string_view(failure.what()).find("scratch folder") != std::string_view::npos) {
            std::cerr << options.said_as << ": не вдалося зробити тимчасову теку в " << printable(failure.path1().string(), 400)
                      << ": " << system_reason(failure.code().value()) << '\n';
        } else {
            std::cerr << options.said_as << ": " << printable(failure.what(), 400) << '\n';
        }
    } catch (const ProgramCannotStart& failure) {
        std::cerr << options.said_as << ": " << failure.message << '\n';
    }
    return exit_cannot_work;
}

int run_check(const CheckOptions& options) {
    // Ctrl-C kills root_solver and the checkers, which run in sessions of
    // their own, and the scratch folders are gone before jury ends.
    InterruptionWatch watch;
    const int exit_code = check_reference_folder(options, watch);
    watch.finish_if_interrupted();
    return exit_code;
}

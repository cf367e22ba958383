// jury solve: a correct answer file for a task, made from the folder's
// reference, on standard output with CR LF line ends.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "answers.h"
#include "commands.h"
#include "judging_programs.h"
#include "interruption.h"
#include "unattended_run.h"
#include "reference_checks.h"
#include "reference_reading.h"
#include "root_solver_run.h"
#include "saved_names.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

int cannot_solve(const std::string& why) {
    std::cerr << "jury solve: " << why << '\n';
    return exit_cannot_work;
}

std::string shown(const SolveOptions& options, std::string_view name) {
    return printable((options.folder ? *options.folder / name : fs::path(name)).string(), 400);
}

// The lines root_solver writes for SQROOT.DAT, run on a copy.
int solve_in_scratch_folder(const SolveOptions& options, const fs::path& data, InterruptionWatch& watch) {
    std::optional<fs::path> solver = find_judging_program("root_solver");
    if (!solver) return cannot_solve("потрібна програма root_solver, але її немає ні поруч із jury, ні в PATH");
    ScratchFolder scratch;
    RootSolverRun run = run_root_solver(data, *solver, scratch, watch.running());
    if (!run.copy_failure.empty()) return cannot_solve(shown(options, "SQROOT.DAT") + ": " + run.copy_failure);
    if (watch.interrupted()) return exit_cannot_work;
    if (!run.succeeded()) return cannot_solve("root_solver на " + shown(options, "SQROOT.DAT") + ": " + describe_end(run.end));
    // For 0 tests root_solver writes nothing at all, and no answer is the
    // right answer.
    std::ifstream lines(scratch.path() / "SQROOT.SOL", std::ios::binary);
    char block[8192];
    while (lines.read(block, sizeof block) || lines.gcount() > 0) std::cout.write(block, lines.gcount());
    return exit_all_well;
}

int solve_from_data(const SolveOptions& options, const fs::path& data) {
    // Ctrl-C kills root_solver, which runs in a session of its own, and the
    // scratch folder is gone before jury ends.
    InterruptionWatch watch;
    int exit_code = solve_in_scratch_folder(options, data, watch);
    watch.finish_if_interrupted();
    return exit_code;
}

// The reference file by its name in any case, as jury check finds it; one
// taken in another case is named on standard error.
std::optional<fs::path> reference_in(const SolveOptions& options, const fs::path& folder, std::string_view name) {
    const SavedName saved = find_saved_name(folder, name);
    if (saved.found == SavedName::Found::none) return std::nullopt;
    if (saved.found == SavedName::Found::other_case) {
        std::cerr << "jury solve: " << shown(options, saved.name) << ": "
                  << other_case_note(saved, name, [](std::string_view text) { return printable(text, 200); }) << '\n';
    }
    return folder / saved.name;
}

int solve_sqroot(const SolveOptions& options, const fs::path& folder) {
    if (std::optional<fs::path> reference = reference_in(options, folder, "SQROOT.ORI")) {
        // First read as root_checker reads it: a reference it stops on, or
        // one that ends before the tests its count promises, gives the
        // answers only up to there and says where.
        ReferenceCheck check = check_reference_file(ReferenceKind::sqroot_reference, *reference, shown(options, "SQROOT.ORI"));
        if (!check.facts.read) return cannot_solve(shown(options, "SQROOT.ORI") + ": " + check.problems.front().message);
        std::string failure;
        if (!write_reference_answers(*reference, std::cout, failure)) {
            return cannot_solve(shown(options, "SQROOT.ORI") + ": " + failure);
        }
        const size_t promised = static_cast<size_t>(std::max(check.facts.reference_count, 0));
        if (check.facts.checker_stops || check.facts.answer_lines.size() < promised) {
            std::cout.flush();
            std::string where = shown(options, "SQROOT.ORI");
            std::string why = "root_checker не може прочитати файл (див. jury check)";
            for (const ReferenceProblem& problem : check.problems) {
                if (problem.line == 0) continue;
                where = shown(options, "SQROOT.ORI") + ":" + std::to_string(problem.line);
                why = problem.message;
            }
            return cannot_solve(where + ": " + why + "; відповіді є лише для тестів до цього місця");
        }
        return exit_all_well;
    }
    if (std::optional<fs::path> data = reference_in(options, folder, "SQROOT.DAT")) return solve_from_data(options, *data);
    return cannot_solve("у теці немає ні SQROOT.ORI, ні SQROOT.DAT");
}

int solve_details(const SolveOptions& options, const fs::path& folder) {
    const std::optional<fs::path> reference = reference_in(options, folder, "DETAILS.ORI");
    if (!reference) return cannot_solve("у теці немає DETAILS.ORI");
    ReferenceCheck check = check_reference_file(ReferenceKind::details_reference, *reference, shown(options, "DETAILS.ORI"));
    if (!check.facts.read) return cannot_solve(shown(options, "DETAILS.ORI") + ": " + check.problems.front().message);
    write_details_answers(check.facts.details_tests, std::cout);
    if (!check.facts.details_complete) {
        return cannot_solve(shown(options, "DETAILS.ORI") + ": тест " + std::to_string(check.facts.details_tests.size() + 1) +
                            " неможливо прочитати так, як його читає details_checker (див. jury check); відповіді є лише для тестів до нього");
    }
    return exit_all_well;
}

}  // namespace

int run_solve(const SolveOptions& options) {
    const fs::path folder = options.folder.value_or(fs::path("."));
    if (options.task == Task::abc) {
        std::cout << abc_answer() << "\r\n";
        return exit_all_well;
    }
    if (std::optional<std::string> failure = folder_failure(folder)) return cannot_solve(*failure);
    try {
        return options.task == Task::sqroot ? solve_sqroot(options, folder) : solve_details(options, folder);
    } catch (const fs::filesystem_error& failure) {
        return cannot_solve(printable(failure.what(), 400));
    }
}

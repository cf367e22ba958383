// jury contest: a whole contest folder judged into one standings table.
// The reference files of every task are checked first, as jury check does;
// then every contestant of room/ is judged in every task exactly as jury
// judge judges, all runs in one pool of workers; the totals are added and
// ranked, and the standings go to standard output and to the files asked
// for. With submissions = "programs" in contest.toml (for the contest or a
// task), each contestant's program for a task is compiled and run in the
// sandbox as jury run does it, and the answer file it writes is judged
// instead of one handed in. Every file's bytes are made before any is
// written, so the writes come last and quick, none once a signal came.
// Per task, submissions = "either" runs the program of those who handed one
// in and judges the answer file of the others. appeals.toml, beside
// contest.toml, changes results after judging; --compare lists what moved
// since standings written earlier.
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "check.h"
#include "contestant_program.h"
#include "commands.h"
#include "contest_settings.h"
#include "interruption.h"
#include "box_cgroup.h"
#include "judging.h"
#include "output_file.h"
#include "program_runs.h"
#include "progress_line.h"
#include "ranking.h"
#include "reference_checks.h"
#include "standings.h"
#include "standings_changes.h"
#include "standings_page.h"
#include "standings_text.h"
#include "standings_xlsx.h"
#include "system_reason.h"
#include "visible_text.h"

namespace fs = std::filesystem;

namespace {

void say_error(const std::string& text) { std::cerr << "jury contest: " << text << '\n'; }

// The columns of the terminal the descriptor is, none when it is not one.
std::optional<int> terminal_width(int descriptor) {
    if (isatty(descriptor) != 1) return std::nullopt;
    winsize size{};
    if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

// A task of the contest and its folder.
struct TaskFolder {
    Task task = Task::sqroot;
    fs::path path;
};

// The reference's points of each test as the checker keeps them, one per
// column the results have.
ContestTask contest_task(const Judging& judging, int abc_points) {
    ContestTask task;
    task.task = judging.task;
    if (judging.task == Task::abc) {
        task.maximum = abc_points;
        return task;
    }
    const bool sqroot = judging.task == Task::sqroot;
    // Where the judging read it: a file saved in another case too.
    const fs::path& reference = judging.reference_path;
    ReferenceCheck read = check_reference_file(sqroot ? ReferenceKind::sqroot_reference : ReferenceKind::details_reference,
                                               reference, reference.string());
    if (sqroot) task.test_points.assign(read.facts.points.begin(), read.facts.points.end());
    else for (const DetailsTestRead& test : read.facts.details_tests) task.test_points.push_back(test.points);
    task.test_points.resize(static_cast<size_t>(judging.test_columns), 0);
    for (int points : task.test_points) task.maximum += std::max(0, points);
    return task;
}

// The contestants: every folder in room/, by name. Anything else there is
// named and skipped, and no symlink is followed out of the contest.
std::optional<std::vector<std::string>> contestants_in(const fs::path& room) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(room, error);
    if (error) {
        say_error("не вдалося прочитати теку " + shown_path(room) + ": " + system_reason(error.value()));
        return std::nullopt;
    }
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (entry.symlink_status(error).type() == fs::file_type::directory) names.push_back(name);
        else say_error("пропущено " + shown_path(room / name) + ": це не тека учасника");
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes of one file; why not, when it cannot be made.
std::optional<std::string> make_output(MadeOutput& output, const ContestResults& results) {
    const std::string_view option = output.option;
    if (option == "--xlsx") {
        return workbook_bytes([&](const fs::path& file, std::string& failure) {
            return write_standings_xlsx(file, results, failure);
        }, output.path, output.bytes);
    }
    std::ostringstream text;
    if (option == "--csv") write_standings_csv(text, results);
    else if (option == "--json") write_standings_json(text, results);
    else write_standings_page(text, results);
    output.bytes = std::move(text).str();
    return std::nullopt;
}

// Every file's bytes, each made by a thread of its own (they only read the
// results); false, said, when one cannot be made.
bool make_outputs(std::vector<MadeOutput>& outputs, const ContestResults& results) {
    std::vector<std::optional<std::string>> failures(outputs.size());
    std::vector<std::thread> makers;
    for (size_t k = 0; k < outputs.size(); ++k) {
        makers.emplace_back([&, k] { failures[k] = make_output(outputs[k], results); });
    }
    for (std::thread& maker : makers) maker.join();
    for (const std::optional<std::string>& failure : failures) {
        if (!failure) continue;
        say_error(*failure);
        return false;
    }
    return true;
}

// The contest's task folders, in the order sqroot, details, abc; none, said,
// when the contest folder, its room/ or every task folder is missing.
std::optional<std::vector<TaskFolder>> task_folders_of(const fs::path& contest) {
    std::error_code error;
    fs::file_status status = fs::status(contest, error);
    if (!fs::exists(status)) {
        say_error("немає теки змагання " + shown_path(contest));
        return std::nullopt;
    }
    if (!fs::is_directory(status)) {
        say_error(shown_path(contest) + " не є текою змагання");
        return std::nullopt;
    }
    const fs::path room = contest / "room";
    if (fs::symlink_status(room, error).type() != fs::file_type::directory) {
        say_error("у теці змагання " + shown_path(contest) + " немає теки room/ з теками учасників");
        return std::nullopt;
    }
    std::vector<TaskFolder> task_folders;
    for (Task task : {Task::sqroot, Task::details, Task::abc}) {
        const fs::path folder = contest / std::string(task_files(task).name);
        const fs::file_type type = fs::symlink_status(folder, error).type();
        if (type == fs::file_type::not_found) continue;
        if (type != fs::file_type::directory) {
            say_error(shown_path(folder) + " не є текою задачі");
            return std::nullopt;
        }
        task_folders.push_back({task, folder});
    }
    if (task_folders.empty()) {
        say_error("у теці змагання " + shown_path(contest) + " немає жодної теки задачі (sqroot, details, abc)");
        return std::nullopt;
    }
    return task_folders;
}

// What the jury wrote down beside the tasks.
struct JuryFiles {
    ContestSettings settings;                              // contest.toml
    std::vector<Appeal> appeals;                           // appeals.toml
    std::optional<std::vector<EarlierStanding>> earlier;   // --compare's standings
};

// Every file the jury wrote down; none, said, when one cannot be read.
std::optional<JuryFiles> read_jury_files(const ContestOptions& options) {
    const fs::path& contest = options.contest_folder;
    std::string failure;
    std::optional<ContestSettings> settings = read_contest_settings(contest / "contest.toml", failure);
    if (!settings) {
        say_error(failure);
        return std::nullopt;
    }
    std::optional<std::vector<Appeal>> appeals = read_appeals(contest / "appeals.toml", failure);
    if (!appeals) {
        say_error(failure);
        return std::nullopt;
    }
    std::optional<std::vector<EarlierStanding>> earlier;
    if (options.compare_file) {
        earlier = read_earlier_standings(*options.compare_file, failure);
        if (!earlier) {
            say_error(failure);
            return std::nullopt;
        }
    }
    return JuryFiles{std::move(*settings), std::move(*appeals), std::move(earlier)};
}

// The files asked for, their bytes still to be made; none, said, when one
// would be written where it may not.
std::optional<std::vector<MadeOutput>> outputs_asked(const ContestOptions& options) {
    const std::vector<RequestedOutput> requested = {{"--csv", options.csv_file}, {"--json", options.json_file},
                                                    {"--html", options.html_file}, {"--xlsx", options.xlsx_file}};
    // Nothing is written inside the contest folder, where a file could take
    // the place of a contestant's or the jury's own.
    if (std::optional<std::string> failure =
            requested_outputs_failure(requested, {options.contest_folder}, "теці змагання")) {
        say_error(*failure);
        return std::nullopt;
    }
    std::vector<MadeOutput> outputs;
    for (const RequestedOutput& output : requested) {
        if (output.path) outputs.push_back({output.option, *output.path, {}});
    }
    return outputs;
}

// The reference files of every task, as jury check proves them:
// exit_all_well when every one passes.
int check_references(const std::vector<TaskFolder>& task_folders, InterruptionWatch& watch) {
    bool problems = false;
    for (const TaskFolder& folder : task_folders) {
        CheckOptions check{folder.path, folder.task};
        check.said_as = "jury check (" + std::string(task_files(folder.task).name) + ")";
        int checked = check_reference_folder(check, watch);
        watch.finish_if_interrupted();
        if (checked == exit_cannot_work) return exit_cannot_work;
        problems = problems || checked == exit_problems_found;
    }
    if (problems) {
        say_error("еталонні файли мають проблеми, учасників не перевірено "
                  "(--skip-reference-check перевіряє все одно)");
        return exit_problems_found;
    }
    return exit_all_well;
}

// How each task is judged. Each task mends its answers as the command line,
// then the task's table, then the contest's settings say; line ends none of
// them names are those of what is judged, a file handed in or a program's
// answer, so each task has a judging of either kind. The judgings point at
// their limits here, so this stays where it was made.
struct TaskJudgings {
    std::vector<Judging> judgings, program_judgings;
    std::vector<JudgeOptions> limits, program_limits;
    std::vector<Submissions> submissions;
    std::vector<ProgramRuns> program_runs;
    // The sandbox tried and the compilers found once for every task; the
    // runs point to it, so it stays where it is.
    std::unique_ptr<RunMachine> machine;
    // Per task and contestant: whether that contestant's program is run.
    std::vector<std::vector<bool>> runs_program;
};

// The contest's title, date and what is said in every output.
ContestResults results_heading(const ContestSettings& settings, const ContestOptions& options) {
    ContestResults results;
    results.title = settings.title;
    results.date = settings.date;
    results.abc_points = settings.abc_points;
    results.reference_check_skipped = options.skip_reference_check;
    results.sandboxed = options.sandboxed;
    return results;
}

// Each task's judgings, and its entry in the results; false, said, when a
// task cannot be judged.
bool prepare_task_judgings(TaskJudgings& how, const std::vector<TaskFolder>& task_folders,
                           const ContestSettings& settings, const ContestOptions& options, InterruptionWatch& watch,
                           ToolFailure& tool_failure, ContestResults& results) {
    how.judgings.resize(task_folders.size());
    how.program_judgings.resize(task_folders.size());
    how.limits.resize(task_folders.size());
    how.program_limits.resize(task_folders.size());
    how.submissions.resize(task_folders.size());
    for (size_t t = 0; t < task_folders.size(); ++t) {
        const Task task = task_folders[t].task;
        const std::string task_name(task_files(task).name);
        const TaskSettings& own = settings.tasks[static_cast<size_t>(task)];
        const RepairSetting repair = merged_repair({&options.repair, &own.repair, &settings.repair});
        how.limits[t].repair = repair_done(repair, default_line_ends(false));
        how.limits[t].time_limit_seconds = options.time_limit_seconds;
        how.limits[t].max_size = options.max_size;
        how.program_limits[t] = how.limits[t];
        how.program_limits[t].repair = repair_done(repair, default_line_ends(true));
        how.submissions[t] = settings.submissions_of(task);
        Judging& judging = how.judgings[t];
        if (std::optional<std::string> why = prepare_judging(judging, task, task_folders[t].path)) {
            say_error(task_name + ": " + *why);
            return false;
        }
        judging.options = &how.limits[t];
        judging.watch = &watch;
        judging.failure = &tool_failure;
        how.program_judgings[t] = judging;
        how.program_judgings[t].options = &how.program_limits[t];
        results.tasks.push_back(contest_task(judging, settings.abc_points));
        results.tasks.back().submissions = how.submissions[t] == Submissions::answers    ? "answers"
                                           : how.submissions[t] == Submissions::programs ? "programs"
                                                                                         : "either";
    }
    return true;
}

// Whose programs are run in each task, and each such task's runs set up;
// false, said, when they cannot be.
bool prepare_task_program_runs(TaskJudgings& how, const std::vector<TaskFolder>& task_folders, const fs::path& room,
                               const std::vector<std::string>& contestants, const ContestSettings& settings,
                               const ContestOptions& options, ContestResults& results) {
    const std::vector<Submissions>& submissions = how.submissions;
    std::vector<ProgramRuns>& program_runs = how.program_runs;
    std::vector<std::vector<bool>>& runs_program = how.runs_program;
    program_runs.resize(task_folders.size());
    runs_program.assign(task_folders.size(), std::vector<bool>(contestants.size(), false));
    how.machine = std::make_unique<RunMachine>(options.sandboxed);
    for (size_t t = 0; t < task_folders.size(); ++t) {
        if (submissions[t] == Submissions::answers) continue;
        const Task task = task_folders[t].task;
        const std::string task_name(task_files(task).name);
        std::vector<fs::path> folders;
        for (size_t c = 0; c < contestants.size(); ++c) {
            const fs::path folder = room / contestants[c];
            runs_program[t][c] = submissions[t] == Submissions::programs || !find_programs(folder, task_name).found.empty();
            if (runs_program[t][c]) folders.push_back(folder);
        }
        if (folders.empty()) continue;  // "either", and nobody handed in a program
        results.programs_run = true;
        results.usage_per_process = cgroup_places().kind == CgroupKind::none;
        if (std::optional<std::string> why = prepare_program_runs(program_runs[t], *how.machine, task, task_folders[t].path,
                                                                  folders, settings.tasks[static_cast<size_t>(task)].limits)) {
            say_error(task_name + ": " + *why);
            return false;
        }
        program_runs[t].wall_limit_named = "wall_limit у [" + task_name + "] contest.toml";
    }
    return true;
}

// One contestant's row in one task: the answer file handed in judged, or
// the contestant's program run and what it wrote judged.
ContestantResult judge_in_task(const TaskJudgings& how, size_t t, const fs::path& folder, const std::string& contestant,
                               bool runs_program) {
    const std::string answer(how.judgings[t].files.answer_file);
    if (!runs_program) {
        ContestantResult row = judge_contestant(how.judgings[t], folder);
        if (how.submissions[t] == Submissions::either) {
            row.notes.insert(row.notes.begin(), "програми немає: перевірено надісланий файл " + answer);
        }
        return row;
    }
    ContestantResult row = run_contestant_program(how.program_runs[t], how.program_judgings[t], folder);
    row.contestant = contestant;
    // What counts is what the program writes.
    std::error_code ignored;
    if (fs::symlink_status(folder / answer, ignored).type() != fs::file_type::not_found) {
        row.notes.push_back(answer + " поруч із програмою не взято: перевірено те, що записала програма");
    } else if (how.submissions[t] == Submissions::either) {
        row.notes.insert(row.notes.begin(), "перевірено програму" +
                                                (row.run && !row.run->program.empty()
                                                     ? " " + row.run->program
                                                     : std::string()));
    }
    return row;
}

// Every contestant in every task, in one pool of workers, the progress line
// counting along.
void judge_everyone(const TaskJudgings& how, const std::vector<TaskFolder>& task_folders, const fs::path& room,
                    const std::vector<std::string>& contestants, size_t jobs, ContestResults& results) {
    results.standings.resize(contestants.size());
    for (size_t c = 0; c < contestants.size(); ++c) {
        results.standings[c].contestant = contestants[c];
        results.standings[c].tasks.resize(task_folders.size());
    }
    std::vector<std::string> names;
    for (const TaskFolder& folder : task_folders) names.emplace_back(task_files(folder.task).name);
    ProgressLine progress(isatty(STDERR_FILENO) == 1, names, std::vector<size_t>(task_folders.size(), contestants.size()));
    // Contestant by contestant, so that every task's count moves along.
    const size_t runs = contestants.size() * task_folders.size();
    run_in_pool(jobs, runs, [&] { return how.judgings[0].stopped(); }, [&](size_t run) {
        const size_t c = run / task_folders.size(), t = run % task_folders.size();
        results.standings[c].tasks[t] = judge_in_task(how, t, room / contestants[c], contestants[c], how.runs_program[t][c]);
        progress.count_done(t);
    });
    progress.finish();
}

// ABC in points, the appeals, the sums and places.
void settle_standings(const std::vector<Appeal>& appeals, int abc_points, ContestResults& results) {
    for (Standing& standing : results.standings) {
        for (size_t t = 0; t < results.tasks.size(); ++t) {
            ContestantResult& task = standing.tasks[t];
            if (results.tasks[t].task == Task::abc && task.total) task.total = *task.total * abc_points;
        }
    }
    apply_appeals(appeals, results);
    results.provisional = !rank_standings(results.standings);
}

// The table, then the files; none once a signal came.
int write_results(std::vector<MadeOutput>& outputs, const ContestResults& results,
                  const std::optional<std::vector<EarlierStanding>>& earlier, const ContestOptions& options,
                  InterruptionWatch& watch) {
    if (!make_outputs(outputs, results)) return exit_cannot_work;
    watch.finish_if_interrupted();
    write_standings_table(std::cout, results, terminal_width(STDOUT_FILENO));
    if (earlier) write_changes(std::cout, *earlier, results, visible_text(options.compare_file->string()));
    std::cout.flush();
    int exit_code = results.provisional ? exit_problems_found : exit_all_well;
    if (!write_made_outputs(outputs, [&] { return watch.interrupted(); }, say_error)) exit_code = exit_cannot_work;
    return exit_code;
}

int judge_contest(const ContestOptions& options, InterruptionWatch& watch) {
    std::optional<std::vector<TaskFolder>> task_folders = task_folders_of(options.contest_folder);
    if (!task_folders) return exit_cannot_work;
    std::optional<JuryFiles> jury_files = read_jury_files(options);
    if (!jury_files) return exit_cannot_work;
    const ContestSettings& settings = jury_files->settings;
    std::optional<std::vector<MadeOutput>> outputs = outputs_asked(options);
    if (!outputs) return exit_cannot_work;
    const fs::path room = options.contest_folder / "room";
    std::optional<std::vector<std::string>> contestants = contestants_in(room);
    if (!contestants) return exit_cannot_work;

    if (!options.skip_reference_check) {
        if (int checked = check_references(*task_folders, watch); checked != exit_all_well) return checked;
    }

    ToolFailure tool_failure;
    TaskJudgings how;
    ContestResults results = results_heading(settings, options);
    if (!prepare_task_judgings(how, *task_folders, settings, options, watch, tool_failure, results)) {
        return exit_cannot_work;
    }
    // Appeals name contestants, tasks and tests the contest has: known now,
    // so a wrong entry stops the run before the judging's long wait.
    if (std::optional<std::string> why = appeals_failure(jury_files->appeals, options.contest_folder / "appeals.toml",
                                                         *contestants, results.tasks)) {
        say_error(*why);
        return exit_cannot_work;
    }
    if (!prepare_task_program_runs(how, *task_folders, room, *contestants, settings, options, results)) {
        return exit_cannot_work;
    }
    judge_everyone(how, *task_folders, room, *contestants, options.jobs, results);
    watch.finish_if_interrupted();
    if (tool_failure.happened()) {
        say_error(tool_failure.message() + "; перевірку зупинено, таблиці немає");
        return exit_cannot_work;
    }

    settle_standings(jury_files->appeals, settings.abc_points, results);
    return write_results(*outputs, results, jury_files->earlier, options, watch);
}

}  // namespace

int run_contest(const ContestOptions& options) {
    // Ctrl-C, SIGTERM and SIGHUP kill the checkers; the scratch folders and
    // any temporary output file are gone before jury ends by the signal.
    InterruptionWatch watch;
    int exit_code = exit_cannot_work;
    try {
        exit_code = judge_contest(options, watch);
    } catch (const fs::filesystem_error& failure) {
        say_error(visible_text(failure.what(), 400));
    }
    watch.finish_if_interrupted();
    return exit_code;
}

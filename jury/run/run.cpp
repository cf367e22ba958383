// jury run: each contestant's program for a task is found in the
// contestant's folder, compiled in the sandbox, and run there in a fresh
// scratch folder that holds only the task's input file and the program,
// under limits of CPU time, wall time, memory, file size, processes and open
// files. A program that ended well has its answer file judged exactly as
// jury judge judges a handed-in one; any other end is the row's verdict.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "answer_intake.h"
#include "box_cgroup.h"
#include "commands.h"
#include "contestant_program.h"
#include "judging.h"
#include "output_file.h"
#include "program_runs.h"
#include "room_judging.h"
#include "sandbox.h"
#include "scratch_folder.h"
#include "system_reason.h"
#include "unattended_run.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t mebibyte = 1u << 20;
// Each process may reserve this much address space beyond the memory limit,
// so that a program that goes over the limit is seen over it (its peak
// memory) rather than refused its allocation, while the machine stays safe.
constexpr std::uint64_t address_space_headroom = std::uint64_t{1} << 30;
// The box's own processes beside the program's (bubblewrap's two,
// limited_run), which its cgroup's process limit counts too.
constexpr int box_processes = 4;
// The cgroup's memory limit lies this far above the run's, so that a
// program that goes over it is seen over it (its peak) before the kernel
// kills it at the cgroup's limit.
constexpr std::uint64_t box_memory_headroom = 16 * mebibyte;
// The box is stopped once all its processes together have used this much
// CPU time: past the next whole second of the limit, where RLIMIT_CPU stops
// a single process first (with SIGXCPU, its verdict's own words), and a
// quarter of a second more for the reading of its CPU time to lag.
double box_cpu_stop(double cpu_seconds) { return std::ceil(cpu_seconds) + 0.25; }
constexpr double compile_seconds = 30;
constexpr std::uint64_t compile_memory = std::uint64_t{1} << 30;
constexpr std::uint64_t compile_output = 64 * mebibyte;
// A source or a program handed in larger than this is not taken.
constexpr std::uintmax_t largest_program = 64 * mebibyte;

std::string_view input_file_of(Task task) {
    switch (task) {
        case Task::sqroot: return "SQROOT.DAT";
        case Task::details: return "DETAILS.DAT";
        case Task::abc: return "";
    }
    return "";
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

std::chrono::milliseconds milliseconds_of(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::min(seconds, 3.2e7) * 1000));
}

// A command line run with a pipe as its descriptor 3, on which limited_run
// reports; the report is read once the run is over (it is a line, which the
// pipe holds whole).
struct ReportedEnd {
    ProgramEnd end;
    LimitedReport limited;
};

ReportedEnd run_reported(const std::vector<std::string>& command, const fs::path& folder, double seconds,
                         RunningPrograms& running, BoxCgroup* box) {
    ReportedEnd reported;
    int report[2];
    if (pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) return reported;
    JoinedCgroups joined;
    if (box != nullptr) joined = {box->procs_files(), [box] { return box->past_cpu_limit(); }, [box] { box->kill(); }};
    reported.end = run_unattended(command, folder, milliseconds_of(seconds), &running, report[1],
                                  box != nullptr ? &joined : nullptr);
    close(report[1]);
    std::string text;
    char bytes[256];
    ssize_t received;
    while ((received = read(report[0], bytes, sizeof bytes)) > 0 && text.size() < 4096) {
        text.append(bytes, static_cast<size_t>(received));
    }
    close(report[0]);
    reported.limited = read_limited_report(text);
    return reported;
}

// A scratch folder a program has worked in: its removal gives back to their
// owner whatever folders the program left without permissions.
using ProgramFolder = ScratchFolder;

// 0, or the system's error number.
int write_program_file(const fs::path& path, std::string_view bytes, mode_t mode) {
    if (int error = write_whole_file(path, bytes); error != 0) return error;
    return chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

class RowRun {
public:
    RowRun(const ProgramRuns& runs, const Judging& judging, const fs::path& folder)
        : runs_(runs), judging_(judging), folder_(folder) {
        result_.contestant = base_name(folder);
        result_.tests.resize(static_cast<size_t>(judging.test_columns));
    }

    ContestantResult judge() {
        const ProgramSearch& search = runs_.searches.at(folder_.string());
        const std::string task(judging_.files.name);
        std::error_code error;
        if (!fs::exists(folder_, error)) return ended("no program", "немає теки учасника");
        if (!fs::is_directory(folder_, error)) return ended("no program", "шлях учасника не є текою");
        if (search.found.empty()) {
            return ended("no program", "немає програми (" + task + ".cpp, .cc, .cxx, .c, .pas, .py або виконуваного файлу " +
                                           task + ")");
        }
        if (search.found.size() > 1) {
            std::string names;
            for (const std::string& name : search.found) names += (names.empty() ? "" : ", ") + name;
            return ended("several programs", "кілька програм: " + names + "; жодну не запущено");
        }
        const Language language = *search.language;
        record_.program = search.found.front();
        record_.language = std::string(language_name(language));
        if (judging_.stopped()) return result_;

        try {
            ProgramFolder run_folder;
            if (!handed(run_folder.path())) return result_;
            const std::string name = run_name(language, task);
            if (!placed(language, run_folder.path() / name, name)) return result_;
            if (!runs_.input_name.empty() && !written(run_folder.path() / runs_.input_name, runs_.input, 0644)) {
                return result_;
            }
            if (judging_.stopped()) return result_;
            return ran(language, run_folder.path(), name);
        } catch (const fs::filesystem_error& error) {
            fail("не вдалося зробити тимчасову теку в " + shown_path(error.path1()) + ": " +
                 system_reason(error.code().value()));
        }
        return result_;
    }

private:
    ContestantResult ended(const std::string& verdict, const std::string& note) {
        record_.verdict = verdict;
        result_.total = 0;
        result_.notes.push_back(note);
        result_.run = record_;
        return result_;
    }

    void fail(const std::string& message) { judging_.failure->report(message, judging_.watch->running()); }

    bool handed(const fs::path& folder) {
        if (int error = hand_folder_to_sandbox(runs_.sandbox, folder); error != 0) {
            fail("не вдалося передати теку " + shown_path(folder) + " користувачеві пісочниці: " + system_reason(error));
            return false;
        }
        return true;
    }

    bool written(const fs::path& path, std::string_view bytes, mode_t mode) {
        if (int error = write_program_file(path, bytes, mode); error != 0) {
            fail("не вдалося записати " + shown_path(path) + ": " + system_reason(error));
            return false;
        }
        return true;
    }

    // A file taken as take_answer takes an answer (a regular file only, no
    // larger than max) and copied to copy with the given mode. False when it
    // is not: the row says why (refused) or jury's failure is told.
    bool copied(const fs::path& folder, const std::string& file, std::uintmax_t max, const fs::path& copy, mode_t mode,
                const std::string& verdict) {
        AnswerIntake intake = take_answer(folder, file, max, RepairChoice{}, copy);
        if (!intake.failure.empty()) {
            fail(intake.failure);
            return false;
        }
        if (!intake.taken) {
            ended(verdict, intake.refusal);
            return false;
        }
        if (chmod(copy.c_str(), mode) != 0) {
            fail("не вдалося змінити права " + shown_path(copy) + ": " + system_reason(errno));
            return false;
        }
        return true;
    }

    // The program put into the run folder at program: compiled there from
    // the source, or the source itself for Python and a ready executable.
    // False when the compile failed (the row then says so) or jury failed.
    bool placed(Language language, const fs::path& program, const std::string& name) {
        std::optional<std::vector<std::string>> command = compile_command(language, runs_.compilers, record_.program, name);
        if (!command) return copied(folder_, record_.program, largest_program, program, 0755, "not taken");
        ProgramFolder compile_folder;
        if (!handed(compile_folder.path()) ||
            !copied(folder_, record_.program, largest_program, compile_folder.path() / record_.program, 0644, "not taken")) {
            return false;
        }
        ProcessLimits limits;
        limits.cpu_seconds = compile_seconds;
        limits.address_space_bytes = compile_memory;
        limits.file_size_bytes = compile_output;
        std::optional<BoxCgroup> box;
        if (!boxed(box, {compile_memory + compile_output + box_memory_headroom, limits.processes + box_processes,
                         box_cpu_stop(compile_seconds)})) {
            return false;
        }
        ReportedEnd reported = run_reported(
            sandboxed_command(runs_.sandbox, compile_folder.path(), limits, *command, compile_files(language, runs_.compilers)),
            compile_folder.path(), compile_seconds, judging_.watch->running(), box ? &*box : nullptr);
        BoxUsage usage;
        if (box && !box_ended(*box, usage)) return false;
        ProgramEnd& end = reported.end;
        if (usage.stopped_at_cpu_limit) end.kind = ProgramEnd::Kind::out_of_time;
        const LimitedReport& limited = reported.limited;
        if (end.kind == ProgramEnd::Kind::not_started ||
            (end.kind != ProgramEnd::Kind::out_of_time &&
             (!limited.started || (limited.end && limited.end->start_error != 0)))) {
            fail("не вдалося запустити компілятор " + (*command)[0] + " у пісочниці для " +
                 shown_path(folder_ / record_.program) + ": " + shown_path(first_error_line(end.console_text)));
            return false;
        }
        record_.compile_log = end.standard_output + end.console_text;
        if (end.kind == ProgramEnd::Kind::out_of_time) {
            ended("compile error", "помилка компіляції: компіляція триває понад " + seconds_text(compile_seconds) + " с");
            return false;
        }
        if (!limited.end || !limited.end->exited || limited.end->exit_code != 0) {
            std::string line = first_error_line(record_.compile_log);
            ended("compile error", "помилка компіляції" + (line.empty() ? std::string() : ": " + line));
            return false;
        }
        if (language == Language::python) {
            return copied(compile_folder.path(), record_.program, largest_program, program, 0644, "compile error");
        }
        if (!copied(compile_folder.path(), name, compile_output, program, 0755, "compile error")) {
            if (!record_.verdict.empty()) result_.notes.back() = "помилка компіляції: компілятор не створив програми " + name;
            return false;
        }
        return true;
    }

    // The run's cgroup made in box where the machine offers cgroups (left
    // empty where it does not). False when it cannot be made: jury's
    // failure is told.
    bool boxed(std::optional<BoxCgroup>& box, const BoxLimits& limits) {
        if (runs_.cgroups.kind == CgroupKind::none) return true;
        try {
            box.emplace(runs_.cgroups, limits);
        } catch (const BoxCgroupFailure& failure) {
            fail(failure.what());
            return false;
        }
        return true;
    }

    // Every process of the box killed, what they used read, the cgroup
    // removed; false when that fails (jury's failure is told).
    bool box_ended(BoxCgroup& box, BoxUsage& usage) {
        try {
            usage = box.end();
        } catch (const BoxCgroupFailure& failure) {
            fail(failure.what());
            return false;
        }
        return true;
    }

    ContestantResult ran(Language language, const fs::path& run_folder, const std::string& name) {
        const RunLimits& options = runs_.limits;
        ProcessLimits limits;
        limits.cpu_seconds = options.cpu_seconds;
        limits.address_space_bytes = options.memory_mib * mebibyte + address_space_headroom;
        limits.file_size_bytes = options.output_mib * mebibyte;
        std::optional<BoxCgroup> box;
        if (!boxed(box, {options.memory_mib * mebibyte + box_memory_headroom, limits.processes + box_processes,
                         box_cpu_stop(options.cpu_seconds)})) {
            return result_;
        }
        ReportedEnd reported = run_reported(sandboxed_command(runs_.sandbox, run_folder, limits, run_command(language, name)),
                                            run_folder, runs_.wall_seconds, judging_.watch->running(),
                                            box ? &*box : nullptr);
        BoxUsage usage;
        if (box && !box_ended(*box, usage)) return result_;
        const ProgramEnd& end = reported.end;
        if (end.kind == ProgramEnd::Kind::not_started) {
            fail("не вдалося запустити пісочницю для програми " + shown_path(folder_ / record_.program) + ": " +
                 system_reason(end.start_error));
            return result_;
        }
        record_.wall_seconds = end.wall_seconds;
        record_.standard_error = end.console_text;
        char cpu_limit[32];
        std::snprintf(cpu_limit, sizeof cpu_limit, "%g", options.cpu_seconds);
        if (box) {
            // The whole box's figures: every process it held, orphans
            // included, bubblewrap's and limited_run's own.
            record_.cpu_seconds = usage.cpu_seconds;
            // A kernel without memory.peak gives none: limited_run's figure then.
            if (usage.peak_memory_bytes > 0) record_.memory_mib = static_cast<double>(usage.peak_memory_bytes) / mebibyte;
            if (usage.stopped_at_cpu_limit) {
                return ended("time limit", "перевищено ліміт часу: процеси програми разом використали понад " +
                                               std::string(cpu_limit) + " с процесорного часу");
            }
            if (usage.out_of_memory || record_.memory_mib.value_or(0) > static_cast<double>(options.memory_mib)) {
                return memory_limit_ended();
            }
        }
        if (end.kind == ProgramEnd::Kind::out_of_time) {
            // Killed with the sandbox: what it used up to then is not known
            // beyond the sandbox's own count.
            if (!box) record_.cpu_seconds = end.cpu_seconds;
            return ended("time limit", "перевищено ліміт часу: програма працювала понад " +
                                           seconds_text(runs_.wall_seconds) + " с (--wall-limit)");
        }
        if (!reported.limited.started) {
            fail("пісочниця не запустила програми " + shown_path(folder_ / record_.program) + ": " +
                 shown_path(first_error_line(end.console_text)));
            return result_;
        }
        if (!reported.limited.end) {
            return ended("run-time error", "помилка виконання: програма зупинила limited_run, який її запустив");
        }
        const LimitedEnd& limited = *reported.limited.end;
        if (limited.start_error != 0) {
            fail("не вдалося запустити програму " + shown_path(folder_ / record_.program) + " у пісочниці: " +
                 std::strerror(limited.start_error));
            return result_;
        }
        if (!box) record_.cpu_seconds = limited.cpu_seconds;
        if (!record_.memory_mib) record_.memory_mib = static_cast<double>(limited.peak_memory_kib) / 1024;
        const int signal_number = limited.signal_number;
        if (limited.exited) record_.exit_code = limited.exit_code;
        if (signal_number != 0) {
            const char* abbreviation = sigabbrev_np(signal_number);
            record_.signal = abbreviation != nullptr ? "SIG" + std::string(abbreviation) : std::to_string(signal_number);
        }

        if (*record_.memory_mib > static_cast<double>(options.memory_mib)) return memory_limit_ended();
        if (*record_.cpu_seconds > options.cpu_seconds || signal_number == SIGXCPU) {
            const char* limit = cpu_limit;
            // SIGXCPU is the system's own count reaching the limit, which
            // the usage read afterwards may show a little under it.
            if (signal_number == SIGXCPU) {
                return ended("time limit", "перевищено ліміт часу: понад " + std::string(limit) +
                                               " с процесорного часу (SIGXCPU)");
            }
            return ended("time limit", "перевищено ліміт часу: " + seconds_text(*record_.cpu_seconds) +
                                           " с процесорного часу, а ліміт " + limit + " с");
        }
        const fs::path answer = run_folder / judging_.files.answer_file;
        struct stat status;
        const bool answer_there = lstat(answer.c_str(), &status) == 0;
        if (signal_number == SIGXFSZ || (answer_there && S_ISREG(status.st_mode) &&
                                         static_cast<std::uint64_t>(status.st_size) >= limits.file_size_bytes)) {
            return ended("output limit", "перевищено ліміт розміру файлу: " + std::to_string(options.output_mib) +
                                             " МіБ");
        }
        if (signal_number != 0) return ended("run-time error", "помилка виконання: сигнал " + record_.signal);
        if (limited.exit_code != 0) {
            return ended("run-time error", "помилка виконання: код завершення " + std::to_string(limited.exit_code));
        }
        if (!answer_there) {
            return ended("no answer", "програма не записала файлу " + std::string(judging_.files.answer_file));
        }

        ContestantResult judged = judge_contestant(judging_, run_folder);
        record_.verdict = "judged";
        judged.contestant = result_.contestant;
        judged.run = record_;
        return judged;
    }

    ContestantResult memory_limit_ended() {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", *record_.memory_mib);
        return ended("memory limit", "перевищено ліміт пам'яті: " + std::string(text) + " МіБ із " +
                                         std::to_string(runs_.limits.memory_mib) + " МіБ");
    }

    const ProgramRuns& runs_;
    const Judging& judging_;
    const fs::path& folder_;
    ContestantResult result_;
    ProgramRunRecord record_;
};

}  // namespace

std::optional<std::string> prepare_program_runs(ProgramRuns& runs, Task task, const fs::path& reference_folder,
                                                const std::vector<fs::path>& folders, const RunLimits& limits,
                                                bool sandboxed) {
    runs.limits = limits;
    runs.wall_seconds = limits.wall_seconds.value_or(2 * limits.cpu_seconds + 1);
    runs.sandbox.enabled = sandboxed;
    runs.cgroups = cgroup_places();
    runs.input_name = input_file_of(task);
    if (!runs.input_name.empty()) {
        // Read once, through the intake's checked opening, and written into
        // every run folder.
        try {
            ScratchFolder held;
            const fs::path copy = held.path() / runs.input_name;
            AnswerIntake input = take_answer(reference_folder, runs.input_name, largest_max_size, RepairChoice{}, copy);
            if (!input.failure.empty()) return input.failure;
            if (!input.taken) {
                return "вхідний файл програм учасників " + shown_path(reference_folder / runs.input_name) +
                       " не взято: " + input.refusal;
            }
            std::ifstream file(copy, std::ios::binary);
            runs.input.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            if (file.bad()) return "не вдалося прочитати " + shown_path(copy);
        } catch (const fs::filesystem_error& error) {
            return "не вдалося зробити тимчасову теку в " + shown_path(error.path1()) + ": " +
                   system_reason(error.code().value());
        }
    }
    if (std::optional<std::string> failure = prepare_sandbox(runs.sandbox)) return failure;
    std::vector<bool> prepared(5, false);
    for (const fs::path& folder : folders) {
        ProgramSearch search = find_programs(folder, task_files(task).name);
        if (search.language && !prepared[static_cast<size_t>(*search.language)]) {
            prepared[static_cast<size_t>(*search.language)] = true;
            if (std::optional<std::string> failure = find_compiler(*search.language, runs.compilers)) return failure;
        }
        runs.searches.emplace(folder.string(), std::move(search));
    }
    return std::nullopt;
}

ContestantResult run_contestant_program(const ProgramRuns& runs, const Judging& judging, const fs::path& folder) {
    return RowRun(runs, judging, folder).judge();
}

int run_programs(const RunOptions& options) {
    ProgramRuns runs;
    RunLimits limits;
    limits.cpu_seconds = options.cpu_limit_seconds;
    limits.wall_seconds = options.wall_limit_seconds;
    limits.memory_mib = options.memory_limit_mib;
    limits.output_mib = options.output_limit_mib;
    RoomJudging how;
    how.programs_run = true;
    how.sandboxed = options.sandboxed;
    how.usage_per_process = cgroup_places().kind == CgroupKind::none;
    how.before = [&](Judging&) {
        return prepare_program_runs(runs, options.judging.task, options.judging.reference_folder,
                                    options.judging.contestant_folders, limits, options.sandboxed);
    };
    how.judge_one = [&](const Judging& judging, const fs::path& folder, const std::string& name) {
        ContestantResult row = run_contestant_program(runs, judging, folder);
        row.contestant = name;
        return row;
    };
    return judge_room(options.judging, how);
}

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
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "answer_intake.h"
#include "box_cgroup.h"
#include "commands.h"
#include "contestant_program.h"
#include "file_name_hints.h"
#include "judging.h"
#include "output_file.h"
#include "program_image.h"
#include "program_runs.h"
#include "room_judging.h"
#include "saved_names.h"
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
// The box's own processes beside the program's (bubblewrap outside the
// box, limited_run as its PID 1), which its cgroup's process limit counts
// too.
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

// An empty name means that the task has no input file: prepare_program_runs then reads none and
// judge writes none.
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

std::string mebibytes_text(double mebibytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", mebibytes);
    return text;
}

// What a signal that ended a program usually means in a contestant's
// program, for the row's note.
std::string signal_meaning(int signal_number) {
    if (signal_number == SIGSEGV) return " (часто це переповнення стека чи вихід за межі масиву)";
    if (signal_number == SIGFPE) return " (ділення на нуль)";
    return "";
}

// The cap of 3.2e7 seconds, about a year, keeps the conversion to an integer in range however
// large a limit is given. Parts of a millisecond are cut off.
std::chrono::milliseconds milliseconds_of(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::min(seconds, 3.2e7) * 1000));
}

// A command line run with a pipe as its descriptor 3, on which limited_run
// reports, and taken (a file of jury's, or -1) as its descriptor 4, into
// which limited_run copies the file it takes out; the report is read once
// the run is over (it is a line, which the pipe holds whole).
struct ReportedEnd {
    // How the whole command, sandbox included, ended as seen from outside.
    ProgramEnd end;
    // What limited_run wrote about the program inside. It may be missing or stop halfway when the
    // sandbox was killed, so both fields are needed to tell how a run went.
    LimitedReport limited;
};

ReportedEnd run_reported(const BoxCommand& command, const fs::path& folder, double seconds, RunningPrograms& running,
                         int taken, BoxCgroup* box) {
    ReportedEnd reported;
    int report[2];
    if (pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) {
        reported.end.start_error = errno;
        return reported;
    }
    JoinedCgroups joined;
    if (box != nullptr) joined = {box->procs_files(), [box] { return box->past_cpu_limit(); }, [box] { box->kill(); }};
    reported.end = run_unattended(command.line, folder, milliseconds_of(seconds), &running,
                                  command.descriptors(report[1], taken), box != nullptr ? &joined : nullptr);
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

// A new file of jury's that a run's taken file is copied into.
class TakenFile {
public:
    explicit TakenFile(const fs::path& path) : path_(path) {
        descriptor_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        error_ = descriptor_ < 0 ? errno : 0;
    }
    TakenFile(const TakenFile&) = delete;
    TakenFile& operator=(const TakenFile&) = delete;
    ~TakenFile() { finish(); }
    int descriptor() const { return descriptor_; }
    int error() const { return error_; }
    const fs::path& path() const { return path_; }
    // Closed, so that it is whole for reading; 0 or the system's error number.
    int finish() {
        if (descriptor_ < 0) return 0;
        const int closed = close(descriptor_);
        descriptor_ = -1;
        return closed == 0 ? 0 : errno;
    }

private:
    fs::path path_;
    int descriptor_ = -1;
    int error_ = 0;
};

// The spellings under which a program may open its input file (name): on
// the contestants' systems a name is found in any case. All of them cannot
// be made (a name of ten letters has 1,024), so the box holds the usual
// ones (lower case, upper case, capitalised, each part capitalised) and
// every spelling the program itself names: each place in its bytes (its
// source, or a ready program's own bytes) where the name stands in any case.
// The name itself is not among them.
std::vector<std::string> input_spellings(const std::string& name, std::string_view program_bytes) {
    std::set<std::string> spellings;
    const std::string lower = lower_ascii(name);
    std::string upper = lower, capitalised = lower, parts = lower;
    for (char& c : upper) c = upper_ascii(c);
    if (!capitalised.empty()) capitalised[0] = upper_ascii(capitalised[0]);
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k == 0 || parts[k - 1] == '.') parts[k] = upper_ascii(parts[k]);
    }
    spellings.insert({lower, upper, capitalised, parts});
    // A ready program is megabytes: the places where the name may start are
    // found by memchr, once for each case of its first letter.
    const char* const end = program_bytes.data() + program_bytes.size();
    for (const char first : std::set<char>{lower[0], upper[0]}) {
        for (const char* at = program_bytes.data();
             (at = static_cast<const char*>(std::memchr(at, first, static_cast<size_t>(end - at)))) != nullptr; ++at) {
            if (static_cast<size_t>(end - at) < name.size()) break;
            const std::string_view here(at, name.size());
            if (same_name_in_any_case(here, name)) spellings.emplace(here);
        }
    }
    spellings.erase(name);
    return {spellings.begin(), spellings.end()};
}

// A scratch folder a program has worked in: its removal gives back to their
// owner whatever folders the program left without permissions.
using ProgramFolder = ScratchFolder;

// 0, or the system's error number.
int write_program_file(const fs::path& path, std::string_view bytes, mode_t mode) {
    // The mode is set after the writing, and by chmod, so that it is exact whatever the umask is.
    if (int error = write_whole_file(path, bytes); error != 0) return error;
    return chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

class RowRun {
public:
    RowRun(const ProgramRuns& runs, const Judging& judging, const fs::path& folder)
        : runs_(runs), judging_(judging), folder_(folder) {
        result_.contestant = base_name(folder);
        // A row that never gets as far as judging still has its full number of columns.
        result_.tests.resize(static_cast<size_t>(judging.test_columns));
    }

    ContestantResult judge() {
        const ProgramSearch& search = runs_.searches.at(folder_.string());
        const std::string task(judging_.files.name);
        std::error_code error;
        if (!fs::exists(folder_, error)) return ended("no program", "немає теки учасника");
        if (!fs::is_directory(folder_, error)) return ended("no program", "шлях учасника не є текою");
        if (search.found.empty()) {
            return ended("no program", "немає програми (" + task + ".cpp, .cc, .cxx, .c, .pas, .pp, .dpr, .lpr, .py або виконуваного файлу " +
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
            const std::string name = run_name(language, task);
            if (!placed(language, run_folder.path(), name)) return result_;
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
    // Settles the row with a total of 0. record_ is copied into it here, so whatever the row
    // should show of the run has to be in record_ before the call. Callers that return bool drop
    // the value, since result_ holds the same row.
    ContestantResult ended(const std::string& verdict, const std::string& note) {
        record_.verdict = verdict;
        result_.total = 0;
        result_.notes.push_back(note);
        result_.run = record_;
        return result_;
    }

    // For trouble that is jury's and not the contestant's: the row gets no verdict and no total of
    // 0 from it.
    void fail(const std::string& message) { judging_.failure->report(message, judging_.watch->running()); }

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
        // take_answer gives back two kinds of no: a failure is jury's own trouble, while a refusal
        // concerns the file and becomes the row's note under the verdict given.
        AnswerIntake intake = take_answer(folder, file, max, RepairChoice{}, copy);
        if (!intake.failure.empty()) {
            fail(intake.failure);
            return false;
        }
        if (!intake.taken) {
            ended(verdict, intake.refusal);
            return false;
        }
        // Sets the mode the next step needs: 0755 for what is executed, 0644 for what is only
        // read.
        if (chmod(copy.c_str(), mode) != 0) {
            fail("не вдалося змінити права " + shown_path(copy) + ": " + system_reason(errno));
            return false;
        }
        return true;
    }

    // A command line for the sandbox that could not be made: jury's failure.
    bool box_made(const BoxCommand& box) {
        if (box.error == 0) return true;
        fail("не вдалося відкрити " + shown_path(box.failed_file) + " для пісочниці: " + system_reason(box.error));
        return false;
    }

    // The program put into the run folder under name: compiled in the
    // sandbox from the source, or the source itself for Python and a ready
    // executable. False when the compile failed (the row then says so) or
    // jury failed.
    bool placed(Language language, const fs::path& run_folder, const std::string& name) {
        const fs::path program = run_folder / name;
        std::optional<std::vector<std::string>> command = compile_command(language, runs_.machine->compilers, record_.program, name);
        if (!command) {
            if (!copied(folder_, record_.program, largest_program, program, 0755, "not taken")) return false;
            return read_program_bytes(program);
        }
        ProgramFolder compile_folder;
        const fs::path source = compile_folder.path() / record_.program;
        if (!copied(folder_, record_.program, largest_program, source, 0644, "not taken") || !read_program_bytes(source)) {
            return false;
        }
        ProcessLimits limits;
        limits.cpu_seconds = compile_seconds;
        limits.address_space_bytes = compile_memory;
        limits.file_size_bytes = compile_output;
        limits.folder_bytes = compile_output;
        const bool python = language == Language::python;
        BoxContents contents;
        contents.files = {{record_.program, 0644}};
        if (!python) contents.taken = name;
        std::optional<TakenFile> compiled;
        if (!python) {
            compiled.emplace(program);
            if (compiled->error() != 0) {
                fail("не вдалося створити " + shown_path(program) + ": " + system_reason(compiled->error()));
                return false;
            }
        }
        BoxCommand box = sandboxed_command(runs_.machine->sandbox, compile_folder.path(), contents, limits, *command,
                                           compile_files(language, runs_.machine->compilers));
        if (!box_made(box)) return false;
        std::optional<BoxCgroup> cgroup;
        if (!boxed(cgroup, {compile_memory + compile_output + box_memory_headroom, limits.processes + box_processes,
                            box_cpu_stop(compile_seconds)})) {
            return false;
        }
        ReportedEnd reported = run_reported(box, compile_folder.path(), compile_seconds, judging_.watch->running(),
                                            compiled ? compiled->descriptor() : -1, cgroup ? &*cgroup : nullptr);
        BoxUsage usage;
        if (cgroup && !box_ended(*cgroup, usage)) return false;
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
        if (python) return copied(compile_folder.path(), record_.program, largest_program, program, 0644, "compile error");
        if (int error = limited.end->taken_error != 0 ? limited.end->taken_error : compiled->finish(); error != 0) {
            fail("не вдалося скопіювати скомпільовану програму в " + shown_path(program) + ": " + system_reason(error));
            return false;
        }
        if (limited.end->taken_name.empty() || limited.end->taken_name == "?") {
            ended("compile error", "помилка компіляції: компілятор не створив програми " + name);
            return false;
        }
        if (chmod(program.c_str(), 0755) != 0) {
            fail("не вдалося змінити права " + shown_path(program) + ": " + system_reason(errno));
            return false;
        }
        return true;
    }

    // The run's cgroup made in box where the machine offers cgroups (left
    // empty where it does not). False when it cannot be made: jury's
    // failure is told.
    bool boxed(std::optional<BoxCgroup>& box, const BoxLimits& limits) {
        if (runs_.machine->cgroups.kind == CgroupKind::none) return true;
        try {
            box.emplace(runs_.machine->cgroups, limits);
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

    ContestantResult memory_limit_ended() {
        return ended("memory limit", "перевищено ліміт пам'яті: " + mebibytes_text(*record_.memory_mib) + " МіБ із " +
                                         std::to_string(*runs_.limits.memory_mib) + " МіБ");
    }

    // The handed-in file's bytes, where the names the program opens are
    // looked for.
    bool read_program_bytes(const fs::path& path) {
        std::string failure;
        std::optional<std::string> bytes = reference_bytes(path, failure);
        if (!bytes) {
            fail(failure);
            return false;
        }
        program_bytes_ = std::move(*bytes);
        return true;
    }

    // A run that went wrong: the row's verdict and note, with the note on
    // the files the program went looking for when the run can tell them.
    ContestantResult ended_looking(const std::string& verdict, const std::string& note) {
        ended(verdict, note);
        std::vector<std::string_view> task_files;
        if (!runs_.input_name.empty()) task_files.push_back(runs_.input_name);
        task_files.push_back(judging_.files.answer_file);
        // A ready program's bytes are no source to read names in.
        std::string_view source = program_bytes_;
        if (record_.language == language_name(Language::executable)) source = {};
        std::string hint = unknown_files_note(unknown_file_names(source, record_.standard_error, task_files), task_files);
        if (!hint.empty()) result_.notes.push_back(hint);
        result_.run = record_;
        return result_;
    }

    // A program whose loaded segments alone (its static arrays above all)
    // are past the memory limit: it could never start within it.
    bool too_big_to_load(Language language, const fs::path& program) {
        if (language == Language::python) return false;
        std::optional<std::uint64_t> image = loaded_image_bytes(program);
        const std::uint64_t limit = *runs_.limits.memory_mib * mebibyte;
        if (!image || *image <= limit) return false;
        ended("memory limit", "перевищено ліміт пам'яті: сама програма (код і статичні масиви) займає " +
                                  mebibytes_text(static_cast<double>(*image) / mebibyte) + " МіБ із " +
                                  std::to_string(*runs_.limits.memory_mib) + " МіБ, її не запущено");
        return true;
    }

    ContestantResult ran(Language language, const fs::path& run_folder, const std::string& name) {
        const double cpu_seconds = *runs_.limits.cpu_seconds;
        const std::uint64_t memory_mib = *runs_.limits.memory_mib, output_mib = *runs_.limits.output_mib;
        if (too_big_to_load(language, run_folder / name)) return result_;
        ProcessLimits limits;
        limits.cpu_seconds = cpu_seconds;
        limits.address_space_bytes = memory_mib * mebibyte + address_space_headroom;
        limits.file_size_bytes = output_mib * mebibyte;
        limits.folder_bytes = output_mib * mebibyte;
        // A stack as large as the memory, as contestants are used to: a
        // recursion that fits in memory runs.
        limits.stack_bytes = memory_mib * mebibyte;
        const std::string answer_name(judging_.files.answer_file);
        BoxContents contents;
        contents.files = {{name, language == Language::python ? 0644 : 0755}};
        if (!runs_.input_name.empty()) {
            contents.files.emplace_back(runs_.input_name, 0644);
            for (const std::string& spelling : input_spellings(runs_.input_name, program_bytes_)) {
                contents.links.emplace_back(spelling, runs_.input_name);
            }
        }
        contents.taken = answer_name;
        ProgramFolder answer_folder;
        TakenFile answer(answer_folder.path() / "taken");
        if (answer.error() != 0) {
            fail("не вдалося створити " + shown_path(answer.path()) + ": " + system_reason(answer.error()));
            return result_;
        }
        BoxCommand box = sandboxed_command(runs_.machine->sandbox, run_folder, contents, limits, run_command(language, name));
        if (!box_made(box)) return result_;
        std::optional<BoxCgroup> cgroup;
        if (!boxed(cgroup, {memory_mib * mebibyte + box_memory_headroom, limits.processes + box_processes,
                            box_cpu_stop(cpu_seconds)})) {
            return result_;
        }
        ReportedEnd reported = run_reported(box, run_folder, *runs_.limits.wall_seconds, judging_.watch->running(),
                                            answer.descriptor(), cgroup ? &*cgroup : nullptr);
        BoxUsage usage;
        if (cgroup && !box_ended(*cgroup, usage)) return result_;
        const ProgramEnd& end = reported.end;
        if (end.kind == ProgramEnd::Kind::not_started) {
            fail("не вдалося запустити пісочницю для програми " + shown_path(folder_ / record_.program) + ": " +
                 system_reason(end.start_error));
            return result_;
        }
        record_.wall_seconds = end.wall_seconds;
        record_.standard_error = end.console_text;
        char cpu_limit[32];
        std::snprintf(cpu_limit, sizeof cpu_limit, "%g", cpu_seconds);
        if (cgroup) {
            // The whole box's figures: every process it held, orphans
            // included, and limited_run's own.
            record_.cpu_seconds = usage.cpu_seconds;
            // A kernel without memory.peak gives none: limited_run's figure then.
            if (usage.peak_memory_bytes > 0) record_.memory_mib = static_cast<double>(usage.peak_memory_bytes) / mebibyte;
            if (usage.stopped_at_cpu_limit) {
                return ended("time limit", "перевищено ліміт часу: процеси програми разом використали понад " +
                                               std::string(cpu_limit) + " с процесорного часу");
            }
            if (usage.out_of_memory || record_.memory_mib.value_or(0) > static_cast<double>(memory_mib)) {
                return memory_limit_ended();
            }
        }
        if (end.kind == ProgramEnd::Kind::out_of_time) {
            // Killed with the sandbox: what it used up to then is not known
            // beyond the sandbox's own count.
            if (!cgroup) record_.cpu_seconds = end.cpu_seconds;
            return ended("time limit", "перевищено ліміт часу: програма працювала понад " +
                                           seconds_text(*runs_.limits.wall_seconds) + " с (" + runs_.wall_limit_named + ")");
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
                 system_reason(limited.start_error));
            return result_;
        }
        if (int error = limited.taken_error != 0 ? limited.taken_error : answer.finish(); error != 0) {
            fail("не вдалося скопіювати відповідь програми " + shown_path(folder_ / record_.program) + " у " +
                 shown_path(answer.path()) + ": " + system_reason(error));
            return result_;
        }
        if (!cgroup) record_.cpu_seconds = limited.cpu_seconds;
        if (!record_.memory_mib) record_.memory_mib = static_cast<double>(limited.peak_memory_kib) / 1024;
        const int signal_number = limited.signal_number;
        if (limited.exited) record_.exit_code = limited.exit_code;
        if (signal_number != 0) {
            const char* abbreviation = sigabbrev_np(signal_number);
            record_.signal = abbreviation != nullptr ? "SIG" + std::string(abbreviation) : std::to_string(signal_number);
        }

        if (*record_.memory_mib > static_cast<double>(memory_mib)) return memory_limit_ended();
        if (*record_.cpu_seconds > cpu_seconds || signal_number == SIGXCPU) {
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
        const bool answer_taken = !limited.taken_name.empty() && limited.taken_name != "?";
        std::error_code size_error;
        const std::uintmax_t answer_size = answer_taken ? fs::file_size(answer.path(), size_error) : 0;
        if (runs_.machine->sandbox.enabled && limited.written_bytes >= limits.folder_bytes) {
            return ended("output limit", "перевищено ліміт виводу: усі файли, записані програмою, разом досягли " +
                                             std::to_string(output_mib) + " МіБ");
        }
        if (signal_number == SIGXFSZ || (!size_error && answer_size >= limits.file_size_bytes)) {
            return ended("output limit", "перевищено ліміт розміру файлу: " + std::to_string(output_mib) +
                                             " МіБ");
        }
        if (signal_number != 0) {
            return ended_looking("run-time error",
                                 "помилка виконання: сигнал " + record_.signal + signal_meaning(signal_number));
        }
        if (limited.exit_code != 0) {
            // Free Pascal's run-time library reports its error on standard
            // error and ends with its number.
            if (int number = reported_run_time_error(limited.exit_code, record_.standard_error); number != 0) {
                std::string note = run_time_error_text(number);
                if (std::string exception = unhandled_exception_of(record_.standard_error); !exception.empty()) {
                    note += ": " + exception;
                }
                return ended_looking("run-time error", note);
            }
            return ended_looking("run-time error", "помилка виконання: код завершення " + std::to_string(limited.exit_code));
        }
        if (limited.taken_name == "?") {
            return ended("no answer", "програма записала кілька файлів, назви яких відрізняються від " + answer_name +
                                          " лише регістром літер, і з них жоден не взято");
        }
        if (!answer_taken) return ended_looking("no answer", "програма не записала файлу " + answer_name);
        // Under the name it had, so that judging tells a name in another
        // case as it tells it for a handed-in file.
        if (!same_name_in_any_case(limited.taken_name, answer_name) ||
            rename(answer.path().c_str(), (answer_folder.path() / limited.taken_name).c_str()) != 0) {
            fail("не вдалося перейменувати " + shown_path(answer.path()) + ": " + system_reason(errno));
            return result_;
        }

        ContestantResult judged = judge_contestant(judging_, answer_folder.path());
        record_.verdict = "judged";
        judged.contestant = result_.contestant;
        judged.run = record_;
        return judged;
    }

    const ProgramRuns& runs_;
    const Judging& judging_;
    const fs::path& folder_;
    ContestantResult result_;
    ProgramRunRecord record_;
    std::string program_bytes_;  // the source, or the ready program, as handed in
};

}  // namespace

std::optional<std::string> prepare_program_runs(ProgramRuns& runs, RunMachine& machine, Task task,
                                                const fs::path& reference_folder, const std::vector<fs::path>& folders,
                                                const RunLimits& limits) {
    runs.limits = with_defaults(limits);
    runs.machine = &machine;
    runs.input_name = input_file_of(task);
    if (!runs.input_name.empty()) {
        // Read once, as the task's reference is, and written into every run
        // folder under its own name.
        JuryFile input;
        if (std::optional<std::string> failure = read_jury_file(reference_folder, runs.input_name, input)) {
            return "вхідний файл програм учасників: " + *failure;
        }
        runs.input = std::move(input.bytes);
    }
    if (!machine.sandbox_ready) {
        if (std::optional<std::string> failure = prepare_sandbox(machine.sandbox)) return failure;
        machine.sandbox_ready = true;
        machine.cgroups = cgroup_places();
    }
    for (const fs::path& folder : folders) {
        ProgramSearch search = find_programs(folder, task_files(task).name);
        if (search.language && !machine.languages.contains(*search.language)) {
            if (std::optional<std::string> failure = find_compiler(*search.language, machine.compilers)) return failure;
            machine.languages.insert(*search.language);
        }
        runs.searches.emplace(folder.string(), std::move(search));
    }
    return std::nullopt;
}

// The object lives for this one call, so the references it holds stay valid throughout.
ContestantResult run_contestant_program(const ProgramRuns& runs, const Judging& judging, const fs::path& folder) {
    return RowRun(runs, judging, folder).judge();
}

int run_programs(const RunOptions& options) {
    RunMachine machine(options.sandboxed);
    ProgramRuns runs;
    RoomJudging how;
    how.programs_run = true;
    how.sandboxed = options.sandboxed;
    how.usage_per_process = cgroup_places().kind == CgroupKind::none;
    how.before = [&](Judging&) {
        return prepare_program_runs(runs, machine, options.judging.task, options.judging.reference_folder,
                                    options.judging.contestant_folders, options.limits);
    };
    how.judge_one = [&](const Judging& judging, const fs::path& folder, const std::string& name) {
        ContestantResult row = run_contestant_program(runs, judging, folder);
        row.contestant = name;
        return row;
    };
    return judge_room(options.judging, how);
}

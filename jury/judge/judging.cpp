// The judging of one contestant: the answer taken, copied with the reference
// into a private scratch folder, the task's checker run there unattended (no
// terminal, no standard input) with a time limit, and its console text read
// back into the contestant's points, total and notes.
#include "judging.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "answer_intake.h"
#include "judging_programs.h"
#include "output_file.h"
#include "reference_reading.h"
#include "saved_names.h"
#include "score_report.h"
#include "scratch_folder.h"
#include "system_reason.h"
#include "unattended_run.h"
#include "visible_text.h"

namespace fs = std::filesystem;

namespace {

// In every row, so that CSV and JSON keep it too: whoever reads one row
// reads it.
const std::string unchecked_reference_note = "еталон не перевірено перед перевіркою (--skip-reference-check)";

std::string shown_name(std::string_view name) { return visible_text(name); }

// A checker's line that says a test passed: "Тест N виконано вірно"
// (root_checker) or "Тест N розв'язано вірно" (details_checker).
bool is_pass_line(std::string_view line) {
    constexpr std::string_view prefix = "Тест ";
    if (!line.starts_with(prefix)) return false;
    line.remove_prefix(prefix.size());
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == 0) return false;
    line.remove_prefix(digits);
    return line == " виконано вірно" || line == " розв'язано вірно";
}

std::string without_leading_blanks(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// text cut to at most count characters (code points), "…" in place of the
// rest.
std::string cut_to_characters(std::string_view text, size_t count) {
    for (size_t at = 0, seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (seen++ == count) return std::string(text.substr(0, at)) + "…";
    }
    return std::string(text);
}

size_t characters_in(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

// The checker's own lines become notes, but a table line must stay
// readable whatever a checker prints: together they keep at most this many
// characters, the last one cut with "…". The whole text is in the row's
// console_text (and the JSON results).
constexpr size_t checker_note_characters = 300;

void add_checker_notes(const std::vector<std::string>& messages, ContestantResult& result) {
    size_t left = checker_note_characters;
    for (const std::string& message : messages) {
        if (is_pass_line(message)) continue;
        std::string note = without_leading_blanks(message);
        if (left == 0 || characters_in(note) > left) {
            result.notes.push_back(cut_to_characters(note, left));
            return;
        }
        left -= characters_in(note);
        result.notes.push_back(std::move(note));
    }
}

// A contestant's folder given as a symlink is judged where it points, with
// a note naming its target, so that the jury sees a room entry that points
// elsewhere.
std::optional<std::string> symlink_note(const fs::path& folder) {
    std::string entry = folder.string();
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    std::error_code error;
    if (!fs::is_symlink(entry, error)) return std::nullopt;
    const fs::path target = fs::read_symlink(entry, error);
    if (error) return "тека учасника — символьне посилання";
    return "тека учасника — символьне посилання на " + cut_to_characters(target.string(), 200);
}

bool ended_normally(const ProgramEnd& end) { return end.kind == ProgramEnd::Kind::exited && end.exit_code == 0; }

void read_test_report(const ProgramEnd& end, ContestantResult& result) {
    ScoreReport report = read_score_report(end.console_text);
    for (size_t test = 0; test < result.tests.size() && test < report.test_points.size(); ++test) {
        result.tests[test] = report.test_points[test];
    }
    add_checker_notes(report.messages, result);
    if (ended_normally(end) && report.total) {
        result.total = report.total;
    } else if (ended_normally(end)) {
        result.notes.push_back("програма перевірки не вивела загальної суми");
    } else {
        result.notes.push_back(describe_end(end));
    }
}

void read_abc_report(const ProgramEnd& end, ContestantResult& result) {
    std::optional<bool> accepted = read_abc_verdict(end.console_text);
    if (ended_normally(end) && accepted) {
        result.total = *accepted ? 1 : 0;
        result.accepted = accepted;
        if (!*accepted) result.notes.push_back("Задача розв'язана невірно.");
    } else if (ended_normally(end)) {
        result.notes.push_back("програма перевірки не вивела рішення");
    } else {
        result.notes.push_back(describe_end(end));
    }
}

// The number of tests the checker will judge, as it reads it from the
// reference's first number (through the layer's reader); no more than its
// table of 20 can list. A count that is not a number gives none.
int test_columns_of(Task task, const fs::path& reference_path) {
    if (task == Task::abc) return 0;
    std::string failure;
    OpenReference reference = OpenReference::open(reference_path, failure);
    if (!reference.is_open()) return 0;
    NumberRead count = read_number(reference);
    if (count.found && !count.converts) return 0;
    int32_t tests = task == Task::sqroot ? (count.value < -32768 || count.value > 32767 ? 0 : count.value)
                                         : static_cast<int32_t>(static_cast<uint16_t>(count.value));
    return std::clamp(tests, 0, 20);
}

}  // namespace

void ToolFailure::report(std::string message, RunningPrograms& running) {
    {
        std::lock_guard lock(mutex_);
        if (!message_) message_ = std::move(message);
    }
    happened_ = true;
    running.end_all();
}

std::string shown_path(const fs::path& path) { return visible_text(path.string()); }

std::string base_name(const fs::path& folder) {
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::string name = text.substr(text.find_last_of('/') == std::string::npos ? 0 : text.find_last_of('/') + 1);
    if (name == "." || name == ".." || name.empty()) {
        std::error_code error;
        fs::path whole = fs::weakly_canonical(fs::absolute(folder, error), error);
        if (!error && whole.has_filename()) return whole.filename().string();
    }
    return name;
}

std::optional<std::string> reference_bytes(const fs::path& path, std::string& failure) {
    std::string why;
    OpenReference reference = OpenReference::open(path, why);
    if (!reference.is_open()) {
        failure = "немає файлу " + shown_path(path);
        if (something_at(path)) failure += ": " + why;
        return std::nullopt;
    }
    std::string bytes;
    for (BufferedBytes window = buffered_bytes(reference.file()); window.count != 0;
         window = buffered_bytes(reference.file())) {
        bytes.append(reinterpret_cast<const char*>(window.bytes), window.count);
        consume_bytes(reference.file(), window.count);
    }
    if (reference.file().read_failure != 0) {
        failure = "не вдалося прочитати " + shown_path(path);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> prepare_judging(Judging& judging, Task task, const fs::path& reference_folder) {
    judging.task = task;
    judging.files = task_files(task);
    std::optional<fs::path> checker = find_judging_program(judging.files.checker);
    if (!checker) return "не знайдено програму " + std::string(judging.files.checker) + " (ні поруч із jury, ні в PATH)";
    judging.checker = *checker;

    std::error_code error;
    if (!fs::is_directory(reference_folder, error)) return "немає теки журі " + shown_path(reference_folder);
    if (!judging.files.reference_file.empty()) {
        JuryFile reference;
        if (std::optional<std::string> failure = read_jury_file(reference_folder, judging.files.reference_file, reference)) {
            return failure;
        }
        judging.reference_note = std::move(reference.note);
        judging.reference = std::move(reference.bytes);
        judging.reference_path = reference.path;
        judging.test_columns = test_columns_of(task, reference.path);
    }
    return std::nullopt;
}

std::optional<std::string> read_jury_file(const fs::path& folder, std::string_view name, JuryFile& file) {
    const SavedName saved = find_saved_name(folder, name);
    if (saved.found == SavedName::Found::none) {
        return missing_file_note(saved, name, shown_name) + " у теці журі " + shown_path(folder);
    }
    file.path = folder / saved.name;
    std::string failure;
    std::optional<std::string> bytes = reference_bytes(file.path, failure);
    if (!bytes) return failure;
    if (saved.found == SavedName::Found::other_case) {
        file.note = shown_path(file.path) + ": " + other_case_note(saved, name, shown_name);
    }
    file.bytes = std::move(*bytes);
    return std::nullopt;
}

namespace {

// The scratch folder this thread judges the task in, with the task's
// reference written in it; none, reported, when the reference cannot be
// written.
const ScratchFolder* thread_folder(const Judging& judging) {
    // Each judging thread judges in one scratch folder of its own, kept
    // while the thread lives: the reference goes into it once, and before
    // each contestant everything else in it goes, so each checker still
    // starts in a folder that holds only the reference and the answer. A
    // folder and two files made and removed for every contestant would
    // have the threads queue on the file system's locks (the temporary
    // folder's above all) for longer than the checker runs.
    struct ThreadFolder {
        std::optional<ScratchFolder> folder;
        std::string reference_name, reference;  // what the folder was made for
        struct stat written {};                 // the reference file as written
    };
    // One per task: a contest hands each thread the three tasks' runs in
    // turn, and one folder would be made again at every change of task.
    thread_local ThreadFolder held_for_task[3];
    ThreadFolder& held = held_for_task[static_cast<size_t>(judging.task)];
    const auto reference_unchanged = [&] {
        if (judging.files.reference_file.empty()) return true;
        struct stat now {};
        const fs::path reference = held.folder->path() / judging.files.reference_file;
        return lstat(reference.c_str(), &now) == 0 && now.st_ino == held.written.st_ino &&
               now.st_size == held.written.st_size && now.st_mtim.tv_sec == held.written.st_mtim.tv_sec &&
               now.st_mtim.tv_nsec == held.written.st_mtim.tv_nsec && now.st_ctim.tv_sec == held.written.st_ctim.tv_sec &&
               now.st_ctim.tv_nsec == held.written.st_ctim.tv_nsec;
    };
    if (!held.folder || held.reference_name != judging.files.reference_file || held.reference != judging.reference ||
        !reference_unchanged()) {
        held.folder.reset();
        held.folder.emplace();
        if (!judging.files.reference_file.empty()) {  // ABC has no reference file
            const fs::path reference = held.folder->path() / judging.files.reference_file;
            int error = write_whole_file(reference, judging.reference);
            if (error == 0 && lstat(reference.c_str(), &held.written) != 0) error = errno;
            if (error != 0) {
                held.folder.reset();
                judging.failure->report("не вдалося записати " + shown_path(reference) + ": " + system_reason(error),
                                        judging.watch->running());
                return nullptr;
            }
        }
        held.reference_name = judging.files.reference_file;
        held.reference = judging.reference;
    }
    return &*held.folder;
}

// What the answer taken is noted for: what its intake found, and in what its
// letters or line ends differ from what the checker reads.
void note_answer_taken(const Judging& judging, const AnswerIntake& intake, const std::string& answer_name,
                       ContestantResult& result) {
    result.notes.insert(result.notes.end(), intake.notes.begin(), intake.notes.end());
    if (judging.task == Task::abc && judged_as_bytes(intake.form, intake.repair)) {
        if (std::string note = letters_note(intake.judged_start); !note.empty()) result.notes.push_back(note);
    }
    if (judging.task != Task::abc) {
        // SQROOT.SOL holds a line a test; DETAILS.SOL two, read as lines.
        const uint64_t tests = static_cast<uint64_t>(judging.test_columns);
        const bool lines_are_tests = judging.task == Task::sqroot;
        if (std::string note = line_end_blanks_note(answer_name, intake.line_end_blanks, lines_are_tests,
                                                    lines_are_tests ? tests : 2 * tests);
            !note.empty()) {
            result.notes.push_back(note);
        }
    }
}

}  // namespace

ContestantResult judge_contestant(const Judging& judging, const fs::path& folder) {
    return judge_contestant(judging, folder, base_name(folder));
}

ContestantResult judge_contestant(const Judging& judging, const fs::path& folder, const std::string& name) {
    ContestantResult result;
    result.contestant = name;
    result.tests.resize(static_cast<size_t>(judging.test_columns));
    const std::string answer_name(judging.files.answer_file);
    if (std::optional<std::string> note = symlink_note(folder)) result.notes.push_back(*note);

    if (judging.stopped()) return result;

    try {
        const ScratchFolder* held = thread_folder(judging);
        if (!held) return result;
        const ScratchFolder& scratch = *held;
        // The answer before this one, and whatever a checker left.
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path())) {
            if (entry.path().filename() != judging.files.reference_file) fs::remove_all(entry.path());
        }
        const fs::path answer_copy = scratch.path() / answer_name;
        AnswerIntake intake = take_answer(folder, answer_name, judging.options->max_size, judging.options->repair,
                                          answer_copy);
        if (!intake.failure.empty()) {
            judging.failure->report(shown_path(folder) + ": " + intake.failure, judging.watch->running());
            return result;
        }
        if (judging.options->skip_reference_check && judging.task != Task::abc) {
            result.notes.push_back(unchecked_reference_note);
        }
        if (!intake.taken) {
            result.total = 0;
            result.notes.push_back(intake.refusal);
            return result;
        }
        note_answer_taken(judging, intake, answer_name, result);
        if (judging.stopped()) return result;
        // A limit of more than a year is as good as none, and keeps the
        // conversion to milliseconds in range.
        const double seconds = std::min(judging.options->time_limit_seconds, 3.2e7);
        const auto limit = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        ProgramEnd end = run_unattended(judging.checker, scratch.path(), limit, &judging.watch->running());
        if (end.kind == ProgramEnd::Kind::not_started) {
            judging.failure->report("не вдалося запустити " + shown_path(judging.checker) + ": " +
                                        system_reason(end.start_error),
                                    judging.watch->running());
            return result;
        }
        result.console_text = end.console_text;
        result.checker_ran = true;
        if (!ended_normally(end)) result.checker_stop = describe_end(end);
        if (judging.task == Task::abc) read_abc_report(end, result);
        else read_test_report(end, result);
    } catch (const fs::filesystem_error& error) {
        judging.failure->report("не вдалося зробити тимчасову теку в " + shown_path(error.path1()) + ": " +
                                    system_reason(error.code().value()),
                                judging.watch->running());
    } catch (const std::bad_alloc&) {
        judging.failure->report("бракує пам'яті", judging.watch->running());
    }
    return result;
}

void run_in_pool(unsigned jobs, size_t count, const std::function<bool()>& stopped,
                 const std::function<void(size_t)>& work) {
    if (jobs == 0) jobs = usable_cpu_count();
    jobs = static_cast<unsigned>(std::min<size_t>(jobs, count));
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    const auto take_work = [&] {
        for (size_t index; !stopped() && (index = next++) < count;) work(index);
    };
    // Fewer threads than asked, when the system has no more to give, still
    // do all the work; with none at all, this thread does it.
    for (unsigned k = 0; k < jobs; ++k) {
        try {
            workers.emplace_back(take_work);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (workers.empty()) take_work();
    for (std::thread& worker : workers) worker.join();
}

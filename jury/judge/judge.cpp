// jury judge: every contestant's answer file is judged by the task's real
// checker, in a private scratch folder holding a copy of the reference file
// and of the answer, unattended (no terminal, no standard input) and with a
// time limit; its console text is read back into the results, which go to
// the table on standard output and, when asked, to CSV and JSON files.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "answer_intake.h"
#include "commands.h"
#include "interruption.h"
#include "judge_results.h"
#include "judging_programs.h"
#include "output_file.h"
#include "system_reason.h"
#include "unattended_run.h"
#include "reference_reading.h"
#include "score_report.h"
#include "scratch_folder.h"
#include "tasks.h"

namespace fs = std::filesystem;

namespace {

// A failure of jury itself while judging (no scratch folder can be made or
// filled): the run cannot give every contestant a fair judging, so it stops
// as a whole, its checkers killed, and no table is written. The first
// failure's message is the one told.
class ToolFailure {
public:
    void report(std::string message, RunningPrograms& running) {
        {
            std::lock_guard lock(mutex_);
            if (!message_) message_ = std::move(message);
        }
        happened_ = true;
        running.end_all();
    }
    bool happened() const { return happened_.load(); }
    // Only once the judging threads have ended.
    const std::string& message() const { return *message_; }

private:
    std::mutex mutex_;
    std::optional<std::string> message_;
    std::atomic<bool> happened_{false};
};

// Everything the judging of one contestant needs, the same for the whole room.
struct Judging {
    TaskFiles files;
    Task task = Task::sqroot;
    fs::path checker;
    std::string reference;  // the reference file's bytes, read once; "" for ABC
    int test_columns = 0;
    const JudgeOptions* options = nullptr;
    InterruptionWatch* watch = nullptr;
    ToolFailure* failure = nullptr;

    bool stopped() const { return watch->interrupted() || failure->happened(); }
};

void say_error(const std::string& text) { std::cerr << "jury: " << text << '\n'; }

std::string shown_path(const fs::path& path) { return visible_text(path.string()); }

// The base name of a contestant's folder as given: "room/alice/" is alice;
// "." and ".." are named by the folder they stand for.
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

bool ended_normally(const ProgramEnd& end) { return end.kind == ProgramEnd::Kind::exited && end.exit_code == 0; }

void read_test_report(const ProgramEnd& end, ContestantResult& result) {
    ScoreReport report = read_score_report(end.console_text);
    for (size_t test = 0; test < result.tests.size() && test < report.test_points.size(); ++test) {
        result.tests[test] = report.test_points[test];
    }
    for (const std::string& message : report.messages) {
        if (!is_pass_line(message)) result.notes.push_back(without_leading_blanks(message));
    }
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
        if (!*accepted) result.notes.push_back("Задача розв'язана невірно.");
    } else if (ended_normally(end)) {
        result.notes.push_back("програма перевірки не вивела рішення");
    } else {
        result.notes.push_back(describe_end(end));
    }
}

// 0 when the whole of bytes is in the file, else the system's error number.
int write_whole_file(const fs::path& path, std::string_view bytes) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (file < 0) return errno;
    while (!bytes.empty()) {
        ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            int error = errno;
            close(file);
            return error;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return close(file) == 0 || errno == EINTR ? 0 : errno;
}

ContestantResult judge_contestant(const Judging& judging, const fs::path& folder) {
    ContestantResult result;
    result.contestant = base_name(folder);
    result.tests.resize(static_cast<size_t>(judging.test_columns));
    const std::string answer_name(judging.files.answer_file);

    AnswerIntake intake = take_answer(folder, answer_name, judging.options->max_size, judging.options->line_ends);
    if (!intake.taken) {
        result.total = 0;
        result.notes.push_back(intake.refusal);
        return result;
    }
    if (intake.had_lone_line_feed && judging.options->line_ends == LineEnds::as_is) {
        result.notes.push_back("рядки " + answer_name +
                               " закінчуються самим LF, а програма перевірки чекає CR LF (див. --line-ends crlf)");
    }
    if (judging.stopped()) return result;

    try {
        ScratchFolder scratch;
        for (const auto& [name, bytes] : {std::pair<std::string_view, std::string_view>(answer_name, intake.bytes),
                                          {judging.files.reference_file, judging.reference}}) {
            if (name.empty()) continue;  // ABC has no reference file
            if (int error = write_whole_file(scratch.path() / name, bytes); error != 0) {
                judging.failure->report("не вдалося записати " + shown_path(scratch.path() / name) + ": " +
                                            system_reason(error),
                                        judging.watch->running());
                return result;
            }
        }
        // A limit of more than a year is as good as none, and keeps the
        // conversion to milliseconds in range.
        const double seconds = std::min(judging.options->time_limit_seconds, 3.2e7);
        const auto limit = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        ProgramEnd end = run_unattended(judging.checker, scratch.path(), limit, &judging.watch->running());
        result.console_text = end.console_text;
        if (judging.task == Task::abc) read_abc_report(end, result);
        else read_test_report(end, result);
    } catch (const fs::filesystem_error& error) {
        judging.failure->report("не вдалося зробити тимчасову теку в " + shown_path(error.path1()) + ": " +
                                    system_reason(error.code().value()),
                                judging.watch->running());
    }
    return result;
}

// Output files are never put inside a folder that jury was given, where they
// could take the place of a contestant's or the jury's own file.
bool is_inside(const fs::path& file, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), file.begin(), file.end()).first == folder.end();
}

std::optional<std::string> refusal_of_output(const fs::path& output, const JudgeOptions& options) {
    std::error_code error;
    fs::path whole = fs::absolute(output, error);
    if (!error) whole = fs::weakly_canonical(whole, error);
    if (error) return "не вдалося визначити шлях " + shown_path(output);
    std::vector<fs::path> folders = options.contestant_folders;
    // ABC's reference folder holds nothing that jury reads.
    if (options.task != Task::abc) folders.push_back(options.reference_folder);
    for (const fs::path& folder : folders) {
        fs::path canonical = fs::canonical(folder, error);
        if (!error && is_inside(whole, canonical)) {
            return "файл " + shown_path(output) + " лежить у теці " + shown_path(folder) +
                   ", а jury не пише в теки учасників і журі";
        }
    }
    return std::nullopt;
}

// The results in one of the file forms, written whole or not at all; false
// (and a line said) when the file could not be written.
bool write_results_file(const fs::path& path, void (*write)(std::ostream&, const RoomResults&),
                        const RoomResults& results, const InterruptionWatch& watch) {
    std::ostringstream text;
    write(text, results);
    OutputWrite written = write_output_file(path, text.str(), [&] { return watch.interrupted(); });
    if (!written.failure.empty()) say_error(written.failure);
    return written.failure.empty();
}

// The reference file's bytes, to be copied beside each answer. It is opened
// only when it is a regular file, so a FIFO or a device in its place is
// refused instead of waited on or read without end.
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

int run_judge(const JudgeOptions& options) {
    Judging judging;
    judging.task = options.task;
    judging.files = task_files(options.task);
    judging.options = &options;

    std::optional<fs::path> checker = find_judging_program(judging.files.checker);
    if (!checker) {
        say_error("не знайдено програму " + std::string(judging.files.checker) + " (ні поруч із jury, ні в PATH)");
        return exit_cannot_work;
    }
    judging.checker = *checker;

    std::error_code error;
    if (!fs::is_directory(options.reference_folder, error)) {
        say_error("немає теки журі " + shown_path(options.reference_folder));
        return exit_cannot_work;
    }
    if (!judging.files.reference_file.empty()) {
        fs::path reference = options.reference_folder / judging.files.reference_file;
        std::string failure;
        std::optional<std::string> bytes = reference_bytes(reference, failure);
        if (!bytes) {
            say_error(failure);
            return exit_cannot_work;
        }
        judging.reference = std::move(*bytes);
        judging.test_columns = test_columns_of(options.task, reference);
    }

    for (const auto& [option, output] : {std::pair("--csv", options.csv_file), {"--json", options.json_file}}) {
        if (!output) continue;
        if (output->empty()) {
            say_error(std::string(option) + ": порожня назва файлу");
            return exit_cannot_work;
        }
        if (std::optional<std::string> refusal = refusal_of_output(*output, options)) {
            say_error(*refusal);
            return exit_cannot_work;
        }
        if (std::optional<std::string> failure = output_file_failure(*output)) {
            say_error(*failure);
            return exit_cannot_work;
        }
    }
    if (options.csv_file && options.json_file &&
        fs::weakly_canonical(fs::absolute(*options.csv_file), error) ==
            fs::weakly_canonical(fs::absolute(*options.json_file), error)) {
        say_error("--csv і --json називають той самий файл");
        return exit_cannot_work;
    }

    RoomResults results;
    results.test_columns = judging.test_columns;
    results.rows.resize(options.contestant_folders.size());
    {
        InterruptionWatch watch;
        ToolFailure failure;
        judging.watch = &watch;
        judging.failure = &failure;
        unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
        jobs = static_cast<unsigned>(std::min<size_t>(jobs, options.contestant_folders.size()));
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (unsigned k = 0; k < jobs; ++k) {
            workers.emplace_back([&] {
                for (size_t row; !judging.stopped() && (row = next++) < results.rows.size();) {
                    results.rows[row] = judge_contestant(judging, options.contestant_folders[row]);
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
        watch.finish_if_interrupted();
        if (failure.happened()) {
            say_error(failure.message() + "; перевірку зупинено, таблиці немає");
            return exit_cannot_work;
        }

        write_table(std::cout, results);
        std::cout.flush();
        int exit_code = exit_all_well;
        if (options.csv_file && !write_results_file(*options.csv_file, write_csv, results, watch)) {
            exit_code = exit_cannot_work;
        }
        if (options.json_file && !write_results_file(*options.json_file, write_json, results, watch)) {
            exit_code = exit_cannot_work;
        }
        watch.finish_if_interrupted();
        if (exit_code != exit_all_well) return exit_code;
    }
    bool every_total = std::all_of(results.rows.begin(), results.rows.end(),
                                   [](const ContestantResult& row) { return row.total.has_value(); });
    return every_total ? exit_all_well : exit_problems_found;
}

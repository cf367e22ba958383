// The judging of one contestant's answer in one task, as jury judge does it,
// and the pool of workers that runs many such judgings at once: the commands
// that judge (judge, contest) share both, so every answer is judged the same
// way whichever command judges it.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "commands.h"
#include "interruption.h"
#include "judge_results.h"
#include "tasks.h"

// A failure of jury itself while judging (no scratch folder can be made or
// filled): the run cannot give every contestant a fair judging, so it stops
// as a whole, its checkers killed, and no table is written. The first
// failure's message is the one told.
class ToolFailure {
public:
    void report(std::string message, RunningPrograms& running);
    bool happened() const { return happened_.load(); }
    // Only once the judging threads have ended.
    const std::string& message() const { return *message_; }

private:
    std::mutex mutex_;
    std::optional<std::string> message_;
    std::atomic<bool> happened_{false};
};

// Everything the judging of one contestant in one task needs, the same for
// the whole room.
struct Judging {
    TaskFiles files;
    Task task = Task::sqroot;
    std::filesystem::path checker;
    std::string reference;  // the reference file's bytes, read once; "" for ABC
    std::filesystem::path reference_path;  // where it was read: its name may differ in case
    std::string reference_note;            // a reference taken in another case: which name, in Ukrainian; else ""
    int test_columns = 0;
    const JudgeOptions* options = nullptr;  // line ends, time limit, size limit
    InterruptionWatch* watch = nullptr;
    ToolFailure* failure = nullptr;

    bool stopped() const { return watch->interrupted() || failure->happened(); }
};

// The bytes of a jury's file, such as a reference to be copied beside each
// answer. It is opened only when it is a regular file, so a FIFO or a device
// in its place is refused instead of waited on or read without end; failure
// says why not, in Ukrainian.
std::optional<std::string> reference_bytes(const std::filesystem::path& path, std::string& failure);

// A file of the jury's folder, found as the judging programs' users save it
// (the name in any case) and read by reference_bytes: where it was read, its
// bytes, and a note when its name is in another case.
struct JuryFile {
    std::filesystem::path path;
    std::string bytes;
    std::string note;  // a name in another case: which, in Ukrainian; else ""
};
// None when file is read, else why not, in Ukrainian.
std::optional<std::string> read_jury_file(const std::filesystem::path& folder, std::string_view name, JuryFile& file);

// Sets up judging for task with the reference files of reference_folder: the
// checker found, the reference read once, its number of tests. Returns why
// not, in Ukrainian, when that cannot be done. options, watch and failure
// are the caller's to fill.
std::optional<std::string> prepare_judging(Judging& judging, Task task, const std::filesystem::path& reference_folder);

// One contestant's answer judged by the real checker in a scratch folder of
// its own; a failure of jury itself is told to judging.failure.
// The row is named by name (the folder's base name, unless that is shared).
ContestantResult judge_contestant(const Judging& judging, const std::filesystem::path& folder, const std::string& name);
ContestantResult judge_contestant(const Judging& judging, const std::filesystem::path& folder);

// work(0), work(1) ... work(count - 1) on jobs threads at once (0: one per
// CPU this process may run on), each index once, none started once stopped() is true.
void run_in_pool(unsigned jobs, size_t count, const std::function<bool()>& stopped,
                 const std::function<void(size_t)>& work);

// The base name of a contestant's folder as given: "room/alice/" is alice;
// "." and ".." are named by the folder they stand for.
std::string base_name(const std::filesystem::path& folder);

std::string shown_path(const std::filesystem::path& path);


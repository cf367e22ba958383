// contest.toml, the contest folder's own settings: the title and date shown
// in the standings, abc_points, what an accepted ABC answer is worth,
// submissions ("answers"; "programs" for contestants' programs run as jury
// run runs them; "either": the program when there is one, else the answer
// handed in), how answers are mended (repair, a list of "bom", "utf16",
// "crlf", and line_ends, "as-is" or "crlf", as jury judge's --repair and
// --line-ends), and per task, in a table [sqroot], [details] or [abc],
// submissions, repair and line_ends for that task alone and the limits of
// its programs (cpu_limit, wall_limit seconds; memory_limit, output_limit
// MiB). For jury serve: start (a date-time with its offset), duration
// (whole minutes) or end, and id (the contest's name in the server's
// addresses).
// Every key is known by name and type; anything else is an error at its
// line, so a mistyped key never goes unnoticed on the contest day.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "standings.h"

enum class Submissions { answers, programs, either };

// A task's own table; what it does not set, the contest's settings do.
struct TaskSettings {
    RunLimits limits;  // none: jury run's default
    std::optional<Submissions> submissions;
    RepairSetting repair;
};

struct ContestSettings {
    std::string title;
    std::string date;
    int abc_points = 1;
    Submissions submissions = Submissions::answers;
    RepairSetting repair;
    std::array<TaskSettings, 3> tasks;  // by Task: sqroot, details, abc
    std::optional<std::int64_t> start;  // seconds since the epoch; none: no start set
    std::optional<std::int64_t> end;    // from end, or start + duration
    std::string id;                     // "": the contest folder's name
    Submissions submissions_of(Task task) const {
        return tasks[static_cast<size_t>(task)].submissions.value_or(submissions);
    }
};

// The largest abc_points: it keeps every sum well within an int.
inline constexpr int largest_abc_points = 1000000;

// The settings of file, or the defaults when nothing stands at its name.
// On an error, none, and failure holds "FILE:LINE: why" in Ukrainian.
std::optional<ContestSettings> read_contest_settings(const std::filesystem::path& file, std::string& failure);

// appeals.toml, beside contest.toml: the results the jury changes after
// judging, each an [[appeal]] table with contestant (the room folder's
// name), task ("sqroot", "details", "abc"), test (its number; left out for
// the task's total, as for ABC), points and reason.
struct Appeal {
    std::string contestant;
    Task task = Task::sqroot;
    std::optional<int> test;
    int points = 0;
    std::string reason;
    int line = 0;  // of its [[appeal]] in the file
};

// Every appeal of file, none when nothing stands at its name; on an error
// none, and failure holds "FILE:LINE: why".
std::optional<std::vector<Appeal>> read_appeals(const std::filesystem::path& file, std::string& failure);

// "FILE:LINE: why" for the first appeal that names a contestant, task or
// test the contest does not have, or gives more points than it is worth.
std::optional<std::string> appeals_failure(const std::vector<Appeal>& appeals, const std::filesystem::path& file,
                                           const std::vector<std::string>& contestants,
                                           const std::vector<ContestTask>& tasks);

// Each appeal applied to the judged results (ABC in points), in the file's
// order, and recorded in its standing; the ranking comes after.
void apply_appeals(const std::vector<Appeal>& appeals, ContestResults& results);

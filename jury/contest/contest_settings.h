// contest.toml, the contest folder's own settings: the title and date shown
// in the standings, abc_points, what an accepted ABC answer is worth,
// submissions ("answers", or "programs" for contestants' programs run as
// jury run runs them), and per task, in a table [sqroot], [details] or
// [abc], the limits of those programs (cpu_limit, wall_limit seconds;
// memory_limit, output_limit MiB). For jury serve: start (a date-time with
// its offset), duration (whole minutes) or end, and id (the contest's name in
// the server's addresses).
// Every key is known by name and type; anything else is an error at its
// line, so a mistyped key never goes unnoticed on the contest day.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// A task's limits for its programs; none: jury run's default.
struct TaskRunLimits {
    std::optional<double> cpu_seconds;
    std::optional<double> wall_seconds;
    std::optional<std::uint64_t> memory_mib;
    std::optional<std::uint64_t> output_mib;
};

struct ContestSettings {
    std::string title;
    std::string date;
    int abc_points = 1;
    bool programs = false;                 // submissions = "programs"
    std::array<TaskRunLimits, 3> limits;   // by Task: sqroot, details, abc
    std::optional<std::int64_t> start;     // seconds since the epoch; none: no start set
    std::optional<std::int64_t> end;       // from end, or start + duration
    std::string id;                        // "": the contest folder's name
};

// The largest abc_points: it keeps every sum well within an int.
inline constexpr int largest_abc_points = 1000000;

// The settings of file, or the defaults when nothing stands at its name.
// On an error, none, and failure holds "FILE:LINE: why" in Ukrainian.
std::optional<ContestSettings> read_contest_settings(const std::filesystem::path& file, std::string& failure);

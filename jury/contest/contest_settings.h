// contest.toml, the contest folder's own settings: the title and date shown
// in the standings, and abc_points, what an accepted ABC answer is worth.
// Every key is known by name and type; anything else is an error at its
// line, so a mistyped key never goes unnoticed on the contest day.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct ContestSettings {
    std::string title;
    std::string date;
    int abc_points = 1;
};

// The largest abc_points: it keeps every sum well within an int.
inline constexpr int largest_abc_points = 1000000;

// The settings of file, or the defaults when nothing stands at its name.
// On an error, none, and failure holds "FILE:LINE: why" in Ukrainian.
std::optional<ContestSettings> read_contest_settings(const std::filesystem::path& file, std::string& failure);

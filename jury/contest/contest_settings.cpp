// Reading contest.toml with toml++.
#include "contest_settings.h"

#include <cstdio>
#include <toml++/toml.h>

#include "judging.h"
#include "reference_reading.h"
#include "tasks.h"

namespace fs = std::filesystem;

namespace {

std::string at_line(const fs::path& file, const toml::source_region& where) {
    return visible_text(file.string()) + ":" + std::to_string(where.begin.line) + ": ";
}

std::string date_text(const toml::date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year) % 10000,
                  static_cast<int>(date.month) % 100, static_cast<int>(date.day) % 100);
    return text;
}

// A task's table: cpu_limit and wall_limit, positive seconds; memory_limit
// (1 to 65536) and output_limit (1 to 1024), whole MiB, as jury run's
// options take them.
bool read_task_limits(const fs::path& file, const std::string& task, const toml::node& node, TaskRunLimits& limits,
                      std::string& failure) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        failure = at_line(file, node.source()) + task + " має бути таблицею [" + task + "] з лімітами програм";
        return false;
    }
    for (const auto& [key, value] : *table) {
        const std::string name(key.str());
        const std::string where = at_line(file, key.source());
        if (name == "cpu_limit" || name == "wall_limit") {
            const std::optional<double> seconds = value.value<double>();
            if (!seconds || !(*seconds > 0) || *seconds > 3.2e7) {
                failure = where + name + " має бути додатним числом секунд";
                return false;
            }
            (name == "cpu_limit" ? limits.cpu_seconds : limits.wall_seconds) = *seconds;
        } else if (name == "memory_limit" || name == "output_limit") {
            const std::int64_t largest = name == "memory_limit" ? 65536 : 1024;
            const std::optional<std::int64_t> mib = value.is_integer() ? value.value<std::int64_t>() : std::nullopt;
            if (!mib || *mib < 1 || *mib > largest) {
                failure = where + name + " має бути цілим числом МіБ від 1 до " + std::to_string(largest);
                return false;
            }
            (name == "memory_limit" ? limits.memory_mib : limits.output_mib) = static_cast<std::uint64_t>(*mib);
        } else {
            failure = where + "невідомий ключ «" + visible_text(name, 60) + "» у [" + task +
                      "]: відомі cpu_limit, wall_limit, memory_limit, output_limit";
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<ContestSettings> read_contest_settings(const fs::path& file, std::string& failure) {
    ContestSettings settings;
    if (!something_at(file)) return settings;
    std::optional<std::string> bytes = reference_bytes(file, failure);
    if (!bytes) return std::nullopt;

    toml::table table;
    try {
        table = toml::parse(*bytes, file.string());
    } catch (const toml::parse_error& error) {
        // The library's own words are English: they come after ours, named as its.
        failure = at_line(file, error.source()) + "синтаксична помилка TOML у стовпці " +
                  std::to_string(error.source().begin.column) + " (бібліотека toml++ пояснює англійською: «" +
                  visible_text(error.description()) + "»)";
        return std::nullopt;
    }
    for (const auto& [key, value] : table) {
        const std::string name(key.str());
        const std::string where = at_line(file, key.source());
        if (name == "title") {
            if (!value.is_string()) {
                failure = where + "title має бути рядком у лапках";
                return std::nullopt;
            }
            settings.title = value.as_string()->get();
        } else if (name == "date") {
            if (value.is_string()) settings.date = value.as_string()->get();
            else if (value.is_date()) settings.date = date_text(value.as_date()->get());
            else {
                failure = where + "date має бути датою (2026-03-15) або рядком у лапках";
                return std::nullopt;
            }
        } else if (name == "abc_points") {
            if (!value.is_integer() || value.as_integer()->get() < 0 || value.as_integer()->get() > largest_abc_points) {
                failure = where + "abc_points має бути цілим числом від 0 до " + std::to_string(largest_abc_points);
                return std::nullopt;
            }
            settings.abc_points = static_cast<int>(value.as_integer()->get());
        } else if (name == "submissions") {
            const std::optional<std::string> text = value.value<std::string>();
            if (!text || (*text != "answers" && *text != "programs")) {
                failure = where + "submissions має бути \"answers\" або \"programs\"";
                return std::nullopt;
            }
            settings.programs = *text == "programs";
        } else if (std::optional<Task> task = task_named(name)) {
            if (!read_task_limits(file, name, value, settings.limits[static_cast<size_t>(*task)], failure)) {
                return std::nullopt;
            }
        } else {
            failure = where + "невідомий ключ «" + visible_text(name, 60) +
                      "»: відомі title, date, abc_points, submissions, [sqroot], [details], [abc]";
            return std::nullopt;
        }
    }
    return settings;
}

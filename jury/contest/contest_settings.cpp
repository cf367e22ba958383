// Reading contest.toml with toml++.
#include "contest_settings.h"

#include <chrono>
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

// A TOML date-time with its offset as seconds since the epoch: a moment a
// server on any time zone reads the same.
std::optional<std::int64_t> moment_of(const toml::node& value) {
    const toml::date_time* moment = value.as_date_time() ? &value.as_date_time()->get() : nullptr;
    if (moment == nullptr || !moment->offset) return std::nullopt;
    // Days from the civil date (proleptic Gregorian), as std::chrono counts them.
    const std::chrono::sys_days day = std::chrono::year_month_day(
        std::chrono::year(moment->date.year), std::chrono::month(moment->date.month), std::chrono::day(moment->date.day));
    return std::int64_t{day.time_since_epoch().count()} * 86400 + moment->time.hour * 3600 + moment->time.minute * 60 +
           moment->time.second - std::int64_t{moment->offset->minutes} * 60;
}

}  // namespace

std::optional<ContestSettings> read_contest_settings(const fs::path& file, std::string& failure) {
    ContestSettings settings;
    if (!something_at(file)) return settings;
    std::optional<std::string> bytes = reference_bytes(file, failure);
    if (!bytes) return std::nullopt;

    std::optional<std::int64_t> duration_minutes;
    std::string duration_where;
    toml::table table;
    try {
        table = toml::parse(*bytes, file.string());
    } catch (const toml::parse_error& error) {
        failure = at_line(file, error.source()) + "це не TOML: " + visible_text(error.description());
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
        } else if (name == "start" || name == "end") {
            const std::optional<std::int64_t> moment = moment_of(value);
            if (!moment) {
                failure = where + name + " має бути датою й часом зі зсувом від UTC (2026-03-15T09:00:00+02:00)";
                return std::nullopt;
            }
            (name == "start" ? settings.start : settings.end) = *moment;
        } else if (name == "duration") {
            if (!value.is_integer() || value.as_integer()->get() < 1 || value.as_integer()->get() > 100000) {
                failure = where + "duration має бути цілим числом хвилин від 1 до 100000";
                return std::nullopt;
            }
            duration_minutes = value.as_integer()->get();
            duration_where = where;
        } else if (name == "id") {
            const std::optional<std::string> text = value.value<std::string>();
            if (!text || text->empty() || text->size() > 64 ||
                text->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") !=
                    std::string::npos) {
                failure = where + "id має бути рядком до 64 латинських літер, цифр, «-», «_» або «.»";
                return std::nullopt;
            }
            settings.id = *text;
        } else if (std::optional<Task> task = task_named(name)) {
            if (!read_task_limits(file, name, value, settings.limits[static_cast<size_t>(*task)], failure)) {
                return std::nullopt;
            }
        } else {
            failure = where + "невідомий ключ «" + visible_text(name, 60) +
                      "»: відомі title, date, abc_points, submissions, start, duration, end, id, [sqroot], [details], [abc]";
            return std::nullopt;
        }
    }
    if (duration_minutes) {
        if (settings.end || !settings.start) {
            failure = duration_where + (settings.end ? "потрібне щось одне: duration або end"
                                                     : "duration потребує start");
            return std::nullopt;
        }
        settings.end = *settings.start + *duration_minutes * 60;
    }
    if (settings.end && (!settings.start || *settings.end <= *settings.start)) {
        failure = visible_text(file.string()) + ": " +
                  (settings.start ? "end має бути пізніше за start" : "end потребує start");
        return std::nullopt;
    }
    return settings;
}

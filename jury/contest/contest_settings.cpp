// Reading contest.toml with toml++.
#include "contest_settings.h"

#include <cstdio>
#include <toml++/toml.h>

#include "judging.h"
#include "reference_reading.h"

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
        } else {
            failure = where + "невідомий ключ «" + visible_text(name, 60) + "»: відомі title, date, abc_points";
            return std::nullopt;
        }
    }
    return settings;
}

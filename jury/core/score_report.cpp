// The checkers' report lines are fixed texts with numbers in decimal at
// width 0: "Успішно перевірених тестів: N", "Тест i : p балів" and
// "Загальна сума: S балів".
#include "score_report.h"

#include <charconv>

namespace {

// Parses console text by splitting it at CR LF and matching each line against fixed prefixes and
// suffixes. The score reader is a small state machine: test and total lines count only after the
// line with the number of checked tests, and whatever does not fit is kept as a message. The
// verdict reader shares the splitting but looks for two whole lines instead.
constexpr std::string_view tests_checked_prefix = "Успішно перевірених тестів: ";
constexpr std::string_view test_prefix = "Тест ";
constexpr std::string_view points_separator = " : ";
constexpr std::string_view points_suffix = " балів";
constexpr std::string_view total_prefix = "Загальна сума: ";

// The whole of text as a decimal number, a minus sign allowed.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" yields 12 with end short of
    // the text and is refused; a number too big for int sets error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool take_prefix(std::string_view& line, std::string_view prefix) {
    // The line is cut only on a match, so a failed call leaves it intact for the next attempt.
    if (!line.starts_with(prefix)) return false;
    line.remove_prefix(prefix.size());
    return true;
}

bool take_suffix(std::string_view& line, std::string_view suffix) {
    if (!line.ends_with(suffix)) return false;
    line.remove_suffix(suffix.size());
    return true;
}

// "Тест i : p балів" with i the next test in order: its points.
std::optional<int> listed_points(std::string_view line, int expected_test) {
    if (!take_prefix(line, test_prefix) || !take_suffix(line, points_suffix)) return std::nullopt;
    size_t separator = line.find(points_separator);
    if (separator == std::string_view::npos) return std::nullopt;
    // An empty optional never equals an int, so a test number that does not parse is refused here
    // too.
    if (whole_number(line.substr(0, separator)) != expected_test) return std::nullopt;
    return whole_number(line.substr(separator + points_separator.size()));
}

}  // namespace

std::vector<std::string_view> console_lines(std::string_view console_text) {
    std::vector<std::string_view> lines;
    while (!console_text.empty()) {
        size_t end = console_text.find("\r\n");
        // The views point into the caller's text, which must outlive them. Without a final CR LF,
        // end is npos and substr takes the whole rest; with one, no extra empty line follows.
        lines.push_back(console_text.substr(0, end));
        if (end == std::string_view::npos) break;
        console_text.remove_prefix(end + 2);
    }
    return lines;
}

ScoreReport read_score_report(std::string_view console_text) {
    ScoreReport report;
    bool in_report = false;
    for (std::string_view line : console_lines(console_text)) {
        std::string_view rest = line;
        if (take_prefix(rest, tests_checked_prefix) && whole_number(rest)) {
            in_report = true;
            continue;
        }
        if (in_report) {
            // After two accepted tests only number 3 fits; a repeated or skipped number falls
            // through to the messages.
            if (auto points = listed_points(line, static_cast<int>(report.test_points.size()) + 1)) {
                report.test_points.push_back(*points);
                continue;
            }
            // The first prefix test may have cut rest before its number failed to parse, so it
            // starts again from the full line.
            rest = line;
            if (take_prefix(rest, total_prefix) && take_suffix(rest, points_suffix)) {
                if (auto total = whole_number(rest)) {
                    report.total = total;
                    continue;
                }
            }
        }
        if (!line.empty()) report.messages.emplace_back(line);
    }
    return report;
}

std::optional<bool> read_abc_verdict(std::string_view console_text) {
    std::vector<std::string_view> lines = console_lines(console_text);
    for (std::string_view line : lines) {
        // Whole lines are compared, the full stop of the negative verdict included, and the first
        // verdict found wins.
        if (line == "Задача розв'язана вірно") return true;
        if (line == "Задача розв'язана невірно.") return false;
    }
    return std::nullopt;
}

// The standings page. The skeleton, style sheet and script come from the
// files beside this one (built in); this file writes the parts made of the
// contest's results: the table, the charts and the protocols. Every text
// that comes from outside (names, notes, the checkers' reports, the title,
// the programs' names and compile logs)
// reaches the page through write_escaped and nowhere else.
#include "standings_page.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ranking.h"
#include "score_report.h"
#include "standings_page_resources.h"
#include "standings_text.h"
#include "visible_text.h"

namespace {

constexpr std::string_view replacement_character = "\uFFFD";

// Characters a page may not carry as they are: controls (C0, DEL, C1) and
// the noncharacters, which HTML counts as errors.
bool unfit_for_page(char32_t value) {
    if (value < 0x20 || (value >= 0x7F && value <= 0x9F)) return true;
    if (value >= 0xFDD0 && value <= 0xFDEF) return true;
    return (value & 0xFFFE) == 0xFFFE;
}

// The one way outside text enters the page: as valid UTF-8 with &, <, >, "
// and ' written as references, so it reads as text in element content and in
// quoted attribute values alike; bytes that are not UTF-8 and characters
// unfit for a page become U+FFFD.
void write_escaped(std::ostream& out, std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        CodePoint point = decode_utf8_at(text, at);
        if (!point.valid || unfit_for_page(point.value)) {
            out << replacement_character;
        } else {
            switch (point.value) {
                case '&': out << "&amp;"; break;
                case '<': out << "&lt;"; break;
                case '>': out << "&gt;"; break;
                case '"': out << "&quot;"; break;
                case '\'': out << "&#39;"; break;
                default: out << text.substr(at, point.length);
            }
        }
        at += point.length;
    }
}

// Names and notes are shown as the terminal table shows them: controls,
// invisible characters and bytes that are not UTF-8 as visible escapes.
void write_shown(std::ostream& out, std::string_view text) { write_escaped(out, visible_text(text)); }

std::string place_text(const Standing& standing) { return standing.place ? place_text(*standing.place) : "—"; }

bool has_unknown_total(const Standing& standing) {
    return std::any_of(standing.tasks.begin(), standing.tasks.end(),
                       [](const ContestantResult& row) { return !row.total; });
}

// The shading of a task cell: tenths of the task's maximum, 0 to 10.
long share_tenths(int points, int maximum) {
    if (maximum <= 0) return 0;
    return std::min((10L * std::max(points, 0) + maximum / 2) / maximum, 10L);
}

bool passed(const ContestTask& task, const ContestantResult& row, size_t test) {
    return test < row.tests.size() && row.tests[test] && *row.tests[test] == task.test_points[test];
}

void write_marks(std::ostream& out, const ContestResults& results) {
    for (const StandingsRemark& remark : standings_remarks(results)) {
        out << "<p class=\"mark\" id=\"" << remark.id << "\">";
        write_escaped(out, remark.text);
        out << ".</p>\n";
    }
}

void write_standings(std::ostream& out, const ContestResults& results) {
    // tabindex: the headers sort from the keyboard too (Enter or space).
    out << "<table class=\"standings\" id=\"standings-table\">\n<thead><tr>"
           "<th data-sort=\"rank\" tabindex=\"0\">Місце</th><th data-sort=\"text\" tabindex=\"0\">Учасник</th>";
    for (const ContestTask& task : results.tasks) {
        out << "<th data-sort=\"number\" tabindex=\"0\">" << upper_task_name(task.task) << " <small>("
            << task.maximum << ")</small></th>";
    }
    out << "<th data-sort=\"number\" tabindex=\"0\">Сума</th></tr></thead>\n<tbody>\n";
    for (size_t rank = 0; rank < results.standings.size(); ++rank) {
        const Standing& standing = results.standings[rank];
        out << "<tr><td>" << place_text(standing) << "<td><a href=#p" << rank + 1 << '>';
        write_shown(out, standing.contestant);
        out << "</a>";
        for (size_t k = 0; k < results.tasks.size(); ++k) {
            const ContestTask& task = results.tasks[k];
            std::optional<int> points = k < standing.tasks.size() ? standing.tasks[k].total : std::nullopt;
            if (points) out << "<td class=s" << share_tenths(*points, task.maximum) << '>' << *points;
            else out << "<td class=unknown>?";
        }
        out << "<td>" << standing.sum << (has_unknown_total(standing) ? " + ?" : "") << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
}

// One bar per test: its height the share of contestants who got the test's
// full points, the count above it, the test's number below; a test nobody
// passed gets a red mark at the base so it cannot be missed.
void write_chart(std::ostream& out, const ContestTask& task, const std::vector<Standing>& standings, size_t k) {
    std::vector<int> passes;
    if (task.task == Task::abc) {
        int accepted = 0;
        for (const Standing& standing : standings) {
            if (k < standing.tasks.size() && standing.tasks[k].accepted.value_or(false)) ++accepted;
        }
        passes.push_back(accepted);
    } else {
        for (size_t test = 0; test < task.test_points.size(); ++test) {
            int count = 0;
            for (const Standing& standing : standings) {
                if (k < standing.tasks.size() && passed(task, standing.tasks[k], test)) ++count;
            }
            passes.push_back(count);
        }
    }
    constexpr int bar_width = 18, step = 22, left = 6, top = 14, plot_height = 100;
    const int width = left + step * static_cast<int>(passes.size()) + 4;
    const int height = top + plot_height + 16;
    const int contestants = static_cast<int>(standings.size());
    const std::string name = upper_task_name(task.task);

    out << "<figure><figcaption>" << name << (task.task == Task::abc ? ": розв'язали" : "") << "</figcaption>\n"
        << "<svg width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" role=\"img\" aria-label=\"" << name
        << ": скільки учасників із " << contestants << " пройшли кожен тест\">\n";
    for (size_t test = 0; test < passes.size(); ++test) {
        const int count = passes[test];
        const int bar_height = contestants > 0 ? count * plot_height / contestants : 0;
        const int x = left + step * static_cast<int>(test);
        const int centre = x + bar_width / 2;
        out << "<g><title>";
        if (task.task == Task::abc) out << "ABC";
        else out << "тест " << test + 1 << " (" << task.test_points[test] << " б.)";
        out << ": " << count << " з " << contestants << "</title>";
        if (count == 0) {
            out << "<rect class=\"none\" x=\"" << x << "\" y=\"" << top + plot_height - 3 << "\" width=\"" << bar_width
                << "\" height=\"3\"/>";
        } else {
            out << "<rect class=\"bar\" x=\"" << x << "\" y=\"" << top + plot_height - bar_height << "\" width=\""
                << bar_width << "\" height=\"" << bar_height << "\"/>";
        }
        out << "<text x=\"" << centre << "\" y=\"" << top + plot_height - bar_height - 3
            << "\" text-anchor=\"middle\">" << count << "</text><text x=\"" << centre << "\" y=\"" << height - 3
            << "\" text-anchor=\"middle\">";
        if (task.task == Task::abc) out << "✓";
        else out << test + 1;
        out << "</text></g>\n";
    }
    out << "<line class=\"axis\" x1=\"" << left - 2 << "\" y1=\"" << top + plot_height << "\" x2=\"" << width - 2
        << "\" y2=\"" << top + plot_height << "\"/>\n</svg>";
    if (!task.test_points.empty()) {
        out << "<p class=\"most\">Бали тестів:";
        for (int most : task.test_points) out << ' ' << most;
        out << "</p>";
    }
    out << "</figure>\n";
}

// The checker's report as a terminal shows it: lines end at CR LF, and a
// lone CR takes the cursor back to the line's start, so what follows it is
// written over what was there.
void write_console_text(std::ostream& out, std::string_view console_text) {
    out << "<pre>\n";  // the parser drops a newline right after <pre>, so a first empty line stays
    bool first = true;
    for (std::string_view line : console_lines(console_text)) {
        if (!first) out << '\n';
        first = false;
        std::vector<std::string_view> cells;
        size_t cursor = 0;
        for (size_t at = 0; at < line.size();) {
            size_t length = decode_utf8_at(line, at).length;
            std::string_view character = line.substr(at, length);
            at += length;
            if (character == "\r") {
                cursor = 0;
                continue;
            }
            if (cursor < cells.size()) cells[cursor] = character;
            else cells.push_back(character);
            ++cursor;
        }
        for (std::string_view character : cells) write_escaped(out, character);
    }
    out << "</pre>\n";
}

// A program's verdict as the protocol names it; the row's notes then say
// the particulars (the limit, the signal, the compiler's line).
std::string_view verdict_shown(std::string_view verdict) {
    constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"judged", "відповідь перевірено"},
        {"compile error", "помилка компіляції"},
        {"time limit", "перевищено ліміт часу"},
        {"memory limit", "перевищено ліміт пам'яті"},
        {"output limit", "перевищено ліміт розміру файлу"},
        {"run-time error", "помилка виконання"},
        {"no answer", "немає файлу відповіді"},
        {"no program", "немає програми"},
        {"several programs", "кілька програм"},
        {"not taken", "програму не взято"},
    };
    for (const auto& [name, shown] : names) {
        if (name == verdict) return shown;
    }
    return verdict;
}

std::string decimal_text(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The compiler's log as it would read in a terminal of 8-column tabs; a
// log longer than a page should carry is cut at a character's edge, the
// contest's JSON keeping it whole.
constexpr size_t longest_log_on_page = 64 * 1024;

void write_compile_log(std::ostream& out, std::string_view log) {
    const bool cut = log.size() > longest_log_on_page;
    out << "<details><summary>Журнал компіляції</summary><pre>\n";
    size_t column = 0;
    for (size_t at = 0; at < log.size();) {
        if (at >= longest_log_on_page) break;
        CodePoint point = decode_utf8_at(log, at);
        std::string_view character = log.substr(at, point.length);
        at += point.length;
        if (character == "\r" && at < log.size() && log[at] == '\n') continue;
        if (character == "\n") {
            out << '\n';
            column = 0;
            continue;
        }
        if (character == "\t") {
            do out << ' ';
            while (++column % 8 != 0);
            continue;
        }
        write_escaped(out, character);
        ++column;
    }
    if (cut) {
        out << (column == 0 ? "" : "\n") << "… журнал обрізано: показано " << longest_log_on_page / 1024 << " КіБ із "
            << (log.size() + 1023) / 1024 << " КіБ; увесь журнал є у JSON (--json)";
    }
    out << "</pre></details>\n";
}

// One line per program: its name and language, the verdict, the figures of
// its run and how it ended, then the compile log folded away. Kept short: a
// contest of a thousand contestants has three thousand of them.
void write_program_run(std::ostream& out, const ProgramRunRecord& run) {
    out << "<p class=run>";
    if (!run.program.empty()) {
        out << "<code>";
        write_shown(out, run.program);
        out << "</code>";
        if (!run.language.empty()) {
            out << " (";
            write_escaped(out, run.language == "executable" ? std::string_view("виконуваний файл") : run.language);
            out << ')';
        }
        out << ": ";
    }
    write_escaped(out, verdict_shown(run.verdict));
    std::vector<std::string> figures;
    if (run.cpu_seconds) figures.push_back("ЦП " + decimal_text(*run.cpu_seconds, 2) + " с");
    if (run.wall_seconds) figures.push_back("реальний час " + decimal_text(*run.wall_seconds, 2) + " с");
    if (run.memory_mib) figures.push_back(decimal_text(*run.memory_mib, 1) + " МіБ");
    if (!run.signal.empty()) figures.push_back("сигнал " + run.signal);
    else if (run.exit_code) figures.push_back("код завершення " + std::to_string(*run.exit_code));
    for (size_t k = 0; k < figures.size(); ++k) {
        out << (k == 0 ? "; " : ", ");
        write_escaped(out, figures[k]);
    }
    out << "</p>\n";
    if (!run.compile_log.empty()) write_compile_log(out, run.compile_log);
}

void write_protocol(std::ostream& out, const ContestResults& results, size_t rank) {
    const Standing& standing = results.standings[rank];
    out << "<section class=\"protocol\" id=\"p" << rank + 1 << "\">\n<h2>Протокол: ";
    write_shown(out, standing.contestant);
    out << "</h2>\n<p>Місце: " << place_text(standing) << ". Сума: " << standing.sum
        << (has_unknown_total(standing) ? " + ?" : "") << ". <a href=\"#standings\">До таблиці</a></p>\n";
    for (size_t k = 0; k < results.tasks.size() && k < standing.tasks.size(); ++k) {
        const ContestTask& task = results.tasks[k];
        const ContestantResult& row = standing.tasks[k];
        std::optional<int> points = row.total;
        out << "<h3>" << upper_task_name(task.task) << ": ";
        if (points) out << *points;
        else out << '?';
        out << " з " << task.maximum << "</h3>\n";
        if (results.programs_run && row.run) write_program_run(out, *row.run);
        if (!task.test_points.empty()) {
            out << "<table class=tests><tr><th>Тест";
            for (size_t test = 0; test < task.test_points.size(); ++test) out << "<th>" << test + 1;
            out << "<tr><th>Бали";
            for (size_t test = 0; test < task.test_points.size(); ++test) {
                out << (passed(task, row, test) ? "<td class=full>" : "<td>");
                if (test < row.tests.size() && row.tests[test]) out << *row.tests[test];
                else out << "–";
            }
            out << "</table>\n";
        }
        if (!row.notes.empty()) {
            out << "<ul class=notes>";
            for (const std::string& note : row.notes) {
                out << "<li>";
                write_shown(out, note);
            }
            out << "</ul>\n";
        }
        if (!row.checker_ran) {
            out << "<p class=checker>Програму перевірки не запускали.</p>\n";
        } else if (!row.checker_stop.empty()) {
            out << "<p class=checker>Програма перевірки: ";
            write_shown(out, row.checker_stop);
            out << (row.console_text.empty() ? ". Вона нічого не вивела." : ". Вона вивела:") << "</p>\n";
        } else if (row.console_text.empty()) {
            out << "<p class=checker>Програма перевірки нічого не вивела.</p>\n";
        }
        if (!row.console_text.empty()) write_console_text(out, row.console_text);
    }
    out << "</section>\n";
}

void write_part(std::ostream& out, std::string_view part, const ContestResults& results) {
    if (part == "title") {
        write_escaped(out, results.title.empty() ? std::string_view("Результати") : std::string_view(results.title));
    } else if (part == "date") {
        if (!results.date.empty()) {
            out << "<p class=\"date\">";
            write_escaped(out, results.date);
            out << "</p>";
        }
    } else if (part == "style") {
        out << standings_page_css;
    } else if (part == "script") {
        out << standings_page_js;
    } else if (part == "marks") {
        write_marks(out, results);
    } else if (part == "standings") {
        write_standings(out, results);
    } else if (part == "charts") {
        for (size_t k = 0; k < results.tasks.size(); ++k) write_chart(out, results.tasks[k], results.standings, k);
    } else if (part == "protocols") {
        for (size_t rank = 0; rank < results.standings.size(); ++rank) write_protocol(out, results, rank);
    }
}

}  // namespace

void write_standings_page(std::ostream& out, const ContestResults& results) {
    const std::string_view page = standings_page_html;
    for (size_t at = 0; at < page.size();) {
        size_t open = page.find("{{", at);
        out << page.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at);
        if (open == std::string_view::npos) break;
        size_t close = page.find("}}", open);
        if (close == std::string_view::npos) break;  // the skeleton is ours: never so
        write_part(out, page.substr(open + 2, close - open - 2), results);
        at = close + 2;
    }
}

// The standings table, CSV and JSON of a contest.
#include "standings_text.h"

#include <algorithm>

#include "ranking.h"
#include "result_cells.h"
#include "visible_text.h"

namespace {

// No place gives an empty string in CSV and in JSON's "place_text"; the terminal table writes "-"
// itself.
std::string place_cell(const Standing& standing) { return standing.place ? place_text(*standing.place) : ""; }

// A task's total, "?" when the checker came to no verdict.
std::string total_cell(const ContestantResult& task) { return task.total ? std::to_string(*task.total) : "?"; }

std::string task_name(const ContestTask& task) { return std::string(task_files(task.task).name); }

// A total an appeal changed is marked so in the terminal's table.
constexpr std::string_view appealed_mark = "*";

// text cut to at most width columns, its last one "…" when cut.
std::string cut_to_width(const std::string& text, int width) {
    // Text that fits is returned whole, so the "…" appears only when something was dropped.
    if (display_width(text) <= width) return text;
    std::string cut;
    for (size_t at = 0; at < text.size();) {
        // Stepping by decoded characters keeps a multi-byte character from being split at the cut.
        const size_t length = decode_utf8_at(text, at).length;
        const std::string character = text.substr(at, length);
        // One column is held back for the "…". With width 5, "abcdefg" keeps "abcd" (4 + 1 = 5),
        // then "e" would need 6, so the result is "abcd…".
        if (display_width(cut + character) + 1 > width) break;
        cut += character;
        at += length;
    }
    // The caller passes what is left of its line, which can be zero or negative when the other
    // columns fill it; then not even the "…" fits and nothing is returned.
    return width >= 1 ? cut + "…" : std::string();
}

// The first note of each task that has one: "sqroot: …; abc: …".
std::string first_notes(const ContestResults& results, const Standing& standing) {
    // Only the first note of a task is taken, to keep the terminal's line short; the CSV and JSON
    // carry them all. The notes pass through visible_text here, so the result is ready for a
    // terminal.
    std::string text;
    for (size_t t = 0; t < results.tasks.size() && t < standing.tasks.size(); ++t) {
        if (standing.tasks[t].notes.empty()) continue;
        if (!text.empty()) text += "; ";
        text += task_name(results.tasks[t]) + ": " + visible_text(standing.tasks[t].notes.front());
    }
    return text;
}

// "sqroot 3: 0 → 15 (why)" for each appeal, or "abc: 0 → 50 (why)" for a
// total.
std::string appeals_text(const ContestResults& results, const Standing& standing) {
    // This text goes to the CSV, so the reason is left as it is and csv_field does the quoting.
    std::string text;
    for (const AppliedAppeal& appeal : standing.appeals) {
        if (!text.empty()) text += "; ";
        // appeal.task is used as an index into the contest's tasks without a check, so it must be
        // below results.tasks.size().
        text += task_name(results.tasks[appeal.task]);
        // An appeal without a test number is about the task's total, and the number is left out.
        if (appeal.test) text.append(" ").append(std::to_string(*appeal.test));
        text += ": " + (appeal.before ? std::to_string(*appeal.before) : std::string("?")) + " → " +
                std::to_string(appeal.after) + " (" + appeal.reason + ")";
    }
    return text;
}

}  // namespace

// The stored sum is shown even when some task has no total, with the gap marked: a sum of 35 and
// one unknown task read "35 + ?". The CSV and JSON use the same text as the table.
std::string sum_text(const Standing& standing) {
    const bool unknown = std::any_of(standing.tasks.begin(), standing.tasks.end(),
                                     [](const ContestantResult& task) { return !task.total; });
    return std::to_string(standing.sum) + (unknown ? " + ?" : "");
}

// The table, CSV and page all take their remarks from here, in this order, and the list is empty
// when none applies. The page uses the id as an element's id and adds the full stop itself, so ids
// must be unique and fit for an attribute, and texts end without a stop.
std::vector<StandingsRemark> standings_remarks(const ContestResults& results) {
    std::vector<StandingsRemark> remarks;
    if (results.provisional) {
        remarks.push_back({"provisional",
                           "Результати попередні: у когось сума задачі невідома («?»: програма перевірки не дійшла "
                           "висновку), такий учасник не має місця"});
    }
    if (results.reference_check_skipped) {
        remarks.push_back({"reference-check-skipped",
                           "Еталонні файли не перевірено (--skip-reference-check): якщо в них є помилка, "
                           "результати хибні"});
    }
    if (results.appeals_applied) {
        remarks.push_back({"appeals", "Після перевірки журі змінило результати за апеляціями (appeals.toml): "
                                      "змінені позначено, було й стало — у протоколах"});
    }
    // The sandbox and usage flags count only when programs were run; a contest of ready answers
    // gets neither remark.
    if (results.programs_run && !results.sandboxed) {
        remarks.push_back({"no-sandbox", "Програми учасників виконано без пісочниці (--no-sandbox): вони могли "
                                         "читати й писати файли машини"});
    }
    if (results.programs_run && results.usage_per_process) {
        remarks.push_back({"usage-per-process", "Час і пам'ять програм учасників " + std::string(usage_per_process_remark)});
    }
    return remarks;
}

// Without a width the notes are written in full. With one, only the notes are shortened: the other
// columns keep their size even if the line then runs over.
void write_standings_table(std::ostream& out, const ContestResults& results, std::optional<int> width) {
    if (!results.title.empty() || !results.date.empty()) {
        std::string heading = results.title;
        // Either part may be missing: the comma is written only between a title and a date, and
        // with neither there is no heading line.
        if (!results.date.empty()) heading += (heading.empty() ? "" : ", ") + results.date;
        out << visible_text(heading) << '\n';
    }
    for (const StandingsRemark& remark : standings_remarks(results)) out << remark.text << '\n';
    if (results.appeals_applied) out << "Сума задачі, змінена за апеляцією, позначена " << appealed_mark << '\n';

    std::vector<std::string> header = {"місце", "учасник"};
    for (const ContestTask& task : results.tasks) header.push_back(task_name(task));
    header.push_back("сума");
    header.push_back("примітки");
    std::vector<std::vector<std::string>> lines;
    for (const Standing& standing : results.standings) {
        std::vector<std::string> line = {standing.place ? place_text(*standing.place) : "-",
                                         visible_text(standing.contestant)};
        // This goes over the standing's own tasks while the header goes over the contest's, so the
        // two must be equally long. With fewer, the sum would slide under a task and line[notes]
        // would be past the end.
        for (size_t t = 0; t < standing.tasks.size(); ++t) {
            // The mark is part of the cell, so the column's width allows for it; in a
            // right-aligned column the digits of "15*" stand one place left of an unmarked
            // total's.
            line.push_back(total_cell(standing.tasks[t]) + (standing.appealed(t) ? std::string(appealed_mark) : ""));
        }
        line.push_back(sum_text(standing));
        line.push_back(first_notes(results, standing));
        lines.push_back(std::move(line));
    }
    // The notes, last, take what is left of each line.
    const size_t notes = header.size() - 1;
    // The entry for the notes stays 0 and is not used, since nothing follows them that would need
    // aligning.
    std::vector<int> widths(header.size());
    for (size_t k = 0; k < notes; ++k) {
        widths[k] = display_width(header[k]);
        for (const auto& line : lines) widths[k] = std::max(widths[k], display_width(line[k]));
    }
    // The line is built as a string before it is written, because the room for the notes is known
    // only from the width of all that comes before them.
    const auto write_line = [&](const std::vector<std::string>& line) {
        std::string text;
        for (size_t k = 0; k < notes; ++k) {
            if (k > 0) text += "  ";
            std::string padding(static_cast<size_t>(std::max(0, widths[k] - display_width(line[k]))), ' ');
            // Place and name to the left, the numbers to the right.
            text += k < 2 ? line[k] + padding : padding + line[k];
        }
        if (!line[notes].empty()) {
            text += "  ";
            // The two-space gap is already in the text when it is measured: at width 80, with 50
            // columns used including the gap, the notes get 30. If nothing fits, the gap is left
            // hanging, and the loop below removes it.
            text += width ? cut_to_width(line[notes], *width - display_width(text)) : line[notes];
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    };
    // The header goes through the same function, so its notes heading is cut by the same rule as
    // the rows.
    write_line(header);
    for (const auto& line : lines) write_line(line);
}

void write_standings_csv(std::ostream& out, const ContestResults& results) {
    // The records below are built in this same order: place, name, totals, sum, points per test,
    // notes, appeals, error output. Nothing ties a field to its heading but position, so a new
    // column must go into both at the same point.
    std::vector<std::string> header = {"place", "contestant"};
    for (const ContestTask& task : results.tasks) header.push_back(task_name(task));
    header.push_back("sum");
    for (const ContestTask& task : results.tasks) {
        // The columns come from the task's test_points, so a task with none adds no test columns,
        // only its total and notes.
        for (size_t test = 1; test <= task.test_points.size(); ++test) {
            header.push_back(task_name(task) + " " + std::to_string(test));
        }
    }
    for (const ContestTask& task : results.tasks) header.push_back(task_name(task) + " notes");
    header.push_back("appeals");
    if (results.programs_run) {
        for (const ContestTask& task : results.tasks) header.push_back(task_name(task) + " standard error");
    }
    // Every field goes through csv_field, the headings included, so callers pass raw text. CR LF
    // ends each record.
    const auto write_record = [&](const std::vector<std::string>& fields) {
        for (size_t k = 0; k < fields.size(); ++k) out << (k > 0 ? "," : "") << csv_field(fields[k]);
        out << "\r\n";
    };
    write_record(header);
    for (const Standing& standing : results.standings) {
        std::vector<std::string> fields = {place_cell(standing), standing.contestant};
        // An unknown total is "?" here, so a program reading the column must expect something
        // other than a number; the sum may likewise end in " + ?".
        for (const ContestantResult& task : standing.tasks) fields.push_back(total_cell(task));
        fields.push_back(sum_text(standing));
        for (size_t t = 0; t < results.tasks.size(); ++t) {
            // The standing's tasks are matched to the contest's by index, without a check, so each
            // standing needs an entry for every task, in the contest's order.
            const ContestantResult& task = standing.tasks[t];
            for (size_t test = 0; test < results.tasks[t].test_points.size(); ++test) {
                // A test without points, or beyond the row's own list, becomes an empty field,
                // which keeps the later columns in place.
                fields.push_back(test < task.tests.size() ? number_cell(task.tests[test]) : "");
            }
        }
        for (const ContestantResult& task : standing.tasks) fields.push_back(joined_notes(task));
        fields.push_back(appeals_text(results, standing));
        if (results.programs_run) {
            for (const ContestantResult& task : standing.tasks) {
                // A contestant without a run still gets the field, empty, so the record stays as
                // long as the header.
                fields.push_back(task.run ? standard_error_start(task.run->standard_error) : "");
            }
        }
        write_record(fields);
    }
    // Remarks come after the contestants so that the header remains the first record. Each is
    // padded with empty fields to the header's length, its text standing in the place column, so a
    // reader must not take these records for contestants.
    for (const StandingsRemark& remark : standings_remarks(results)) {
        std::vector<std::string> fields(header.size());
        fields[0] = remark.text;
        write_record(fields);
    }
}

// The same results for programs: numbers stay numbers, unknown values are null, and names and
// notes are passed on without visible_text.
void write_standings_json(std::ostream& out, const ContestResults& results) {
    using nlohmann::ordered_json;
    ordered_json tasks = ordered_json::array();
    for (const ContestTask& task : results.tasks) {
        tasks.push_back({{"name", task_name(task)},
                         {"test_points", task.test_points},
                         {"maximum", task.maximum},
                         {"submissions", task.submissions}});
    }
    ordered_json standings = ordered_json::array();
    for (const Standing& standing : results.standings) {
        // The tasks are keyed by name, so two tasks of one name would overwrite each other.
        ordered_json per_task = ordered_json::object();
        for (size_t t = 0; t < results.tasks.size(); ++t) {
            const ContestantResult& task = standing.tasks[t];
            ordered_json tests = ordered_json::array();
            // The length comes from the contest's test_points, not from the row, so each
            // contestant's array for a task is equally long, with null where no points are known.
            for (size_t test = 0; test < results.tasks[t].test_points.size(); ++test) {
                if (test < task.tests.size() && task.tests[test]) tests.push_back(*task.tests[test]);
                else tests.push_back(nullptr);
            }
            per_task[task_name(results.tasks[t])] = {
                {"tests", tests},
                {"total", task.total ? ordered_json(*task.total) : ordered_json(nullptr)},
                {"notes", task.notes},
                {"console_text", task.console_text}};
            ordered_json appeals = ordered_json::array();
            for (const AppliedAppeal& appeal : standing.appeals) {
                // A standing keeps the appeals of all its tasks in one list; each task picks out
                // its own. A task without appeals gets an empty array, not a missing key.
                if (appeal.task != t) continue;
                const auto number = [](const std::optional<int>& value) {
                    return value ? ordered_json(*value) : ordered_json(nullptr);
                };
                appeals.push_back({{"test", number(appeal.test)},
                                   {"before", number(appeal.before)},
                                   {"after", appeal.after},
                                   {"total_before", number(appeal.total_before)},
                                   {"total_after", number(appeal.total_after)},
                                   {"reason", appeal.reason}});
            }
            per_task[task_name(results.tasks[t])]["appeals"] = appeals;
            if (results.programs_run) {
                // A missing run is written as an empty record, so "run" is there for each task
                // whenever programs were run.
                per_task[task_name(results.tasks[t])]["run"] = program_run_json(task.run.value_or(ProgramRunRecord{}));
            }
        }
        // The place stays null for a contestant without one, and "place_text" is then empty.
        // Otherwise it is a range, first to last, which lets several contestants share places.
        ordered_json place = nullptr;
        if (standing.place) place = {{"first", standing.place->first}, {"last", standing.place->last}};
        standings.push_back({{"contestant", standing.contestant},
                             {"place", place},
                             {"place_text", place_cell(standing)},
                             {"sum", standing.sum},
                             {"sum_text", sum_text(standing)},
                             {"tasks", per_task}});
    }
    // For a contest of answers, "sandbox" and "usage" are empty strings; "none" is kept for
    // programs that did run, but without a sandbox. The top-level "submissions" is a word for the
    // kind of contest, while each task's comes from the task's own field.
    ordered_json contest = {{"title", results.title},
                            {"date", results.date},
                            {"abc_points", results.abc_points},
                            {"provisional", results.provisional},
                            {"reference_check_skipped", results.reference_check_skipped},
                            {"submissions", results.programs_run ? "programs" : "answers"},
                            {"appeals_applied", results.appeals_applied},
                            {"sandbox", !results.programs_run ? "" : results.sandboxed ? "bubblewrap" : "none"},
                            {"usage", !results.programs_run ? "" : results.usage_per_process ? "per process" : "box"},
                            {"tasks", tasks},
                            {"standings", standings}};
    out << json_text(contest);
}

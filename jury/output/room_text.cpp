// Writing a room's results. The table is for people at a terminal, so every
// text in it passes through visible_text; CSV and JSON are for programs and
// keep the names as they are (JSON can only replace bytes that are not
// UTF-8).
#include "room_text.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "result_cells.h"
#include "visible_text.h"

namespace {

// A figure with a fixed number of decimals, as the table, CSV and JSON
// show it.
std::string decimal_cell(double value, int decimals) {
    // The buffer bounds the result: snprintf cuts a longer number to 63 characters instead of
    // writing past the end. 1.5 with two decimals gives "1.50".
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// write_standings_json spells out the same two words for a contest, so a change here has to be
// made there too if room and contest JSON are to agree.
std::string sandbox_name(const RoomResults& results) { return results.sandboxed ? "bubblewrap" : "none"; }

constexpr const char* no_sandbox_warning =
    "УВАГА: програми учасників виконано без пісочниці (--no-sandbox): вони могли читати й писати файли машини";

// How the runs were measured: "box" (all of a run's processes together, in
// its cgroup) or "per process".
std::string usage_name(const RoomResults& results) { return results.usage_per_process ? "per process" : "box"; }

// Width is counted in terminal columns, not bytes: a Cyrillic letter takes two bytes in UTF-8 but
// one column, so std::setw would misalign the table. Text wider than the width gets no padding;
// without the max, a negative difference would become a huge size_t.
void pad_to(std::ostream& out, const std::string& text, int width, bool right_aligned) {
    std::string padding(static_cast<size_t>(std::max(0, width - display_width(text))), ' ');
    if (right_aligned) out << padding << text;
    else out << text << padding;
}

}  // namespace

// All cells are made as strings first, because a column's width is known only once every row has
// been seen. Each line holds the header's cells plus one more at the end, the notes.
void write_table(std::ostream& out, const RoomResults& results) {
    const size_t columns = static_cast<size_t>(results.test_columns);
    std::vector<std::string> header = {"учасник"};
    for (size_t test = 1; test <= columns; ++test) header.push_back(std::to_string(test));
    header.push_back("сума");
    if (results.programs_run) header.insert(header.end(), {"ЦП, с", "МіБ"});

    std::vector<std::vector<std::string>> lines;
    for (const ContestantResult& row : results.rows) {
        std::vector<std::string> line = {visible_text(row.contestant)};
        for (size_t test = 0; test < columns; ++test) {
            // A row may hold fewer tests than the table has columns. Both a missing test and one
            // without points end as "-".
            std::string value = test < row.tests.size() ? number_cell(row.tests[test]) : "";
            line.push_back(value.empty() ? "-" : value);
        }
        line.push_back(row.total ? std::to_string(*row.total) : "-");
        if (results.programs_run) {
            // CPU time decides whether there are figures at all: memory is shown only when the CPU
            // time is known too.
            const bool ran = row.run && row.run->cpu_seconds;
            line.push_back(ran ? decimal_cell(*row.run->cpu_seconds, 2) : "-");
            line.push_back(ran && row.run->memory_mib ? decimal_cell(*row.run->memory_mib, 1) : "-");
        }
        // The notes stay outside the header's cells, so the loops over header.size() neither
        // measure nor pad them, and write_line takes them from line.back().
        line.push_back(visible_text(joined_notes(row)));
        lines.push_back(std::move(line));
    }

    std::vector<int> widths(header.size());
    for (size_t k = 0; k < header.size(); ++k) {
        widths[k] = display_width(header[k]);
        // Indexing line[k] needs every line to have at least the header's cells, so a column added
        // to the header must be added to the rows under the same condition.
        for (const auto& line : lines) widths[k] = std::max(widths[k], display_width(line[k]));
    }
    const auto write_line = [&](const std::vector<std::string>& line, const std::string& notes) {
        for (size_t k = 0; k < header.size(); ++k) {
            if (k > 0) out << "  ";
            // Only the contestant's name is left-aligned. As the last column is right-aligned, a
            // line without notes has no trailing spaces.
            pad_to(out, line[k], widths[k], k > 0);
        }
        if (!notes.empty()) out << "  " << notes;
        out << '\n';
    };
    // This does not look at programs_run, so sandboxed has to be true for a room whose programs
    // were not run, or the warning appears there as well.
    if (!results.sandboxed) out << no_sandbox_warning << '\n';
    if (results.usage_per_process) out << "УВАГА: час і пам'ять програм учасників " << usage_per_process_remark << '\n';
    write_line(header, "примітки");
    for (const auto& line : lines) write_line(line, line.back());
}

void write_csv(std::ostream& out, const RoomResults& results) {
    out << "contestant";
    for (int test = 1; test <= results.test_columns; ++test) out << ",test " << test;
    out << ",total,notes";
    if (results.programs_run) out << ",program,verdict,cpu s,wall s,memory MiB,sandbox,usage,compile log,standard error";
    out << "\r\n";
    for (const ContestantResult& row : results.rows) {
        out << csv_field(row.contestant);
        for (size_t test = 0; test < static_cast<size_t>(results.test_columns); ++test) {
            // An absent test leaves an empty field, not the table's "-", but its comma is still
            // written: with 5 columns and 3 tests the record keeps two empty fields, and the total
            // stays under its heading.
            out << ',' << (test < row.tests.size() ? number_cell(row.tests[test]) : "");
        }
        out << ',' << number_cell(row.total) << ',' << csv_field(joined_notes(row));
        if (results.programs_run) {
            // A contestant without a run gets an empty record, so the line still has as many
            // fields as the header.
            const ProgramRunRecord run = row.run.value_or(ProgramRunRecord{});
            // Seconds carry three decimals here against two in the table, and an unknown figure is
            // an empty field rather than 0.
            const auto figure = [](const std::optional<double>& value, int decimals) {
                return value ? decimal_cell(*value, decimals) : std::string();
            };
            // The sandbox and usage words hold for the whole room but are repeated in each record.
            // They are fixed and hold no comma or quote, so they skip csv_field; the log and the
            // error text may span lines and need it.
            out << ',' << csv_field(run.program) << ',' << csv_field(run.verdict) << ','
                << figure(run.cpu_seconds, 3) << ',' << figure(run.wall_seconds, 3) << ','
                << figure(run.memory_mib, 1) << ',' << sandbox_name(results) << ',' << usage_name(results) << ','
                << csv_field(run.compile_log) << ',' << csv_field(standard_error_start(run.standard_error));
        }
        out << "\r\n";
    }
}

void write_json(std::ostream& out, const RoomResults& results) {
    // ordered_json keeps keys in the order they are added; plain nlohmann::json would sort them by
    // name.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const ContestantResult& row : results.rows) {
        nlohmann::ordered_json tests = nlohmann::ordered_json::array();
        for (size_t test = 0; test < static_cast<size_t>(results.test_columns); ++test) {
            // The array has test_columns entries for each contestant, with null for an unknown or
            // absent test, so an index means the same test in every row.
            if (test < row.tests.size() && row.tests[test]) tests.push_back(*row.tests[test]);
            else tests.push_back(nullptr);
        }
        // Notes stay an array here, not joined as in the table and CSV. Both branches for the
        // total are made ordered_json because an int and nullptr have no common type.
        rows.push_back({{"contestant", row.contestant},
                        {"tests", tests},
                        {"total", row.total ? nlohmann::ordered_json(*row.total) : nlohmann::ordered_json(nullptr)},
                        {"notes", row.notes},
                        {"console_text", row.console_text}});
        if (results.programs_run) {
            // The run is added to the row just pushed. A contestant without one gets the JSON of
            // an empty record, so the key is present whenever programs were run.
            rows.back()["run"] = program_run_json(row.run.value_or(ProgramRunRecord{}));
            rows.back()["sandbox"] = sandbox_name(results);
            rows.back()["usage"] = usage_name(results);
        }
    }
    out << json_text(rows);
}

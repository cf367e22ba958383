// Shared cell rules of the CSV and JSON results.
#include "result_cells.h"

#include <cstdio>

#include "visible_text.h"

// Turns judged values into text for CSV cells and JSON. The CSV side guards and quotes a field,
// leaves a missing number empty and joins a row's notes. The JSON side builds an object for a
// program's run, with null for what is not known, and a separate function writes any such value
// out as text. Standard error goes into that object twice, whole and as a shortened start.
std::string csv_field(std::string_view text) {
    // A spreadsheet takes a cell that begins so for a formula, which a
    // folder's name or a checker's line must never become.
    std::string guarded;
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) guarded = "'";
    guarded.append(text);
    // From here text views the guarded copy, so the quoting below sees the added apostrophe: -1,5
    // comes out as "'-1,5" with the quotes around it.
    text = guarded;
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char byte : text) {
        // A quote inside a quoted field is doubled, so a"b becomes "a""b".
        if (byte == '"') quoted += '"';
        quoted += byte;
    }
    return quoted + "\"";
}

std::string number_cell(const std::optional<int>& value) { return value ? std::to_string(*value) : ""; }

std::string joined_notes(const ContestantResult& row) {
    std::string text;
    for (const std::string& note : row.notes) {
        if (!text.empty()) text += "; ";
        text += note;
    }
    return text;
}

std::string json_text(const nlohmann::ordered_json& value) {
    // The replace handler matters because dump otherwise throws on bytes that are not UTF-8. The
    // false leaves non-ASCII letters unescaped.
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

nlohmann::ordered_json program_run_json(const ProgramRunRecord& run) {
    // The nearest double to the rounded decimal, which JSON then writes in
    // that decimal's few digits.
    const auto figure = [](const std::optional<double>& value, int decimals) {
        if (!value) return nlohmann::ordered_json(nullptr);
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, *value);
        // With 3 decimals, 0.12345 is printed as 0.123 and read back as the double nearest to
        // that.
        return nlohmann::ordered_json(std::stod(text));
    };
    return {{"program", run.program},
            {"language", run.language},
            {"verdict", run.verdict},
            {"cpu_seconds", figure(run.cpu_seconds, 3)},
            {"wall_seconds", figure(run.wall_seconds, 3)},
            {"memory_mib", figure(run.memory_mib, 1)},
            {"exit_code", run.exit_code ? nlohmann::ordered_json(*run.exit_code) : nlohmann::ordered_json(nullptr)},
            {"signal", run.signal.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(run.signal)},
            {"compile_log", run.compile_log},
            {"standard_error", run.standard_error},
            {"standard_error_start", standard_error_start(run.standard_error)}};
}

std::string standard_error_start(std::string_view text) {
    std::string shown;
    size_t at = 0;
    while (at < text.size() && at < standard_error_shown) {
        size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // What is left of the byte limit, at least 1 because of the loop's condition. It counts
        // source bytes, line ends included, not the length of the shown text.
        const size_t room = standard_error_shown - at;
        // Nothing is added while shown is still empty, so blank lines at the start leave no trace.
        if (!shown.empty()) shown += '\n';
        shown += visible_text(line, room);
        at = end + 1;
        if (last) break;
    }
    while (shown.ends_with('\n')) shown.pop_back();
    // A cut inside a line already ends in "…".
    if (at < text.size() && !shown.ends_with("…")) shown += "\n…";
    return shown;
}

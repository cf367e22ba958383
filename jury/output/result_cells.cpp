// Shared cell rules of the CSV and JSON results.
#include "result_cells.h"

std::string csv_field(std::string_view text) {
    // A spreadsheet takes a cell that begins so for a formula, which a
    // folder's name or a checker's line must never become.
    std::string guarded;
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) guarded = "'";
    guarded.append(text);
    text = guarded;
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char byte : text) {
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
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

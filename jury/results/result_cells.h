// The cell rules every results file shares, for one room (jury judge) and a
// whole contest alike: CSV fields as RFC 4180 quotes them, empty cells for
// what is not known, notes joined into one cell, and JSON text that stays
// valid whatever bytes a folder's name holds.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "judge_results.h"

// Quoted when it holds a comma, a quote, CR or LF; every other byte as it
// is, except that a text beginning with =, +, -, @, a tab or CR gets a
// leading ' so that no spreadsheet reads it as a formula.
std::string csv_field(std::string_view text);

// A number, or "" when there is none.
std::string number_cell(const std::optional<int>& value);

// The notes of a row in one text, separated by "; ".
std::string joined_notes(const ContestantResult& row);

// A program's compile and run as JSON: program, language, verdict,
// cpu_seconds, wall_seconds, memory_mib (rounded to 3, 3 and 1 decimals),
// exit_code, signal, compile_log, standard_error (whole, as written) and
// standard_error_start (as shown).
nlohmann::ordered_json program_run_json(const ProgramRunRecord& run);

// The first lines of what a program wrote on standard error, as the
// results show them: at most this many bytes of it, each line through
// visible_text, the lines joined by LF, "…" where it was cut.
inline constexpr size_t standard_error_shown = 2048;
std::string standard_error_start(std::string_view text);

// The JSON text of a value, indented by two; bytes of its strings that are
// not UTF-8 become U+FFFD, so the text is always valid.
std::string json_text(const nlohmann::ordered_json& value);

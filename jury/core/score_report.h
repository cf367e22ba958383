// Reading a checker's console text back into what it decided: the points of
// each test its score report lists, the total, and its other lines (verdicts
// and fault messages). The text is what a checker writes without a terminal:
// UTF-8, lines ended by CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ScoreReport {
    std::vector<int> test_points;  // entry i: the points of test i + 1, as the report lists them
    std::optional<int> total;      // the report's sum; none when the report did not get that far
    std::vector<std::string> messages;  // every other non-empty line, in order
};

// root_checker and details_checker.
ScoreReport read_score_report(std::string_view console_text);

// abc_checker: accepted, rejected, or neither when the text holds no verdict.
std::optional<bool> read_abc_verdict(std::string_view console_text);

// The lines of a console text, without their CR LF ends.
std::vector<std::string_view> console_lines(std::string_view console_text);

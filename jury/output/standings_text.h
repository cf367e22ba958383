// The contest's standings as text: the aligned table for the terminal, CSV
// and JSON. The cell rules are those of jury judge's results: CSV keeps a
// name byte for byte, JSON replaces bytes that are not UTF-8, the table
// shows every text through visible_text.
#pragma once

#include <optional>
#include <ostream>

#include "standings.h"

// The table: title and date, a line for each remark (provisional standings,
// reference files not checked, appeals), then place ("-" for none),
// contestant, each task's total ("?" when unknown, "*" after one an appeal
// changed), the sum ("40 + ?" when a total is unknown) and the first note of
// each task, cut to the line's width when there is one.
void write_standings_table(std::ostream& out, const ContestResults& results, std::optional<int> width = std::nullopt);

// "40", or "40 + ?" when some task's total is unknown.
std::string sum_text(const Standing& standing);

// RFC 4180: place,contestant, each task's name, sum (as the table writes it),
// then one column per test of each task ("sqroot 1" ...), the notes of each
// task ("sqroot notes" ...) and the appeals applied ("sqroot 3: 0 → 15
// (why)"), with programs run the start of each task's standard error
// ("sqroot standard error" ...), CR LF line ends. A remark, when there is one,
// is a last record of its own with the remark in its first field.
void write_standings_csv(std::ostream& out, const ContestResults& results);

// The contest (title, date, tasks with their tests' points, maximum and
// submissions, provisional, reference_check_skipped, appeals_applied) and per
// contestant the place, the sum (also as sum_text) and per task the tests,
// total, notes, the appeals applied (before and after) and the checker's
// whole console text.
void write_standings_json(std::ostream& out, const ContestResults& results);

// A remark every output makes about the standings as a whole: its text in
// Ukrainian, and a short name for the page's element.
struct StandingsRemark {
    std::string_view id;
    std::string text;
};
std::vector<StandingsRemark> standings_remarks(const ContestResults& results);

// The results of judging a room, and the three forms they are written in:
// the table for the terminal, CSV and JSON. Rows come in the order of the
// contestant folders given.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "visible_text.h"

struct ContestantResult {
    std::string contestant;               // the folder's base name, byte for byte
    std::vector<std::optional<int>> tests;  // the points of each test the report lists; none: not listed
    std::optional<int> total;             // none: the checker did not come to a verdict
    std::vector<std::string> notes;
    std::string console_text;             // the checker's whole console text (UTF-8, CR LF); empty: not run
};

struct RoomResults {
    int test_columns = 0;  // K: 0 for ABC, which has no tests
    std::vector<ContestantResult> rows;
};

// The columns a UTF-8 text takes on a terminal: one per code point, none for
// combining marks and zero-width characters, two for East Asian wide ones.
int display_width(std::string_view text);

// The table: a header line, then one line per contestant; numbers right-
// aligned, "-" for an empty cell, notes joined with "; ".
void write_table(std::ostream& out, const RoomResults& results);

// RFC 4180: a header line, CR LF line ends, fields quoted when they hold a
// comma, a quote, CR or LF. The contestant's name is written exactly.
void write_csv(std::ostream& out, const RoomResults& results);

// An array of {"contestant", "tests", "total", "notes", "console_text"}; a name that is not
// valid UTF-8 has its bad bytes replaced by U+FFFD.
void write_json(std::ostream& out, const RoomResults& results);

// The standings page: one self-contained UTF-8 HTML5 file (its style sheet,
// sorting script and charts inline) with the standings table, a chart of
// passes per test for each task, and each contestant's protocol (with the
// programs' runs when the contest ran them), every outside text escaped.
#pragma once

#include <ostream>
#include <string_view>

#include "standings.h"

void write_standings_page(std::ostream& out, const ContestResults& results);

// The one way outside text enters a page (this one, and the server's): as
// valid UTF-8 with &, <, >, " and ' written as references, so it reads as
// text in element content and in quoted attribute values alike; bytes that
// are not UTF-8 and characters unfit for a page become U+FFFD.
void write_escaped(std::ostream& out, std::string_view text);

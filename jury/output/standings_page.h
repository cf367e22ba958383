// The standings page: one self-contained UTF-8 HTML5 file (its style sheet,
// sorting script and charts inline) with the standings table, a chart of
// passes per test for each task, and each contestant's protocol (with the
// programs' runs when the contest ran them), every outside text escaped.
#pragma once

#include <ostream>

#include "standings.h"

void write_standings_page(std::ostream& out, const ContestResults& results);

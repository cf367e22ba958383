// A small contest's results for the tests of the standings writers: shared
// places, a contestant whose total in one task is unknown (provisional
// standings), Cyrillic names in an order that bytes would not give, and
// names that would run a script or add an attribute if a writer let them
// through as markup. Its programs' form: the same contest with programs run,
// every verdict's figures, and a compile log of markup and control bytes.
#pragma once

#include <string>
#include <vector>

#include "standings.h"

ContestResults standings_fixture();

// The fixture's table as a reader sees it: place, contestant, each task's
// points, sum; in rank order.
std::vector<std::vector<std::string>> fixture_table();

// The fixture as a contest of programs (submissions = "programs"): runs on
// the first, second and fifth contestants' rows, none on the others'.
ContestResults program_runs_fixture();

// The compile log of the fifth contestant's SQROOT program: markup that
// would run a script, a tab, ESC, BEL, NUL, a lone CR and CR LF.
extern const std::string hostile_compile_log;

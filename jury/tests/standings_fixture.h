// A small contest's results for the tests of the standings writers: shared
// places, a contestant whose total in one task is unknown (provisional
// standings), Cyrillic names in an order that bytes would not give, and
// names that would run a script or add an attribute if a writer let them
// through as markup.
#pragma once

#include <string>
#include <vector>

#include "standings.h"

ContestResults standings_fixture();

// The fixture's table as a reader sees it: place, contestant, each task's
// points, sum; in rank order.
std::vector<std::vector<std::string>> fixture_table();

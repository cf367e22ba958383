// The order of the standings and their places: higher sum first, equal sums
// sharing one place written as a range ("2–3"), and within a sum the names in
// Ukrainian alphabetical order (ICU's collation for Ukrainian, so that є
// follows е, і and ї follow и, ґ follows г). A contestant whose total in some
// task is unknown gets no place and comes after every placed one, in the same
// order by the known sum.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "standings.h"

// Sets every standing's sum and place and puts them in rank order; true when
// every contestant has a place.
bool rank_standings(std::vector<Standing>& standings);

// True when a comes before b in Ukrainian alphabetical order; names equal to
// the collation are ordered by their bytes, so the order is always the same.
bool before_in_alphabet(std::string_view a, std::string_view b);

// "3", or "2–3" (with an en dash) for a shared place.
std::string place_text(const Place& place);

// Correct answer files as `jury solve` makes them and as the dry run of
// `jury check` hands them to the real checkers: CR LF line ends throughout.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "reference_checks.h"

// DETAILS.SOL: per test, its schedule of least possible time (the detail of
// each machine, blank-separated) and that time.
void write_details_answers(const std::vector<DetailsTestRead>& tests, std::ostream& out);

// A string of 75 letters a, b, c with no two equal adjacent blocks: the
// first such string in alphabetical order.
std::string abc_answer();

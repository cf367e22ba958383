// The reference check of one folder, as `jury check` runs it, for the
// commands that prove a reference before they judge with it (judge, contest).
// Problems go to standard output as PATH:LINE: message lines and the summary
// to standard error; the result is the tool's exit code.
#pragma once

#include "commands.h"
#include "interruption.h"
#include "reference_checks.h"

int check_reference_folder(const CheckOptions& options, InterruptionWatch& watch);

// A problem as jury check shows it: PATH:LINE: message on standard output.
void print_problem(const ReferenceProblem& problem);

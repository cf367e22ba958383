// Runs of the built root_solver for the end-to-end tests: SQROOT.DAT
// written to a scratch folder, the program run there without a terminal,
// SQROOT.SOL read back; and the checks every such test makes.
#pragma once

#include <string>
#include <vector>

#include "program_run.h"

#ifndef ROOT_SOLVER_PATH
#error "ROOT_SOLVER_PATH must name the root_solver binary"
#endif

struct SolverRun {
    ProgramRun run;
    std::string folder;
    bool solution_exists = false;
    std::string solution;
};

// program (root_solver unless named) in folder, whatever files it holds.
SolverRun run_solver_in(const std::string& folder, const char* program = ROOT_SOLVER_PATH);
// program on data as SQROOT.DAT in a fresh scratch folder.
SolverRun run_solver(const std::string& data, const char* program = ROOT_SOLVER_PATH);

// The texts, each ended by CR LF.
std::string lines(const std::vector<std::string>& texts);
// The lines of a file without their CR LF; a last line without one is kept.
std::vector<std::string> split_lines(const std::string& text);

// Exit code 0 and nothing on either output stream.
void expect_normal_end(const SolverRun& result);
// "Runtime error " + number in three digits + " at XXXX:XXXX." + CR LF,
// with upper-case hexadecimal digits for the X.
bool is_error_report(const std::string& text, int number);
// Exit code `number` and the one-line report on standard output.
void expect_error_stop(const SolverRun& result, int number);

// Runs of the built root_solver for the end-to-end tests: SQROOT.DAT
// written to a scratch folder, the program run there without a terminal,
// SQROOT.SOL read back; and the checks every such test makes.
#pragma once

#include <sys/types.h>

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

// root_solver started in folder for a test that stops it itself: standard
// output and error go to the file "standard_output" there, signals start at
// their defaults, no core file is written, and a file_size_limit above 0
// caps the size of every file it writes (RLIMIT_FSIZE).
pid_t start_solver_in(const std::string& folder, long file_size_limit = 0);
// Waits for the started solver; one still running after time_limit_ms is
// killed and the test fails. Returns the wait status.
int wait_for_solver(pid_t child, int time_limit_ms);
// The size of folder/SQROOT.SOL, 0 while there is none.
size_t solution_size(const std::string& folder);
// The whole lines at the start of a solution: up to and including its last
// CR LF at or before `limit` bytes.
std::string whole_lines_within(const std::string& solution, size_t limit);

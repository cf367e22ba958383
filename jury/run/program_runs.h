// The runs of one task's programs, as every command that runs contestants'
// programs shares them (jury run; jury contest with submissions =
// "programs"): set up once for a task (the sandbox tried, the task's input
// file read, the compilers the programs need found), then one contestant's
// program compiled, run and its answer judged.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "box_cgroup.h"
#include "contestant_program.h"
#include "judge_results.h"
#include "judging.h"
#include "run_limits.h"
#include "sandbox.h"
#include "tasks.h"

struct ProgramRuns {
    RunLimits limits;  // every one set
    std::string wall_limit_named = "--wall-limit";  // where the jury sets it, for the note of a run stopped by it
    Sandbox sandbox;
    CgroupPlaces cgroups;    // where each run's cgroup is made; none: limits and usage per process
    Compilers compilers;
    std::string input_name;  // SQROOT.DAT, DETAILS.DAT; "" for ABC
    std::string input;       // its bytes
    std::map<std::string, ProgramSearch> searches;  // by the contestant folder's path as given
};

// Sets up the runs of task for the contestant folders given: none when all
// is ready, else why not, in Ukrainian (jury then ends with exit code 2).
std::optional<std::string> prepare_program_runs(ProgramRuns& runs, Task task, const std::filesystem::path& reference_folder,
                                                const std::vector<std::filesystem::path>& folders, const RunLimits& limits,
                                                bool sandboxed);

// One contestant's row: the program found in folder, compiled and run in the
// sandbox, its answer judged by judging's checker, the run in result.run. A
// failure of jury itself is told to judging.failure.
ContestantResult run_contestant_program(const ProgramRuns& runs, const Judging& judging,
                                        const std::filesystem::path& folder);

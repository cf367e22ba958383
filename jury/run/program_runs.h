// The runs of one task's programs, as every command that runs contestants'
// programs shares them (jury run; jury contest with submissions =
// "programs"): what the machine gives set up once for the command, however
// many tasks it runs (the sandbox tried, the compilers the programs need
// found), the task's input file read once for the task, then one
// contestant's program compiled, run and its answer judged.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "box_cgroup.h"
#include "contestant_program.h"
#include "judge_results.h"
#include "judging.h"
#include "run_limits.h"
#include "sandbox.h"
#include "tasks.h"

// What every task's runs share: tried and found at the first task that
// runs programs, and only looked at by the others.
struct RunMachine {
    explicit RunMachine(bool sandboxed) { sandbox.enabled = sandboxed; }  // false only with --no-sandbox
    Sandbox sandbox;
    bool sandbox_ready = false;  // the trial run passed
    CgroupPlaces cgroups;        // where each run's cgroup is made; none: limits and usage per process
    Compilers compilers;
    std::set<Language> languages;  // those whose compiler was found
};

struct ProgramRuns {
    RunLimits limits;  // every one set
    std::string wall_limit_named = "--wall-limit";  // where the jury sets it, for the note of a run stopped by it
    const RunMachine* machine = nullptr;
    std::string input_name;  // SQROOT.DAT, DETAILS.DAT; "" for ABC
    std::string input;       // its bytes
    std::map<std::string, ProgramSearch> searches;  // by the contestant folder's path as given
};

// Sets up the runs of task for the contestant folders given, on machine
// (which must outlast them), readying what it does not have yet: none when
// all is ready, else why not, in Ukrainian (jury then ends with exit code 2).
std::optional<std::string> prepare_program_runs(ProgramRuns& runs, RunMachine& machine, Task task,
                                                const std::filesystem::path& reference_folder,
                                                const std::vector<std::filesystem::path>& folders,
                                                const RunLimits& limits);

// One contestant's row: the program found in folder, compiled and run in the
// sandbox, its answer judged by judging's checker, the run in result.run. A
// failure of jury itself is told to judging.failure.
ContestantResult run_contestant_program(const ProgramRuns& runs, const Judging& judging,
                                        const std::filesystem::path& folder);

// A whole room's judging, the same for every command that judges a room:
// the reference read and the output files checked first, then one judging
// per contestant's folder on a pool of workers, then the table on standard
// output and the CSV and JSON files. jury judge judges the answer files the
// contestants handed in; jury run first runs their programs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "commands.h"
#include "judge_results.h"
#include "judging.h"

struct RoomJudging {
    // Once everything is checked, before the first contestant: a failure
    // (in Ukrainian) ends the run with exit code 2.
    std::function<std::optional<std::string>(Judging&)> before;
    // One contestant's row, judged from the folder given, under the row's name.
    std::function<ContestantResult(const Judging&, const std::filesystem::path&, const std::string&)> judge_one;
    bool programs_run = false;  // the rows carry their programs' runs
    bool sandboxed = true;
    bool usage_per_process = false;  // no cgroups: the runs measured per process
};

// The tool's exit code: 0, 1 when some total is missing, 2 when it could
// not do its work.
int judge_room(const JudgeOptions& options, const RoomJudging& how);

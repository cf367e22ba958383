// A whole contest's results as every writer of the standings takes them:
// the contest's tasks with their tests' points, and per contestant the place,
// the sum and one judged row per task. `jury contest` builds it once; the
// table, CSV, JSON, XLSX and HTML writers only format it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "judge_results.h"
#include "tasks.h"

struct ContestTask {
    Task task = Task::sqroot;
    std::vector<int> test_points;  // the reference's points of each test; empty for ABC
    int maximum = 0;               // the most a contestant can get in the task (abc_points for ABC)
};

// Places shared by equal sums: first == last when the place is a contestant's
// own, written "2–3" when two or more share it.
struct Place {
    int first = 0;
    int last = 0;
};

struct Standing {
    std::string contestant;                 // the room folder's name, byte for byte
    std::optional<Place> place;             // none: some task's total is unknown
    int sum = 0;                            // the known task totals added, ABC as abc_points when accepted
    std::vector<ContestantResult> tasks;    // one per ContestResults::tasks entry, in that order
};

struct ContestResults {
    std::string title;
    std::string date;
    int abc_points = 1;
    std::vector<ContestTask> tasks;         // in the order sqroot, details, abc; only those in the contest
    std::vector<Standing> standings;        // in rank order: sum down, then Ukrainian alphabetical order
    bool provisional = false;               // some total is unknown: no place for that contestant
    bool reference_check_skipped = false;   // --skip-reference-check: said in every output
    // submissions = "programs": each task's row carries its program's run
    // (ContestantResult::run: verdict, CPU and wall seconds, peak MiB,
    // compile log) for the protocol.
    bool programs_run = false;
    bool sandboxed = true;                  // false with --no-sandbox: said in every output
    bool usage_per_process = false;         // no cgroups: limits and usage per process, said in every output
};

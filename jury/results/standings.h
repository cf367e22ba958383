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
    std::string submissions = "answers";  // what was judged: "answers", "programs" or "either"
};

// A result the jury changed after judging (appeals.toml): the test's points
// or, with no test, the task's total, before and after, and why.
struct AppliedAppeal {
    size_t task = 0;                  // the index in ContestResults::tasks
    std::optional<int> test;          // from 1; none: the task's total
    std::optional<int> before;        // the points the judging gave; none: not known
    int after = 0;
    std::optional<int> total_before;  // the task's total before and after
    std::optional<int> total_after;
    std::string reason;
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
    std::vector<AppliedAppeal> appeals;     // in the order of appeals.toml
    // The task's total changed by an appeal, or the test's points (from 1).
    bool appealed(size_t task, std::optional<int> test = std::nullopt) const {
        for (const AppliedAppeal& appeal : appeals) {
            if (appeal.task == task && (!test || appeal.test == test)) return true;
        }
        return false;
    }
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
    bool appeals_applied = false;           // some result was changed after judging: said in every output
    bool usage_per_process = false;         // no cgroups: limits and usage per process, said in every output
};

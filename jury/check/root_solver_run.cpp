// root_solver on a copy, and the test it stopped on when it did not end well.
#include "root_solver_run.h"

#include <algorithm>
#include <fstream>

#include "reference_reading.h"

namespace fs = std::filesystem;

namespace {

uint64_t count_line_ends(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    uint64_t count = 0;
    char block[8192];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        count += static_cast<uint64_t>(std::count(block, block + in.gcount(), '\n'));
    }
    return count;
}

}  // namespace

RootSolverRun run_root_solver(const fs::path& data, const fs::path& solver, const ScratchFolder& scratch,
                              RunningPrograms& running) {
    RootSolverRun run;
    if (!copy_reference(data, scratch.path() / "SQROOT.DAT", run.copy_failure)) {
        if (run.copy_failure.empty()) run.copy_failure = "не вдається скопіювати";
        return run;
    }
    run.end = run_unattended(solver, scratch.path(), root_solver_time_limit, &running);
    // Each test's line is written whole before the next is read, so the
    // complete lines tell the test it stopped at.
    if (!run.succeeded()) run.stopped_at_test = count_line_ends(scratch.path() / "SQROOT.SOL") + 1;
    return run;
}

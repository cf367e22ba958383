// root_solver on a copy of a folder's SQROOT.DAT, the one way jury runs it
// (check, solve, prepare): the copy is made in a scratch folder through the
// same opening as the reference's reading, and root_solver's SQROOT.SOL
// stays there for the caller to read.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "scratch_folder.h"
#include "unattended_run.h"

// root_solver's largest tests take seconds each; the limit only keeps a
// broken program from holding the jury.
inline constexpr std::chrono::milliseconds root_solver_time_limit = std::chrono::minutes(30);

struct RootSolverRun {
    std::string copy_failure;      // not empty: SQROOT.DAT could not be copied, and nothing ran
    ProgramEnd end;
    uint64_t stopped_at_test = 0;  // when it did not end with exit code 0: the test it stopped on

    bool succeeded() const {
        return copy_failure.empty() && end.kind == ProgramEnd::Kind::exited && end.exit_code == 0;
    }
};

RootSolverRun run_root_solver(const std::filesystem::path& data, const std::filesystem::path& solver,
                              const ScratchFolder& scratch, RunningPrograms& running);

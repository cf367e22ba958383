// Running the built jury binary end to end for the tests: with arguments,
// in a given folder, without a terminal. The harness runs a program without
// arguments, so each run goes through a one-line script in a scratch folder
// of its own that starts jury with them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "program_run.h"

#ifndef JURY_PATH
#error "JURY_PATH must name the jury binary"
#endif

inline std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// jury with arguments, run in folder. environment: assignments put before
// the command (e.g. "PATH=/nowhere").
inline ProgramRun run_jury(const std::vector<std::string>& arguments, const std::string& folder,
                           const std::string& jury = JURY_PATH, const std::string& environment = "") {
    const std::string script_folder = make_scratch_folder();
    std::string line = "#!/bin/sh\nexec ";
    if (!environment.empty()) {
        line += "env ";
        line += environment;
        line += ' ';
    }
    line += shell_quoted(jury);
    for (const std::string& argument : arguments) {
        line += ' ';
        line += shell_quoted(argument);
    }
    write_file(script_folder, "run", line + "\n");
    chmod((script_folder + "/run").c_str(), 0755);
    return run_without_terminal(script_folder + "/run", folder, 120000);
}

// Runs the built jury binary for its end-to-end tests: with arguments, in a
// given folder, in a new session (no controlling terminal), standard input
// from /dev/null, extra environment variables, and an optional action taken
// while it runs (such as sending it a signal). The shared harness runs
// programs without arguments only.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct JuryRun {
    int exit_code = -1;     // -1 when ended by a signal
    int signal_number = 0;  // the signal that ended it, else 0
    std::string standard_output;
    std::string standard_error;
};

// A folder holding a copy of the built jury with only the given programs
// beside it, each a copy of the real one or a script (name, text); with
// PATH leading nowhere, jury finds no other. The path of that jury.
std::string jury_with(const std::vector<std::pair<std::string, std::string>>& scripts,
                      const std::vector<std::string>& real_programs);

JuryRun run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                    const std::vector<std::string>& environment = {},
                    const std::function<void(pid_t)>& while_running = {}, int time_limit_ms = 120000);

// Runs the built jury binary for its end-to-end tests: with arguments, in a
// given folder, in a new session (no controlling terminal), standard input
// from /dev/null, extra environment variables, and an optional action taken
// while it runs (such as sending it a signal). The shared harness runs
// programs without arguments only. And the few helpers every end-to-end
// test of jury uses.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#ifndef JURY_PATH
#error "JURY_PATH must name the jury binary"
#endif

// The built jury, and the build folder holding it beside the four judging
// programs.
inline const std::string jury = JURY_PATH;
inline const std::string bin_folder = std::filesystem::path(JURY_PATH).parent_path().string();

// prefix and a number, such as c3 (built by appending, which GCC's
// warnings about string concatenation leave alone).
std::string numbered(const char* prefix, int number);

// The folder parent/name, made when missing.
std::string folder_of(const std::string& parent, const std::string& name);

// Notepad's "Unicode" form of an ASCII text: UTF-16 LE with the mark FF FE;
// the text keeps its CR LF.
std::string notepad_unicode(const std::string& text);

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

// A copy of jury in folder/bin, a folder of its own, with the given
// stand-ins beside it (name and shell script); any other program it looks
// for it finds on PATH, or not at all. The path of that jury.
std::string jury_beside(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& stand_ins);

JuryRun run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                    const std::vector<std::string>& environment = {},
                    const std::function<void(pid_t)>& while_running = {}, int time_limit_ms = 120000);

// Runs of root_solver in scratch folders and the checks of their ends.
#include "solver_run.h"

#include <gtest/gtest.h>

#include <cstdio>

SolverRun run_solver_in(const std::string& folder, const char* program) {
    SolverRun result;
    result.folder = folder;
    result.run = run_without_terminal(program, folder);
    result.solution_exists = file_exists(folder, "SQROOT.SOL");
    if (result.solution_exists) result.solution = read_file(folder, "SQROOT.SOL");
    return result;
}

SolverRun run_solver(const std::string& data, const char* program) {
    const std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", data);
    return run_solver_in(folder, program);
}

std::string lines(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += text + "\r\n";
    return joined;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> result;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = text.find("\r\n", begin);
        if (end == std::string::npos) {
            result.push_back(text.substr(begin));
            break;
        }
        result.push_back(text.substr(begin, end - begin));
        begin = end + 2;
    }
    return result;
}

void expect_normal_end(const SolverRun& result) {
    EXPECT_EQ(result.run.exit_code, 0);
    EXPECT_EQ(result.run.standard_output, "");
    EXPECT_EQ(result.run.standard_error, "");
}

bool is_error_report(const std::string& text, int number) {
    char start[32];
    std::snprintf(start, sizeof start, "Runtime error %03d at ", number);
    const std::string prefix = start;
    if (text.size() != prefix.size() + 12 || text.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string location = text.substr(prefix.size());
    for (size_t i = 0; i < 9; ++i) {
        const char c = location[i];
        const bool upper_hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i == 4 ? c != ':' : !upper_hex) return false;
    }
    return location.compare(9, 3, ".\r\n") == 0;
}

void expect_error_stop(const SolverRun& result, int number) {
    EXPECT_EQ(result.run.exit_code, number);
    EXPECT_TRUE(is_error_report(result.run.standard_output, number)) << result.run.standard_output;
    EXPECT_EQ(result.run.standard_error, "");
}

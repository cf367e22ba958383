// Runs of root_solver in scratch folders and the checks of their ends.
#include "solver_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

// The program has come to its end before SQROOT.SOL is looked for, so the text read back is what
// the run left behind. A solution already in the folder counts as existing too if the program
// leaves it alone. An empty solution and a missing one both give empty text; only solution_exists
// tells them apart.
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

// Only CR LF ends a line; a lone LF stays in the text. "a\r\nb" gives "a" and "b", "a\r\n" gives
// just "a", "\r\n" gives one empty line, and empty text gives no lines.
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
    // The 12 characters after the prefix are four digits, a colon, four digits, a point, CR and
    // LF. Checking the size first keeps the fixed places read below within the text.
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

// The parent gets the child's id at once, or -1 when fork fails, and must still collect the child,
// as wait_for_solver does.
pid_t start_solver_in(const std::string& folder, long file_size_limit) {
    const pid_t child = fork();
    if (child != 0) return child;
    // The child is a copy of the test process: _exit ends it without running the exit handlers or
    // flushing the buffers it shares in copy.
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int output = open("standard_output", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0) _exit(126);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // Ignored signals and the blocked mask outlast execl, so both are reset here.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
    sigset_t nothing;
    sigemptyset(&nothing);
    sigprocmask(SIG_SETMASK, &nothing, nullptr);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (file_size_limit > 0) {
        const rlimit size_limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &size_limit);
    }
    execl(ROOT_SOLVER_PATH, ROOT_SOLVER_PATH, static_cast<char*>(nullptr));
    _exit(127);
}

int wait_for_solver(pid_t child, int time_limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_limit_ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "root_solver still running after " << time_limit_ms << " ms; killed";
    kill(child, SIGKILL);
    // After the kill this wait may block; it collects the child, so no zombie stays behind.
    waitpid(child, &status, 0);
    return status;
}

size_t solution_size(const std::string& folder) {
    struct stat file_status;
    if (stat((folder + "/SQROOT.SOL").c_str(), &file_status) != 0) return 0;
    return static_cast<size_t>(file_status.st_size);
}

std::string whole_lines_within(const std::string& solution, size_t limit) {
    if (limit < 2) return "";
    // rfind takes the last place where a CR LF may start, hence the 2 taken off. With
    // "ab\r\ncd\r\n" a limit of 7 searches back from 5 and keeps 4 bytes; a limit of 8 keeps all
    // 8.
    const size_t line_end = solution.rfind("\r\n", std::min(limit, solution.size()) - 2);
    return line_end == std::string::npos ? "" : solution.substr(0, line_end + 2);
}

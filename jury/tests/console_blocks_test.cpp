// The checkers' console text without a terminal, as jury reads it from a
// pipe: every write hands over whole lines (the last may end without a line
// end when the program's text does), so a reader is never handed part of a
// line, and the writes together are the whole text. Seen with strace on
// every sample contestant of the three tasks, run-time error stops included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jury_run.h"
#include "program_run.h"

#if !defined(JURY_PATH) || !defined(JURY_EXAMPLES_DIR)
#error "JURY_PATH must name the jury binary, JURY_EXAMPLES_DIR the examples folder"
#endif

namespace {

namespace fs = std::filesystem;

struct TaskSamples {
    const char* task;
    const char* checker;
    const char* reference_file;  // "" for ABC
    const char* answer_file;
};

const TaskSamples task_samples[] = {
    {"sqroot", "root_checker", "SQROOT.ORI", "SQROOT.SOL"},
    {"details", "details_checker", "DETAILS.ORI", "DETAILS.SOL"},
    {"abc", "abc_checker", "", "ABC.SOL"},
};

// The bytes of each write(2, ...) in strace's -xx trace: "\xNN" for every byte.
std::vector<std::string> writes_to_standard_error(const std::string& trace_file) {
    std::vector<std::string> writes;
    std::ifstream trace(trace_file);
    for (std::string line; std::getline(trace, line);) {
        const size_t start = line.find("write(2, \"");
        if (start == std::string::npos) continue;
        std::string bytes;
        for (size_t at = start + 10; at + 3 < line.size() && line.compare(at, 2, "\\x") == 0; at += 4) {
            bytes += static_cast<char>(std::stoi(line.substr(at + 2, 2), nullptr, 16));
        }
        writes.push_back(bytes);
    }
    return writes;
}

const char* const strace = "/usr/bin/strace";

TEST(CheckerConsoleText, WithoutATerminalEachWriteIsWholeLines) {
    if (!fs::exists(strace)) GTEST_SKIP() << "strace is not installed";
    const fs::path programs = fs::path(JURY_PATH).parent_path();
    const fs::path examples = JURY_EXAMPLES_DIR;
    int contestants = 0;
    for (const TaskSamples& samples : task_samples) {
        for (const auto& contestant : fs::directory_iterator(examples / samples.task / "room")) {
            if (!fs::is_regular_file(contestant.path() / samples.answer_file)) continue;
            SCOPED_TRACE(std::string(samples.task) + "/" + contestant.path().filename().string());
            const fs::path work = make_scratch_folder();
            fs::copy_file(contestant.path() / samples.answer_file, work / samples.answer_file);
            if (samples.reference_file[0] != '\0') {
                fs::copy_file(examples / samples.task / "reference" / samples.reference_file,
                              work / samples.reference_file);
            }
            const std::string trace = (work / "trace").string();
            JuryRun run = run_program(strace, {"-o", trace, "-e", "trace=write", "-xx", "-s", "100000",
                                                 (programs / samples.checker).string()},
                                      work.string(),
                                      // LeakSanitizer cannot work under a tracer.
                                      {"ASAN_OPTIONS=detect_leaks=0"});
            const std::vector<std::string> writes = writes_to_standard_error(trace);
            if (run.standard_error.find("ptrace") != std::string::npos && writes.empty()) {
                GTEST_SKIP() << "strace cannot trace here: " << run.standard_error;
            }
            ASSERT_FALSE(writes.empty()) << run.standard_error;
            std::string together;
            for (size_t k = 0; k < writes.size(); ++k) {
                together += writes[k];
                if (k + 1 < writes.size()) {
                    EXPECT_TRUE(writes[k].ends_with("\r\n") || writes[k].ends_with("\r"))
                        << "write " << k + 1 << " of " << writes.size() << " ends inside a line: " << writes[k];
                }
            }
            // strace writes its trace to the file, so the stream holds the
            // checker's text alone.
            EXPECT_EQ(together, run.standard_error);
            ++contestants;
        }
    }
    EXPECT_GE(contestants, 20);
}

}  // namespace

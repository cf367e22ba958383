// The checkers' console text without a terminal, as jury reads it from a
// pipe: every write hands over whole lines (the last may end without a line
// end when the program's text does), so a reader is never handed part of a
// line, and the writes together are the whole text. Seen with strace on
// every sample contestant of the three tasks, run-time error stops included;
// and a checker killed while it waits for its answer has written every line
// it judged, whole.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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
        for (const auto& contestant : fs::directory_iterator(examples / "contest" / "room")) {
            if (!fs::is_regular_file(contestant.path() / samples.answer_file)) continue;
            SCOPED_TRACE(std::string(samples.task) + "/" + contestant.path().filename().string());
            const fs::path work = make_scratch_folder();
            fs::copy_file(contestant.path() / samples.answer_file, work / samples.answer_file);
            if (samples.reference_file[0] != '\0') {
                fs::copy_file(examples / "contest" / samples.task / samples.reference_file,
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

std::string file_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// SQROOT.SOL is a FIFO fed three right answers of 20: root_checker judges
// them and waits on the FIFO for the fourth, and is killed there with
// SIGKILL, which no program can take a last step on.
TEST(CheckerConsoleText, AKilledCheckerHasWrittenTheLinesItJudgedWhole) {
    const fs::path programs = fs::path(JURY_PATH).parent_path();
    const fs::path work = make_scratch_folder();
    std::string reference = "20\r\n", answers;
    for (int test = 1; test <= 20; ++test) {
        reference += "5\r\n" + std::to_string(test) + ".5\r\n";
        if (test <= 3) answers += std::to_string(test) + ".5\r\n";
    }
    std::ofstream(work / "SQROOT.ORI", std::ios::binary) << reference;
    ASSERT_EQ(mkfifo((work / "SQROOT.SOL").c_str(), 0600), 0);
    const fs::path console = work / "console.txt";
    const std::string expected =
        "Тест 1 виконано вірно\r\nТест 2 виконано вірно\r\nТест 3 виконано вірно\r\n";
    JuryRun run = run_program(
        "/bin/sh", {"-c", "exec \"$0\" 2>console.txt", (programs / "root_checker").string()}, work.string(), {},
        [&](pid_t checker) {
            int fifo = open((work / "SQROOT.SOL").c_str(), O_WRONLY);
            ASSERT_GE(fifo, 0);
            ASSERT_EQ(write(fifo, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (file_text(console).size() < expected.size() && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            kill(checker, SIGKILL);
            close(fifo);
        });
    EXPECT_EQ(run.signal_number, SIGKILL);
    EXPECT_EQ(file_text(console), expected);
}

}  // namespace

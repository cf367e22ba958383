// End-to-end tests of the built root_solver: SQROOT.DAT in a scratch folder,
// the program run without a terminal, SQROOT.SOL and the exit code and
// report checked byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "solver_run.h"
#include "truncated_root_oracle.h"

#ifndef ROOT_SOLVER_PLAIN_PATH
#error "ROOT_SOLVER_PLAIN_PATH must name the root_solver_plain binary"
#endif

namespace {

std::string one_test(uint32_t n, uint32_t d) { return lines({"1", std::to_string(n), std::to_string(d)}); }

TEST(RootSolverLines, TheWorkedLinesInOneRun) {
    struct Case {
        uint32_t n, d;
        const char* line;
    };
    const Case cases[] = {
        {0, 0, "0."},         {1, 0, "1."},          {1, 3, "1.000"},        {2, 0, "1."},
        {2, 3, "1.414"},      {2, 10, "1.4142135623"}, {3, 5, "1.73205"},    {4, 3, "2.000"},
        {100, 3, "10.000"},   {16384, 2, "128.00"},  {65535, 3, "255.998"}, {65535, 10, "255.9980468675"},
        // The root of 0 is 0 at any number of places.
        {0, 3, "0.000"},      {0, 40, "0.0000000000000000000000000000000000000000"},
    };
    std::vector<std::string> data = {std::to_string(std::size(cases))};
    for (const Case& c : cases) {
        data.push_back(std::to_string(c.n));
        data.push_back(std::to_string(c.d));
    }
    const SolverRun result = run_solver(lines(data));
    expect_normal_end(result);
    const std::vector<std::string> written = split_lines(result.solution);
    ASSERT_EQ(written.size(), std::size(cases)) << result.solution;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(written[i], cases[i].line) << "N " << cases[i].n << " D " << cases[i].d;
    }
    EXPECT_EQ(result.solution.substr(result.solution.size() - 2), "\r\n");
}

TEST(RootSolverLines, NoTestsGiveAnEmptySolution) {
    // A count of 0, an empty file, and 65536 (its low 16 bits are 0).
    for (const std::string& data : {std::string("0\r\n"), std::string(""), std::string("65536\r\n2\r\n3\r\n")}) {
        const SolverRun result = run_solver(data);
        SCOPED_TRACE(data);
        expect_normal_end(result);
        EXPECT_TRUE(result.solution_exists);
        EXPECT_EQ(result.solution, "");
    }
}

TEST(RootSolverInput, NumbersAreTakenModulo65536) {
    // 65540 tests are 4; N -1 is 65535, N 65536 is 0, D 65539 is 3; $10 is 16.
    const SolverRun result =
        run_solver(lines({"65540", "-1", "3", "65536", "2", "2", "65539", "$10", "$2"}));
    expect_normal_end(result);
    EXPECT_EQ(result.solution, lines({"255.998", "0.00", "1.414", "4.00"}));
}

TEST(RootSolverInput, TextAfterANumberAndEmptyLinesBeforeOneArePassedOver) {
    const SolverRun result = run_solver("2 tests follow\r\n\r\n\r\n   2 is N\r\n3\tplaces, 7 ignored\r\n"
                                        "\r\n \t \r\n100\r\n1 x y z\r\n");
    expect_normal_end(result);
    EXPECT_EQ(result.solution, lines({"1.414", "10.0"}));
}

TEST(RootSolverInput, NumbersMissingAtTheEndReadAsZero) {
    struct Case {
        std::string data, solution;
    };
    const Case cases[] = {
        {"3\r\n2\r\n3\r\n5\r\n", lines({"1.414", "2.", "0."})},
        {"2\r\n2\r\n3", lines({"1.414", "0."})},
        // Byte 26 ends the text: what follows it is never read.
        {"2\r\n2\r\n3\r\n\x1a" "5\r\n7\r\n", lines({"1.414", "0."})},
    };
    for (const Case& c : cases) {
        const SolverRun result = run_solver(c.data);
        SCOPED_TRACE(c.data);
        expect_normal_end(result);
        EXPECT_EQ(result.solution, c.solution);
    }
}

TEST(RootSolverErrors, ATokenThatIsNotANumberStopsWith106) {
    // The lines of the tests before keep their place.
    SolverRun result = run_solver(lines({"2", "2", "3", "7x", "1"}));
    expect_error_stop(result, 106);
    EXPECT_EQ(result.solution, lines({"1.414"}));

    result = run_solver(lines({"tests", "2", "3"}));
    expect_error_stop(result, 106);
    EXPECT_TRUE(result.solution_exists);
    EXPECT_EQ(result.solution, "");
}

// 3 D + (bit_length div 2) + 4 in 16 bits: each of the three steps is
// tested and stops the program before the test's line; one below the bound
// completes.
TEST(RootSolverErrors, PlacesBeyondTheSixteenBitBoundStopWith215) {
    struct Case {
        uint32_t n, d;
        const char* step;
    };
    const Case cases[] = {
        {0, 21846, "3 D"},              // 65538
        {65535, 21843, "+ bit_length div 2"},  // 65529 + 8
        {65535, 21842, "+ 4"},          // 65526 + 8 + 4
        {0, 21844, "+ 4, N = 0"},       // 65532 + 0 + 4
        {0, 65535, "3 D, D = 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const SolverRun result = run_solver(lines({"2", "4", "1", std::to_string(c.n), std::to_string(c.d)}));
        expect_error_stop(result, 215);
        EXPECT_EQ(result.solution, lines({"2.0"}));
    }
    const SolverRun result = run_solver(one_test(0, 21843));
    expect_normal_end(result);
    EXPECT_EQ(result.solution, lines({"0." + std::string(21843, '0')}));
}

TEST(RootSolverLargest, N65535With10918PlacesCompletes) {
    const SolverRun result = run_solver(one_test(65535, 10918));
    expect_normal_end(result);
    const std::vector<std::string> written = split_lines(result.solution);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(check_truncated_root(65535, 10918, written[0]), "");
    EXPECT_EQ(result.solution.size(), 4 + 10918 + 2u);
}

// N = 1023 takes 16 steps from D = 10920 on and ends them with a
// denominator of 32766 digits, the longest any test reaches: its remainder
// scaled by 10 just fits 32767 words, at every one of the most places a
// test can ask for. N = 1024 overflows in those 16 steps.
TEST(RootSolverLargest, TheLongestDenominatorAtTheMostPlaces) {
    SolverRun result = run_solver(one_test(1023, 21842));
    expect_normal_end(result);
    std::vector<std::string> written = split_lines(result.solution);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(check_truncated_root(1023, 21842, written[0]), "");

    result = run_solver(lines({"2", "1023", "10920", "1024", "10920"}));
    expect_error_stop(result, 215);
    written = split_lines(result.solution);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(check_truncated_root(1023, 10920, written[0]), "");
}

TEST(RootSolverLargest, ProductsBeyond32767WordsStopWith215BeforeTheLine) {
    // 10919 places need a 16th Newton step, whose products are too long.
    SolverRun result = run_solver(lines({"3", "2", "3", "65535", "10919", "2", "3"}));
    expect_error_stop(result, 215);
    EXPECT_EQ(result.solution, lines({"1.414"}));
    // m = 65535 exactly passes its own test; the products then stop it.
    result = run_solver(lines({"2", "2", "3", "65535", "21841"}));
    expect_error_stop(result, 215);
    EXPECT_EQ(result.solution, lines({"1.414"}));
}

TEST(RootSolverErrors, AMissingDataFileStopsWith2AndLeavesTheSolutionAlone) {
    std::string folder = make_scratch_folder();
    SolverRun result = run_solver_in(folder);
    expect_error_stop(result, 2);
    EXPECT_FALSE(result.solution_exists);

    folder = make_scratch_folder();
    write_file(folder, "SQROOT.SOL", "1.414\r\nearlier answers\r\n");
    result = run_solver_in(folder);
    expect_error_stop(result, 2);
    EXPECT_EQ(result.solution, "1.414\r\nearlier answers\r\n");
}

TEST(RootSolverErrors, ASolutionThatCannotBeMadeOrWrittenStopsTheProgram) {
    // A folder of that name cannot be created as a file: access denied.
    std::string folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", one_test(2, 3));
    std::filesystem::create_directory(folder + "/SQROOT.SOL");
    ProgramRun run = run_without_terminal(ROOT_SOLVER_PATH, folder);
    EXPECT_EQ(run.exit_code, 5);

    // A full disk: the bytes are handed over at the close.
    folder = make_scratch_folder();
    write_file(folder, "SQROOT.DAT", one_test(2, 3));
    std::filesystem::create_symlink("/dev/full", folder + "/SQROOT.SOL");
    run = run_without_terminal(ROOT_SOLVER_PATH, folder);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(is_error_report(run.standard_output, 101)) << run.standard_output;
}

// The fast solver and the plain transcription write the same bytes.
TEST(RootSolverAgainstPlain, RandomTestsGiveTheSameSolution) {
    std::mt19937 generator(2026);
    std::vector<std::string> data = {"120"};
    for (int i = 0; i < 120; ++i) {
        uint32_t n = generator() % 65536;
        if (i % 10 == 0) n = (generator() % 256) * (generator() % 256);  // squares and near-squares
        if (i % 10 == 1) n = generator() % 20;
        data.push_back(std::to_string(n));
        data.push_back(std::to_string(i % 7 == 0 ? generator() % 600 : generator() % 120));
    }
    const SolverRun fast = run_solver(lines(data));
    const SolverRun plain = run_solver(lines(data), ROOT_SOLVER_PLAIN_PATH);
    expect_normal_end(fast);
    expect_normal_end(plain);
    EXPECT_EQ(split_lines(fast.solution).size(), 120u);
    EXPECT_TRUE(fast.solution == plain.solution);
}

// Ctrl-C during the largest test: the program ends at once with exit code
// 255 and no report, and the lines finished before it stay in the file,
// each whole; nothing of the line in progress is left.
TEST(RootSolverBreak, CtrlCInTheLargestTestEndsAtOnceKeepingFinishedLines) {
    const std::string folder = make_scratch_folder();
    constexpr int large_tests = 400;
    std::vector<std::string> data = {std::to_string(large_tests + 1), "2", "3"};
    for (int i = 0; i < large_tests; ++i) {
        data.push_back("65535");
        data.push_back("10918");
    }
    write_file(folder, "SQROOT.DAT", lines(data));
    const size_t large_line = 4 + 10918 + 2;
    const size_t two_large_lines = 7 + 2 * large_line;

    const pid_t child = start_solver_in(folder);
    ASSERT_GT(child, 0);
    // Wait until two of the large lines have reached the file.
    const auto start = std::chrono::steady_clock::now();
    size_t size_before_break = 0;
    int status = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        size_before_break = solution_size(folder);
        if (size_before_break >= two_large_lines) break;
        ASSERT_NE(waitpid(child, &status, WNOHANG), child) << "root_solver ended before the break";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGINT);
    const auto break_sent = std::chrono::steady_clock::now();
    status = wait_for_solver(child, 20000);
    const auto took = std::chrono::steady_clock::now() - break_sent;
    EXPECT_LT(took, std::chrono::seconds(2));
    ASSERT_GE(size_before_break, two_large_lines);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(read_file(folder, "standard_output"), "");

    const std::string solution = read_file(folder, "SQROOT.SOL");
    ASSERT_GE(solution.size(), two_large_lines - large_line);
    EXPECT_GE(solution.size() + large_line, size_before_break);
    EXPECT_LT(solution.size(), 7 + large_tests * large_line);
    ASSERT_EQ((solution.size() - 7) % large_line, 0u) << "a line cut off: " << solution.size() << " bytes";
    const std::vector<std::string> written = split_lines(solution);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], "1.414");
    EXPECT_EQ(check_truncated_root(65535, 10918, written[1]), "");
    for (size_t i = 2; i < written.size(); ++i) EXPECT_EQ(written[i], written[1]);
}

// A large SQROOT.DAT of many tests: mostly short lines, several to a block
// of 128 bytes, and every 40th test a long one that spans many blocks.
std::string many_tests_data() {
    std::mt19937 generator(7);
    constexpr int count = 4000;
    std::vector<std::string> data = {std::to_string(count)};
    for (int i = 0; i < count; ++i) {
        data.push_back(std::to_string(generator() % 65536));
        data.push_back(std::to_string(i % 40 == 0 ? 200 + generator() % 1000 : generator() % 40));
    }
    return lines(data);
}

// The end a signal gives root_solver: exit code 255 for Ctrl-C, the
// signal's own default action for the others.
bool is_end_by(int status, int signal_number) {
    if (signal_number == SIGINT) return WIFEXITED(status) && WEXITSTATUS(status) == 255;
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

class RootSolverStopped : public testing::TestWithParam<int> {};

// Runs stopped at varied moments, from before the first line to deep into
// the file: whatever the signal caught, a line being put together, a block
// being handed over or a test being computed, the file holds whole lines
// only, each as the full run wrote it.
TEST_P(RootSolverStopped, AtAnyMomentLeavesOnlyWholeLines) {
    const int signal_number = GetParam();
    const std::string data = many_tests_data();
    const SolverRun full = run_solver(data);
    expect_normal_end(full);
    ASSERT_GT(full.solution.size(), 100000u);

    std::mt19937 generator(static_cast<unsigned>(signal_number));
    constexpr int runs = 25;
    int stopped = 0;
    for (int run = 0; run < runs && !HasFailure(); ++run) {
        const std::string folder = make_scratch_folder();
        write_file(folder, "SQROOT.DAT", data);
        const size_t stop_at = generator() % (full.solution.size() * 3 / 5);
        const auto pause = std::chrono::microseconds(generator() % 1000);
        const pid_t child = start_solver_in(folder);
        ASSERT_GT(child, 0);
        int status = 0;
        bool ended_first = false;
        // SQROOT.SOL appears once the program has taken its signals over.
        while ((!file_exists(folder, "SQROOT.SOL") || solution_size(folder) < stop_at) && !ended_first) {
            ended_first = waitpid(child, &status, WNOHANG) == child;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!ended_first) {
            std::this_thread::sleep_for(pause);
            kill(child, signal_number);
            status = wait_for_solver(child, 60000);
        }
        const std::string solution = read_file(folder, "SQROOT.SOL");
        EXPECT_EQ(read_file(folder, "standard_output"), "") << "run " << run;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // A loaded machine let it finish before the signal.
            EXPECT_TRUE(solution == full.solution) << "run " << run;
            continue;
        }
        ++stopped;
        EXPECT_TRUE(is_end_by(status, signal_number)) << "run " << run << ": status " << status;
        EXPECT_TRUE(solution == whole_lines_within(full.solution, solution.size()))
            << "run " << run << ": " << solution.size() << " bytes, ending in \""
            << solution.substr(solution.size() - std::min<size_t>(solution.size(), 16)) << "\"";
    }
    EXPECT_GT(stopped, 0);
}

INSTANTIATE_TEST_SUITE_P(BySignal, RootSolverStopped, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                             switch (info.param) {
                                 case SIGINT: return std::string("SIGINT");
                                 case SIGTERM: return std::string("SIGTERM");
                                 case SIGHUP: return std::string("SIGHUP");
                                 default: return std::string("SIGQUIT");
                             }
                         });

// SQROOT.SOL a FIFO whose reader never reads: root_solver soon waits for
// room for its next block. A signal still ends it at once, as that signal's
// end, and what the reader was given is the start of the full run's
// solution, so no buffer was handed over half-updated.
TEST(RootSolverStoppedWhileWaiting, ForAReaderThatDoesNotRead) {
    const std::string data = many_tests_data();
    const SolverRun full = run_solver(data);
    expect_normal_end(full);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        const std::string folder = make_scratch_folder();
        write_file(folder, "SQROOT.DAT", data);
        const std::string fifo = folder + "/SQROOT.SOL";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const int capacity = fcntl(reader, F_GETPIPE_SZ);
        ASSERT_GT(capacity, 0);
        ASSERT_GT(full.solution.size(), static_cast<size_t>(capacity) * 2);
        const pid_t child = start_solver_in(folder);
        ASSERT_GT(child, 0);
        // Full to within a block: the next block waits.
        int queued = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (queued + 128 <= capacity && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(ioctl(reader, FIONREAD, &queued), 0);
        }
        ASSERT_GT(queued + 128, capacity) << "the pipe never filled";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(child, signal_number);
        const int status = wait_for_solver(child, 10000);
        EXPECT_TRUE(is_end_by(status, signal_number)) << "status " << status;
        EXPECT_EQ(read_file(folder, "standard_output"), "");
        std::string given;
        char block[4096];
        ssize_t received;
        while ((received = read(reader, block, sizeof block)) > 0) given.append(block, static_cast<size_t>(received));
        close(reader);
        EXPECT_GE(given.size(), static_cast<size_t>(queued));
        EXPECT_TRUE(given == full.solution.substr(0, given.size())) << given.size() << " bytes";
    }
}

// A file that can grow no further is a full disk: error 101, and the file
// holds exactly the lines that fitted whole. Limits between two blocks of
// 128 bytes give a short write; a limit at a block's end makes the next
// write fail outright.
TEST(RootSolverFullDisk, AFileSizeLimitKeepsTheLinesThatFitWhole) {
    const std::string data = many_tests_data();
    const SolverRun full = run_solver(data);
    expect_normal_end(full);
    // A limit inside the first long line, which spans many blocks.
    size_t long_line_start = 0;
    for (;;) {
        const size_t line_end = full.solution.find("\r\n", long_line_start);
        ASSERT_NE(line_end, std::string::npos);
        if (line_end - long_line_start >= 200) break;
        long_line_start = line_end + 2;
    }
    for (const size_t limit : {size_t{1000}, size_t{1024}, long_line_start + 333, (long_line_start / 128 + 3) * 128,
                               size_t{100000}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string folder = make_scratch_folder();
        write_file(folder, "SQROOT.DAT", data);
        const pid_t child = start_solver_in(folder, static_cast<long>(limit));
        ASSERT_GT(child, 0);
        const int status = wait_for_solver(child, 60000);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 101);
        EXPECT_TRUE(is_error_report(read_file(folder, "standard_output"), 101));
        const std::string solution = read_file(folder, "SQROOT.SOL");
        EXPECT_TRUE(solution == whole_lines_within(full.solution, limit)) << solution.size() << " bytes";
    }
}

}  // namespace

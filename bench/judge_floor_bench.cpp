// The floor of judging a room: the checker started in N threads, each in
// one of the same prepared contestant folders (the reference and the answer
// already beside each other), with nothing copied and nothing read back; each
// thread only waits for its checker to end. No judging tool can be faster on
// this machine, so `jury judge --jobs N` is timed against it, the two runs
// taken in turn so that a drift of the machine's speed touches both alike.
//
// Usage: judge_floor_bench CHECKER JURY REFERENCE_FOLDER ROOM_FOLDER RUNS JOBS...
// Prints, for each number of jobs, the median wall seconds of both and their
// ratio (the median of the ratios of the pairs). Built and run by
// bench/judge_floor_bench.sh.
//        judge_floor_bench --floor CHECKER ROOM_FOLDER THREADS
// runs the floor once and prints nothing, for timing it from outside.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A program started as jury starts a checker: in a new session, standard
// input from /dev/null, both output streams thrown away.
pid_t start(const std::vector<std::string>& arguments, const char* folder, bool quiet) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (folder != nullptr) posix_spawn_file_actions_addchdir_np(&actions, folder);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

bool wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double floor_run(const std::string& checker, const std::vector<std::string>& folders, unsigned threads) {
    const auto began = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (unsigned k = 0; k < threads; ++k) {
        workers.emplace_back([&] {
            for (size_t row; (row = next++) < folders.size();) {
                pid_t child = start({checker}, folders[row].c_str(), true);
                if (child < 0 || !wait_for(child)) failed = true;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    if (failed) {
        std::fprintf(stderr, "the checker did not run to its end\n");
        std::exit(1);
    }
    return seconds_since(began);
}

double jury_run(const std::string& jury, const std::string& reference, const std::vector<std::string>& folders,
                unsigned jobs) {
    std::vector<std::string> arguments = {jury, "judge", "sqroot", reference, "--jobs", std::to_string(jobs)};
    arguments.insert(arguments.end(), folders.begin(), folders.end());
    const auto began = std::chrono::steady_clock::now();
    pid_t child = start(arguments, nullptr, true);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const double spent = seconds_since(began);
    // 1 is a room with totals missing; this room has every total.
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "jury judge failed\n");
        std::exit(1);
    }
    return spent;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

std::vector<std::string> folders_of(const char* room) {
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(room)) folders.push_back(entry.path().string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--floor") {
        floor_run(argv[2], folders_of(argv[3]), static_cast<unsigned>(std::max(1, std::atoi(argv[4]))));
        return 0;
    }
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s CHECKER JURY REFERENCE_FOLDER ROOM_FOLDER RUNS JOBS...\n", argv[0]);
        return 2;
    }
    const std::string checker = argv[1], jury = argv[2], reference = argv[3];
    const std::vector<std::string> folders = folders_of(argv[4]);
    const int runs = std::max(1, std::atoi(argv[5]));

    std::printf("%zu folders, %d runs each, taken in turn; median wall seconds\n", folders.size(), runs);
    std::printf("%6s %10s %10s %8s\n", "jobs", "floor", "jury", "ratio");
    for (int k = 6; k < argc; ++k) {
        const unsigned jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[k])));
        floor_run(checker, folders, jobs);  // warms the caches for both
        std::vector<double> floors, juries, ratios;
        for (int run = 0; run < runs; ++run) {
            floors.push_back(floor_run(checker, folders, jobs));
            juries.push_back(jury_run(jury, reference, folders, jobs));
            ratios.push_back(juries.back() / floors.back());
        }
        std::printf("%6u %10.3f %10.3f %8.2f\n", jobs, median(floors), median(juries), median(ratios));
        std::fflush(stdout);
    }
}

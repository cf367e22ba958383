// The results of judging a room: one judged row per contestant, with its
// program's run when there was one. Rows come in the order of the contestant
// folders given. Every writer and every command takes them as they are here.
#pragma once

#include <optional>
#include <string>
#include <vector>

// How a contestant's program was compiled and run (jury run).
struct ProgramRunRecord {
    std::string program;      // the file found in the contestant's folder, byte for byte; "" when none
    std::string language;     // C++, C, Pascal, Python or executable; "" when none
    // What became of it: "no program", "several programs", "not taken",
    // "compile error", "time limit", "memory limit", "output limit",
    // "run-time error", "no answer" or "judged" (the checker judged its answer).
    std::string verdict;
    std::string compile_log;  // the compiler's whole output; "" when nothing was compiled
    std::optional<double> cpu_seconds;   // none: the program did not run
    std::optional<double> wall_seconds;
    std::optional<double> memory_mib;    // peak resident memory
    std::optional<int> exit_code;        // when it ended by itself
    std::string signal;                  // "SIGSEGV" when a signal ended it
    std::string standard_error;          // what it wrote there, at most 1 MiB
};

struct ContestantResult {
    std::string contestant;               // the folder's base name, byte for byte
    std::vector<std::optional<int>> tests;  // the points of each test the report lists; none: not listed
    std::optional<int> total;             // none: the checker did not come to a verdict
    std::vector<std::string> notes;
    std::string console_text;             // the checker's whole console text (UTF-8, CR LF)
    bool checker_ran = false;             // the checker was started (it may still have written nothing)
    std::string checker_stop;             // it ran and did not end normally: how it stopped, in Ukrainian
    std::optional<bool> accepted;         // ABC: the checker's verdict, when it came to one
    std::optional<ProgramRunRecord> run;  // jury run: the program's compile and run
};

// What is said where the machine has no cgroups for the runs, in every
// form of the results (after "the time and memory of the contestants'
// programs" in the table's warning and the standings' remark).
inline constexpr const char* usage_per_process_remark =
    "виміряно для кожного процесу окремо (у системі немає доступних cgroups): процеси, які програма залишила "
    "по собі, не враховано, а ліміти діяли на кожен процес окремо";

struct RoomResults {
    int test_columns = 0;  // K: 0 for ABC, which has no tests
    std::vector<ContestantResult> rows;
    bool programs_run = false;  // jury run: each row has its program's run, shown in columns of their own
    bool sandboxed = true;      // false with --no-sandbox, said in every form
    // No cgroups on this machine: the programs' limits and usage were each
    // process's own, said in every form.
    bool usage_per_process = false;
};

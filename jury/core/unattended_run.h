// Running a judging program unattended: in a given folder, in a new session
// (so it has no controlling terminal: its console text goes to standard
// error as plain UTF-8 and its key wait returns at once), with standard
// input from /dev/null, killed with its whole process group when it runs
// past its time limit. jury is the subreaper of what it starts: when a
// program ends, what is left of its process group is killed, and any process
// that a program left behind in a session of its own (and so reaches jury
// once its parent is gone) is killed and reaped too, so that nothing started
// for a run outlives it. What it used is measured from wait4's rusage: its
// CPU time, wall time and peak memory, with those of every descendant it
// waited for.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct ProgramEnd {
    enum class Kind {
        exited,         // ended by itself; exit_code holds its code
        signalled,      // ended by a signal (a crash, or a kill from outside)
        out_of_time,    // still running at the time limit, and killed
        not_started,    // the program could not be started at all: jury's own failure
    };
    Kind kind = Kind::not_started;
    int start_error = 0;  // not_started: the system's error number (pipe, spawn, exec)
    double cpu_seconds = 0;       // user and system time, its waited-for descendants' included
    double wall_seconds = 0;      // from its start to its end
    long peak_memory_kib = 0;     // the largest resident set of it or of a waited-for descendant
    int exit_code = -1;
    int signal_number = 0;
    std::string console_text;     // what it wrote to standard error
    std::string standard_output;  // what it wrote to standard output: a run-time error report
};

// Keeps at most this much of each stream: a judging program's text is a few
// lines per test, and a runaway one must not fill the jury's memory.
inline constexpr size_t kept_stream_bytes = 1 << 20;

// The programs that runs started and have not yet been reaped, so that an
// interruption can kill them all: each runs in a session of its own, out of
// reach of the terminal's Ctrl-C. A program is recorded by its process id,
// which is also its process group; it stays recorded until it is reaped, so a
// kill never reaches a process that took over a reused id.
//
// Every program jury starts goes through run_unattended with the run's
// RunningPrograms: any other child of jury is taken for a leftover.
class RunningPrograms {
public:
    // Makes jury the subreaper of its descendants.
    RunningPrograms();

    // Records a started program. False when end_all came first: the caller
    // has been told to kill it, and it is not recorded.
    bool add(pid_t program);
    // waitpid without waiting, under the same lock as the kills: true and the
    // status once the program has ended (it is then no longer recorded).
    bool reap(pid_t program, int& status, struct rusage& usage);
    // Kills every recorded program with its process group, and from now on
    // refuses new ones.
    void end_all();
    // Kills and reaps every child of jury that is not a recorded program:
    // what programs left behind, handed to jury as their subreaper.
    void end_leftover_processes();
    // Held while the main thread starts and records a program, so that no
    // sweep for leftovers, which looks at the main thread's children, takes
    // it for one in between.
    std::shared_lock<std::shared_mutex> starting() { return std::shared_lock(starting_); }

private:
    std::shared_mutex starting_;
    std::mutex mutex_;
    std::vector<pid_t> programs_;
    bool ending_ = false;
};

// With `running`, the program is recorded there while it runs, and a program
// started after end_all is killed at once (its end is then `signalled`).
ProgramEnd run_unattended(const std::filesystem::path& program, const std::filesystem::path& folder,
                          std::chrono::milliseconds time_limit, RunningPrograms* running = nullptr);

// The cgroups a program joins before it execs (it writes itself into each
// of procs_files), a check made a few times a second while it runs (true
// ends the run: check has killed what it had to, the program is killed
// too), and what is done once the program itself has ended: end_rest kills
// whatever it left in them, which may hold its output streams open.
struct JoinedCgroups {
    std::vector<std::filesystem::path> procs_files;
    std::function<bool()> check;
    std::function<void()> end_rest;
};

// The same for a command line: arguments[0] is the path of the program
// started, the rest its arguments. A contestant's program runs this way with
// the sandbox's command line in front of it. descriptors, when given, become
// the program's descriptors 3, 4, ... in turn (such as the pipe a run's
// report comes back on); a -1 among them is /dev/null. No other descriptor
// of jury's reaches the program.
ProgramEnd run_unattended(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                          std::chrono::milliseconds time_limit, RunningPrograms* running = nullptr,
                          const std::vector<int>& descriptors = {}, const JoinedCgroups* cgroups = nullptr);

// How many CPUs this process may run on (its affinity mask, as nproc counts
// them), at least 1: the number of programs worth running at once.
unsigned usable_cpu_count();

// The run-time error number of an end, or 0 when the program did not stop
// with one: a judging program's exit code 1 to 254 together with its
// "Runtime error NNN at XXXX:XXXX." report.
int run_time_error_of(const ProgramEnd& end);

// The same for a contestant's program: its exit code, when what it wrote
// (Free Pascal's run-time library writes it on standard error) reports
// "Runtime error CODE at ...", or is 217 with the report of an exception
// that nothing caught; else 0.
int reported_run_time_error(int exit_code, std::string_view report);

inline constexpr int unhandled_exception_error = 217;
inline constexpr std::string_view unhandled_exception_report = "An unhandled exception occurred at ";
// The line after that report, naming the exception and its message
// ("EInOutError: File not found"), at most 200 bytes; "" without one.
std::string unhandled_exception_of(std::string_view report);

// "помилка виконання 2 (файл не знайдено)": the number and, when the table
// knows it, its meaning.
std::string run_time_error_text(int number);

// One line on how a program ended, in Ukrainian, for the jury: the exit
// code, the run-time error's number and meaning, the signal, or the time
// limit.
std::string describe_end(const ProgramEnd& end);

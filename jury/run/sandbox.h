// The sandbox a contestant's program is compiled and run in: bubblewrap
// (bwrap) with new user, PID, network, IPC, UTS and cgroup namespaces, an
// unprivileged user inside, /usr and the loader's folders read-only, its own
// /proc, a minimal /dev, and as the only place it can write its folder /box:
// a file system in memory of a bounded size, filled by bubblewrap from
// descriptors jury opened (so no path of jury's is bound into it, and a
// folder of jury's that the box's user cannot enter is no hindrance), with
// /tmp leading into it. bubblewrap is started with an empty environment and
// starts limited_run (handed in the same way) as the box's PID 1: it sets
// the process limits, starts the program, ends and counts every process of
// the box, copies the run's file out through a descriptor, and reports on
// descriptor 3 how the program ended and what the box used. Everything here
// builds command lines; run_unattended runs them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The limits of one sandboxed run, set with setrlimit inside the sandbox.
struct ProcessLimits {
    double cpu_seconds = 5;                       // RLIMIT_CPU: the next whole second, SIGKILL one second later
    std::uint64_t address_space_bytes = 0;        // RLIMIT_AS of each process
    std::uint64_t file_size_bytes = 64u << 20;    // RLIMIT_FSIZE: no file grows past it
    int processes = 64;                           // RLIMIT_NPROC, in the sandbox's user namespace
    int open_files = 64;                          // RLIMIT_NOFILE
    std::uint64_t stack_bytes = 0;                // RLIMIT_STACK; 0 keeps the system's
    // What the run may write in its folder in all: the box's folder is a
    // file system in memory this much larger than what jury put there.
    std::uint64_t folder_bytes = 64u << 20;
};

struct Sandbox {
    bool enabled = true;        // false only with --no-sandbox
    std::string limited_run;    // the helper, found beside jury
    std::string bwrap;          // the bwrap found on PATH
    // When jury runs as root, bwrap is started as this unprivileged user
    // (through setpriv): the kernel does not count a root user's processes
    // against RLIMIT_NPROC.
    std::optional<uid_t> outer_user;
    std::string setpriv;
};

// The folder a program works in, as the program sees it.
inline constexpr const char* sandbox_folder = "/box";

// Finds limited_run, bwrap (and setpriv when jury is root) and tries the
// sandbox once with /usr/bin/true. None when it works; else the reason (what
// bubblewrap said) and how to mend it, in Ukrainian.
std::optional<std::string> prepare_sandbox(Sandbox& sandbox);

// What a run's folder holds and gives back. The files are read from a
// folder of jury's (the host folder) and copied into the box, which sees no
// folder of the machine's but /usr and the loader's; taken is copied out
// after the run, found under any spelling of its name.
struct BoxContents {
    std::vector<std::pair<std::string, mode_t>> files;       // names in the host folder, and their mode in the box
    std::vector<std::pair<std::string, std::string>> links;  // (name, target): symbolic links made in the folder
    std::string taken;                                       // "" takes nothing out
};

// A command line and the descriptors it is run with: the caller's report
// pipe and taken file become its 3 and 4, then the files bubblewrap copies
// into the box (held here, closed with it).
struct BoxCommand {
    std::vector<std::string> line;
    std::vector<int> box_descriptors;
    int error = 0;             // a file of the host folder could not be opened: the system's error number
    std::string failed_file;   // which one

    BoxCommand() = default;
    BoxCommand(const BoxCommand&) = delete;
    BoxCommand& operator=(const BoxCommand&) = delete;
    BoxCommand(BoxCommand&& other) noexcept;
    BoxCommand& operator=(BoxCommand&& other) noexcept;
    ~BoxCommand();
    // The descriptors to run the line with, 3 and 4 first.
    std::vector<int> descriptors(int report, int taken) const;
};

// The whole command line: the sandbox with contents in its folder /box
// (made the current folder), every pair of read_only_as bound read-only from
// the first path to the second, the limits set, then `command` (run with
// PATH=/usr/bin:/bin). Without the sandbox: the limits and the command alone,
// run in the host folder itself, where the links are then made.
BoxCommand sandboxed_command(const Sandbox& sandbox, const std::filesystem::path& host_folder,
                             const BoxContents& contents, const ProcessLimits& limits,
                             const std::vector<std::string>& command,
                             const std::vector<std::pair<std::string, std::string>>& read_only_as = {});

// How the program ended and what it used, as limited_run reports it.
struct LimitedEnd {
    bool exited = false;      // by itself, with exit_code
    int exit_code = 0;
    int signal_number = 0;    // ended by this signal
    int start_error = 0;      // could not be started: the system's error number
    double cpu_seconds = 0;       // of every process of the box
    long peak_memory_kib = 0;     // the largest of any process of the box
    std::uint64_t written_bytes = 0;  // what the box's folder grew by (sandboxed runs only)
    std::string taken_name;       // the name the taken file had; "" none, "?" several in different cases
    int taken_error = 0;          // copying it out failed: the system's error number
};

struct LimitedReport {
    bool started = false;           // the sandbox stood and the limits were set
    std::optional<LimitedEnd> end;  // none: limited_run ended before the program (killed)
};

LimitedReport read_limited_report(std::string_view report);

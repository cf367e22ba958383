// The sandbox a contestant's program is compiled and run in: bubblewrap
// (bwrap) with new user, PID, network, IPC, UTS and cgroup namespaces, an
// unprivileged user inside, /usr and the loader's folders read-only, an
// empty private /tmp, its own /proc, a minimal /dev and one folder of the
// machine, bound at /box, as the only place it can write. Inside it,
// limited_run sets the process limits and starts the program (so that the
// limit of processes counts the sandbox's own user namespace only), and
// reports on descriptor 3 how the program ended and what it used.
// Everything here builds command lines; run_unattended runs them.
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
};

struct Sandbox {
    bool enabled = true;        // false only with --no-sandbox
    std::string limited_run;    // the helper, found beside jury
    std::string bwrap;          // the bwrap found on PATH
    // When jury runs as root, bwrap is started as this unprivileged user
    // (through setpriv): the kernel does not count a root user's processes
    // against RLIMIT_NPROC, and the folders it binds are handed to it.
    std::optional<uid_t> outer_user;
    std::string setpriv;
};

// The folder a program works in, as the program sees it.
inline constexpr const char* sandbox_folder = "/box";

// Finds limited_run, bwrap (and setpriv when jury is root) and tries the
// sandbox once with /usr/bin/true. None when it works; else the reason and
// how to mend it, in Ukrainian.
std::optional<std::string> prepare_sandbox(Sandbox& sandbox);

// The folder made the sandbox user's, so that the program can write in it
// (jury run as root); 0, or the system's error number.
int hand_folder_to_sandbox(const Sandbox& sandbox, const std::filesystem::path& folder);

// The whole command line: the sandbox around `folder` (bound at /box and
// made the current folder, every path in `read_only` bound read-only at the
// same place, `read_only_as` pairs bound from the first to the second), the
// limits set, then `command` (run with PATH=/usr/bin:/bin). Without the
// sandbox: the limits and the command alone, run in folder itself.
std::vector<std::string> sandboxed_command(const Sandbox& sandbox, const std::filesystem::path& folder,
                                           const ProcessLimits& limits, const std::vector<std::string>& command,
                                           const std::vector<std::pair<std::string, std::string>>& read_only_as = {});

// How the program ended and what it used, as limited_run reports it.
struct LimitedEnd {
    bool exited = false;      // by itself, with exit_code
    int exit_code = 0;
    int signal_number = 0;    // ended by this signal
    int start_error = 0;      // could not be started: the system's error number
    double cpu_seconds = 0;
    long peak_memory_kib = 0;
};

struct LimitedReport {
    bool started = false;           // the sandbox stood and the limits were set
    std::optional<LimitedEnd> end;  // none: limited_run ended before the program (killed)
};

LimitedReport read_limited_report(std::string_view report);

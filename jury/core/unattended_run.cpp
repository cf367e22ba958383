// posix_spawn of a judging program with its streams on pipes, read with
// poll until both close and the program has ended, or the time limit passes.
// The program's end is a pidfd in the same poll as the pipes, so a finished
// program is reaped as soon as it ends, with no sleeping in between.
#include "unattended_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "run_time_errors.h"
#include "system_reason.h"

namespace {

// How often a run in cgroups is checked while it runs: a limit of CPU
// time is overrun by at most this much wall time of its processes.
constexpr std::chrono::milliseconds check_interval(50);

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

Pipe open_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    return {ends[0], ends[1]};
}

void close_quietly(int& descriptor) {
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

// The descriptors that are to become a program's 3, 4, ..., each first
// copied (close-on-exec) above every one of those numbers, so that no dup2
// into 3, 4, ... overwrites one not yet moved; a -1, for /dev/null, stays
// -1. The copies are closed when the value goes.
class LiftedDescriptors {
public:
    explicit LiftedDescriptors(const std::vector<int>& descriptors)
        : first_free_(3 + static_cast<int>(descriptors.size())) {
        for (int descriptor : descriptors) {
            const int copy = descriptor < 0 ? -1 : fcntl(descriptor, F_DUPFD_CLOEXEC, first_free_);
            if (descriptor >= 0 && copy < 0) {
                error_ = errno;
                return;
            }
            copies_.push_back(copy);
        }
    }
    LiftedDescriptors(const LiftedDescriptors&) = delete;
    LiftedDescriptors& operator=(const LiftedDescriptors&) = delete;
    ~LiftedDescriptors() {
        for (int& copy : copies_) close_quietly(copy);
    }
    int error() const { return error_; }              // 0, or the system's error number of a copy that failed
    int first_free() const { return first_free_; }    // above every number they become
    const std::vector<int>& copies() const { return copies_; }

private:
    int first_free_;
    int error_ = 0;
    std::vector<int> copies_;
};

// posix_spawn starts the program without copying jury's memory (the
// judging threads start many programs at once): in a new session, with the
// default signal dispositions and mask, standard input from /dev/null and the
// two pipes as its output streams, the descriptors given as its 3, 4, ...,
// in the given folder. The program's id, or minus the system's error number.
pid_t start_program(const std::vector<std::string>& command, const char* folder, int output, int error,
                    const std::vector<int>& descriptors) {
    const LiftedDescriptors lifted_descriptors(descriptors);
    if (lifted_descriptors.error() != 0) return -lifted_descriptors.error();
    const std::vector<int>& lifted = lifted_descriptors.copies();
    const int first_free = lifted_descriptors.first_free();
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, error, 2);
    for (size_t k = 0; k < lifted.size(); ++k) {
        const int number = 3 + static_cast<int>(k);
        if (lifted[k] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, lifted[k], number);
        } else {
            posix_spawn_file_actions_addopen(&actions, number, "/dev/null", O_RDONLY, 0);
        }
    }
    // Descriptors jury was started with are not close-on-exec; none of them
    // is the program's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, first_free);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGUSR1}) sigaddset(&signals, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> arguments;
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    pid_t child = -1;
    // glibc reports a failed exec (not executable, a bad interpreter) here,
    // not as the child's exit code 127.
    if (int failure = posix_spawn(&child, command.front().c_str(), &actions, &attributes, arguments.data(), environ);
        failure != 0) {
        child = -failure;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The same start for a program that joins cgroups before it execs, which
// posix_spawn cannot do: a fork whose child takes only async-signal-safe
// steps (jury has other threads) and tells a failure through a pipe that
// the exec closes.
pid_t start_program_in_cgroups(const std::vector<std::string>& command, const char* folder, int output, int error,
                               const std::vector<int>& descriptors,
                               const std::vector<std::filesystem::path>& procs_files) {
    const LiftedDescriptors lifted_descriptors(descriptors);
    if (lifted_descriptors.error() != 0) return -lifted_descriptors.error();
    const std::vector<int>& lifted = lifted_descriptors.copies();
    std::vector<int> joins;
    const auto close_joins = [&] {
        for (int& join : joins) close_quietly(join);
    };
    for (const std::filesystem::path& file : procs_files) {
        int join = open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (join < 0) {
            int failure = errno;
            close_joins();
            return -failure;
        }
        joins.push_back(join);
    }
    Pipe told = open_pipe();
    if (told.read_end < 0) {
        int failure = errno;
        close_joins();
        return -failure;
    }
    std::vector<char*> arguments;
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // The descriptors the child needs; every other one of jury's it closes
    // first thing, before the slow joins: a copy of another thread's
    // program file still open for writing would make that program's exec
    // fail (ETXTBSY) for as long as the child held it.
    std::vector<int> kept = joins;
    kept.insert(kept.end(), {told.write_end, output, error});
    for (int copy : lifted) {
        if (copy >= 0) kept.push_back(copy);
    }
    std::sort(kept.begin(), kept.end());
    const int first_free = lifted_descriptors.first_free();
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pid_t child = fork();
    if (child == 0) {
        unsigned from = 3;
        for (int descriptor : kept) {
            const unsigned number = static_cast<unsigned>(descriptor);
            if (number > from) close_range(from, number - 1, 0);
            from = std::max(from, number + 1);
        }
        close_range(from, ~0U, 0);
        // Out of the way of the descriptors 0, 1, 2, 3, ... made below.
        int tell = fcntl(told.write_end, F_DUPFD_CLOEXEC, first_free);
        const auto fail = [tell](int failure) {
            ssize_t ignored = write(tell, &failure, sizeof failure);
            (void)ignored;
            _exit(127);
        };
        for (int join : joins) {
            if (write(join, "0", 1) != 1) fail(errno);
        }
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        for (int signal_number = 1; signal_number < NSIG; ++signal_number) sigaction(signal_number, &default_action, nullptr);
        if (setsid() < 0) fail(errno);
        int nothing = open("/dev/null", O_RDONLY);
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(output, 1) < 0 || dup2(error, 2) < 0) fail(errno);
        // The lifted copies lie above 3, 4, ...; a dup2 onto another number
        // also clears close-on-exec. A -1 is /dev/null, as 0 now is.
        for (size_t k = 0; k < lifted.size(); ++k) {
            if (dup2(lifted[k] >= 0 ? lifted[k] : 0, 3 + static_cast<int>(k)) < 0) fail(errno);
        }
        if (chdir(folder) != 0) fail(errno);
        close_range(static_cast<unsigned>(first_free), ~0U, CLOSE_RANGE_CLOEXEC);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(arguments[0], arguments.data(), environ);
        fail(errno);
    }
    int failure = child < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close_joins();
    close_quietly(told.write_end);
    if (child < 0) {
        close_quietly(told.read_end);
        return -failure;
    }
    ssize_t received;
    while ((received = read(told.read_end, &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close_quietly(told.read_end);
    if (received != static_cast<ssize_t>(sizeof failure)) return child;
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return -failure;
}

// The program with its process group: the group only exists once the child
// has called setsid, so the child itself is killed by its id as well.
void kill_program(pid_t program) {
    kill(-program, SIGKILL);
    kill(program, SIGKILL);
}

// Once the program has ended, but before it is reaped (so that its id, and
// with it its process group's, cannot yet be taken by another process), what
// is left of its group is killed; then it is reaped.
bool reap_with_group(pid_t program, int& status, struct rusage& usage) {
    siginfo_t info{};
    int looked;
    while ((looked = waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT)) < 0 && errno == EINTR) {
    }
    if (looked < 0) return true;  // not a child any more: nothing to wait for
    if (info.si_pid == 0) return false;
    kill(-program, SIGKILL);
    while (wait4(program, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return true;
}

bool reap_now(pid_t program, int& status, struct rusage& usage, RunningPrograms* running) {
    if (running != nullptr) return running->reap(program, status, usage);
    return reap_with_group(program, status, usage);
}

// The children of jury's main thread, where leftovers land: the system hands
// a process whose parent ended to the subreaper's first live thread, which is
// the main thread while jury runs. A program a judging thread starts is that
// thread's child instead, so looking at the main thread alone never takes
// one of them for a leftover, and costs one small read however many threads
// judge (a look at every thread's children after every run, under a lock that
// held off every start, made the judging threads wait on each other).
std::vector<pid_t> children_of_main_thread() {
    std::vector<pid_t> children;
    std::ifstream listed("/proc/self/task/" + std::to_string(getpid()) + "/children");
    for (pid_t child; listed >> child;) children.push_back(child);
    return children;
}

void keep_bytes(std::string& kept, const char* bytes, size_t count) {
    size_t room = kept_stream_bytes > kept.size() ? kept_stream_bytes - kept.size() : 0;
    kept.append(bytes, count < room ? count : room);
}

}  // namespace

RunningPrograms::RunningPrograms() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

bool RunningPrograms::add(pid_t program) {
    std::lock_guard lock(mutex_);
    if (ending_) return false;
    programs_.push_back(program);
    return true;
}

bool RunningPrograms::reap(pid_t program, int& status, struct rusage& usage) {
    std::lock_guard lock(mutex_);
    if (!reap_with_group(program, status, usage)) return false;
    std::erase(programs_, program);
    return true;
}

void RunningPrograms::end_all() {
    std::lock_guard lock(mutex_);
    ending_ = true;
    for (pid_t program : programs_) kill_program(program);
}

void RunningPrograms::end_leftover_processes() {
    std::unique_lock no_start(starting_);
    // Killing a leftover hands its own children to jury in turn.
    for (int round = 0; round < 64; ++round) {
        std::vector<pid_t> leftovers;
        {
            std::lock_guard lock(mutex_);
            for (pid_t child : children_of_main_thread()) {
                if (std::find(programs_.begin(), programs_.end(), child) == programs_.end()) leftovers.push_back(child);
            }
        }
        if (leftovers.empty()) return;
        for (pid_t leftover : leftovers) {
            // One that called setsid leads a group of its own.
            if (getpgid(leftover) == leftover) kill(-leftover, SIGKILL);
            kill(leftover, SIGKILL);
            int status;
            while (waitpid(leftover, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

ProgramEnd run_unattended(const std::filesystem::path& program, const std::filesystem::path& folder,
                          std::chrono::milliseconds time_limit, RunningPrograms* running) {
    return run_unattended(std::vector<std::string>{program.string()}, folder, time_limit, running);
}

ProgramEnd run_unattended(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                          std::chrono::milliseconds time_limit, RunningPrograms* running,
                          const std::vector<int>& descriptors, const JoinedCgroups* cgroups) {
    ProgramEnd end;
    if (arguments.empty()) return end;
    Pipe output = open_pipe();
    if (output.read_end < 0) end.start_error = errno;
    Pipe error = open_pipe();
    if (error.read_end < 0 && end.start_error == 0) end.start_error = errno;
    if (output.read_end < 0 || error.read_end < 0) {
        close_quietly(output.read_end), close_quietly(output.write_end);
        close_quietly(error.read_end), close_quietly(error.write_end);
        return end;
    }
    const auto started = std::chrono::steady_clock::now();
    pid_t child;
    {
        // Only the main thread's own programs could be taken for leftovers.
        std::shared_lock<std::shared_mutex> starting;
        if (running != nullptr && gettid() == getpid()) starting = running->starting();
        child = cgroups != nullptr ? start_program_in_cgroups(arguments, folder.c_str(), output.write_end, error.write_end,
                                                              descriptors, cgroups->procs_files)
                                   : start_program(arguments, folder.c_str(), output.write_end, error.write_end, descriptors);
        if (child > 0 && running != nullptr && !running->add(child)) kill_program(child);
    }
    close_quietly(output.write_end);
    close_quietly(error.write_end);
    if (child < 0) {
        end.start_error = -child;
        close_quietly(output.read_end);
        close_quietly(error.read_end);
        return end;
    }

    // Readable once the program has ended. Without pidfds (a kernel older
    // than 5.3) the end is looked for by short sleeps after the pipes close.
    // (glibc's own pidfd_open lacks C linkage in some versions' header.)
    int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    const auto deadline = started + time_limit;
    bool out_of_time = false;
    bool checked_out = false;
    const bool checked = cgroups != nullptr && cgroups->check;
    auto next_check = started;
    const auto check_out = [&] {
        if (checked_out || !checked || std::chrono::steady_clock::now() < next_check) return;
        next_check = std::chrono::steady_clock::now() + check_interval;
        if (cgroups->check()) {
            checked_out = true;
            kill_program(child);
        }
    };
    while (output.read_end >= 0 || error.read_end >= 0 || ended >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            out_of_time = true;
            kill_program(child);
            break;
        }
        check_out();
        if (checked_out) break;
        // A closed stream stays in the poll as -1, which poll passes over.
        struct pollfd watched[3] = {{output.read_end, POLLIN, 0}, {error.read_end, POLLIN, 0}, {ended, POLLIN, 0}};
        int wait = static_cast<int>(checked ? std::min<long long>(left.count(), check_interval.count()) : left.count());
        int ready = poll(watched, 3, wait);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && watched[2].revents != 0) {
            close_quietly(ended);
            if (cgroups != nullptr && cgroups->end_rest) cgroups->end_rest();
        }
        for (int k = 0; k < 2 && ready > 0; ++k) {
            if (watched[k].fd < 0 || watched[k].revents == 0) continue;
            int& descriptor = k == 0 ? output.read_end : error.read_end;
            std::string& kept = k == 0 ? end.standard_output : end.console_text;
            char bytes[8192];
            ssize_t received = read(descriptor, bytes, sizeof bytes);
            if (received > 0) {
                keep_bytes(kept, bytes, static_cast<size_t>(received));
            } else if (received == 0 || errno != EINTR) {
                close_quietly(descriptor);
            }
        }
    }
    close_quietly(output.read_end);
    close_quietly(error.read_end);
    if ((out_of_time || checked_out) && ended >= 0) {
        struct pollfd killed = {ended, POLLIN, 0};
        while (poll(&killed, 1, -1) < 0 && errno == EINTR) {
        }
    }
    close_quietly(ended);

    // A program that closed its streams and then hung is killed at the limit
    // all the same; with a pidfd it has ended or been killed by now, and the
    // first reap takes it (a killed one after the kernel has finished it).
    int status = 0;
    struct rusage usage {};
    auto pause = std::chrono::microseconds(50);
    while (!reap_now(child, status, usage, running)) {
        if (!out_of_time && std::chrono::steady_clock::now() >= deadline) {
            out_of_time = true;
            kill_program(child);
        }
        check_out();
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(5));
    }
    end.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    end.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    end.peak_memory_kib = usage.ru_maxrss;
    if (out_of_time) {
        end.kind = ProgramEnd::Kind::out_of_time;
    } else if (WIFEXITED(status)) {
        end.kind = ProgramEnd::Kind::exited;
        end.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.kind = ProgramEnd::Kind::signalled;
        end.signal_number = WTERMSIG(status);
    }
    if (running != nullptr) running->end_leftover_processes();
    return end;
}

unsigned usable_cpu_count() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) return static_cast<unsigned>(CPU_COUNT(&cpus));
    return std::max(1u, std::thread::hardware_concurrency());
}

int run_time_error_of(const ProgramEnd& end) {
    if (end.kind != ProgramEnd::Kind::exited || end.exit_code == 0 || end.exit_code == 255) return 0;
    if (end.standard_output.find("Runtime error ") == std::string::npos) return 0;
    return end.exit_code;
}

int reported_run_time_error(int exit_code, std::string_view report) {
    if (exit_code <= 0 || exit_code >= 255) return 0;
    const std::string line = "Runtime error " + std::to_string(exit_code) + " ";
    if (report.find(line) != std::string_view::npos) return exit_code;
    return exit_code == unhandled_exception_error && report.find(unhandled_exception_report) != std::string_view::npos
               ? exit_code
               : 0;
}

std::string unhandled_exception_of(std::string_view report) {
    const size_t at = report.find(unhandled_exception_report);
    if (at == std::string_view::npos) return "";
    const size_t start = report.find('\n', at);
    if (start == std::string_view::npos) return "";
    const size_t end = report.find('\n', start + 1);
    std::string_view line = report.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return std::string(line.substr(0, 200));
}

std::string run_time_error_text(int number) {
    std::string text = "помилка виконання " + std::to_string(number);
    if (const RunTimeErrorMeaning* meaning = find_run_time_error_meaning(number)) {
        text += " (" + std::string(meaning->meaning) + ")";
    }
    return text;
}

std::string describe_end(const ProgramEnd& end) {
    switch (end.kind) {
        case ProgramEnd::Kind::not_started:
            return "програму не вдалося запустити: " + system_reason(end.start_error);
        case ProgramEnd::Kind::out_of_time:
            return "перевищено ліміт часу, програму зупинено";
        case ProgramEnd::Kind::signalled:
            if (const char* name = sigabbrev_np(end.signal_number)) {
                return "програма аварійно завершилася сигналом SIG" + std::string(name);
            }
            return "програма аварійно завершилася сигналом " + std::to_string(end.signal_number);
        case ProgramEnd::Kind::exited:
            break;
    }
    if (int number = run_time_error_of(end); number != 0) return run_time_error_text(number);
    return "програма завершилася з кодом " + std::to_string(end.exit_code);
}

// limited_run: the last step into a contestant's program, and the box's
// first process. In the sandbox it is PID 1 of the box's PID namespace: every
// process the program leaves behind is handed to it, and when it ends the
// kernel ends the whole box. It starts the program as its child under the
// run's limits (setrlimit, inherited by everything the program starts), with
// a seccomp filter that keeps any process of the box from tracing another or
// reaching into its memory, and with standard input holding one empty line,
// so that a wait for a key at the end returns. While the program runs it
// watches the CPU time of the whole box and stops the box past the limit;
// once the program has ended it kills and reaps whatever else is left in
// the box, so the CPU time and peak it reports (getrusage of all its
// children) are those of every process of the box. Then it copies the file
// the run leaves (the answer, a compiled program), found in the current
// folder under any spelling of its name, out through descriptor 4, and
// writes on descriptor 3 how the program ended and what the box used.
//
// limited_run is not dumpable and holds descriptors 3 and 4 close-on-exec,
// so no process of the box can trace it, read its memory or environment,
// or open its descriptors through /proc: it cannot write that report itself.
// limited_run ends as the program did (a signal as 128 + its number).
//
//   limited_run CPU_SECONDS ADDRESS_SPACE FILE_SIZE PROCESSES OPEN_FILES STACK TAKEN -- PROGRAM [ARGUMENT...]
//
// STACK 0 keeps the system's stack limit; TAKEN "-" copies nothing out.
// The report is "started" on a line once limited_run stands, then one line
// when everything has ended: "exited CODE", "signalled NUMBER" or
// "not-started ERRNO", then the CPU microseconds (user and system), the peak
// resident memory in KiB, the bytes the box's folder grew by, the name the
// taken file had ("-" none, "?" several names differing only in case) and
// 0 or the system's error number of copying it out. A report that stops
// after "started" means limited_run itself was killed.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "limited_run_filter.inc"

namespace {

constexpr int report_descriptor = 3;
constexpr int taken_descriptor = 4;

bool read_number(const char* text, rlim_t& value) {
    char* end = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') return false;
    value = static_cast<rlim_t>(number);
    return true;
}

bool set_limit(int resource, rlim_t soft, rlim_t hard) {
    struct rlimit limit = {soft, hard};
    return setrlimit(resource, &limit) == 0;
}

void write_report(const char* text) {
    size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t written = write(report_descriptor, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

long long microseconds_of(const struct timeval& time) {
    return static_cast<long long>(time.tv_sec) * 1000000LL + time.tv_usec;
}

// The CPU time of every process of the box that is still there, with that
// of the descendants each has waited for, from /proc (the box's own, which
// shows only its processes), in microseconds. A process that has been
// waited for is no longer there, so nothing is counted twice.
long long running_cpu_microseconds() {
    long long total = 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return 0;
    while (struct dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%.255s/stat", entry->d_name);
        int descriptor = open(path, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) continue;
        char text[1024];
        ssize_t length = read(descriptor, text, sizeof text - 1);
        close(descriptor);
        if (length <= 0) continue;
        text[length] = '\0';
        // The name in parentheses may hold anything: fields start after
        // its last ")", with the state, field 3; utime, stime, cutime and
        // cstime are 14 to 17.
        const char* fields = std::strrchr(text, ')');
        if (fields == nullptr) continue;
        unsigned long long user = 0, system = 0, children_user = 0, children_system = 0;
        if (std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %llu %llu", &user, &system,
                        &children_user, &children_system) == 4) {
            total += static_cast<long long>((user + system + children_user + children_system) * 1000000ULL /
                                            static_cast<unsigned long long>(ticks));
        }
    }
    closedir(processes);
    return total;
}

unsigned long long used_bytes_of_folder() {
    struct statvfs status {};
    if (statvfs(".", &status) != 0) return 0;
    return static_cast<unsigned long long>(status.f_blocks - status.f_bfree) * status.f_frsize;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_in_any_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower_ascii(*a) != lower_ascii(*b)) return false;
    }
    return *a == *b;
}

// The name the taken file has in the current folder, into found (as long as
// expected): the exact one, else the only one that differs from it in case
// alone; "" when there is none, "?" when there are several.
void find_taken_name(const char* expected, char* found, size_t size) {
    found[0] = '\0';
    struct stat status;
    if (fstatat(AT_FDCWD, expected, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        std::snprintf(found, size, "%s", expected);
        return;
    }
    DIR* folder = opendir(".");
    if (folder == nullptr) return;
    while (struct dirent* entry = readdir(folder)) {
        if (!same_in_any_case(entry->d_name, expected)) continue;
        if (found[0] != '\0') {
            std::snprintf(found, size, "?");
            break;
        }
        // As long as expected, which fits.
        const size_t length = std::strlen(entry->d_name);
        if (length < size) std::memcpy(found, entry->d_name, length + 1);
    }
    closedir(folder);
}

// The regular file name copied to descriptor 4; a file without read
// permission for its owner (the box's user, as limited_run is) is made
// readable first, so that its mode never decides its judging. 0, or the
// system's error number; ENOENT when name is not a regular file.
int copy_out(const char* name) {
    struct stat status;
    if (fstatat(AT_FDCWD, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) return ENOENT;
    if ((status.st_mode & S_IRUSR) == 0) fchmodat(AT_FDCWD, name, (status.st_mode & 07777) | S_IRUSR, 0);
    int source = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) return errno;
    int error = 0;
    if (fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = ENOENT;
    } else {
        for (;;) {
            ssize_t sent = sendfile(taken_descriptor, source, nullptr, 1 << 30);
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0) error = errno;
            if (sent <= 0) break;
        }
    }
    close(source);
    return error;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: keeps /proc/1/mem, /proc/1/environ, /proc/1/fd
    // and ptrace from every process of the box.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    rlim_t cpu, address_space, file_size, processes, open_files, stack;
    if (argc < 10 || !read_number(argv[1], cpu) || !read_number(argv[2], address_space) ||
        !read_number(argv[3], file_size) || !read_number(argv[4], processes) || !read_number(argv[5], open_files) ||
        !read_number(argv[6], stack) || std::strcmp(argv[8], "--") != 0) {
        std::fputs("limited_run CPU_SECONDS ADDRESS_SPACE FILE_SIZE PROCESSES OPEN_FILES STACK TAKEN -- PROGRAM "
                   "[ARGUMENT...]\n",
                   stderr);
        return 125;
    }
    const char* const taken = argv[7];
    char** const program_line = argv + 9;
    const bool box_init = getpid() == 1;
    // The seccomp filter, built at build time by limited_run_filter.
    struct sock_fprog denials = {static_cast<unsigned short>(sizeof limited_run_filter / sizeof limited_run_filter[0]),
                                 const_cast<struct sock_filter*>(limited_run_filter)};
    fcntl(report_descriptor, F_SETFD, FD_CLOEXEC);
    fcntl(taken_descriptor, F_SETFD, FD_CLOEXEC);
    // The program's end is waited for with SIGCHLD held, so that the watch of
    // the box's CPU time and the reaping share one wait.
    sigset_t child_ended;
    sigemptyset(&child_ended);
    sigaddset(&child_ended, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child_ended, nullptr);
    const unsigned long long used_before = used_bytes_of_folder();
    write_report("started\n");

    // One empty line, then the end: the pipe holds it before the program starts.
    int input[2];
    int started[2];
    if (pipe2(input, O_CLOEXEC) != 0 || write(input[1], "\n", 1) != 1 || pipe2(started, O_CLOEXEC) != 0) return 125;
    close(input[1]);
    pid_t program = fork();
    if (program < 0) {
        char report[64];
        std::snprintf(report, sizeof report, "not-started %d 0 0 0 - 0\n", errno);
        write_report(report);
        return 125;
    }
    if (program == 0) {
        close(started[0]);
        // The soft CPU limit sends SIGXCPU; the hard one, a second later,
        // SIGKILL for a program that catches it.
        int error = 0;
        if (dup2(input[0], 0) != 0 || !set_limit(RLIMIT_CORE, 0, 0) || !set_limit(RLIMIT_CPU, cpu, cpu + 1) ||
            !set_limit(RLIMIT_AS, address_space, address_space) || !set_limit(RLIMIT_FSIZE, file_size, file_size) ||
            !set_limit(RLIMIT_NPROC, processes, processes) || !set_limit(RLIMIT_NOFILE, open_files, open_files) ||
            (stack != 0 && !set_limit(RLIMIT_STACK, stack, stack))) {
            error = errno;
        } else if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                   prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &denials, 0, 0) != 0) {
            error = errno;
        } else {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execv(program_line[0], program_line);
            error = errno;
        }
        ssize_t ignored = write(started[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(input[0]);
    close(started[1]);
    int exec_error = 0;
    ssize_t received;
    while ((received = read(started[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    close(started[0]);

    // Every process of the box that ends is reaped here as it ends (the
    // program's orphans are handed to PID 1), until the program itself has.
    int status = 0;
    bool program_ended = false;
    const long long cpu_limit_microseconds = static_cast<long long>(cpu) * 1000000LL;
    const struct timespec watch_interval = {0, 100 * 1000 * 1000};
    while (!program_ended) {
        int ended_status;
        pid_t ended;
        while ((ended = waitpid(-1, &ended_status, WNOHANG)) > 0) {
            if (ended == program) status = ended_status, program_ended = true;
        }
        if (program_ended || (ended < 0 && errno == ECHILD)) break;
        if (sigtimedwait(&child_ended, nullptr, &watch_interval) < 0 && errno == EAGAIN && box_init) {
            // Processes each under their own CPU limit may still spend more
            // together: the whole box stops once the sum passes the limit.
            struct rusage reaped {};
            getrusage(RUSAGE_CHILDREN, &reaped);
            if (microseconds_of(reaped.ru_utime) + microseconds_of(reaped.ru_stime) + running_cpu_microseconds() >
                cpu_limit_microseconds) {
                kill(-1, SIGKILL);
            }
        }
    }
    // From the box's PID 1, kill(-1) reaches every other process of the box.
    if (box_init) {
        kill(-1, SIGKILL);
        while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
    }
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const long long cpu_microseconds = microseconds_of(usage.ru_utime) + microseconds_of(usage.ru_stime);
    const unsigned long long used_after = used_bytes_of_folder();
    const unsigned long long written = used_after > used_before ? used_after - used_before : 0;

    char report[256];
    if (received == static_cast<ssize_t>(sizeof exec_error)) {
        std::snprintf(report, sizeof report, "not-started %d 0 0 0 - 0\n", exec_error);
        write_report(report);
        return 127;
    }
    // Once nothing else runs in the box, the folder is the run's last word.
    // A program may have left the folder itself unreadable: it is the box
    // user's, as limited_run is.
    chmod(".", S_IRWXU);
    char name[64] = "";
    if (std::strcmp(taken, "-") != 0 && std::strlen(taken) < sizeof name) find_taken_name(taken, name, sizeof name);
    int copy_error = 0;
    if (name[0] != '\0' && std::strcmp(name, "?") != 0) {
        copy_error = copy_out(name);
        if (copy_error == ENOENT) name[0] = '\0', copy_error = 0;
    }
    if (name[0] == '\0') std::snprintf(name, sizeof name, "-");
    const bool signalled = WIFSIGNALED(status);
    std::snprintf(report, sizeof report, "%s %d %lld %ld %llu %s %d\n", signalled ? "signalled" : "exited",
                  signalled ? WTERMSIG(status) : WEXITSTATUS(status), cpu_microseconds, usage.ru_maxrss, written, name,
                  copy_error);
    write_report(report);
    return signalled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// limited_run: the last step into a contestant's program, inside the
// sandbox. It sets the run's limits (setrlimit: they are inherited by the
// program and everything it starts), starts the program as its child, waits
// for it and writes on descriptor 3 how it ended and what it used, from
// wait4's rusage: the program's own CPU time and peak memory, never those of
// the sandbox around it. The program never holds descriptor 3, and
// limited_run is not dumpable, so the program cannot open it through /proc
// either: it cannot write that report itself. limited_run ends as the
// program did (a signal as 128 + its number).
//
//   limited_run CPU_SECONDS ADDRESS_SPACE FILE_SIZE PROCESSES OPEN_FILES -- PROGRAM [ARGUMENT...]
//
// The report is "started" on a line once the limits are set (the sandbox
// stands), then one line when the program has ended: "exited CODE",
// "signalled NUMBER" or "not-started ERRNO", then the CPU microseconds (user
// and system) and the peak resident memory in KiB. A report that stops after
// "started" means the program killed limited_run itself.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int report_descriptor = 3;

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

}  // namespace

int main(int argc, char** argv) {
    rlim_t cpu, address_space, file_size, processes, open_files;
    if (argc < 8 || !read_number(argv[1], cpu) || !read_number(argv[2], address_space) ||
        !read_number(argv[3], file_size) || !read_number(argv[4], processes) || !read_number(argv[5], open_files) ||
        std::strcmp(argv[6], "--") != 0) {
        std::fputs("limited_run CPU_SECONDS ADDRESS_SPACE FILE_SIZE PROCESSES OPEN_FILES -- PROGRAM [ARGUMENT...]\n",
                   stderr);
        return 125;
    }
    // The soft CPU limit sends SIGXCPU; the hard one, a second later, SIGKILL
    // for a program that catches it.
    if (!set_limit(RLIMIT_CORE, 0, 0) || !set_limit(RLIMIT_CPU, cpu, cpu + 1) ||
        !set_limit(RLIMIT_AS, address_space, address_space) || !set_limit(RLIMIT_FSIZE, file_size, file_size) ||
        !set_limit(RLIMIT_NPROC, processes, processes) || !set_limit(RLIMIT_NOFILE, open_files, open_files)) {
        std::fprintf(stderr, "limited_run: setrlimit: %s\n", std::strerror(errno));
        return 125;
    }
    fcntl(report_descriptor, F_SETFD, FD_CLOEXEC);
    // Keeps /proc/PID/fd of limited_run, and ptrace, from the program; its
    // exec makes the program itself dumpable again.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    write_report("started\n");

    // A failed exec is told through a pipe that the exec closes.
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) return 125;
    pid_t program = fork();
    if (program < 0) {
        char report[64];
        std::snprintf(report, sizeof report, "not-started %d 0 0\n", errno);
        write_report(report);
        return 125;
    }
    if (program == 0) {
        close(started[0]);
        execv(argv[7], argv + 7);
        int error = errno;
        ssize_t ignored = write(started[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(started[1]);
    int exec_error = 0;
    ssize_t received;
    while ((received = read(started[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    close(started[0]);

    int status = 0;
    struct rusage usage {};
    while (wait4(program, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const long long cpu_microseconds =
        (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
        usage.ru_stime.tv_usec;
    char report[128];
    if (received == static_cast<ssize_t>(sizeof exec_error)) {
        std::snprintf(report, sizeof report, "not-started %d 0 0\n", exec_error);
        write_report(report);
        return 127;
    }
    if (WIFSIGNALED(status)) {
        std::snprintf(report, sizeof report, "signalled %d %lld %ld\n", WTERMSIG(status), cpu_microseconds,
                      usage.ru_maxrss);
        write_report(report);
        return 128 + WTERMSIG(status);
    }
    std::snprintf(report, sizeof report, "exited %d %lld %ld\n", WEXITSTATUS(status), cpu_microseconds, usage.ru_maxrss);
    write_report(report);
    return WEXITSTATUS(status);
}

// A stand-in for an interactive shell with job control, for the suspension
// tests. It runs the command in "JOB.CMD" as `sh -c COMMAND`, a job in a
// process group of its own in the foreground of the terminal, so the checker
// runs under a wrapper shell as scripts run it. When the job stops it takes
// the terminal back, checks that the terminal's modes are its own again, and
// resumes the job in the foreground as `fg` does (then shows "fg").
//
// Ctrl-Z typed on the terminal stops the whole job at once, in whatever order
// the kernel runs it. SIGUSR1 stops it the unlucky way round, every time: the
// wrapper sh first, then the shell takes the terminal back, and only then
// does the rest of the job get its SIGTSTP, so the checker suspends from the
// background. SIGUSR2 does the same, but the shell also sets modes of its
// own on the terminal before the rest of the job stops, as a line editor
// does for the next prompt; those must still be in force while the job is
// stopped (the shell puts its first modes back before resuming the job).
//
// Exit code: the job's after it ends; 3 the job did not stop, 4 the terminal
// did not have the expected modes while the job was stopped, 5 the job stopped again after
// it was resumed, 6 the job ended by a signal, 7 the job could not be run.
// Each failure is also told on standard error.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

volatile sig_atomic_t stop_from_background = 0;  // 0, or the signal that asked for it

void request_stop(int signal_number) { stop_from_background = signal_number; }

void sleep_ms(long ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&pause, nullptr);
}

long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// How the processes of a process group stand: how many there are (zombies
// left out) and how many of them are stopped.
struct GroupState {
    int members = 0;
    int stopped = 0;
};

GroupState state_of_group(pid_t group) {
    GroupState state;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return state;
    while (dirent* entry = readdir(processes)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        FILE* stat_file = std::fopen(path, "r");
        if (stat_file == nullptr) continue;  // ended meanwhile
        char line[512];
        size_t length = std::fread(line, 1, sizeof line - 1, stat_file);
        std::fclose(stat_file);
        line[length] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold blanks and ')'.
        const char* after_name = std::strrchr(line, ')');
        char process_state = 0;
        int parent = 0, process_group = 0;
        if (after_name == nullptr ||
            std::sscanf(after_name + 1, " %c %d %d", &process_state, &parent, &process_group) != 3)
            continue;
        if (process_group != group || process_state == 'Z' || process_state == 'X') continue;
        ++state.members;
        if (process_state == 'T') ++state.stopped;
    }
    closedir(processes);
    return state;
}

[[noreturn]] void fail(int code, const char* what, pid_t job) {
    std::fprintf(stderr, "job_shell: %s\n", what);
    killpg(job, SIGKILL);
    killpg(job, SIGCONT);
    while (waitpid(-job, nullptr, 0) > 0) {
    }
    std::exit(code);
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace

int main() {
    char command[1024] = {};
    FILE* command_file = std::fopen("JOB.CMD", "r");
    if (command_file == nullptr || std::fgets(command, sizeof command, command_file) == nullptr) {
        std::fprintf(stderr, "job_shell: no JOB.CMD\n");
        return 7;
    }
    std::fclose(command_file);
    command[std::strcspn(command, "\r\n")] = '\0';

    int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC);
    termios own_modes{};
    if (terminal < 0 || tcgetattr(terminal, &own_modes) != 0) {
        std::fprintf(stderr, "job_shell: no terminal\n");
        return 7;
    }
    // As an interactive shell: it hands the terminal around from the
    // background and is not stopped by the job's keys.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    signal(SIGUSR1, request_stop);
    signal(SIGUSR2, request_stop);
    // What a line editor sets for its prompt: no echo, a key at a time.
    termios editor_modes = own_modes;
    editor_modes.c_lflag &= ~(ECHO | ICANON);
    const termios* expected_modes = &own_modes;  // while the job is stopped

    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(terminal, getpid());
        signal(SIGTTOU, SIG_DFL);
        signal(SIGTTIN, SIG_DFL);
        signal(SIGTSTP, SIG_DFL);
        signal(SIGUSR1, SIG_DFL);
        signal(SIGUSR2, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (job < 0) return 7;
    setpgid(job, job);  // both sides, so neither depends on which runs first
    tcsetpgrp(terminal, job);

    bool resumed = false;
    long stopped_since = -1;  // after the resume: since when the whole job is stopped
    for (;;) {
        bool job_stopped = false;
        if (stop_from_background != 0 && !resumed) {
            const bool sets_editor_modes = stop_from_background == SIGUSR2;
            stop_from_background = 0;
            kill(job, SIGTSTP);
            int status = 0;
            if (waitpid(job, &status, WUNTRACED) != job || !WIFSTOPPED(status))
                fail(3, "the wrapper did not stop", job);
            tcsetpgrp(terminal, getpgrp());
            if (sets_editor_modes) {
                tcsetattr(terminal, TCSADRAIN, &editor_modes);
                expected_modes = &editor_modes;
            }
            killpg(job, SIGTSTP);
            job_stopped = true;
        } else {
            int status = 0;
            const pid_t changed = waitpid(job, &status, WNOHANG | WUNTRACED);
            if (changed == job && WIFSTOPPED(status)) {
                if (resumed) fail(5, "the job stopped again after fg", job);
                tcsetpgrp(terminal, getpgrp());
                job_stopped = true;
            } else if (changed == job) {
                tcsetpgrp(terminal, getpgrp());
                if (WIFSIGNALED(status)) return 6;
                return WEXITSTATUS(status);
            }
        }

        if (job_stopped) {
            const long deadline = now_ms() + 10000;
            for (;;) {
                GroupState group = state_of_group(job);
                if (group.members > 0 && group.stopped == group.members) break;
                if (now_ms() > deadline) fail(3, "the job did not stop", job);
                sleep_ms(10);
            }
            sleep_ms(100);
            termios modes{};
            tcgetattr(terminal, &modes);
            if (!same_modes(modes, *expected_modes)) {
                fail(4, expected_modes == &own_modes ? "the terminal was not put back while stopped"
                                                     : "the job set modes over the shell's own",
                     job);
            }
            tcsetattr(terminal, TCSADRAIN, &own_modes);
            tcsetpgrp(terminal, job);
            killpg(job, SIGCONT);
            resumed = true;
            // "fg" is shown only once the job has set its key modes again:
            // the test types the key when the terminal goes quiet after it,
            // and on a loaded machine the job may take its time.
            const long resume_deadline = now_ms() + 10000;
            for (;;) {
                tcgetattr(terminal, &modes);
                if (!same_modes(modes, own_modes)) break;
                if (now_ms() > resume_deadline) fail(5, "the job did not set its key modes again after fg", job);
                sleep_ms(10);
            }
            static const char fg[] = "fg\r\n";
            if (write(terminal, fg, sizeof fg - 1) < 0) fail(7, "cannot write to the terminal", job);
        } else if (resumed) {
            // The wrapper goes on waiting for the checker, so only the group
            // tells that the checker stopped again.
            if (state_of_group(job).stopped > 0) {
                if (stopped_since < 0) stopped_since = now_ms();
                if (now_ms() - stopped_since > 2000) fail(5, "the job stopped again after fg", job);
            } else {
                stopped_since = -1;
            }
        }
        sleep_ms(10);
    }
}

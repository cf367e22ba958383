// Scratch folders, fixture files and the two ways of running a program under
// test: in a new session without a controlling terminal, or as the session
// leader of a fresh pseudo-terminal whose master this process reads and types
// into. Every child is reaped and every descriptor opened here is closed on
// every path, so a test binary running hundreds of programs leaks nothing.
#include "program_run.h"

#include <gtest/gtest.h>

#include <errno.h>  // program_invocation_short_name
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef E2E_SCRATCH_ROOT
#error "E2E_SCRATCH_ROOT must name the folder that holds the scratch folders"
#endif

namespace {

std::string scratch_name_of_current_test() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr
                           ? std::string(test->test_suite_name()) + "." + test->name()
                           : std::string("outside_of_tests");
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

}  // namespace

std::string make_scratch_folder() {
    // Several calls within one test get folders of their own.
    static std::string previous_test;
    static int calls_in_test = 0;
    const std::string test_name = scratch_name_of_current_test();
    if (test_name == previous_test) {
        ++calls_in_test;
    } else {
        previous_test = test_name;
        calls_in_test = 1;
    }
    // A folder per test binary too: ctest runs the tests of several binaries
    // at once, and two of them may well have a test of the same name.
    std::string folder = std::string(E2E_SCRATCH_ROOT) + "/" + program_invocation_short_name +
                         "/" + test_name;
    if (calls_in_test > 1) {
        folder += '_';
        folder += std::to_string(calls_in_test);
    }

    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) ADD_FAILURE() << "cannot remove " << folder << ": " << error.message();
    std::filesystem::create_directories(folder, error);
    if (error) ADD_FAILURE() << "cannot create " << folder << ": " << error.message();
    return folder;
}

void write_file(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "missing file " << path;
        return "";
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool file_exists(const std::string& folder, const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(folder + "/" + name, error);
}

namespace {

using Clock = std::chrono::steady_clock;

void close_if_open(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// A descriptor this process reads (a pipe from the program, or the pty
// master), with the bytes gathered from it. The run's owner closes it.
struct Stream {
    int fd = -1;
    std::string* bytes = nullptr;
    bool is_terminal = false;
    bool ended = false;      // a pipe at end of file, a master whose slave is gone
};

enum class ReadResult { data, would_block, ended };

// One read; a pty master reports a slave closed by everyone as EIO, a pipe
// its closed write end as 0.
ReadResult read_some(Stream& stream) {
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(stream.fd, buffer, sizeof buffer);
        if (count > 0) {
            stream.bytes->append(buffer, static_cast<size_t>(count));
            return ReadResult::data;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EAGAIN) return ReadResult::would_block;
        return ReadResult::ended;
    }
}

// Takes what is left in a stream once the program has ended. A grandchild
// that kept the write end open must not hold the run up, so the stream is
// given up after a short silence.
void drain(Stream& stream) {
    while (!stream.ended) {
        const ReadResult result = read_some(stream);
        if (result == ReadResult::ended) {
            stream.ended = true;
        } else if (result == ReadResult::would_block) {
            pollfd ready{stream.fd, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) stream.ended = true;
        }
    }
}

void set_non_blocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void write_all(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<size_t>(count);
        } else if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, 10);
        } else if (count < 0 && errno == EIO) {
            // Some kernels refuse writes while no one has the slave open (the
            // program just ended): the keys go nowhere, as on a real one.
            return;
        } else {
            ADD_FAILURE() << "cannot type into the terminal: " << std::strerror(errno);
            return;
        }
    }
}

// What the child does between fork and exec: only async-signal-safe calls,
// everything it needs prepared by the parent.
struct ChildSetup {
    const char* program = nullptr;
    const char* folder = nullptr;
    int input = -1;   // becomes fd 0, -1 to keep fd 0 as it is
    int output = -1;  // becomes fd 1
    int error = -1;   // becomes fd 2
    char* const* arguments = nullptr;  // argv with the program's name first; nullptr for the name alone
    char* const* environment = nullptr;  // the program's environment, nullptr for this process's
};

// argv for execv: the program's name, then the arguments; the strings stay
// owned by the caller's vectors.
std::vector<char*> argument_vector(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> vector;
    vector.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) vector.push_back(const_cast<char*>(argument.c_str()));
    vector.push_back(nullptr);
    return vector;
}

[[noreturn]] void exec_child(const ChildSetup& setup) {
    // The test process may have inherited ignored or blocked signals (a
    // background job ignores SIGINT); the program must start with defaults.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        sigaction(signal_number, &default_action, nullptr);
    }
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigprocmask(SIG_SETMASK, &no_signals, nullptr);

    if (setup.input >= 0) dup2(setup.input, 0);
    dup2(setup.output, 1);
    dup2(setup.error, 2);
    // Nothing of the test process (pty master, other pipes, log files) may
    // reach the program: a held pipe end would keep the streams from ending.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        const long limit = sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (limit > 0 ? limit : 1024); ++fd) close(fd);
    }
    if (chdir(setup.folder) != 0) {
        static const char message[] = "harness: cannot enter the scratch folder\n";
        (void)!write(2, message, sizeof message - 1);
        _exit(126);
    }
    char* const name_alone[] = {const_cast<char*>(setup.program), nullptr};
    char* const* arguments = setup.arguments != nullptr ? setup.arguments : name_alone;
    if (setup.environment != nullptr) {
        execve(setup.program, arguments, setup.environment);
    } else {
        execv(setup.program, arguments);
    }
    static const char message[] = "harness: cannot start the program\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(127);
}

void record_status(ProgramRun& run, int status) {
    if (WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
        run.signal_number = 0;
    } else if (WIFSIGNALED(status)) {
        run.exit_code = -1;
        run.signal_number = WTERMSIG(status);
    }
}

bool program_can_start(const std::string& program, const std::string& folder) {
    if (access(program.c_str(), X_OK) != 0) {
        ADD_FAILURE() << "no program to run at " << program;
        return false;
    }
    if (!std::filesystem::is_directory(folder)) {
        ADD_FAILURE() << "no folder to run in: " << folder;
        return false;
    }
    return true;
}

// What the parent watches while the child runs.
struct Watch {
    pid_t child = -1;
    Stream streams[3];      // stdout pipe, stderr pipe, pty master (fd -1 without one)
    int master = -1;        // the pty master to type into, -1 without one
    const TerminalScript* script = nullptr;  // keys to type, nullptr without a terminal
    int time_limit_ms = default_run_time_limit_ms;
};

// Reads the streams until the child ends, typing the script's keys once its
// output has gone quiet while it still runs; kills it at the time limit.
void watch_child(Watch& watch, ProgramRun& run) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(watch.time_limit_ms);
    Clock::time_point last_output = start;
    // A program still starting up (slow under sanitizers on a loaded machine)
    // is quiet too: only a program that has shown something and then gone
    // quiet is taken to wait for its key.
    bool any_output = false;
    bool keys_sent = false;
    Clock::time_point keys_sent_at{};
    bool output_after_keys = false;  // something shown since the keys: the wait for keys_at_next_wait
    bool next_keys_sent = false;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(watch.child, &status, WNOHANG);
        if (ended == watch.child) {
            record_status(run, status);
            if (keys_sent) {
                run.ms_from_keys_to_end = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - keys_sent_at).count());
            }
            break;
        }
        if (ended < 0 && errno != EINTR) {
            ADD_FAILURE() << "lost the program: " << std::strerror(errno);
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            ADD_FAILURE() << "program still running after " << watch.time_limit_ms
                          << " ms; killed";
            kill(-watch.child, SIGKILL);  // its own process group: it leads a new session
            kill(watch.child, SIGKILL);
            while (waitpid(watch.child, &status, 0) < 0 && errno == EINTR) {
            }
            record_status(run, status);
            break;
        }
        const bool key_wait = watch.script != nullptr && watch.script->act_after_ms < 0 && any_output &&
                              now - last_output >= std::chrono::milliseconds(watch.script->quiet_ms);
        const bool time_to_act = watch.script != nullptr && watch.script->act_after_ms >= 0 &&
                                 now - start >= std::chrono::milliseconds(watch.script->act_after_ms);
        if (!keys_sent && (key_wait || time_to_act)) {
            // Output quiet (or the time come) and the program not ended (just checked).
            keys_sent = true;
            keys_sent_at = now;
            run.waited_for_key = true;
            if (watch.script->signal_to_send != 0) {
                kill(watch.child, watch.script->signal_to_send);
            } else {
                write_all(watch.master, watch.script->send_interrupt ? std::string("\x03")
                                                                     : watch.script->keys);
            }
        } else if (watch.script != nullptr && keys_sent && !next_keys_sent && output_after_keys &&
                   !watch.script->keys_at_next_wait.empty() &&
                   now - last_output >= std::chrono::milliseconds(watch.script->quiet_ms)) {
            next_keys_sent = true;
            write_all(watch.master, watch.script->keys_at_next_wait);
        }

        // A master whose slave is closed for now (the program has not opened
        // /dev/tty yet, or closed it for a while) polls as hung up at once;
        // it is only tried again, not waited on.
        pollfd ready[3];
        nfds_t count = 0;
        for (Stream& stream : watch.streams) {
            if (stream.fd >= 0 && !stream.ended) ready[count++] = pollfd{stream.fd, POLLIN, 0};
        }
        // The end of the child is not a descriptor event: look again soon.
        poll(ready, count, 5);
        for (Stream& stream : watch.streams) {
            if (stream.fd < 0 || (stream.ended && !stream.is_terminal)) continue;
            stream.ended = false;
            for (;;) {
                const ReadResult result = read_some(stream);
                if (result == ReadResult::data) {
                    any_output = true;
                    output_after_keys = keys_sent;
                    last_output = Clock::now();
                    continue;
                }
                if (result == ReadResult::ended) stream.ended = true;
                break;
            }
        }
    }
    for (Stream& stream : watch.streams) {
        if (stream.fd < 0) continue;
        if (stream.is_terminal) stream.ended = false;  // its EIO while running meant "not yet"
        drain(stream);
    }
}

bool same_modes(const termios& before, const termios& after) {
    return before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
           before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
           before.c_cc[VMIN] == after.c_cc[VMIN] && before.c_cc[VTIME] == after.c_cc[VTIME];
}

// The modes of a terminal as a login shell leaves them: cooked, echoing, with
// signals and the usual control characters.
termios cooked_modes() {
    termios modes{};
    modes.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_cflag = CS8 | CREAD | HUPCL;
    modes.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    modes.c_cc[VINTR] = 3;
    modes.c_cc[VQUIT] = 28;
    modes.c_cc[VERASE] = 127;
    modes.c_cc[VKILL] = 21;
    modes.c_cc[VEOF] = 4;
    modes.c_cc[VTIME] = 0;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VSTART] = 17;
    modes.c_cc[VSTOP] = 19;
    modes.c_cc[VSUSP] = 26;
    modes.c_cc[VREPRINT] = 18;
    modes.c_cc[VDISCARD] = 15;
    modes.c_cc[VWERASE] = 23;
    modes.c_cc[VLNEXT] = 22;
    cfsetispeed(&modes, B38400);
    cfsetospeed(&modes, B38400);
    return modes;
}

// A descriptor of this process for the child, moved above 0-2 and marked
// close-on-exec. A test process started with closed standard streams gets
// new descriptors there; the child's dup2 onto 0-2 would then clobber them,
// or leave one close-on-exec (dup2 of a descriptor onto itself keeps the
// flag), and the program would start without that stream.
int clear_of_standard_streams(int fd) {
    if (fd < 0 || fd > 2) {
        if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
        return fd;
    }
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// Both ends of a pipe, close-on-exec until the child moves them to fd 1/2.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

// The program's ends of its streams: the parent closes them once it has
// forked, so that it sees the pipes close when the program ends.
void close_program_ends(int& null_input, Pipe& output, Pipe& error) {
    close_if_open(null_input);
    close_if_open(output.write_end);
    close_if_open(error.write_end);
}

// Every descriptor of the run's streams, when the program cannot be started.
void close_all_streams(int& null_input, Pipe& output, Pipe& error) {
    close_program_ends(null_input, output, error);
    close_if_open(output.read_end);
    close_if_open(error.read_end);
}

// This process's environment with the script's changes, as the strings
// and the pointer array that execve takes.
struct Environment {
    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

void prepare_environment(const std::vector<std::string>& changes, Environment& result) {
    for (char** entry = environ; *entry != nullptr; ++entry) result.entries.emplace_back(*entry);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(result.entries, [&name](const std::string& entry) {
            return entry.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (change.find('=') != std::string::npos) result.entries.push_back(change);
    }
    for (std::string& entry : result.entries) result.pointers.push_back(entry.data());
    result.pointers.push_back(nullptr);
}

bool open_pipe(Pipe& pipe_ends) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return false;
    }
    pipe_ends.read_end = clear_of_standard_streams(fds[0]);
    pipe_ends.write_end = clear_of_standard_streams(fds[1]);
    return pipe_ends.read_end >= 0 && pipe_ends.write_end >= 0;
}

}  // namespace

ProgramRun run_without_terminal(const std::string& program, const std::string& folder) {
    return run_without_terminal(program, folder, default_run_time_limit_ms);
}

namespace {

// A stream of the program: a pipe this process reads, or the file named
// (made anew), which it reads once the program has ended.
bool open_stream(const std::string& file, Pipe& stream) {
    if (file.empty()) return open_pipe(stream);
    stream.write_end = clear_of_standard_streams(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return stream.write_end >= 0;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ProgramRun run_in_new_session(const std::string& program, const std::string& folder,
                              const UnattendedRun& settings) {
    ProgramRun run;
    const std::vector<char*> argv = argument_vector(program, settings.arguments);
    if (!program_can_start(program, folder)) return run;
    Environment environment;
    if (!settings.environment.empty()) prepare_environment(settings.environment, environment);
    Pipe output, error;
    int null_input = clear_of_standard_streams(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (null_input < 0 || !open_stream(settings.standard_output_file, output) ||
        !open_stream(settings.standard_error_file, error)) {
        ADD_FAILURE() << "cannot prepare the run's streams";
        close_all_streams(null_input, output, error);
        return run;
    }
    const ChildSetup setup{program.c_str(), folder.c_str(), null_input, output.write_end, error.write_end,
                           argv.data(), environment.pointers.empty() ? nullptr : environment.pointers.data()};
    const pid_t child = fork();
    if (child == 0) {
        // A fork child is never a group leader, so setsid always succeeds.
        setsid();
        exec_child(setup);
    }
    close_program_ends(null_input, output, error);
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close_all_streams(null_input, output, error);
        return run;
    }

    Watch watch;
    watch.child = child;
    watch.streams[0] = Stream{output.read_end, &run.standard_output};
    watch.streams[1] = Stream{error.read_end, &run.standard_error};
    watch.time_limit_ms = settings.time_limit_ms;
    for (const int read_end : {output.read_end, error.read_end}) {
        if (read_end >= 0) set_non_blocking(read_end);
    }
    watch_child(watch, run);
    close_if_open(output.read_end);
    close_if_open(error.read_end);
    if (!settings.standard_output_file.empty()) run.standard_output = file_bytes(settings.standard_output_file);
    if (!settings.standard_error_file.empty()) run.standard_error = file_bytes(settings.standard_error_file);
    return run;
}

}  // namespace

ProgramRun run_without_terminal(const std::string& program, const std::string& folder,
                                int time_limit_ms) {
    UnattendedRun settings;
    settings.time_limit_ms = time_limit_ms;
    return run_in_new_session(program, folder, settings);
}

ProgramRun run_without_terminal(const std::string& program, const std::string& folder,
                                const std::vector<std::string>& arguments) {
    UnattendedRun settings;
    settings.arguments = arguments;
    return run_in_new_session(program, folder, settings);
}

ProgramRun run_without_terminal(const std::string& program, const std::string& folder,
                                const std::vector<std::string>& arguments, int time_limit_ms) {
    UnattendedRun settings;
    settings.arguments = arguments;
    settings.time_limit_ms = time_limit_ms;
    return run_in_new_session(program, folder, settings);
}

ProgramRun run_without_terminal(const std::string& program, const std::string& folder,
                                const UnattendedRun& settings) {
    return run_in_new_session(program, folder, settings);
}

ProgramRun run_under_terminal(const std::string& program, const std::string& folder,
                              const TerminalScript& script) {
    ProgramRun run;
    if (!program_can_start(program, folder)) return run;

    // openpty + fork + login_tty is forkpty taken apart, so that the modes
    // are read before the program can touch them.
    termios modes = cooked_modes();
    winsize window{};
    window.ws_row = 25;
    window.ws_col = 80;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, &modes, &window) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return run;
    }
    master = clear_of_standard_streams(master);
    slave = clear_of_standard_streams(slave);
    termios modes_before{};
    tcgetattr(master, &modes_before);  // a pty master reports its slave's modes
    set_non_blocking(master);
    // Typed before the program exists, while this process still holds the
    // slave open: queued whatever the kernel does with writes to a master
    // whose slave no one has open.
    if (!script.keys_before_start.empty()) write_all(master, script.keys_before_start);

    Pipe output, error;
    int null_input = script.standard_input_from_null
                         ? clear_of_standard_streams(open("/dev/null", O_RDONLY | O_CLOEXEC))
                         : -1;
    if ((script.standard_input_from_null && null_input < 0) || !open_pipe(output) ||
        !open_pipe(error)) {
        ADD_FAILURE() << "cannot prepare the run's streams";
        close_all_streams(null_input, output, error);
        close(master);
        close(slave);
        return run;
    }
    const std::vector<char*> argv = argument_vector(program, script.arguments);
    Environment environment;
    if (!script.environment.empty()) prepare_environment(script.environment, environment);
    const ChildSetup setup{program.c_str(), folder.c_str(), null_input, output.write_end,
                           error.write_end, argv.data(),
                           script.environment.empty() ? nullptr : environment.pointers.data()};
    const pid_t child = fork();
    if (child == 0) {
        // New session, the pty as controlling terminal and on fd 0-2; fd 1
        // and 2 then become the pipes.
        if (login_tty(slave) != 0) _exit(125);
        exec_child(setup);
    }
    close_program_ends(null_input, output, error);
    close(slave);  // else the master never sees the slave close
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close_all_streams(null_input, output, error);
        close(master);
        return run;
    }
    Watch watch;
    watch.child = child;
    watch.streams[0] = Stream{output.read_end, &run.standard_output};
    watch.streams[1] = Stream{error.read_end, &run.standard_error};
    watch.streams[2] = Stream{master, &run.terminal, true};
    watch.master = master;
    watch.script = &script;
    watch.time_limit_ms = script.time_limit_ms;
    set_non_blocking(output.read_end);
    set_non_blocking(error.read_end);
    watch_child(watch, run);
    close(output.read_end);
    close(error.read_end);

    termios modes_after{};
    if (tcgetattr(master, &modes_after) != 0) {
        ADD_FAILURE() << "cannot read the terminal modes after the run: " << std::strerror(errno);
    }
    run.terminal_modes_unchanged = same_modes(modes_before, modes_after);
    close(master);
    return run;
}

void expect_clean_end_after_key_wait(const ProgramRun& run) {
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.waited_for_key);
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, "");
}

void expect_colours_reset_at_exit(const ProgramRun& run) {
    const std::string reset = "\x1b[0m";
    ASSERT_GE(run.terminal.size(), reset.size());
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - reset.size()), reset);
}

TerminalScript interrupt_while_waiting() {
    TerminalScript script;
    script.send_interrupt = true;
    script.act_after_ms = 1000;
    script.time_limit_ms = 15000;
    return script;
}

void expect_ended_by_break(const ProgramRun& run) {
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, "");
    const std::string text = plain_text(parse_terminal(run.terminal));
    const std::string caret_c = "^C\r\n";
    EXPECT_TRUE(text.size() >= caret_c.size() && text.substr(text.size() - caret_c.size()) == caret_c)
        << "terminal text: " << text;
    EXPECT_GE(run.ms_from_keys_to_end, 0);
    EXPECT_LT(run.ms_from_keys_to_end, 2000);
}

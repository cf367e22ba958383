// fork and exec with both output streams on pipes, read with poll; killed
// with its process group (and the test failed) past the time limit. And
// copies of jury with programs of a test's choosing beside it.
#include "jury_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "program_run.h"

std::string numbered(const char* prefix, int number) {
    std::string text = prefix;
    return text.append(std::to_string(number));
}

// Missing parents are made too, and a folder that already exists is no error, so a test may ask
// for the same one repeatedly.
std::string folder_of(const std::string& parent, const std::string& name) {
    std::filesystem::create_directories(parent + "/" + name);
    return parent + "/" + name;
}

// Only for ASCII: each byte gets a zero after it, so "1" becomes FF FE 31 00.
std::string notepad_unicode(const std::string& text) {
    std::string bytes = "\xff\xfe";
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

// Each script is only the body, as the first line naming the shell is added here. Call this once
// per folder: copy_file throws if bin/jury is already there.
std::string jury_beside(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& stand_ins) {
    const std::string bin = folder_of(folder, "bin");
    std::filesystem::copy_file(jury, bin + "/jury");
    for (const auto& [name, script] : stand_ins) {
        write_file(bin, name, "#!/bin/sh\n" + script);
        std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
    }
    return bin + "/jury";
}

std::string jury_with(const std::vector<std::pair<std::string, std::string>>& scripts,
                      const std::vector<std::string>& real_programs) {
    // Each call gets its own scratch folder. Unlike in jury_beside, a script's text is written as
    // it is, so it must bring its own interpreter line, and real programs are copied from the
    // folder jury was built in.
    const std::string bin = make_scratch_folder();
    const std::filesystem::path built = std::filesystem::path(JURY_PATH).parent_path();
    std::filesystem::copy_file(JURY_PATH, bin + "/jury");
    for (const std::string& program : real_programs) std::filesystem::copy_file(built / program, bin + "/" + program);
    for (const auto& [name, text] : scripts) {
        write_file(bin, name, text);
        chmod((bin + "/" + name).c_str(), 0755);
    }
    return bin + "/jury";
}

JuryRun run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                    const std::vector<std::string>& environment, const std::function<void(pid_t)>& while_running,
                    int time_limit_ms) {
    JuryRun run;
    int output[2], error[2];
    // Close-on-exec keeps the pipe ends themselves out of the new program; the copies dup2 makes
    // as 1 and 2 do not carry the flag and stay open.
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return run;
    }
    // The argv pointers lead into these strings, so words must not change once they are taken. The
    // same goes for settings and envp below.
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The environment is built before fork: the child only execs.
    std::vector<std::string> settings(environment.begin(), environment.end());
    for (char** entry = environ; *entry != nullptr; ++entry) settings.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        // The child leads a new session and process group whose number is its pid, which lets
        // kill(-child) below reach the processes it starts as well.
        setsid();
        sigset_t none;
        sigemptyset(&none);
        // A blocked or ignored signal stays so across exec, so both are reset; otherwise the
        // program would inherit them from the test runner.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(signal_number, SIG_DFL);
        int input = open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, 0) < 0 || dup2(output[1], 1) < 0 || dup2(error[1], 2) < 0 ||
            chdir(folder.c_str()) != 0) {
            // _exit skips the exit handlers and the buffered output copied from the parent. A
            // failed setup or exec thus shows up as exit code 127.
            _exit(127);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of the stream.
    close(output[1]);
    close(error[1]);
    // The action runs on its own thread because this one must keep emptying the pipes, or a
    // program with much output would block. It has to return by itself, since it is joined below.
    std::thread action;
    if (while_running) action = std::thread([&] { while_running(child); });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_limit_ms);
    int streams[2] = {output[0], error[0]};
    std::string* kept[2] = {&run.standard_output, &run.standard_error};
    bool killed = false;
    while (streams[0] >= 0 || streams[1] >= 0) {
        // The time left is worked out anew each round, so steady output cannot stretch the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            killed = true;
            kill(-child, SIGKILL);
            break;
        }
        // poll skips a negative descriptor, so a stream marked -1 is left out. With revents
        // starting at 0, a poll interrupted by a signal leads to no read, only to another round.
        pollfd ready[2] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}};
        if (poll(ready, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int k = 0; k < 2; ++k) {
            // Any event leads to a read, not just POLLIN: a hang-up has to reach read too, whose 0
            // then closes the stream.
            if (streams[k] < 0 || ready[k].revents == 0) continue;
            char bytes[8192];
            ssize_t count = read(streams[k], bytes, sizeof bytes);
            if (count > 0) {
                kept[k]->append(bytes, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close(streams[k]);
                streams[k] = -1;
            }
        }
    }
    // Only a loop that was broken off leaves streams open here.
    for (int stream : streams) {
        if (stream >= 0) close(stream);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (action.joinable()) action.join();
    // The failure is reported after the child is reaped and does not stop the test, so the caller
    // still gets the output kept so far.
    if (killed) ADD_FAILURE() << program << " still ran after " << time_limit_ms << " ms";
    // Only one of the two applies: a program that returns sets exit_code, one that dies of SIGKILL
    // sets signal_number to 9.
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal_number = WTERMSIG(status);
    return run;
}

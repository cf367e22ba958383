// Ctrl-C, Ctrl-\ (SIGQUIT), SIGTERM and SIGHUP while jury works.
// The signals are blocked in every thread and taken by one watching thread
// with sigwait; on one of them it kills every running program (they run in
// sessions of their own, so the terminal's signals never reach them) and
// marks the run as interrupted, so that no new program starts. The working
// threads then wind down and their scratch folders go with them;
// finish_if_interrupted() ends jury by the same signal once that is done.
// Work that cannot notice the mark soon (a read of a huge file, a write to a
// blocked pipe) is not waited for: a moment after the signal the watcher
// removes every scratch folder and temporary file itself and ends jury.
//
// A signal that was ignored when jury started (nohup, trap '' INT) is left
// ignored and not watched, as the caller asked.
#pragma once

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "unattended_run.h"

class InterruptionWatch {
public:
    // Must be made before any other thread starts, so that they all inherit
    // the blocked signals.
    InterruptionWatch();
    // When interrupted, ends jury as finish_if_interrupted does.
    ~InterruptionWatch();
    InterruptionWatch(const InterruptionWatch&) = delete;
    InterruptionWatch& operator=(const InterruptionWatch&) = delete;

    RunningPrograms& running() { return running_; }
    bool interrupted() const { return signal_number_.load() != 0; }

    // When interrupted: a line on standard error, then jury ends by the
    // signal it got (the shell sees 128 + its number, 130 for Ctrl-C).
    // Returns at once otherwise.
    void finish_if_interrupted();

private:
    void watch();
    [[noreturn]] void end_by_signal(int signal_number);

    sigset_t signals_;
    sigset_t previous_mask_;
    RunningPrograms running_;
    std::atomic<int> signal_number_{0};
    std::mutex stopping_mutex_;
    std::condition_variable stopping_changed_;
    bool stopping_ = false;
    std::thread watcher_;
};

// Standard output written to a pipe whose reader has gone fails with EPIPE
// instead of ending jury by SIGPIPE, so that jury can say so; called once at
// start-up.
void write_errors_instead_of_sigpipe();

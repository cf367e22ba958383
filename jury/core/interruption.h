// Ctrl-C, Ctrl-\ (SIGQUIT), SIGTERM and SIGHUP while jury judges a room.
// The signals are blocked in every thread and taken by one watching thread
// with sigwait; on one of them it kills every running checker (they run in
// sessions of their own, so the terminal's signals never reach them) and
// marks the run as interrupted, so that no new checker starts. The judging
// threads then wind down and their scratch folders go with them; finish()
// ends jury by the same signal once that is done.
#pragma once

#include <atomic>
#include <csignal>
#include <thread>

#include "unattended_run.h"

class InterruptionWatch {
public:
    // Must be made before any other thread starts, so that they all inherit
    // the blocked signals.
    InterruptionWatch();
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

    sigset_t signals_;
    sigset_t previous_mask_;
    RunningPrograms running_;
    std::atomic<int> signal_number_{0};
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

// SIGUSR1 is added to the watched set only to wake the watcher at the end of
// a run that was not interrupted.
#include "interruption.h"

#include <cstring>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

InterruptionWatch::InterruptionWatch() {
    sigemptyset(&signals_);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) sigaddset(&signals_, signal_number);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_mask_);
    watcher_ = std::thread([this] { watch(); });
}

InterruptionWatch::~InterruptionWatch() {
    stopping_ = true;
    pthread_kill(watcher_.native_handle(), SIGUSR1);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void InterruptionWatch::watch() {
    for (;;) {
        int signal_number = 0;
        if (sigwait(&signals_, &signal_number) != 0) continue;
        if (stopping_) return;
        if (signal_number == SIGUSR1) continue;
        int none = 0;
        signal_number_.compare_exchange_strong(none, signal_number);
        running_.end_all();
    }
}

void InterruptionWatch::finish_if_interrupted() {
    int signal_number = signal_number_.load();
    if (signal_number == 0) return;
    const char* name = sigabbrev_np(signal_number);
    std::cerr << "jury: перервано сигналом SIG" << (name != nullptr ? name : "?")
              << "; програми перевірки зупинено, тимчасові теки прибрано\n";
    std::cerr.flush();
    // Ctrl-\ is a stop asked for, not a fault: no core file is left in the
    // current folder, which may well be one of the jury's.
    if (signal_number == SIGQUIT) {
        struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
    }
    std::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

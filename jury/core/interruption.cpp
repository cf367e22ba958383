// SIGUSR1 is added to the watched set only to wake the watcher at the end of
// a run that was not interrupted.
#include "interruption.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "leftovers.h"

namespace {

// How long the working threads have to wind down by themselves after a
// signal before the watcher ends jury: well within a second, and far more
// than killing the programs and removing the folders takes.
constexpr auto wind_down_time = std::chrono::milliseconds(400);

bool ignored_at_start(int signal_number) {
    struct sigaction action;
    return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// Only one thread ends jury; another that comes to it waits for the end.
std::atomic<bool> ending{false};

}  // namespace

void write_errors_instead_of_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

InterruptionWatch::InterruptionWatch() {
    sigemptyset(&signals_);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        if (!ignored_at_start(signal_number)) sigaddset(&signals_, signal_number);
    }
    sigaddset(&signals_, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_mask_);
    watcher_ = std::thread([this] { watch(); });
}

InterruptionWatch::~InterruptionWatch() {
    finish_if_interrupted();
    {
        std::lock_guard lock(stopping_mutex_);
        stopping_ = true;
    }
    stopping_changed_.notify_all();
    pthread_kill(watcher_.native_handle(), SIGUSR1);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void InterruptionWatch::watch() {
    for (;;) {
        int signal_number = 0;
        if (sigwait(&signals_, &signal_number) != 0) continue;
        {
            std::lock_guard lock(stopping_mutex_);
            if (stopping_) return;
        }
        if (signal_number == SIGUSR1) continue;
        int none = 0;
        signal_number_.compare_exchange_strong(none, signal_number);
        running_.end_all();
        std::unique_lock lock(stopping_mutex_);
        if (!stopping_changed_.wait_for(lock, wind_down_time, [this] { return stopping_; })) {
            lock.unlock();
            end_by_signal(signal_number_.load());
        }
        return;
    }
}

void InterruptionWatch::finish_if_interrupted() {
    int signal_number = signal_number_.load();
    if (signal_number != 0) end_by_signal(signal_number);
}

void InterruptionWatch::end_by_signal(int signal_number) {
    if (ending.exchange(true)) {
        for (;;) pause();
    }
    running_.end_all();
    running_.end_leftover_processes();
    remove_every_leftover();
    const char* name = sigabbrev_np(signal_number);
    const std::string line = "jury: перервано сигналом SIG" + std::string(name != nullptr ? name : "?") +
                             "; програми перевірки зупинено, тимчасові теки прибрано\n";
    // Straight to the descriptor: std::cerr would first flush std::cout,
    // whose lock a thread blocked on a full pipe may be holding.
    for (std::string_view rest = line; !rest.empty();) {
        ssize_t written = write(2, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        rest.remove_prefix(static_cast<size_t>(written));
    }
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

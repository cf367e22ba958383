// The progress of a contest's judging on a terminal: one line on standard
// error, "перевірено 812 з 3000: sqroot 271/1000, ...", redrawn at most ten
// times a second by a thread of its own and wiped when the judging ends.
// Without a terminal on standard error it writes nothing at all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ProgressLine {
public:
    // totals: the runs of each task, named by names. Shown only when
    // on_terminal.
    ProgressLine(bool on_terminal, std::vector<std::string> names, std::vector<size_t> totals);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // One run of task number task is done; safe from any thread.
    void count_done(size_t task) { done_[task].fetch_add(1, std::memory_order_relaxed); }

    // Stops the redrawing and wipes the line; the destructor does it too.
    void finish();

private:
    std::string text() const;
    void redraw_until_finished();

    std::vector<std::string> names_;
    std::vector<size_t> totals_;
    std::unique_ptr<std::atomic<size_t>[]> done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    int shown_width_ = 0;
    std::thread drawer_;
};

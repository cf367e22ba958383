// The progress line and its drawing thread.
#include "progress_line.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

#include "visible_text.h"

// Shows judging progress from counters that other threads raise while one drawing thread reads
// them. That thread starts only on a terminal, after the counters are zeroed, and rewrites the
// line when its text has changed. The mutex guards finished_, while the counters are atomics read
// outside its protection. finish() sets the flag, wakes the thread and joins it, and the thread
// wipes the line on its way out.
ProgressLine::ProgressLine(bool on_terminal, std::vector<std::string> names, std::vector<size_t> totals)
    : names_(std::move(names)), totals_(std::move(totals)), done_(new std::atomic<size_t>[totals_.size()]) {
    for (size_t task = 0; task < totals_.size(); ++task) done_[task] = 0;
    if (on_terminal) drawer_ = std::thread([this] { redraw_until_finished(); });
}

ProgressLine::~ProgressLine() { finish(); }

std::string ProgressLine::text() const {
    size_t done = 0, total = 0;
    std::string per_task;
    for (size_t task = 0; task < totals_.size(); ++task) {
        // Read once per task, so the sum agrees with the figures beside it: 2/5 and 1/3 give 3 з
        // 8.
        const size_t task_done = done_[task].load(std::memory_order_relaxed);
        done += task_done;
        total += totals_[task];
        per_task.append(task == 0 ? ": " : ", ").append(names_[task]).append(" ");
        per_task.append(std::to_string(task_done)).append("/").append(std::to_string(totals_[task]));
    }
    return "перевірено " + std::to_string(done) + " з " + std::to_string(total) + per_task;
}

// Written with one write() each, so a line is never torn by another writer's
// buffering; a carriage return takes the cursor back to the line's start.
void ProgressLine::redraw_until_finished() {
    const auto write_text = [](const std::string& text) {
        for (size_t at = 0; at < text.size();) {
            // write() may take only part of the text, so the loop goes on from at; an error drops
            // the rest.
            ssize_t written = write(STDERR_FILENO, text.data() + at, text.size() - at);
            if (written <= 0) return;
            at += static_cast<size_t>(written);
        }
    };
    std::unique_lock lock(mutex_);
    std::string last_shown;
    while (!finished_) {
        std::string line = text();
        if (line != last_shown) {
            const int width = display_width(line);
            // Spaces cover the tail of a longer earlier line: 30 columns shown and 28 now need
            // two.
            std::string padding(static_cast<size_t>(std::max(0, shown_width_ - width)), ' ');
            std::string shown = "\r";
            shown.append(line).append(padding);
            write_text(shown);
            shown_width_ = std::max(width, shown_width_);
            last_shown = std::move(line);
        }
        // The wait releases the mutex, letting finish() set the flag, and ends early once it is
        // set.
        wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return finished_; });
    }
    if (shown_width_ > 0) {
        // Two more than the width, for the carriage return at each end.
        std::string wipe(static_cast<size_t>(shown_width_) + 2, ' ');
        wipe.front() = '\r';
        wipe.back() = '\r';
        write_text(wipe);
    }
}

void ProgressLine::finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    wake_.notify_all();
    // Not joinable when no thread was started or an earlier call joined it, so finish() may be
    // called again.
    if (drawer_.joinable()) drawer_.join();
}

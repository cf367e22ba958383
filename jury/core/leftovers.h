// What jury leaves on disk only while it runs: scratch folders, the
// hidden temporary files that become its output files, and the runs'
// cgroups. Each is recorded
// while it exists, so that an interruption that cannot wait for the work in
// progress (a read of a huge file, a write to a blocked pipe) still removes
// every one of them before jury ends.
#pragma once

#include <filesystem>

// Records a path for the time the value lives.
class Leftover {
public:
    explicit Leftover(std::filesystem::path path);
    ~Leftover();
    Leftover(const Leftover&) = delete;
    Leftover& operator=(const Leftover&) = delete;

private:
    std::filesystem::path path_;
};

// A run's cgroup, recorded from when it is made until it is removed.
void register_leftover_cgroup(const std::filesystem::path& folder);
void forget_leftover_cgroup(const std::filesystem::path& folder);

// Removes everything recorded (the cgroups with every process in them
// killed, the folders with all they hold). Safe to call from any thread
// while others still work; jury ends right after it.
void remove_every_leftover();

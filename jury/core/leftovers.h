// What jury leaves on disk only while it runs: scratch folders and the
// hidden temporary files that become its output files. Each is recorded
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

// Removes everything recorded (folders with all they hold). Safe to call
// from any thread while others still work; jury ends right after it.
void remove_every_leftover();

// A cgroup of its own for each run of a contestant's program (or its
// compile), so that the limits hold for all the box's processes together and
// what they used is counted whoever started them, orphans included: memory
// (the limit and the peak), the number of processes, CPU time; and so that
// the whole box is killed at the end, whatever is left of it. cgroup v2 is
// taken where jury can write a subtree (as root, or in a subtree delegated
// to its user); else cgroup v1's memory, pids and cpuacct hierarchies
// (with the freezer's, where there is one, to stop the box before it is
// killed). Where neither can be had, runs are limited and measured per
// process, and every output says so.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

enum class CgroupKind {
    none,     // per-process limits and usage only
    unified,  // cgroup v2
    legacy,   // cgroup v1
};

// Where runs' cgroups are made: found once per process.
struct CgroupPlaces {
    CgroupKind kind = CgroupKind::none;
    std::filesystem::path unified;  // v2: the cgroup whose children the runs are
    // v1: the same in each hierarchy; freezer is empty where there is none.
    std::filesystem::path memory, pids, cpuacct, freezer;
};

// Probed at the first call. The environment variable JURY_CGROUPS=off makes
// it none, so that tests can see what jury does on a machine without
// cgroups; it is meant for nothing else. Runs' cgroups that a jury killed
// before it could remove them are removed here, killed first.
const CgroupPlaces& cgroup_places();

struct BoxLimits {
    std::uint64_t memory_bytes = 0;  // of all its processes together
    int processes = 0;               // alive at once
    double cpu_seconds = 0;          // of all its processes together; 0: none
};

struct BoxUsage {
    double cpu_seconds = 0;               // of every process that was in it
    std::uint64_t peak_memory_bytes = 0;  // of all of them together at the highest; 0: not known
    bool out_of_memory = false;           // the kernel killed one at the memory limit
    bool stopped_at_cpu_limit = false;    // killed by past_cpu_limit
};

// Jury's own failure with a cgroup (make, limit, read, remove), in Ukrainian.
struct BoxCgroupFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class BoxCgroup {
public:
    // Makes the cgroup (one per hierarchy) with its limits set; places.kind
    // must not be none. Throws BoxCgroupFailure.
    BoxCgroup(const CgroupPlaces& places, const BoxLimits& limits);
    // Kills what is in it and removes it, quietly: end() is what reports.
    ~BoxCgroup();
    BoxCgroup(const BoxCgroup&) = delete;
    BoxCgroup& operator=(const BoxCgroup&) = delete;

    // The files a process writes "0" into to join the box (run_unattended's
    // child does, before it execs).
    std::vector<std::filesystem::path> procs_files() const;
    // Called a few times a second while the box runs: true once its CPU time
    // is past the limit, and the whole box is then killed.
    bool past_cpu_limit();
    // Kills every process in the box, without waiting for them to end.
    void kill();
    // Kills every process left in the box, reads what it used and removes
    // it. Throws BoxCgroupFailure when it cannot be removed.
    BoxUsage end();

private:
    void make(const BoxLimits& limits);
    double cpu_seconds_used() const;

    CgroupPlaces places_;
    BoxLimits limits_;
    std::vector<std::filesystem::path> folders_;  // the first is the one read for memory (v2: the only one)
    bool stopped_at_cpu_limit_ = false;
    bool ended_ = false;
};

// Kills every process in the cgroup folder and removes it; false when it is
// still there after a while. Used at the end of a run and for a jury that is
// interrupted.
bool end_cgroup(const std::filesystem::path& folder);

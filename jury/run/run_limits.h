// The four limits of a contestant's program's run, as jury run's options and
// a task's table in contest.toml set them and as the runs keep them, with
// their defaults and the ranges both places take. A limit no one set is
// none, so that a level that leaves it out keeps the default.
#pragma once

#include <cstdint>
#include <optional>

struct RunLimits {
    std::optional<double> cpu_seconds;
    std::optional<double> wall_seconds;       // none: 2 × the CPU limit + 1 s
    std::optional<std::uint64_t> memory_mib;
    std::optional<std::uint64_t> output_mib;  // what a program writes: each file, and in the sandbox all together
};

inline constexpr double default_cpu_seconds = 5;
inline constexpr std::uint64_t default_memory_mib = 256;
inline constexpr std::uint64_t default_output_mib = 64;
// Whole MiB, from 1 to these.
inline constexpr std::uint64_t largest_memory_mib = 65536;
inline constexpr std::uint64_t largest_output_mib = 1024;

// Every limit set: what was given, the default for the rest.
inline RunLimits with_defaults(const RunLimits& given) {
    RunLimits limits;
    limits.cpu_seconds = given.cpu_seconds.value_or(default_cpu_seconds);
    limits.wall_seconds = given.wall_seconds.value_or(2 * *limits.cpu_seconds + 1);
    limits.memory_mib = given.memory_mib.value_or(default_memory_mib);
    limits.output_mib = given.output_mib.value_or(default_output_mib);
    return limits;
}

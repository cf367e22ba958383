// The least possible time of a DETAILS test: the least T for which every
// machine can be given a different detail using only pairs whose time is at
// most T, with one schedule that reaches it. Found by a binary search over
// the table's distinct times, each candidate tried with a bipartite matching
// of machines to details (augmenting paths over 64-bit sets of details).
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int largest_detail_count = 50;

// time[m][d]: the time machine m + 1 needs for detail d + 1; only the n x n
// corner counts.
struct TimeTable {
    int n = 0;
    uint16_t time[largest_detail_count][largest_detail_count] = {};
};

struct LeastTime {
    uint16_t time = 0;
    std::vector<int> schedule;  // schedule[m]: the detail (1 to n) of machine m + 1
};

// n from 0 to 50; n = 0 gives time 0 and an empty schedule.
LeastTime least_possible_time(const TimeTable& table);

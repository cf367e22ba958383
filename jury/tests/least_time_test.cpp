// The least possible time of a DETAILS table against a search of every
// schedule, on random small tables with many equal times, and at n = 50
// against a plain matching written apart from the tool's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

#include "least_time.h"

namespace {

uint16_t time_of(const TimeTable& table, const std::vector<int>& schedule) {
    uint16_t longest = 0;
    for (int m = 0; m < table.n; ++m) longest = std::max(longest, table.time[m][schedule[static_cast<size_t>(m)] - 1]);
    return longest;
}

uint16_t least_by_every_schedule(const TimeTable& table) {
    std::vector<int> schedule(static_cast<size_t>(table.n));
    std::iota(schedule.begin(), schedule.end(), 1);
    uint16_t least = UINT16_MAX;
    do {
        least = std::min(least, time_of(table, schedule));
    } while (std::next_permutation(schedule.begin(), schedule.end()));
    return least;
}

void expect_schedule_reaches(const TimeTable& table, const LeastTime& least) {
    ASSERT_EQ(least.schedule.size(), static_cast<size_t>(table.n));
    std::vector<int> details = least.schedule;
    std::sort(details.begin(), details.end());
    for (int d = 1; d <= table.n; ++d) EXPECT_EQ(details[static_cast<size_t>(d - 1)], d) << "not a schedule";
    EXPECT_EQ(time_of(table, least.schedule), least.time);
}

TEST(LeastTime, MatchesEverySchedulesMinimumOnRandomSmallTables) {
    std::mt19937 random(20261220);
    for (int round = 0; round < 600; ++round) {
        TimeTable table;
        table.n = 1 + static_cast<int>(random() % 7);
        // Narrow ranges give ties, wide ones the full 16 bits.
        const uint32_t range = round % 3 == 0 ? 4 : round % 3 == 1 ? 30 : 65536;
        for (int m = 0; m < table.n; ++m) {
            for (int d = 0; d < table.n; ++d) table.time[m][d] = static_cast<uint16_t>(random() % range);
        }
        LeastTime least = least_possible_time(table);
        ASSERT_EQ(least.time, least_by_every_schedule(table)) << "round " << round;
        expect_schedule_reaches(table, least);
    }
}

// Whether every machine can get a different detail using only times up to
// limit: adjacency lists and a depth-first search for augmenting paths, on
// purpose nothing like the tool's bit sets.
bool perfect_matching_within(const TimeTable& table, int limit) {
    const size_t n = static_cast<size_t>(table.n);
    std::vector<std::vector<size_t>> details_of(n);
    for (size_t m = 0; m < n; ++m) {
        for (size_t d = 0; d < n; ++d) {
            if (table.time[m][d] <= limit) details_of[m].push_back(d);
        }
    }
    std::vector<int> machine_of(n, -1);
    std::vector<bool> seen;
    std::function<bool(size_t)> place = [&](size_t machine) {
        for (size_t detail : details_of[machine]) {
            if (seen[detail]) continue;
            seen[detail] = true;
            if (machine_of[detail] < 0 || place(static_cast<size_t>(machine_of[detail]))) {
                machine_of[detail] = static_cast<int>(machine);
                return true;
            }
        }
        return false;
    };
    for (size_t m = 0; m < n; ++m) {
        seen.assign(n, false);
        if (!place(m)) return false;
    }
    return true;
}

// The schedule returned reaches the time returned, and no schedule keeps
// within the next smaller time of the table.
void expect_least_at_full_size(const TimeTable& table, const std::string& name) {
    SCOPED_TRACE(name);
    LeastTime least = least_possible_time(table);
    expect_schedule_reaches(table, least);
    int next_smaller = -1;
    for (int m = 0; m < table.n; ++m) {
        for (int d = 0; d < table.n; ++d) {
            if (table.time[m][d] < least.time) next_smaller = std::max(next_smaller, int{table.time[m][d]});
        }
    }
    if (next_smaller >= 0) {
        EXPECT_FALSE(perfect_matching_within(table, next_smaller)) << "a quicker schedule exists";
    }
}

TEST(LeastTime, IsLeastAtFullSizeByASeparateMatching) {
    std::mt19937 random(50);
    auto below = [&](uint32_t bound) { return static_cast<uint16_t>(random() % bound); };
    for (int round = 0; round < 90; ++round) {
        TimeTable table;
        table.n = largest_detail_count;
        const uint32_t range = round % 3 == 0 ? 4 : round % 3 == 1 ? 200 : 65536;
        for (int m = 0; m < table.n; ++m) {
            for (int d = 0; d < table.n; ++d) table.time[m][d] = below(range);
        }
        expect_least_at_full_size(table, "random below " + std::to_string(range) + ", round " + std::to_string(round));
    }

    TimeTable equal;
    equal.n = largest_detail_count;
    for (auto& row : equal.time) std::fill(std::begin(row), std::end(row), uint16_t{7});
    expect_least_at_full_size(equal, "all equal");

    // One quick pair per machine along a shuffled permutation, everything
    // else slow: only that permutation is quick.
    for (int round = 0; round < 5; ++round) {
        std::vector<int> permutation(largest_detail_count);
        std::iota(permutation.begin(), permutation.end(), 0);
        std::shuffle(permutation.begin(), permutation.end(), random);
        TimeTable table;
        table.n = largest_detail_count;
        for (int m = 0; m < table.n; ++m) {
            for (int d = 0; d < table.n; ++d) {
                table.time[m][d] = d == permutation[static_cast<size_t>(m)] ? 1 + below(5) : 1000 + below(60000);
            }
        }
        expect_least_at_full_size(table, "permutation, round " + std::to_string(round));
    }

    // Times that grow along each row, from a start of the row's own.
    for (int round = 0; round < 5; ++round) {
        TimeTable table;
        table.n = largest_detail_count;
        for (int m = 0; m < table.n; ++m) {
            uint16_t time = below(500);
            for (int d = 0; d < table.n; ++d) {
                table.time[m][d] = time;
                time = static_cast<uint16_t>(time + 1 + below(round == 0 ? 2 : 40));
            }
        }
        expect_least_at_full_size(table, "growing rows, round " + std::to_string(round));
    }
}

TEST(LeastTime, EmptyTableAndFullSizeTable) {
    TimeTable empty;
    LeastTime none = least_possible_time(empty);
    EXPECT_EQ(none.time, 0);
    EXPECT_TRUE(none.schedule.empty());

    // Only the anti-diagonal is quick: the one schedule of time 1.
    TimeTable table;
    table.n = largest_detail_count;
    for (int m = 0; m < table.n; ++m) {
        for (int d = 0; d < table.n; ++d) table.time[m][d] = m + d == table.n - 1 ? 1 : 65535;
    }
    LeastTime least = least_possible_time(table);
    EXPECT_EQ(least.time, 1);
    expect_schedule_reaches(table, least);
}

}  // namespace

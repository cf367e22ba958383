// The least possible time of a DETAILS table against a search of every
// schedule, on random small tables with many equal times.
#include <gtest/gtest.h>

#include <algorithm>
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

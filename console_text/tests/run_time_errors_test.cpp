// The shared table of run-time error numbers: the lookup that --help and the
// jury tool rely on.
#include <gtest/gtest.h>

#include "run_time_errors.h"

namespace {

TEST(RunTimeErrors, EveryEntryIsFoundByItsNumberInAscendingOrder) {
    int previous = 0;
    for (int i = 0; i < run_time_error_meaning_count; ++i) {
        const RunTimeErrorMeaning& entry = run_time_error_meanings[i];
        EXPECT_GT(entry.number, previous) << "entries ascend, each number once";
        previous = entry.number;
        EXPECT_EQ(find_run_time_error_meaning(entry.number), &entry);
        EXPECT_STRNE(entry.meaning, "");
    }
}

TEST(RunTimeErrors, NumbersNoProgramStopsWithHaveNoEntry) {
    for (int number : {-1, 0, 1, 64, 107, 199, 218, 255, 256, 258}) {
        EXPECT_EQ(find_run_time_error_meaning(number), nullptr) << number;
    }
}

}  // namespace

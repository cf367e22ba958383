// The default number of judging jobs follows the CPUs the process may run
// on (its affinity, as taskset or a container's cpuset gives it), not the
// machine's count.
#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

#include "unattended_run.h"

namespace {

TEST(UsableCpus, FollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable_cpu_count(), static_cast<unsigned>(CPU_COUNT(&all)));
    // In a thread of its own, so the test's other threads keep their mask.
    std::thread([&all] {
        int first = 0;
        while (!CPU_ISSET(first, &all)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(usable_cpu_count(), 1u);
    }).join();
}

}  // namespace

// The FOLDER of jury check and jury solve as given: an empty name is a
// folder that does not exist, never the current folder. Run in-process,
// since the command line may not hand an empty argument on as it is.
#include <gtest/gtest.h>

#include <string>

#include "commands.h"

namespace {

TEST(GivenFolder, AnEmptyNameIsNoSuchFolder) {
    testing::internal::CaptureStderr();
    const int check = run_check(CheckOptions{std::filesystem::path(), std::nullopt});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "jury check: теки «» немає\n");
    EXPECT_EQ(check, exit_cannot_work);

    for (Task task : {Task::sqroot, Task::details}) {
        testing::internal::CaptureStderr();
        const int solve = run_solve(SolveOptions{task, std::filesystem::path()});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "jury solve: теки «» немає\n");
        EXPECT_EQ(solve, exit_cannot_work);
    }
}

}  // namespace

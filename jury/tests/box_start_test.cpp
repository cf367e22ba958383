// A program started into cgroups (the fork run_unattended takes for them)
// gets what a program started by posix_spawn gets: its descriptor 3 even
// when jury's pipe already has that number, none of jury's others, and the
// box's cgroups from its first instruction.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "box_cgroup.h"
#include "unattended_run.h"

namespace {

TEST(BoxStart, TheProgramGetsItsDescriptorsAndTheBoxsCgroups) {
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
    // The report's write end as descriptor 3, as a jury with 3 free gets it.
    const int saved_3 = fcntl(3, F_DUPFD_CLOEXEC, 10);
    ASSERT_GE(dup3(report[1], 3, O_CLOEXEC), 0);
    close(report[1]);
    const int null = open("/dev/null", O_RDONLY);
    const int open_elsewhere = fcntl(null, F_DUPFD, 50);  // not close-on-exec, above what ls opens
    close(null);
    ASSERT_GE(open_elsewhere, 50);

    std::optional<BoxCgroup> box;
    JoinedCgroups joined;
    if (cgroup_places().kind != CgroupKind::none) {
        box.emplace(cgroup_places(), BoxLimits{64u << 20, 16, 0});
        joined.procs_files = box->procs_files();
    }
    const std::string script = "echo reported >&3; ls /proc/self/fd; cat /proc/self/cgroup";
    ProgramEnd end = run_unattended({"/bin/sh", "-c", script}, "/", std::chrono::seconds(30), nullptr, std::vector<int>{3}, &joined);
    close(3);
    if (saved_3 >= 0) dup3(saved_3, 3, 0), close(saved_3);
    close(open_elsewhere);
    char bytes[64] = {};
    ssize_t received = read(report[0], bytes, sizeof bytes - 1);
    close(report[0]);

    ASSERT_EQ(end.kind, ProgramEnd::Kind::exited) << end.console_text;
    EXPECT_EQ(end.exit_code, 0) << end.console_text;
    EXPECT_EQ(std::string(bytes, received > 0 ? static_cast<size_t>(received) : 0), "reported\n");
    // 0 to 3, and the one ls itself opens.
    std::string listed = "\n";  // built by appending, which GCC's warnings leave alone
    listed.append(std::to_string(open_elsewhere)).append("\n");
    EXPECT_EQ(end.standard_output.find(listed), std::string::npos) << end.standard_output;
    if (!box) GTEST_SKIP() << "no cgroups jury can use here: the start without joins alone is tested";
    std::string cgroup = "/";
    cgroup.append(box->procs_files().front().parent_path().filename().string()).append("\n");
    EXPECT_NE(end.standard_output.find(cgroup), std::string::npos) << end.standard_output;
    EXPECT_GT(box->end().cpu_seconds, 0.0);
}

}  // namespace

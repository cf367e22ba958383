// A scratch folder goes whatever a program left in it: a tree deeper than
// jury could hold descriptors for, folders it made unreadable or
// unwritable, read-only files; as root and as an ordinary user. What cannot
// be removed (a file system mounted inside) is told, never crossed into.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t nobody = 65534;

// A chain of folders "d" depth deep under top, made one open folder at a
// time, each with a file in it.
void make_deep_tree(const fs::path& top, int depth) {
    int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < depth; ++level) {
        close(openat(folder, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0444));
        ASSERT_EQ(mkdirat(folder, "d", 0755), 0) << level;
        int below = openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(below, 0) << level;
        close(folder);
        folder = below;
    }
    close(folder);
}

// Folders without permissions to read, write or search, with read-only
// files in them, and the top itself left read-only.
void make_closed_folders(const fs::path& top) {
    for (const char* name : {"none", "read_only", "search_only"}) {
        fs::create_directories(top / name / "inner");
        std::ofstream(top / name / "inner" / "file") << "x";
        std::ofstream(top / name / "file") << "x";
        chmod((top / name / "inner" / "file").c_str(), 0);
        chmod((top / name / "inner").c_str(), 0);
    }
    chmod((top / "none").c_str(), 0);
    chmod((top / "read_only").c_str(), 0500);
    chmod((top / "search_only").c_str(), 0100);
    chmod(top.c_str(), 0500);
}

struct TreeCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

const std::vector<TreeCase> trees = {
    {"30,000 folders deep", [](const fs::path& top) { make_deep_tree(top, 30000); }},
    {"folders of mode 000, 0500 and 0100", make_closed_folders},
};

// Each tree made in a scratch folder, which is gone once the value goes,
// with no failure recorded; in a child process as the given user (with a
// temporary folder of its own), its exit code 0 when all held.
int removal_leaves_nothing(const TreeCase& tree) {
    const size_t failures_before = scratch_removal_failures().size();
    fs::path made;
    const auto started = std::chrono::steady_clock::now();
    {
        ScratchFolder scratch;
        made = scratch.path();
        tree.make(made);
        if (::testing::Test::HasFatalFailure()) return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::error_code error;
    EXPECT_FALSE(fs::exists(made, error)) << tree.name;
    EXPECT_EQ(scratch_removal_failures().size(), failures_before) << tree.name;
    // Far above what it takes, far below a removal that retries and stalls.
    EXPECT_LT(seconds, 60.0) << tree.name;
    return ::testing::Test::HasFailure() ? 1 : 0;
}

TEST(ScratchRemoval, WhateverTheProgramMadeOfTheFolderItIsGone) {
    for (const TreeCase& tree : trees) removal_leaves_nothing(tree);
}

TEST(ScratchRemoval, AnOrdinaryUserRemovesWhatItsProgramsClosed) {
    if (geteuid() != 0) {
        for (const TreeCase& tree : trees) removal_leaves_nothing(tree);
        return;
    }
    // As root the same runs as the user nobody, in a folder of its own.
    char pattern[] = "/tmp/scratch-removal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path temporary = pattern;
    ASSERT_EQ(chown(temporary.c_str(), nobody, nobody), 0);
    for (const TreeCase& tree : trees) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
            setenv("TMPDIR", temporary.c_str(), 1);
            _exit(removal_leaves_nothing(tree));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tree.name << ": status " << status;
    }
    EXPECT_TRUE(fs::is_empty(temporary));
    fs::remove_all(temporary);
}

TEST(ScratchRemoval, AFileSystemMountedInsideIsToldAndLeftWhole) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can bind a folder into a scratch folder";
    char pattern[] = "/tmp/scratch-removal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path outside = pattern;
    std::ofstream(outside / "kept") << "x";
    std::optional<RemovalFailure> failure;
    fs::path mount_point;
    {
        ScratchFolder scratch;
        mount_point = scratch.path() / "inner" / "bound";
        fs::create_directories(mount_point);
        if (mount(outside.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            fs::remove_all(outside);
            GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
        }
        failure = remove_folder_tree(scratch.path());
        umount2(mount_point.c_str(), MNT_DETACH);
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->where, mount_point);
    EXPECT_TRUE(fs::exists(outside / "kept"));
    fs::remove_all(outside);
}

}  // namespace

// Private scratch folders in which the jury tool runs a judging program: a
// fresh folder under the system's temporary folder (TMPDIR or /tmp), only
// for this user, removed with everything in it when the value goes,
// whatever a program did to it (folders without permissions, read-only
// files, trees deeper than jury could hold descriptors for). A removal that
// fails is recorded and ends jury as its own failure.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "leftovers.h"

class ScratchFolder {
public:
    ScratchFolder();  // throws std::filesystem::filesystem_error when none can be made
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<Leftover> recorded_;
};

// Why a folder could not be removed: the system's error number and the path
// within it that refused.
struct RemovalFailure {
    int error = 0;
    std::filesystem::path where;
};

// Removes folder and everything in it, its own permissions and those of the
// folders in it given back to their owner where they keep anything from
// being removed; never crosses into another file system mounted inside.
// None when it is gone (or was never there).
std::optional<RemovalFailure> remove_folder_tree(const std::filesystem::path& folder);

// The scratch folders that could not be removed, each a line in Ukrainian
// naming it and why; jury then ends with exit code 2.
std::vector<std::string> scratch_removal_failures();

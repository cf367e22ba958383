// Private scratch folders in which the jury tool runs a judging program: a
// fresh folder under the system's temporary folder (TMPDIR or /tmp), only
// for this user, removed with everything in it when the value goes.
#pragma once

#include <filesystem>
#include <optional>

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

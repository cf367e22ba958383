// Scratch folders made with mkdtemp (mode 0700). The removal walks the tree
// with one open folder at a time (down by name, up by ".."), so its depth
// is bounded by memory, not by descriptors, and it takes no recursion.
#include "scratch_folder.h"

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "system_reason.h"
#include "visible_text.h"

namespace fs = std::filesystem;

namespace {

std::mutex failures_mutex;
std::vector<std::string>& failures() {
    static std::vector<std::string> lines;
    return lines;
}

// A folder's permissions made the owner's whole (read, write, search), so
// that it can be listed and emptied. Through /proc/self/fd, so that it is
// the very folder opened that changes (fchmod refuses a descriptor opened
// with O_PATH, which is all a folder of mode 000 gives its owner).
bool open_to_owner(int descriptor) {
    struct stat status;
    if (fstat(descriptor, &status) != 0) return false;
    if ((status.st_mode & S_IRWXU) == S_IRWXU) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return chmod(self.c_str(), (status.st_mode & 07777) | S_IRWXU) == 0;
}

// The folder name in parent (never through a symbolic link), readable and
// writable by its owner; -1 with errno when it cannot be.
int open_folder(int parent, const char* name) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = openat(parent, name, flags);
    if (descriptor >= 0 || errno != EACCES) return descriptor;
    int path_only = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (path_only < 0) return -1;
    const bool opened_up = open_to_owner(path_only);
    const std::string self = "/proc/self/fd/" + std::to_string(path_only);
    descriptor = opened_up ? open(self.c_str(), flags & ~O_NOFOLLOW) : -1;
    int error = errno;
    close(path_only);
    errno = error;
    return descriptor;
}

// One pass over the open folder: every file removed, every empty folder
// removed, and the name of the first folder that is not empty (to go down
// into) in next. 0, or the system's error number with the name that
// refused in next.
int empty_what_can_be(int folder, std::uint64_t mount, std::string& next) {
    next.clear();
    int listing = dup(folder);
    if (listing < 0) return errno;
    DIR* entries = fdopendir(listing);
    if (entries == nullptr) {
        int error = errno;
        close(listing);
        return error;
    }
    int error = 0;
    errno = 0;
    while (dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct statx status;
        if (statx(folder, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID, &status) != 0) {
            if (errno == ENOENT) continue;
            error = errno;
        } else if (!S_ISDIR(status.stx_mode)) {
            if (unlinkat(folder, entry->d_name, 0) != 0 && errno != ENOENT) error = errno;
        } else if (status.stx_mnt_id != mount) {
            error = EXDEV;  // something mounted here (a bind mount too): not ours to empty
        } else if (unlinkat(folder, entry->d_name, AT_REMOVEDIR) == 0 || errno == ENOENT) {
            continue;
        } else if (errno == ENOTEMPTY || errno == EEXIST || errno == EACCES || errno == EPERM) {
            next = entry->d_name;
            break;
        } else {
            error = errno;
        }
        if (error != 0) {
            next = entry->d_name;
            break;
        }
    }
    closedir(entries);
    return error;
}

std::optional<RemovalFailure> remove_tree_once(const fs::path& top) {
    int folder = open_folder(AT_FDCWD, top.c_str());
    if (folder < 0) {
        if (errno == ENOENT) return std::nullopt;
        return RemovalFailure{errno, top};
    }
    struct statx status {};
    statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &status);
    const std::uint64_t mount = status.stx_mnt_id;
    // The names from the top down to the open folder.
    std::vector<std::string> names;
    const auto where = [&](const std::string& last) {
        fs::path path = top;
        for (const std::string& name : names) path /= name;
        return last.empty() ? path : path / last;
    };
    for (;;) {
        std::string next;
        if (!open_to_owner(folder)) {
            RemovalFailure failure{errno, where("")};
            close(folder);
            return failure;
        }
        if (int error = empty_what_can_be(folder, mount, next); error != 0) {
            close(folder);
            return RemovalFailure{error, where(next)};
        }
        if (!next.empty()) {
            int below = open_folder(folder, next.c_str());
            if (below < 0) {
                RemovalFailure failure{errno, where(next)};
                close(folder);
                return failure;
            }
            close(folder);
            folder = below;
            names.push_back(next);
            continue;
        }
        // Empty: removed from the folder above.
        if (names.empty()) {
            close(folder);
            if (rmdir(top.c_str()) != 0 && errno != ENOENT) return RemovalFailure{errno, top};
            return std::nullopt;
        }
        int above = openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        const std::string name = names.back();
        names.pop_back();
        if (above < 0) return RemovalFailure{errno, where("")};
        folder = above;
        if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            RemovalFailure failure{errno, where(name)};
            close(folder);
            return failure;
        }
    }
}

}  // namespace

std::optional<RemovalFailure> remove_folder_tree(const fs::path& folder) {
    // When jury is out of descriptors or memory (the very failure that may
    // be ending the run), the other judging threads are winding down and
    // giving theirs back, so it tries again for a while.
    std::optional<RemovalFailure> failure;
    for (int attempt = 0; attempt < 100; ++attempt) {
        failure = remove_tree_once(folder);
        if (!failure || (failure->error != EMFILE && failure->error != ENFILE && failure->error != ENOMEM)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return failure;
}

std::vector<std::string> scratch_removal_failures() {
    std::lock_guard lock(failures_mutex);
    return failures();
}

ScratchFolder::ScratchFolder() {
    const char* temporary = std::getenv("TMPDIR");
    fs::path base = (temporary != nullptr && temporary[0] == '/') ? fs::path(temporary) : fs::path("/tmp");
    std::string pattern = (base / "jury-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw fs::filesystem_error("cannot make a scratch folder", base, std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
    recorded_.emplace(path_);
}

ScratchFolder::~ScratchFolder() {
    if (std::optional<RemovalFailure> failure = remove_folder_tree(path_)) {
        std::lock_guard lock(failures_mutex);
        failures().push_back("не вдалося прибрати тимчасову теку " + visible_text(path_.string()) + " (" +
                             visible_text(failure->where.string()) + ": " + system_reason(failure->error) + ")");
    }
}

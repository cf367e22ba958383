// One process-wide list under a mutex: scratch folders come and go from
// many judging threads at once.
#include "leftovers.h"

#include "box_cgroup.h"
#include "scratch_folder.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex leftovers_mutex;
std::vector<fs::path>& recorded() {
    static std::vector<fs::path> paths;
    return paths;
}
std::vector<fs::path>& recorded_cgroups() {
    static std::vector<fs::path> folders;
    return folders;
}

}  // namespace

Leftover::Leftover(fs::path path) : path_(std::move(path)) {
    std::lock_guard lock(leftovers_mutex);
    recorded().push_back(path_);
}

Leftover::~Leftover() {
    std::lock_guard lock(leftovers_mutex);
    auto& paths = recorded();
    if (auto found = std::find(paths.begin(), paths.end(), path_); found != paths.end()) paths.erase(found);
}

void register_leftover_cgroup(const fs::path& folder) {
    std::lock_guard lock(leftovers_mutex);
    recorded_cgroups().push_back(folder);
}

void forget_leftover_cgroup(const fs::path& folder) {
    std::lock_guard lock(leftovers_mutex);
    std::erase(recorded_cgroups(), folder);
}

void remove_every_leftover() {
    std::lock_guard lock(leftovers_mutex);
    // The boxes first: their processes may still be writing in the folders.
    for (auto folder = recorded_cgroups().rbegin(); folder != recorded_cgroups().rend(); ++folder) end_cgroup(*folder);
    for (const fs::path& path : recorded()) {
        remove_folder_tree(path);
    }
}

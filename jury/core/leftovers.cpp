// One process-wide list under a mutex: scratch folders come and go from
// many judging threads at once.
#include "leftovers.h"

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

void remove_every_leftover() {
    std::lock_guard lock(leftovers_mutex);
    for (const fs::path& path : recorded()) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

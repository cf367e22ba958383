// Lookup of the judging programs beside the jury binary, then on PATH.
#include "judging_programs.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool is_runnable(const fs::path& candidate) {
    std::error_code error;
    return fs::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> find_judging_program(std::string_view name) {
    std::error_code error;
    fs::path own_binary = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        fs::path beside = own_binary.parent_path() / name;
        if (is_runnable(beside)) return beside;
    }
    const char* search_path = std::getenv("PATH");
    if (search_path == nullptr) return std::nullopt;
    return find_on_path(name, search_path);
}

std::optional<fs::path> find_on_path(std::string_view name, std::string_view folders) {
    while (!folders.empty()) {
        size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        // An empty or relative entry means a folder below the current one; a
        // program is never taken from there, where a contestant's files may lie.
        if (!folder.empty() && folder.front() == '/') {
            fs::path candidate = fs::path(folder) / name;
            if (is_runnable(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

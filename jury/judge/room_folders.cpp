// Endings are taken from the path as given, made absolute and normal in
// writing only: a symlink on the way stays as the jury typed it.
#include "room_folders.h"

#include <map>
#include <sys/stat.h>

#include "judging.h"
#include "visible_text.h"

namespace fs = std::filesystem;

namespace {

// The parts of a folder's absolute path, the root left out.
std::vector<std::string> path_parts(const fs::path& folder) {
    std::error_code error;
    fs::path whole = fs::absolute(folder, error);
    if (error) whole = folder;
    std::vector<std::string> parts;
    for (const fs::path& part : whole.lexically_normal().relative_path()) {
        if (!part.empty()) parts.push_back(part.string());
    }
    return parts;
}

std::string ending(const std::vector<std::string>& parts, size_t count) {
    std::string text;
    for (size_t k = parts.size() - count; k < parts.size(); ++k) text += (text.empty() ? "" : "/") + parts[k];
    return text;
}

// Each name of a group of equal names made the shortest ending of its path
// that no other folder of the group shares.
void tell_apart(const std::vector<size_t>& group, const std::vector<fs::path>& folders, std::vector<std::string>& names) {
    std::vector<std::vector<std::string>> parts;
    for (size_t row : group) parts.push_back(path_parts(folders[row]));
    for (size_t k = 0; k < group.size(); ++k) {
        // The whole path, when no shorter ending tells it apart.
        std::string whole = "/";
        whole += ending(parts[k], parts[k].size());
        names[group[k]] = whole;
        for (size_t count = 2; count < parts[k].size(); ++count) {
            const std::string mine = ending(parts[k], count);
            bool shared = false;
            for (size_t other = 0; other < group.size() && !shared; ++other) {
                shared = other != k && parts[other].size() >= count && ending(parts[other], count) == mine;
            }
            if (!shared) {
                names[group[k]] = mine;
                break;
            }
        }
    }
}

}  // namespace

RoomFolders room_folders(const std::vector<fs::path>& given) {
    RoomFolders room;
    std::map<std::pair<dev_t, ino_t>, size_t> seen;  // a folder's identity, and its place among those kept
    for (const fs::path& folder : given) {
        struct stat status;
        if (stat(folder.c_str(), &status) == 0) {
            auto [place, is_new] = seen.emplace(std::pair(status.st_dev, status.st_ino), room.folders.size());
            if (!is_new) {
                const fs::path& first = room.folders[place->second];
                room.repeats.push_back("«" + visible_text(folder.string(), 200) + "» — та сама тека, що й «" +
                                       visible_text(first.string(), 200) + "»: її перевірено один раз");
                continue;
            }
        }
        room.folders.push_back(folder);
        room.names.push_back(base_name(folder));
    }
    std::map<std::string, std::vector<size_t>> by_name;
    for (size_t row = 0; row < room.names.size(); ++row) by_name[room.names[row]].push_back(row);
    for (const auto& [name, group] : by_name) {
        if (group.size() > 1) tell_apart(group, room.folders, room.names);
    }
    return room;
}

// Temporary files beside their place, renamed into it once whole.
#include "output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Fills an output file by way of a temporary one, with a path test and error wording for callers.
// write_output_file reserves a name beside the target, fills it through write_whole_file, then
// hands it to move_into_place. Only the path passes between these steps, so each opens or renames
// the file by name.
std::string system_reason(int error) {
    switch (error) {
        case ENOENT: return "такої теки немає";
        case ENOTDIR: return "частина шляху не є текою";
        case EACCES:
        case EPERM: return "немає прав";
        case ENOSPC: return "на диску немає місця";
        case EDQUOT: return "вичерпано квоту диска";
        case EROFS: return "файлова система лише для читання";
        case EFBIG: return "файл завеликий для системи";
        case EMFILE:
        case ENFILE: return "забагато відкритих файлів";
        default: return "помилка системи " + std::to_string(error);
    }
}

int write_whole_file(const fs::path& path, std::string_view bytes) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (file < 0) return errno;
    while (!bytes.empty()) {
        ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            // Saved first, because close may overwrite errno.
            int error = errno;
            close(file);
            return error;
        }
        // write may take fewer bytes than offered: if 4 of 10 are taken, the loop goes round with
        // the last 6.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return close(file) == 0 || errno == EINTR ? 0 : errno;
}

bool is_inside(const fs::path& file, const fs::path& folder) {
    // Compares whole path components, so /a/bc is not inside /a/b, as a plain string prefix would
    // suggest; a folder counts as inside itself.
    return std::mismatch(folder.begin(), folder.end(), file.begin(), file.end()).first == folder.end();
}

std::optional<fs::path> temporary_beside(const fs::path& target) {
    std::error_code error;
    fs::path parent = fs::absolute(target, error).parent_path();
    if (error) return std::nullopt;
    std::string hidden_name = ".";
    hidden_name.append(target.filename().string()).append(".jury-XXXXXX");
    std::string temporary = (parent / hidden_name).string();
    // mkstemp overwrites the six X's in this string, so afterwards it holds the real name.
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return std::nullopt;
    close(descriptor);
    return fs::path(temporary);
}

bool move_into_place(const fs::path& temporary, const fs::path& target) {
    std::error_code error;
    // mkstemp creates the file for its owner alone; rename keeps the mode, so it is widened
    // beforehand.
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read, error);
    fs::rename(temporary, target, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

bool write_output_file(const fs::path& path, std::string_view text) {
    std::optional<fs::path> temporary = temporary_beside(path);
    if (!temporary) return false;
    if (write_whole_file(*temporary, text) != 0) {
        std::error_code error;
        fs::remove(*temporary, error);
        return false;
    }
    return move_into_place(*temporary, path);
}

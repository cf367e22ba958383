// The temporary file is made with mkostemp in the output's own folder, so
// that the rename stays within one file system; it is recorded as a
// leftover while it exists.
#include "output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "leftovers.h"
#include "system_reason.h"
#include "visible_text.h"

namespace fs = std::filesystem;

namespace {

std::string failure_at(const fs::path& path, int error) {
    return "не вдалося записати " + visible_text(path.string(), 400) + ": " + system_reason(error);
}

// Returns 0 or the errno of the write that failed. A write may take only part of the bytes: if 4
// of 10 go out, the next turn sends the other 6.
int write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// The rename that keeps a file already at to: atomic where the file system
// has it, else a hard link, which is as exclusive.
int rename_keeping(const std::string& from, const fs::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only a file system or kernel without the flag goes on to the hard link; EEXIST, when to is
    // already there, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
}

// A bare name such as out.txt has an empty parent, which stat and access would refuse, so it
// becomes the current folder.
fs::path folder_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Output files are never put inside a folder that jury reads.
std::optional<std::string> refusal_of_output(const fs::path& output, const std::vector<fs::path>& read_folders,
                                             std::string_view folder_kind) {
    std::error_code error;
    fs::path whole = fs::absolute(output, error);
    // The output may not exist yet, so only the part of its path that does is resolved; a symbolic
    // link leading into a read folder is thus seen through.
    if (!error) whole = fs::weakly_canonical(whole, error);
    if (error) return "не вдалося визначити шлях " + visible_text(output.string());
    for (const fs::path& folder : read_folders) {
        fs::path canonical = fs::canonical(folder, error);
        if (!error && is_inside(whole, canonical)) {
            return "файл " + visible_text(output.string()) + " лежить у " + std::string(folder_kind) + " " +
                   visible_text(folder.string()) + ", а jury не пише в теки учасників і журі";
        }
    }
    return std::nullopt;
}

}  // namespace

// Checks ahead of the work what the final rename will need: a folder that can be written and
// searched. The permissions of an existing file don't matter, since it is replaced and not opened.
// lstat keeps a link to a folder from being refused here, as the rename replaces the link itself.
std::optional<std::string> output_file_failure(const fs::path& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return failure_at(path, EISDIR);
    const fs::path folder = folder_of(path);
    if (stat(folder.c_str(), &status) != 0) return failure_at(path, errno);
    if (!S_ISDIR(status.st_mode)) return failure_at(path, ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return failure_at(path, errno);
    return std::nullopt;
}

std::optional<std::string> requested_outputs_failure(const std::vector<RequestedOutput>& outputs,
                                                     const std::vector<fs::path>& read_folders,
                                                     std::string_view folder_kind) {
    std::error_code error;
    for (size_t k = 0; k < outputs.size(); ++k) {
        const auto& [option, output] = outputs[k];
        if (!output) continue;
        if (output->empty()) return std::string(option) + ": порожня назва файлу";
        if (std::optional<std::string> refusal = refusal_of_output(*output, read_folders, folder_kind)) return refusal;
        if (std::optional<std::string> failure = output_file_failure(*output)) return failure;
        for (size_t earlier = 0; earlier < k; ++earlier) {
            const std::optional<fs::path>& other = outputs[earlier].path;
            // Compared as resolved paths, so that a.txt and ./a.txt count as one file; otherwise
            // the later output would replace the earlier.
            if (other && fs::weakly_canonical(fs::absolute(*other), error) ==
                             fs::weakly_canonical(fs::absolute(*output), error)) {
                return std::string(outputs[earlier].option) + " і " + std::string(option) + " називають той самий файл";
            }
        }
    }
    return std::nullopt;
}

// Has three outcomes: written is set, failure holds a message, or neither, when stopped() asked
// for the write to be dropped. The output's own name is touched only by the last step, so a
// failure before it leaves an earlier file whole.
OutputWrite write_output_file(const fs::path& path, std::string_view bytes, const std::function<bool()>& stopped,
                              ExistingFile existing) {
    OutputWrite result;
    std::string hidden_name = ".";
    hidden_name.append(path.filename().string()).append(".jury-XXXXXX");
    std::string temporary = (folder_of(path) / hidden_name).string();
    // For report.csv the template is .report.csv.jury-XXXXXX; mkostemp fills in the X's within the
    // string, so temporary then holds the real name.
    int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        result.failure = failure_at(path, errno);
        return result;
    }
    Leftover recorded(temporary);
    int error = write_all(descriptor, bytes);
    // Readable by all, as a file written by an ordinary program would be
    // (mkostemp makes it for the owner only).
    if (error == 0 && fchmod(descriptor, 0644) != 0) error = errno;
    // Closed even after a failed write, so that the descriptor isn't leaked; close can itself
    // report a late write error, but the first error is the one kept.
    if (close(descriptor) != 0 && error == 0 && errno != EINTR) error = errno;
    // Asked as late as possible, just before the file would take its final name.
    if (error == 0 && stopped && stopped()) {
        unlink(temporary.c_str());
        return result;
    }
    if (error == 0 && existing == ExistingFile::replaced && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0 && existing == ExistingFile::kept) error = rename_keeping(temporary, path);
    if (error != 0) {
        unlink(temporary.c_str());
        result.failure = failure_at(path, error);
        return result;
    }
    result.written = true;
    return result;
}

// A failure is told and the remaining outputs are still tried. A write dropped by stopped() has no
// failure message, so it doesn't make the result false.
bool write_made_outputs(const std::vector<MadeOutput>& outputs, const std::function<bool()>& stopped,
                        const std::function<void(const std::string&)>& tell) {
    bool all_written = true;
    for (const MadeOutput& output : outputs) {
        OutputWrite written = write_output_file(output.path, output.bytes, stopped);
        if (!written.failure.empty()) {
            tell(written.failure);
            all_written = false;
        }
    }
    return all_written;
}

// Compares whole path elements, so /a/bc is not inside /a/b, while a folder counts as inside
// itself. Nothing is resolved here: links and dots must be gone from both paths beforehand.
bool is_inside(const fs::path& file, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), file.begin(), file.end()).first == folder.end();
}

// Writes straight into the named file, emptied first, so a failure midway leaves it cut short,
// unlike write_output_file. Returns 0 or an errno value.
int write_whole_file(const fs::path& path, std::string_view bytes) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (file < 0) return errno;
    int error = write_all(file, bytes);
    if (close(file) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

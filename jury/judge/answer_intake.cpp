// The answer file is classified with lstat, then opened with O_NOFOLLOW and
// O_NONBLOCK and checked again with fstat, so that a file swapped for a
// symlink or a FIFO between the two looks is still refused without a wait.
#include "answer_intake.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Why a file of this type is not taken; "" for a regular file.
std::string refusal_for_type(mode_t mode, std::string_view name) {
    std::string file(name);
    if (S_ISREG(mode)) return "";
    if (S_ISLNK(mode)) return file + " — символьне посилання, його не взято";
    if (S_ISDIR(mode)) return file + " — тека, а не файл";
    if (S_ISFIFO(mode)) return file + " — канал (FIFO), його не відкрито";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return file + " — файл пристрою, його не відкрито";
    if (S_ISSOCK(mode)) return file + " — сокет, його не відкрито";
    return file + " — не звичайний файл, його не взято";
}

std::string system_failure(std::string_view name, std::string_view doing, int error) {
    std::string text = std::string(name) + ": " + std::string(doing) + " не вдалося";
    if (error == EACCES || error == EPERM) return text + " (немає прав)";
    return text + " (помилка системи " + std::to_string(error) + ")";
}

std::string too_large(std::string_view name, std::uintmax_t max_size) {
    return std::string(name) + " більший за " + std::to_string(max_size) + " байтів (--max-size), його не скопійовано";
}

struct Descriptor {
    int value = -1;
    ~Descriptor() {
        if (value >= 0) close(value);
    }
};

}  // namespace

bool has_lone_line_feed(std::string_view bytes) {
    for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
        if (at == 0 || bytes[at - 1] != '\r') return true;
    }
    return false;
}

std::string with_crlf_line_ends(std::string_view bytes) {
    std::string converted;
    converted.reserve(bytes.size() + bytes.size() / 16);
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] == '\n' && (k == 0 || bytes[k - 1] != '\r')) converted += '\r';
        converted += bytes[k];
    }
    return converted;
}

AnswerIntake take_answer(const fs::path& contestant_folder, std::string_view file_name, std::uintmax_t max_size,
                         LineEnds line_ends) {
    AnswerIntake intake;
    // Also keeps one byte past the limit within what a buffer can hold.
    max_size = std::min(max_size, largest_max_size);
    struct stat folder_status;
    if (stat(contestant_folder.c_str(), &folder_status) != 0) {
        intake.refusal = errno == ENOENT ? "немає теки учасника" : system_failure("тека учасника", "відкрити", errno);
        return intake;
    }
    if (!S_ISDIR(folder_status.st_mode)) {
        intake.refusal = "шлях учасника не є текою";
        return intake;
    }

    const fs::path answer = contestant_folder / file_name;
    struct stat status;
    if (lstat(answer.c_str(), &status) != 0) {
        intake.refusal = errno == ENOENT ? "немає файлу " + std::string(file_name)
                                         : system_failure(file_name, "знайти файл", errno);
        return intake;
    }
    if (intake.refusal = refusal_for_type(status.st_mode, file_name); !intake.refusal.empty()) return intake;
    if (static_cast<std::uintmax_t>(status.st_size) > max_size) {
        intake.refusal = too_large(file_name, max_size);
        return intake;
    }

    Descriptor file;
    file.value = open(answer.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.value < 0) {
        intake.refusal = errno == ELOOP ? refusal_for_type(S_IFLNK, file_name)
                                        : system_failure(file_name, "відкрити файл", errno);
        return intake;
    }
    if (fstat(file.value, &status) != 0) {
        intake.refusal = system_failure(file_name, "прочитати файл", errno);
        return intake;
    }
    if (intake.refusal = refusal_for_type(status.st_mode, file_name); !intake.refusal.empty()) return intake;

    // The size is checked again while reading: the file may grow meanwhile.
    std::string bytes;
    bytes.resize(static_cast<size_t>(status.st_size) + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > max_size) {
                intake.refusal = too_large(file_name, max_size);
                return intake;
            }
            // Doubled, but to no more than one byte past the limit, which
            // shows that the file is over it; bytes.size() is at least 1 and
            // at most max_size here, so nothing wraps.
            bytes.resize(bytes.size() + std::min<std::uintmax_t>(bytes.size(), max_size + 1 - bytes.size()));
        }
        ssize_t received = read(file.value, bytes.data() + filled, bytes.size() - filled);
        if (received < 0 && errno == EINTR) continue;
        if (received < 0) {
            intake.refusal = system_failure(file_name, "прочитати файл", errno);
            return intake;
        }
        if (received == 0) break;
        filled += static_cast<size_t>(received);
    }
    if (filled > max_size) {
        intake.refusal = too_large(file_name, max_size);
        return intake;
    }
    bytes.resize(filled);

    intake.taken = true;
    intake.had_lone_line_feed = has_lone_line_feed(bytes);
    intake.bytes = line_ends == LineEnds::crlf && intake.had_lone_line_feed ? with_crlf_line_ends(bytes) : std::move(bytes);
    return intake;
}

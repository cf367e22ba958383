// The answer file is classified with lstat, then opened with O_NOFOLLOW and
// O_NONBLOCK and checked again with fstat, so that a file swapped for a
// symlink or a FIFO between the two looks is still refused without a wait.
// The copy is made one read block at a time.
#include "answer_intake.h"

#include "system_reason.h"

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

// A refusal for what the file is, or jury's failure for the machine's
// trouble; the intake is not taken either way.
void refuse(AnswerIntake& intake, std::string_view name, std::string_view doing, int error) {
    if (is_machine_failure(error)) {
        intake.failure = std::string(name) + ": " + std::string(doing) + " не вдалося: " + system_reason(error);
    } else {
        intake.refusal = system_failure(name, doing, error);
    }
}

constexpr size_t block_size = 64 * 1024;

// The copy being written: runs of zero bytes are skipped over rather than
// written, so that the copy of a sparse answer stays sparse; its length is
// set at the end.
class SparseCopy {
public:
    explicit SparseCopy(int descriptor) : descriptor_(descriptor) {}

    // 0, or the system's error number.
    int append(std::string_view bytes) {
        if (bytes.find_first_not_of('\0') == std::string_view::npos) {
            length_ += bytes.size();
            return 0;
        }
        while (!bytes.empty()) {
            ssize_t written = pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(length_));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return errno;
            bytes.remove_prefix(static_cast<size_t>(written));
            length_ += static_cast<uint64_t>(written);
        }
        return 0;
    }

    int finish() { return ftruncate(descriptor_, static_cast<off_t>(length_)) == 0 ? 0 : errno; }

private:
    int descriptor_;
    uint64_t length_ = 0;
};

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

bool has_lone_line_feed(std::string_view bytes, char previous) {
    for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
        if ((at == 0 ? previous : bytes[at - 1]) != '\r') return true;
    }
    return false;
}

void append_with_crlf_line_ends(std::string_view block, char previous, std::string& converted) {
    for (char byte : block) {
        if (byte == '\n' && previous != '\r') converted += '\r';
        converted += byte;
        previous = byte;
    }
}

std::string with_crlf_line_ends(std::string_view bytes) {
    std::string converted;
    converted.reserve(bytes.size() + bytes.size() / 16);
    append_with_crlf_line_ends(bytes, '\0', converted);
    return converted;
}

AnswerIntake take_answer(const fs::path& contestant_folder, std::string_view file_name, std::uintmax_t max_size,
                         LineEnds line_ends, const fs::path& copy) {
    AnswerIntake intake;
    max_size = std::min(max_size, largest_max_size);
    struct stat folder_status;
    if (stat(contestant_folder.c_str(), &folder_status) != 0) {
        if (errno == ENOENT) intake.refusal = "немає теки учасника";
        else refuse(intake, "тека учасника", "відкрити", errno);
        return intake;
    }
    if (!S_ISDIR(folder_status.st_mode)) {
        intake.refusal = "шлях учасника не є текою";
        return intake;
    }

    const fs::path answer = contestant_folder / file_name;
    struct stat status;
    if (lstat(answer.c_str(), &status) != 0) {
        if (errno == ENOENT) intake.refusal = "немає файлу " + std::string(file_name);
        else refuse(intake, file_name, "знайти файл", errno);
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
        if (errno == ELOOP) intake.refusal = refusal_for_type(S_IFLNK, file_name);
        else refuse(intake, file_name, "відкрити файл", errno);
        return intake;
    }
    if (fstat(file.value, &status) != 0) {
        refuse(intake, file_name, "прочитати файл", errno);
        return intake;
    }
    if (intake.refusal = refusal_for_type(status.st_mode, file_name); !intake.refusal.empty()) return intake;

    Descriptor copied;
    copied.value = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (copied.value < 0) {
        intake.failure = "не вдалося записати копію " + std::string(file_name) + ": " + system_reason(errno);
        return intake;
    }
    SparseCopy writer(copied.value);

    // The size is checked again while reading: the file may grow meanwhile.
    std::string block(block_size, '\0');
    std::string converted;
    uint64_t length = 0;
    char previous = '\0';
    for (;;) {
        ssize_t received = read(file.value, block.data(), block.size());
        if (received < 0 && errno == EINTR) continue;
        if (received < 0) {
            refuse(intake, file_name, "прочитати файл", errno);
            return intake;
        }
        if (received == 0) break;
        length += static_cast<uint64_t>(received);
        if (length > max_size) {
            intake.refusal = too_large(file_name, max_size);
            return intake;
        }
        const std::string_view bytes(block.data(), static_cast<size_t>(received));
        intake.had_lone_line_feed = intake.had_lone_line_feed || has_lone_line_feed(bytes, previous);
        std::string_view to_write = bytes;
        if (line_ends == LineEnds::crlf) {
            converted.clear();
            append_with_crlf_line_ends(bytes, previous, converted);
            to_write = converted;
        }
        previous = bytes.back();
        if (int error = writer.append(to_write); error != 0) {
            intake.failure = "не вдалося записати копію " + std::string(file_name) + ": " + system_reason(error);
            return intake;
        }
    }
    if (int error = writer.finish(); error != 0) {
        intake.failure = "не вдалося записати копію " + std::string(file_name) + ": " + system_reason(error);
        return intake;
    }
    intake.taken = true;
    return intake;
}

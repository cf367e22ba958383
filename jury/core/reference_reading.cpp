// The layer's reading operations with offsets, and the line-end pass.
#include "reference_reading.h"

#include <cerrno>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_time_errors.h"
#include "system_reason.h"

namespace fs = std::filesystem;

// Moving an OpenReference leaves file_ null in the source, so a descriptor is closed by the object
// that ended up owning it, and not again once the layer has marked the file closed.
OpenReference::~OpenReference() {
    // A read-only descriptor: a failure to close loses nothing, so it is not
    // the layer's stopping close_file.
    if (file_ && file_->mode != FileMode::closed) ::close(file_->descriptor);
}

// The file must be open, since file_ is dereferenced unchecked. With 1000 bytes read from the
// system and 300 of them consumed, limit - position is 700 and the result is 300.
uint64_t OpenReference::offset() const {
    // The system's position is the end of the bytes buffered so far.
    off_t system_position = lseek(file_->descriptor, 0, SEEK_CUR);
    if (system_position < 0) return 0;
    return static_cast<uint64_t>(system_position) - (file_->limit - file_->position);
}

namespace {

// A reference is opened by the name its folder lists, so a name that leads
// nowhere is a symlink to nothing.
std::string open_failure_reason(int error) {
    return error == ENOENT ? "файлу немає (висяче посилання)" : system_reason(error);
}

// Reached after a regular file is ruled out. The mode comes from stat or fstat, which follow
// links, so a symlink is named by what it leads to.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "тека";
    if (S_ISFIFO(mode)) return "канал FIFO";
    if (S_ISSOCK(mode)) return "сокет";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "пристрій";
    return "не звичайний файл";
}

std::string not_a_file(mode_t mode) { return "на місці файлу стоїть " + kind_of(mode) + ", а не звичайний файл"; }

}  // namespace

OpenReference OpenReference::open(const fs::path& path, std::string& failure) {
    OpenReference reference;
    // Whatever stands at path is opened without waiting (a FIFO without a
    // writer, a device) and never as a controlling terminal, and then the
    // descriptor itself is looked at: what is read is what was looked at,
    // however the path changes meanwhile. The layer then reads the descriptor.
    int descriptor;
    // A signal can interrupt the open; that says nothing about the file, so it is tried again.
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        // Kept at once, because the stat below may overwrite errno.
        const int error = errno;
        struct stat status;
        // A socket cannot be opened at all: say what stands there.
        failure = stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)
                      ? not_a_file(status.st_mode)
                      : "не вдається прочитати: " + open_failure_reason(error);
        return reference;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        failure = "не вдається прочитати: " + open_failure_reason(errno);
        ::close(descriptor);
        return reference;
    }
    // A folder opens read-only without an error, so it is caught here and not by the failed open
    // above.
    if (!S_ISREG(status.st_mode)) {
        failure = not_a_file(status.st_mode);
        ::close(descriptor);
        return reference;
    }
    // Reads of a regular file never wait; the descriptor goes back to the
    // blocking reads the layer is written for.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<TextFile>();
    adopt_descriptor_for_reading(*file, descriptor);
    // A failed read now looks like the end of the file: an empty window. Loops that stop there
    // must look at read_failure afterwards to tell the two apart.
    file->reports_read_failure = true;
    file->read_failure = 0;
    reference.file_ = std::move(file);
    return reference;
}

bool copy_reference(const fs::path& from, const fs::path& to, std::string& failure) {
    OpenReference in = OpenReference::open(from, failure);
    if (!in.is_open()) return false;
    std::ofstream out(to, std::ios::binary);
    TextFile& file = in.file();
    // The raw windows are copied, so a 26 and what follows it are copied too. The loop ends at an
    // empty window or once a write has failed.
    for (BufferedBytes window = buffered_bytes(file); window.count != 0 && out; window = buffered_bytes(file)) {
        out.write(reinterpret_cast<const char*>(window.bytes), window.count);
        consume_bytes(file, window.count);
    }
    // Closing flushes what the stream still buffers, so the check of out below also sees a write
    // that fails this late.
    out.close();
    if (file.read_failure != 0) {
        const RunTimeErrorMeaning* meaning = find_run_time_error_meaning(file.read_failure);
        failure = "помилка читання файлу: " + std::string(meaning ? meaning->meaning : "збій пристрою");
        return false;
    }
    if (!out) {
        failure = "не вдається записати копію в тимчасову теку";
        return false;
    }
    return true;
}

std::optional<std::string> folder_failure(const fs::path& folder) {
    const std::string shown = "«" + printable(folder.string(), 200) + "»";
    struct stat status;
    // An empty name is settled before stat is called, so errno would hold nothing about it; ENOENT
    // stands in.
    if (folder.empty() || stat(folder.c_str(), &status) != 0) {
        const int error = folder.empty() ? ENOENT : errno;
        // ENOTDIR means that a part of the path before the last is not a folder, so the folder
        // asked for cannot exist either.
        if (error == ENOENT || error == ENOTDIR) return "теки " + shown + " немає";
        return "теку " + shown + " не вдається прочитати: " + system_reason(error);
    }
    if (!S_ISDIR(status.st_mode)) return shown + " не є текою";
    return std::nullopt;
}

// lstat looks at the link itself, which is why a dangling one counts. A failure of another kind,
// such as a parent folder that may not be searched, also gives false.
bool something_at(const fs::path& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// Keeps the last 20 bytes by dropping the oldest: after 25 calls bytes 6 to 25 remain and the cut
// is noted.
void LineExcerpt::add_before(char byte) {
    if (before_.size() == room) {
        before_.erase(0, 1);
        cut_before_ = true;
    }
    before_ += byte;
}

void LineExcerpt::add_after(char byte) {
    if (after_.size() < room) after_ += byte;
    else cut_after_ = true;
}

std::string LineExcerpt::quoted() const {
    return "«" + std::string(cut_before_ ? "…" : "") + printable(before_ + after_, 2 * room) + (cut_after_ ? "…" : "") + "»";
}

NumberRead read_number(OpenReference& reference) {
    IntegerToken token = read_integer_token(reference.file());
    NumberRead number;
    // The token is the last thing consumed, so its start is its length back: a 3-byte token that
    // ends at offset 10 starts at 7.
    number.offset = reference.offset() - token.length;
    number.found = token.found;
    if (!token.found) return number;
    number.converts = token.conversion.error_at == 0;
    number.value = token.conversion.value;
    // A token of exactly the longest length may also have ended there. A peek at the next byte
    // decides without consuming it, so a following read still gets it.
    number.split = token.length == longest_integer_token && peek_byte(reference.file()) > ' ';
    number.shown = printable(std::string_view(reinterpret_cast<const char*>(token.bytes), token.length));
    return number;
}

namespace {

// Consumes bytes up to the first of stop (a CR when stop_at_line_end, and
// always a 26) or the physical end; the offset of the first byte above 32
// passed over.
std::optional<uint64_t> pass_over_text(OpenReference& reference, bool stop_at_line_end) {
    std::optional<uint64_t> first_text;
    TextFile& file = reference.file();
    for (;;) {
        BufferedBytes window = buffered_bytes(file);
        if (window.count == 0) break;
        uint32_t i = 0;
        for (; i < window.count; ++i) {
            uint8_t byte = window.bytes[i];
            if (byte == end_of_text || (stop_at_line_end && byte == carriage_return)) break;
            // The window is not consumed until the loop ends, so offset() is still the place of
            // its first byte: a window at 4096 with i = 5 gives 4101.
            if (byte > ' ' && !first_text) first_text = reference.offset() + i;
        }
        // The stopping byte at i stays unread for the caller; i equal to the count means that the
        // window ran out and another is needed.
        consume_bytes(file, i);
        if (i < window.count) break;
    }
    return first_text;
}

}  // namespace

std::optional<uint64_t> skip_rest_of_line(OpenReference& reference) {
    // The pass stops before the CR, leaving the line end for skip_line to take.
    std::optional<uint64_t> first_text = pass_over_text(reference, true);
    skip_line(reference.file());
    return first_text;
}

// CRs are passed over, so text on later lines is found too. The pass runs on to the end of the
// text even after finding some, leaving no text to read.
std::optional<uint64_t> find_more_text(OpenReference& reference) { return pass_over_text(reference, false); }

LineEndScan scan_line_ends(OpenReference& reference, const std::vector<uint64_t>& offsets) {
    LineEndScan scan;
    scan.lines.reserve(offsets.size());
    size_t next_query = 0;
    uint64_t line = 1;
    uint64_t offset = 0;
    bool pending_carriage_return = false;  // the last byte was a CR: its line end is CR LF or a lone CR
    bool line_has_bytes = false;
    uint64_t lone_line_feeds = 0, first_lone_line_feed = 0;
    uint64_t lone_carriage_returns = 0, first_lone_carriage_return = 0;
    uint64_t last_byte_line = 1;
    bool text_mark_found = false;
    uint64_t text_mark_line = 0;
    bool bytes_after_mark = false;

    auto end_lone_carriage_return = [&] {
        if (lone_carriage_returns++ == 0) first_lone_carriage_return = line;
        ++line;
        pending_carriage_return = false;
        line_has_bytes = false;
    };

    TextFile& file = reference.file();
    for (;;) {
        BufferedBytes window = buffered_bytes(file);
        if (window.count == 0) break;
        uint32_t i = 0;
        for (; i < window.count; ++i, ++offset) {
            uint8_t byte = window.bytes[i];
            // Comes before the other checks, since this byte already belongs to the next line: a
            // query at its offset must get the new number, and a CR right before a 26 must still
            // be counted.
            if (pending_carriage_return && byte != line_feed) end_lone_carriage_return();
            if (byte == end_of_text) break;
            // A loop, because equal offsets may be asked about and each needs its own entry in
            // lines.
            while (next_query < offsets.size() && offsets[next_query] <= offset) {
                scan.lines.push_back(line);
                ++next_query;
            }
            last_byte_line = line;
            if (pending_carriage_return) {  // the LF of a CR LF
                pending_carriage_return = false;
                ++line;
                line_has_bytes = false;
            } else if (byte == carriage_return) {
                // The line is not advanced yet. The flag outlives the window, so a CR LF split
                // between two windows is still one line end.
                pending_carriage_return = true;
            } else if (byte == line_feed) {
                if (lone_line_feeds++ == 0) first_lone_line_feed = line;
                ++line;
                line_has_bytes = false;
            } else {
                line_has_bytes = true;
            }
        }
        consume_bytes(file, i);
        // Bytes left in the window mean that a 26 stopped the loop. It is consumed so that the
        // next window shows whether anything follows.
        if (i < window.count) {
            text_mark_found = true;
            text_mark_line = line;
            consume_bytes(file, 1);
            bytes_after_mark = buffered_bytes(file).count != 0;
            break;
        }
    }
    // A CR as the file's very last byte has no following byte to settle it in the loop.
    if (pending_carriage_return) end_lone_carriage_return();
    while (next_query < offsets.size()) {
        scan.lines.push_back(last_byte_line);
        ++next_query;
    }
    scan.last_line = last_byte_line;

    // One problem is reported per kind, at the first line that shows it, so the list is grouped by
    // kind and not sorted by line.
    if (lone_line_feeds > 0) {
        scan.problems.push_back({first_lone_line_feed,
                                 "рядок закінчується самим LF, а не CR LF (таких рядків у файлі: " +
                                     std::to_string(lone_line_feeds) +
                                     "); програми читають рядок до CR, тож LF для них — звичайний символ",
                                 true});
    }
    if (lone_carriage_returns > 0) {
        scan.problems.push_back({first_lone_carriage_return,
                                 "рядок закінчується самим CR, без LF (таких рядків у файлі: " +
                                     std::to_string(lone_carriage_returns) + ")",
                                 true});
    }
    // True when bytes follow the last line end, also when a 26 stops the text; an empty text gives
    // no problem.
    if (line_has_bytes) {
        scan.problems.push_back({line, "останній рядок не закінчується CR LF", true});
    }
    if (text_mark_found && bytes_after_mark) {
        scan.problems.push_back({text_mark_line,
                                 "байт 26 (кінець тексту) перед фізичним кінцем файлу: програми не читають нічого після нього"});
    }
    // The pass ended early here, so the line numbers and problems above cover just the bytes read
    // before the failure.
    if (file.read_failure != 0) {
        const RunTimeErrorMeaning* meaning = find_run_time_error_meaning(file.read_failure);
        scan.problems.push_back({0, "помилка читання файлу: " +
                                        std::string(meaning ? meaning->meaning : "збій пристрою") +
                                        "; програми зупинилися б тут з помилкою виконання " +
                                        std::to_string(file.read_failure)});
    }
    return scan;
}

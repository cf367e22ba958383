// The answer file is classified with lstat, then opened with O_NOFOLLOW and
// O_NONBLOCK and checked again with fstat, so that a file swapped for a
// symlink or a FIFO between the two looks is still refused without a wait.
// The copy is made one read block at a time, and a repair is made from it
// the same way, into a file renamed over it.
#include "answer_intake.h"

#include "saved_names.h"
#include "system_reason.h"
#include "visible_text.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Why a file of this type is not taken; "" for a regular file.
std::string refusal_for_type(mode_t mode, std::string_view name) {
    // The symbolic link case is reached with lstat's mode, or with the bare S_IFLNK that
    // take_answer passes when open reports ELOOP; fstat on the opened file describes the file
    // itself.
    std::string file(name);
    if (S_ISREG(mode)) return "";
    if (S_ISLNK(mode)) return file + " — символьне посилання, його не взято";
    if (S_ISDIR(mode)) return file + " — тека, а не файл";
    if (S_ISFIFO(mode)) return file + " — канал (FIFO), його не відкрито";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return file + " — файл пристрою, його не відкрито";
    if (S_ISSOCK(mode)) return file + " — сокет, його не відкрито";
    return file + " — не звичайний файл, його не взято";
}

// A lack of rights is told in words, since it can be put right in the contestant's folder; any
// other error keeps its number for the jury to look up.
std::string system_failure(std::string_view name, std::string_view doing, int error) {
    std::string text = std::string(name) + ": " + std::string(doing) + " не вдалося";
    if (error == EACCES || error == EPERM) return text + " (немає прав)";
    return text + " (помилка системи " + std::to_string(error) + ")";
}

// A refusal for what the file is, or jury's failure for the machine's
// trouble; the intake is not taken either way.
void refuse(AnswerIntake& intake, std::string_view name, std::string_view doing, int error) {
    // Exactly one of the two fields is filled. The caller returns straight afterwards, so taken is
    // never set on this path.
    if (is_machine_failure(error)) {
        intake.failure = std::string(name) + ": " + std::string(doing) + " не вдалося: " + system_reason(error);
    } else {
        intake.refusal = system_failure(name, doing, error);
    }
}

// This is also the grain at which zeros are noticed: a read's worth of bytes is skipped only when
// all of them are zero.
constexpr size_t block_size = 64 * 1024;

// The copy being written: runs of zero bytes are skipped over rather than
// written, so that the copy of a sparse answer stays sparse; its length is
// set at the end.
class SparseCopy {
public:
    // The descriptor is borrowed: a Descriptor in the calling function owns it and must outlive
    // the writer.
    explicit SparseCopy(int descriptor) : descriptor_(descriptor) {}

    // 0, or the system's error number.
    int append(std::string_view bytes) {
        // One non-zero byte makes the whole piece be written. A skipped piece only moves the
        // length on: after 65536 zero bytes, the next piece is written at offset 65536 and the gap
        // reads back as zeros. An empty piece also ends here and changes nothing.
        if (bytes.find_first_not_of('\0') == std::string_view::npos) {
            length_ += bytes.size();
            return 0;
        }
        while (!bytes.empty()) {
            // The offset is given explicitly because skipped zeros never move the descriptor's own
            // position; a plain write would close the gaps and shift everything after them.
            ssize_t written = pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(length_));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return errno;
            // A write may take only part of the bytes, so the rest is tried again from the new
            // length.
            bytes.remove_prefix(static_cast<size_t>(written));
            length_ += static_cast<uint64_t>(written);
        }
        return 0;
    }

    // Needed even after every append succeeded: zeros skipped at the end have left no trace in the
    // file yet. A copy of 131072 zero bytes is still empty until this call gives it its length.
    int finish() { return ftruncate(descriptor_, static_cast<off_t>(length_)) == 0 ? 0 : errno; }

private:
    int descriptor_;
    uint64_t length_ = 0;
};

std::string too_large(std::string_view name, std::uintmax_t max_size) {
    return std::string(name) + " більший за " + std::to_string(max_size) + " байтів (--max-size), його не скопійовано";
}

// Closes the descriptor on every early return of the functions below; -1 means that nothing is
// held, which is also what a failed open leaves.
struct Descriptor {
    int value = -1;
    ~Descriptor() {
        if (value >= 0) close(value);
    }
};

// The first bytes of what is judged, for the notes that look at its start.
constexpr size_t judged_start_kept = 128;

void keep_start(std::string& start, std::string_view bytes) {
    // Can be called for every block, as it stops adding at 128 bytes: with 100 bytes kept so far,
    // the next block gives at most 28. A short block gives what it has.
    if (start.size() < judged_start_kept) start.append(bytes.substr(0, judged_start_kept - start.size()));
}

// The repaired text of copy, made block by block into a file beside it and
// renamed over it; "" or jury's failure, in Ukrainian.
std::string repair_copy(const fs::path& copy, std::string_view file_name, const SavedForm& form, RepairPlan plan,
                        std::string& judged_start, LineEndBlanks& blanks) {
    // Callers pass errno as the argument, so it is read before the building of the message can
    // change it.
    const auto failed = [&](int error) {
        return "не вдалося виправити копію " + std::string(file_name) + ": " + system_reason(error);
    };
    Descriptor original;
    original.value = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (original.value < 0) return failed(errno);
    // The new file stands in the copy's own folder, so the rename at the end stays within one
    // directory and replaces the copy in one step.
    const fs::path repaired_path = copy.string() + ".repaired";
    Descriptor repaired;
    // With O_EXCL a file already standing under this name is an error rather than something to
    // overwrite.
    repaired.value = open(repaired_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (repaired.value < 0) return failed(errno);
    SparseCopy writer(repaired.value);
    TextRepair repair(form, plan);
    // Both results were filled by take_answer from the bytes before the repair. They start afresh
    // here so that later notes speak of the text that is judged: with a BOM dropped, for example,
    // the start no longer holds it.
    judged_start.clear();
    blanks = LineEndBlanks(answer_lines_looked_at);
    std::string block(block_size, '\0');
    std::string converted;
    for (;;) {
        ssize_t received = read(original.value, block.data(), block.size());
        if (received < 0 && errno == EINTR) continue;
        if (received < 0) return failed(errno);
        if (received == 0) break;
        // Emptied on each pass, so that only the current block's output is looked at and written.
        converted.clear();
        repair.add(std::string_view(block.data(), static_cast<size_t>(received)), converted);
        keep_start(judged_start, converted);
        blanks.add(converted);
        if (int error = writer.append(converted); error != 0) return failed(error);
    }
    // The length is set before the rename, so the file that takes the copy's place already has its
    // trailing zeros.
    if (int error = writer.finish(); error != 0) return failed(error);
    if (rename(repaired_path.c_str(), copy.c_str()) != 0) return failed(errno);
    return "";
}

}  // namespace

// The choice is what the jury asked for and the plan is what was really done; the notes compare
// the two. Their order is fixed: UTF-16, then BOM, then line ends.
std::vector<std::string> saved_form_notes(std::string_view file_name, const SavedForm& form, RepairChoice choice,
                                          RepairPlan plan) {
    const std::string name(file_name);
    std::vector<std::string> notes;
    if (form.form == TextForm::utf16_le || form.form == TextForm::utf16_be) {
        std::string note = name + " збережено в " + utf16_name(form);
        if (plan.from_utf16) {
            // The branches go from the repair made, to one not asked for, to one asked for but
            // impossible. The order matters: each later branch relies on the earlier ones having
            // been ruled out.
            note += ": перевірено копію, де кожен символ (усі вони ASCII) став одним байтом";
        } else if (!choice.utf16) {
            note += ", а програма перевірки читає байти й бачить 0 біля кожного символу (див. --repair utf16)";
        } else if (!form.whole_units) {
            note += ", але має непарну кількість байтів: точно перетворити його неможливо, перевірено як є";
        } else {
            // What remains is a repair that was asked for and not made although the byte count is
            // even, so the reason given is the first character outside ASCII. The longest code,
            // U+10FFFF, fits the buffer.
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(form.first_non_ascii));
            note += std::string(", але символ ") + code + " на місці " + std::to_string(form.first_non_ascii_at) +
                    " не є ASCII: точно перетворити його на байти неможливо, перевірено як є";
        }
        notes.push_back(note);
    }
    if (form.form == TextForm::utf8_bom) {
        notes.push_back(plan.drop_bom ? name + " починався з BOM (байти EF BB BF): перевірено копію без нього"
                                      : name + " починається з BOM (байти EF BB BF), які програма перевірки читає як "
                                               "перші символи (див. --repair bom)");
    }
    // Line ends are spoken of only when the judged copy is text of single bytes. UTF-16 left as it
    // is gets just its own note, while UTF-16 turned into bytes can get both.
    const bool byte_text = (form.form != TextForm::utf16_le && form.form != TextForm::utf16_be) || plan.from_utf16;
    if (byte_text && form.lone_line_feed) {
        notes.push_back(plan.to_crlf ? "рядки " + name + " закінчувалися самим LF: перевірено копію з кінцями CR LF"
                                     : "рядки " + name +
                                           " закінчуються самим LF, а програма перевірки чекає CR LF (див. --line-ends crlf)");
    }
    return notes;
}

// Looks for the first character of the first line that is not a, b or c in either case, and
// reports that one alone. An empty result means none was found in the part looked at.
std::string letters_note(std::string_view bytes) {
    // The BOM has its own note in saved_form_notes. Places are counted from after it, so the first
    // letter is place 1 with or without a BOM.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    constexpr size_t line_read = 100;
    // A character that starts before byte 100 ends by byte 103, or 106 with a BOM in front, so a
    // text cut at judged_start_kept cannot split it.
    for (size_t at = 0; at < bytes.size() && at < line_read;) {
        const char byte = bytes[at];
        if (byte == '\r' || byte == '\n' || byte == '\x1a') break;
        if ((byte >= 'a' && byte <= 'c') || (byte >= 'A' && byte <= 'C')) {
            ++at;
            continue;
        }
        // For an invalid byte just that byte is quoted, and no code point is given since there is
        // none.
        CodePoint point = decode_utf8_at(bytes, at);
        // Kept as it is: each writer of the notes makes it visible, once.
        std::string shown = "«" + std::string(bytes.substr(at, point.valid ? point.length : 1)) + "»";
        // The code tells look-alikes apart: in "ab" followed by a Cyrillic а, the loop stops at
        // byte 2 and reports place 3 with U+0430, though the letter looks like a Latin a.
        if (point.valid && point.value >= 0x80) {
            char code[16];
            std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(point.value));
            shown += code;
        }
        return "у відповіді є символ, відмінний від літер a, b, c (малих чи великих): " + shown + " на місці " +
               std::to_string(at + 1) + " (програма перевірки літер не перевіряє, оцінку не змінено)";
    }
    return "";
}

std::string line_end_blanks_note(std::string_view file_name, const LineEndBlanks& blanks, bool lines_are_tests,
                                 uint64_t lines_read) {
    std::vector<uint64_t> lines;
    for (uint64_t line : blanks.lines()) {
        if (line <= lines_read) lines.push_back(line);
    }
    if (lines.empty()) return "";
    constexpr size_t listed = 5;
    std::string list;
    for (size_t k = 0; k < lines.size() && k < listed; ++k) list += (k == 0 ? "" : ", ") + std::to_string(lines[k]);
    // Seven lines are shown as the first five and "та ще 2".
    if (lines.size() > listed) list += " та ще " + std::to_string(lines.size() - listed);
    // Singular or plural follows the full number of lines, not how many are listed. The choice
    // below by lines_are_tests changes only the wording.
    const bool one = lines.size() == 1;
    if (lines_are_tests) {
        return std::string(one ? "у кінці рядка тесту " : "у кінці рядків тестів ") + list + " " +
               std::string(file_name) + (one ? " є пропуск чи табуляція" : " є пропуски чи табуляції") +
               " (оцінку не змінено)";
    }
    return std::string(one ? "у кінці рядка " : "у кінці рядків ") + list + " " + std::string(file_name) +
           (one ? " є пропуск чи табуляція" : " є пропуски чи табуляції") + " (оцінку не змінено)";
}

// Every return before the end leaves a refusal (the answer's own trouble) or a failure (jury's),
// and taken is set only once the copy is complete. Notes may already be present in a refused
// intake, as the one on letter case is added early.
AnswerIntake take_answer(const fs::path& contestant_folder, std::string_view expected_name, std::uintmax_t max_size,
                         RepairChoice repair, const fs::path& copy) {
    AnswerIntake intake;
    // The cap applies to both size checks below, and the clamped figure is the one named in the
    // message.
    max_size = std::min(max_size, largest_max_size);
    struct stat folder_status;
    // Unlike the answer itself, the folder is looked at with stat, which follows a symbolic link:
    // a linked contestant folder is accepted if it leads to a folder.
    if (stat(contestant_folder.c_str(), &folder_status) != 0) {
        if (errno == ENOENT) intake.refusal = "немає теки учасника";
        else refuse(intake, "тека учасника", "відкрити", errno);
        return intake;
    }
    if (!S_ISDIR(folder_status.st_mode)) {
        intake.refusal = "шлях учасника не є текою";
        return intake;
    }

    const SavedName saved = find_saved_name(contestant_folder, expected_name);
    if (saved.found == SavedName::Found::none) {
        intake.refusal = missing_file_note(saved, expected_name, kept_name);
        return intake;
    }
    if (saved.found == SavedName::Found::other_case) {
        intake.notes.push_back(other_case_note(saved, expected_name, kept_name));
    }
    // What is refused is named as it stands in the folder.
    const std::string file_name = saved.name;
    const fs::path answer = contestant_folder / file_name;
    struct stat status;
    if (lstat(answer.c_str(), &status) != 0) {
        // The name was found a moment ago, so ENOENT here means the file went away in between; it
        // is reported as simply missing.
        if (errno == ENOENT) intake.refusal = "немає файлу " + std::string(expected_name);
        else refuse(intake, file_name, "знайти файл", errno);
        return intake;
    }
    // The type is settled before open, because opening a device or a FIFO can have an effect of
    // its own, and before the size, which tells the length of content only for a regular file.
    if (intake.refusal = refusal_for_type(status.st_mode, file_name); !intake.refusal.empty()) return intake;
    if (static_cast<std::uintmax_t>(status.st_size) > max_size) {
        intake.refusal = too_large(file_name, max_size);
        return intake;
    }

    Descriptor file;
    // O_NOCTTY keeps a terminal swapped in at this name from becoming jury's controlling terminal.
    // O_NONBLOCK makes no difference to the reads of a regular file.
    file.value = open(answer.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.value < 0) {
        // With O_NOFOLLOW, ELOOP is how open reports a link as the last part of the path, so the
        // jury reads the same words as when lstat sees one.
        if (errno == ELOOP) intake.refusal = refusal_for_type(S_IFLNK, file_name);
        else refuse(intake, file_name, "відкрити файл", errno);
        return intake;
    }
    if (fstat(file.value, &status) != 0) {
        refuse(intake, file_name, "прочитати файл", errno);
        return intake;
    }
    // This status belongs to the opened file, so whatever later happens to the name, the reads
    // below stay with the file checked here.
    if (intake.refusal = refusal_for_type(status.st_mode, file_name); !intake.refusal.empty()) return intake;

    Descriptor copied;
    // The copy must not exist yet: O_EXCL makes an existing file an error. Trouble with it is
    // always jury's failure, never a refusal, since the contestant's file has no part in it.
    copied.value = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (copied.value < 0) {
        intake.failure = "не вдалося записати копію " + std::string(file_name) + ": " + system_reason(errno);
        return intake;
    }
    SparseCopy writer(copied.value);

    // The size is checked again while reading: the file may grow meanwhile.
    // The scan takes each block as it comes.
    SavedFormScan scan;
    std::string block(block_size, '\0');
    uint64_t length = 0;
    for (;;) {
        ssize_t received = read(file.value, block.data(), block.size());
        if (received < 0 && errno == EINTR) continue;
        if (received < 0) {
            refuse(intake, file_name, "прочитати файл", errno);
            return intake;
        }
        if (received == 0) break;
        length += static_cast<uint64_t>(received);
        // Checked before the block is written, so the copy never grows past max_size.
        if (length > max_size) {
            intake.refusal = too_large(file_name, max_size);
            return intake;
        }
        const std::string_view bytes(block.data(), static_cast<size_t>(received));
        // All three look at the bytes as the contestant saved them. If a repair follows,
        // repair_copy fills the start and the blanks again from the repaired text, while the
        // scan's result still describes the original.
        scan.add(bytes);
        keep_start(intake.judged_start, bytes);
        intake.line_end_blanks.add(bytes);
        if (int error = writer.append(bytes); error != 0) {
            intake.failure = "не вдалося записати копію " + std::string(file_name) + ": " + system_reason(error);
            return intake;
        }
    }
    if (int error = writer.finish(); error != 0) {
        intake.failure = "не вдалося записати копію " + std::string(file_name) + ": " + system_reason(error);
        return intake;
    }

    // The plan waits for the whole file: a single character outside ASCII in the last block can
    // rule out the turning of UTF-16 into bytes.
    intake.form = scan.result();
    intake.repair = plan_repair(intake.form, repair);
    // Without changes the copy stays byte for byte what was read. Otherwise repair_copy opens it
    // again by its path; the writer has already set its full length, so reading stops where the
    // answer ends.
    if (intake.repair.changes()) {
        intake.failure = repair_copy(copy, file_name, intake.form, intake.repair, intake.judged_start,
                                     intake.line_end_blanks);
        if (!intake.failure.empty()) return intake;
    }
    // Done once, here, for whichever bytes were looked at last: repair_copy puts a new object in
    // place and leaves it unfinished.
    intake.line_end_blanks.finish();
    intake.taken = true;
    std::vector<std::string> form_notes = saved_form_notes(expected_name, intake.form, repair, intake.repair);
    // Added at the end, so a note on the letter case of the name stays first.
    intake.notes.insert(intake.notes.end(), form_notes.begin(), form_notes.end());
    return intake;
}

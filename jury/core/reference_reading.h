// Reading a jury's reference file the way the judging programs read it,
// through the text layer, while keeping the byte offset of what is found so
// that a problem can be shown at its line as a text editor counts lines.
//
// The layer ends a line at CR only; an editor also ends one at LF and at a
// lone CR. So the content is read with the layer's own operations, problems
// are noted at byte offsets, and one more streaming pass over the file's
// bytes (`scan_line_ends`) turns the offsets into editor lines and finds the
// line ends that are not CR LF. Nothing holds more than one read block of a
// file, whatever its size or the length of its lines.
#pragma once

#include "visible_text.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text_file.h"

// A reference file open for reading through the layer, its 128 KB buffer on
// the heap; a failed read ends its bytes and is kept in read_failure.
class OpenReference {
public:
    OpenReference() = default;
    OpenReference(OpenReference&&) = default;
    OpenReference& operator=(OpenReference&&) = default;
    ~OpenReference();

    TextFile& file() { return *file_; }
    bool is_open() const { return file_ != nullptr; }
    // Bytes of the file consumed so far.
    uint64_t offset() const;

    // Opens path when it is a regular file: opened without waiting and then
    // looked at through its descriptor, so that a FIFO or a device in a
    // file's place, even one swapped in at the last moment, is never waited
    // on. On failure the result is closed and failure says why, in the
    // jury's words.
    static OpenReference open(const std::filesystem::path& path, std::string& failure);

private:
    std::unique_ptr<TextFile> file_;
};

// Why folder cannot be read as a folder of references, in the jury's words
// ("теки «…» немає", "«…» не є текою"); none when it is a folder. An empty
// name is a folder given, and no folder has it.
std::optional<std::string> folder_failure(const std::filesystem::path& folder);

// Copies the reference file at from, byte for byte, to a new file to (in a
// scratch folder), opened as `OpenReference::open` opens it: whatever comes
// to stand at from meanwhile, nothing is waited on. false when it cannot be
// read or written whole; failure then says why.
bool copy_reference(const std::filesystem::path& from, const std::filesystem::path& to, std::string& failure);

// Whether anything at all stands at path (a dangling link included).
bool something_at(const std::filesystem::path& path);

// bytes of a file shown safely in a message: at most 40 of them.
inline std::string printable(std::string_view bytes, size_t limit = 40) { return visible_text(bytes, limit); }

// The bytes around one place of a line of any length, gathered as the line
// streams by: a few before the place and a few from it on, so that a message
// quotes the place itself and not the line's start.
class LineExcerpt {
public:
    void add_before(char byte);  // a byte before the place
    void add_after(char byte);   // a byte at the place or after it
    // Printable and quoted, "…" where the line goes on.
    std::string quoted() const;

private:
    static constexpr size_t room = 20;
    std::string before_, after_;
    bool cut_before_ = false, cut_after_ = false;
};

// One number as `read_integer` takes it.
struct NumberRead {
    bool found = false;      // false: the text ended first (the number reads as 0)
    bool converts = false;
    int32_t value = 0;
    uint64_t offset = 0;     // where the token starts (or where the text ended)
    bool split = false;      // the token filled 32 bytes and goes on: the rest is read as the next number
    std::string shown;       // the token, printable
};
NumberRead read_number(OpenReference& reference);

// skip_line, noting the offset of the first byte above 32 that it passes
// over unread.
std::optional<uint64_t> skip_rest_of_line(OpenReference& reference);

// The offset of the first byte above 32 before the end of the text (a 26 or
// the physical end), consuming up to it; none when only blanks are left.
std::optional<uint64_t> find_more_text(OpenReference& reference);

// A problem at a line (line 0: none applies), from the line-end pass.
struct LineProblem {
    uint64_t line;
    std::string message;
    bool about_line_ends = false;  // a line end that is not CR LF, as an editor reads bytes
};

struct LineEndScan {
    std::vector<uint64_t> lines;        // the editor line of each offset asked about, in the same order
    std::vector<LineProblem> problems;  // line ends that are not CR LF, a 26 before the physical end
    uint64_t last_line = 1;             // the editor line of the text's last byte
};

// offsets must be in ascending order. An offset at or past the end of the
// text gets the line of the text's last byte.
LineEndScan scan_line_ends(OpenReference& reference, const std::vector<uint64_t>& offsets);

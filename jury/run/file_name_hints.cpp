// The names are only ever shown in a note: nothing is opened by them.
#include "file_name_hints.h"

#include <algorithm>

#include "saved_names.h"
#include "visible_text.h"

namespace {

// A name met after the third is dropped, so the note shows the earliest ones.
constexpr size_t most_names = 3;
// Counted in bytes over the whole quoted text, folders included: 64 pass, 65 do not.
constexpr size_t longest_name = 64;

bool name_character(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_' ||
           byte == '-' || byte == '.' || byte == '/' || byte == '\\' || byte == ':';
}

bool letter(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

// A file's name as programs write one: name characters only, a base with a
// letter in it, and an extension of one to four letters and digits that
// begins with a letter ("sqroot.dat", "C:\\olymp\\input.txt"; not "%d.%d",
// "3.14" or "r").
bool looks_like_file_name(std::string_view text) {
    if (text.empty() || text.size() > longest_name) return false;
    // One space, percent sign or non-ASCII byte rejects the whole text, so a quoted message that
    // merely mentions a file is not taken for its name.
    if (!std::all_of(text.begin(), text.end(), name_character)) return false;
    const size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = text.substr(dot + 1);
    // The emptiness test must stay first, as front() on an empty view is undefined: "name." ends
    // here.
    if (extension.empty() || extension.size() > 4 || !letter(extension.front())) return false;
    const auto letter_or_digit = [](char byte) { return letter(byte) || (byte >= '0' && byte <= '9'); };
    // This also rejects a dot that belongs to a folder: "dir.d/x" gives the extension "d/x", whose
    // slash fails.
    if (!std::all_of(extension.begin(), extension.end(), letter_or_digit)) return false;
    const std::string_view base = text.substr(0, dot);
    return std::any_of(base.begin(), base.end(), letter);
}

// The last part of a path: a program that opens "C:\\olymp\\SQROOT.DAT" or
// "./SQROOT.DAT" still means the task's file.
std::string_view last_part(std::string_view name) {
    const size_t separator = name.find_last_of("/\\:");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// Gathers the accepted names in the order met, shared by both scans below. It keeps only a
// reference to the task's file list, so that vector must outlive it.
class Names {
public:
    explicit Names(const std::vector<std::string_view>& task_files) : task_files_(task_files) {}

    void add(std::string_view name) {
        if (names_.size() >= most_names || !looks_like_file_name(name)) return;
        for (std::string_view task_file : task_files_) {
            // Only the last part is compared, yet a name that is kept is stored with its path as
            // written.
            if (same_name_in_any_case(last_part(name), task_file)) return;
        }
        // Repeats are matched exactly, so "input.txt" and "INPUT.TXT" are both kept. The name is
        // copied, since the view points into the caller's text.
        if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.emplace_back(name);
    }
    // Moves the list out, so it is the last call on the object.
    std::vector<std::string> take() { return std::move(names_); }
    bool empty() const { return names_.empty(); }

private:
    const std::vector<std::string_view>& task_files_;
    std::vector<std::string> names_;
};

// Quoted texts after each of the markers: "No such file or directory:
// 'input.txt'" (Python), "... 'input.txt' ..." after "FileNotFoundError".
void add_named_in_errors(std::string_view text, Names& names) {
    for (std::string_view marker : {"No such file or directory: ", "FileNotFoundError: "}) {
        for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
            size_t open = at + marker.size();
            // The quote must follow the marker at once. In "FileNotFoundError: [Errno 2] No such
            // file or directory: 'input.txt'" the second marker meets "[" and is skipped, while
            // the first one finds the name.
            if (open >= text.size() || (text[open] != '\'' && text[open] != '"')) continue;
            const size_t close = text.find(text[open], open + 1);
            if (close == std::string_view::npos) continue;
            names.add(text.substr(open + 1, close - open - 1));
        }
    }
}

void add_quoted_in_source(std::string_view source, Names& names) {
    size_t line_start = 0;
    while (line_start < source.size()) {
        size_t line_end = source.find('\n', line_start);
        // A last line without a newline ends at the source's end; line_start then becomes size + 1
        // and the loop stops.
        if (line_end == std::string_view::npos) line_end = source.size();
        std::string_view line = source.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '#') continue;  // #include "x.h"
        for (size_t at = 0; at < line.size(); ++at) {
            if (line[at] != '\'' && line[at] != '"') continue;
            const size_t close = line.find(line[at], at + 1);
            // A quote left open on its line gives up the rest of that line only; pairing starts
            // afresh on the next.
            if (close == std::string_view::npos) break;
            names.add(line.substr(at + 1, close - at - 1));
            // The loop's ++at then steps past the closing quote, which would otherwise open a new
            // pair.
            at = close;
        }
    }
}

}  // namespace

std::vector<std::string> unknown_file_names(std::string_view source, std::string_view standard_error,
                                            const std::vector<std::string_view>& task_files) {
    Names names(task_files);
    add_named_in_errors(standard_error, names);
    // The source is a fallback: it is also read when the errors named nothing but the task's own
    // files, as add keeps none of those.
    if (names.empty()) add_quoted_in_source(source, names);
    return names.take();
}

std::string unknown_files_note(const std::vector<std::string>& names, const std::vector<std::string_view>& task_files) {
    if (names.empty()) return "";
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "«" : ", «") + visible_text(name) + "»";
    std::string files;
    for (size_t k = 0; k < task_files.size(); ++k) {
        // Three files read "A, B і C"; testing k == 0 first leaves a single file without a
        // separator.
        files += (k == 0 ? "" : k + 1 == task_files.size() ? " і " : ", ") + std::string(task_files[k]);
    }
    return std::string(names.size() == 1 ? "програма звертається до файлу " : "програма звертається до файлів ") +
           listed + ", а файли задачі — " + files;
}

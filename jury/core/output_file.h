// Writing one of jury's output files (a CSV or JSON table, a standings
// page, a spreadsheet): the bytes go to a hidden temporary file beside its
// place, which is then renamed over it. So the file at the name is only ever
// the old one or the whole new one, a symlink in its place is replaced and
// not followed, and every failure is told with the file's name and the
// system's reason.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why an output file could not be written at path, judged before any long
// work so that a mistyped name does not waste a run: its folder is missing,
// not a folder or not writable, or a folder stands at the name itself. None
// when it looks writable (the write itself may still fail).
std::optional<std::string> output_file_failure(const std::filesystem::path& path);

// An output file a command was asked for: the option that names it, and the
// file when the option was given.
struct RequestedOutput {
    std::string_view option;
    std::optional<std::filesystem::path> path;
};

// Why the outputs asked for cannot be written, checked in their order before
// any long work: an empty name, a file inside one of read_folders (where it
// could take the place of a contestant's or the jury's own file; the refusal
// calls that folder "у <folder_kind> <folder>"), a file that
// output_file_failure refuses, or two options naming the same file. None
// when all of them look writable.
std::optional<std::string> requested_outputs_failure(const std::vector<RequestedOutput>& outputs,
                                                     const std::vector<std::filesystem::path>& read_folders,
                                                     std::string_view folder_kind);

struct OutputWrite {
    bool written = false;
    std::string failure;  // not written: why, in Ukrainian, naming the file; "" when it was stopped
};

// What becomes of a file already at the name: replaced, or kept, with the
// write failing (the rename itself refuses to replace it, so a file that
// came to stand there meanwhile is kept too).
enum class ExistingFile { replaced, kept };

// stopped is asked just before the rename: when it says yes (an interruption
// came meanwhile), nothing is put in the file's place.
OutputWrite write_output_file(const std::filesystem::path& path, std::string_view bytes,
                              const std::function<bool()>& stopped = {},
                              ExistingFile existing = ExistingFile::replaced);

// An output file asked for by option, its bytes made whole before any is
// written.
struct MadeOutput {
    std::string_view option;  // --csv, --json, --html, --xlsx
    std::filesystem::path path;
    std::string bytes;
};

// Writes every file in turn with write_output_file, going on to the next
// after one fails; tell is given each failure as it comes. False when one
// could not be written: jury's own failure. A file that stopped keeps out of
// its place is no failure.
bool write_made_outputs(const std::vector<MadeOutput>& outputs, const std::function<bool()>& stopped,
                        const std::function<void(const std::string&)>& tell);

// True when file lies in folder or below it; both already made absolute and
// canonical. Output files are never put inside a folder jury reads.
bool is_inside(const std::filesystem::path& file, const std::filesystem::path& folder);

// 0 when the whole of bytes is in the file (made or emptied first), else the
// system's error number: a scratch folder's copies, not an output file.
int write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Writing the files jury is asked for (--csv, --json and the contest's
// pages): every one is first written whole to a hidden temporary file beside
// its place and then renamed over it, so that a run stopped midway never
// leaves half a file, and a symlink in its place is replaced, not followed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Why the system refused, in the jury's words.
std::string system_reason(int error);

// 0 when the whole of bytes is in the file (made or emptied first), else the
// system's error number.
int write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// True when file lies in folder or below it; both already made absolute
// and canonical.
bool is_inside(const std::filesystem::path& file, const std::filesystem::path& folder);

// A new, empty temporary file beside target, in the same folder so that the
// rename stays on one file system; none when it cannot be made.
std::optional<std::filesystem::path> temporary_beside(const std::filesystem::path& target);

// The temporary file made readable by all and renamed to target; removed
// when that fails.
bool move_into_place(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Both steps at once: text in a temporary file, renamed to path.
bool write_output_file(const std::filesystem::path& path, std::string_view text);

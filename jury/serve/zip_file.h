// The one file of a submission's zip archive, as the Contest API carries
// it, read and written with libzip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ZippedFile {
    std::string name;
    std::string bytes;
};

// The archive's only file, when it holds exactly one (folders aside) of at
// most limit bytes; else none, and failure in Ukrainian.
std::optional<ZippedFile> only_file_of_zip(const std::string& archive, std::uintmax_t limit, std::string& failure);
// An archive holding the one file; "" when it cannot be made.
std::string zip_of(const ZippedFile& file);

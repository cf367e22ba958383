// Scratch folders made with mkdtemp (mode 0700), removed recursively.
#include "scratch_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    const char* temporary = std::getenv("TMPDIR");
    fs::path base = (temporary != nullptr && temporary[0] == '/') ? fs::path(temporary) : fs::path("/tmp");
    std::string pattern = (base / "jury-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw fs::filesystem_error("cannot make a scratch folder", base, std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

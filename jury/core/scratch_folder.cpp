// Scratch folders made with mkdtemp (mode 0700), removed recursively.
#include "scratch_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    const char* temporary = std::getenv("TMPDIR");
    fs::path base = (temporary != nullptr && temporary[0] == '/') ? fs::path(temporary) : fs::path("/tmp");
    std::string pattern = (base / "jury-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw fs::filesystem_error("cannot make a scratch folder", base, std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
    recorded_.emplace(path_);
}

ScratchFolder::~ScratchFolder() {
    // The removal opens each folder it empties. When jury is out of file
    // descriptors (the very failure that may be ending the run), the other
    // judging threads are winding down and giving theirs back, so it tries
    // again for a while rather than leave the folder behind.
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::error_code error;
        fs::remove_all(path_, error);
        if (!error || (error.value() != EMFILE && error.value() != ENFILE && error.value() != ENOMEM)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

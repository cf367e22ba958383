// The folder is read once, with its entries' names only: nothing found is
// opened here, so a FIFO or a device under a near name is never waited on.
#include "saved_names.h"

#include <algorithm>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A note names a few files; a folder with many near names gets a count.
constexpr size_t names_listed = 5;

// With seven names the first five are quoted and " та ще 2" follows; an empty list gives an empty
// string.
std::string listed(const std::vector<std::string>& names, ShowName show) {
    std::string text;
    for (size_t k = 0; k < names.size() && k < names_listed; ++k) {
        if (k > 0) text += ", ";
        text += "«" + show(names[k]) + "»";
    }
    if (names.size() > names_listed) text += " та ще " + std::to_string(names.size() - names_listed);
    return text;
}

}  // namespace

// The expected name with more after it ("SQROOT.SOL.txt"), or a second copy
// as browsers and Windows name it, more before its extension
// ("SQROOT (2).SOL", "ABC - Copy.sol").
bool longer_name_of(std::string_view name, std::string_view expected) {
    // Beyond ruling out equal names, this keeps the substr calls below in range: name is longer
    // than stem and extension together, so the subtraction can't wrap and the two compared parts
    // can't overlap.
    if (name.size() <= expected.size()) return false;
    if (same_name_in_any_case(name.substr(0, expected.size()), expected)) return true;
    const size_t dot = expected.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view stem = expected.substr(0, dot), extension = expected.substr(dot);
    // For "SQROOT (2).SOL" against "SQROOT.SOL", the first 6 bytes match the stem and the last 4
    // match ".SOL"; whatever lies between is not looked at.
    return same_name_in_any_case(name.substr(0, stem.size()), stem) &&
           same_name_in_any_case(name.substr(name.size() - extension.size()), extension);
}

// Plain range checks rather than tolower, which depends on the locale and is undefined for
// negative char values, as bytes of UTF-8 letters can be.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = lower_ascii(c);
    return lower;
}

bool same_name_in_any_case(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since std::equal takes no end for b and would read past a
    // shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

SavedName find_saved_name(const fs::path& folder, std::string_view expected) {
    SavedName found;
    struct stat status;
    // lstat doesn't follow links, so even a dangling symlink counts as the exact name.
    if (lstat((folder / expected).c_str(), &status) == 0) {
        found.found = SavedName::Found::exact;
        found.name = expected;
        return found;
    }
    std::vector<std::string> other_cases;
    std::error_code error;
    // The error_code overloads keep an unreadable folder from throwing: the loop stops, and names
    // gathered before the error still count.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (same_name_in_any_case(name, expected)) {
            other_cases.push_back(name);
        } else if (longer_name_of(name, expected)) {
            found.longer.push_back(name);
        }
    }
    // Directory order is unspecified; sorting makes the same folder give the same note each time.
    std::sort(other_cases.begin(), other_cases.end());
    std::sort(found.longer.begin(), found.longer.end());
    // Only a single candidate is taken. With none or several, found stays none and the lists are
    // left for the note.
    if (other_cases.size() == 1) {
        found.found = SavedName::Found::other_case;
        found.name = other_cases.front();
        found.longer.clear();
    } else {
        found.other_cases = std::move(other_cases);
    }
    return found;
}

std::string kept_name(std::string_view name) { return std::string(name); }

std::string other_case_note(const SavedName& found, std::string_view expected, ShowName show) {
    return "взято файл «" + show(found.name) + "»: файлу " + std::string(expected) +
           " немає, а ця назва відрізняється від нього лише регістром літер";
}

std::string names_not_taken(const SavedName& found, ShowName show) {
    std::string text;
    // Each part starts with "; " so it can follow a sentence already begun, and both parts may
    // appear together.
    if (!found.other_cases.empty()) {
        text += "; файли " + listed(found.other_cases, show) +
                " відрізняються від цієї назви лише регістром літер, і з кількох жоден не взято";
    }
    if (found.longer.size() == 1) {
        text += "; файл " + listed(found.longer, show) + " має довшу назву, його не взято";
    } else if (!found.longer.empty()) {
        text += "; файли " + listed(found.longer, show) + " мають довші назви, їх не взято";
    }
    return text;
}

std::string missing_file_note(const SavedName& found, std::string_view expected, ShowName show) {
    return "немає файлу " + std::string(expected) + names_not_taken(found, show);
}

// Finding the file a person meant by one of the fixed names (SQROOT.SOL,
// DETAILS.ORI, ...). The judging programs come from a platform where file
// names are read in any case, so a contestant's "sqroot.sol" is the answer
// they handed in there; on Linux only the exact name opens. Here the exact
// name comes first; failing it, the one file whose name differs only in the
// case of its letters. Names that begin with the expected one and go on
// ("SQROOT.SOL.txt", "SQROOT.SOL (1)"), and a browser's second copy
// ("SQROOT (1).SOL"), are never taken, but named, so that a
// missing file is not reported where one is plainly meant.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct SavedName {
    enum class Found { exact, other_case, none };
    Found found = Found::none;
    std::string name;                      // exact, other_case: the name to open in the folder
    std::vector<std::string> other_cases;  // none: two or more names differing only in case, so none taken
    std::vector<std::string> longer;       // none: names that begin with the expected one and go on
};

// Anything at all at the exact name (a symlink, a folder) is that name's;
// the folder is listed only when nothing is there. Names in the lists are
// sorted, byte for byte as the folder holds them.
SavedName find_saved_name(const std::filesystem::path& folder, std::string_view expected);

// name goes on from expected, or is a second copy of it ("ABC (1).SOL").
bool longer_name_of(std::string_view name, std::string_view expected);

// Equal when letters A-Z and a-z are taken alike; other bytes as they are.
bool same_name_in_any_case(std::string_view a, std::string_view b);

// The letters A-Z made a-z (or a-z made A-Z); other bytes as they are: the
// case a name is written in on the contestants' systems.
char lower_ascii(char c);
char upper_ascii(char c);
std::string lower_ascii(std::string_view text);

// The notes, in Ukrainian, each name passed through show (which makes it
// printable where the note is printed as it is, or keeps it as it is where
// the note's writer makes it safe).
using ShowName = std::string (*)(std::string_view);
std::string kept_name(std::string_view name);

// other_case: which name was taken instead of expected.
std::string other_case_note(const SavedName& found, std::string_view expected, ShowName show);
// none: "немає файлу X", with the names that were not taken and why.
std::string missing_file_note(const SavedName& found, std::string_view expected, ShowName show);
// none: only the part after "немає файлу X" ("" when nothing was found).
std::string names_not_taken(const SavedName& found, ShowName show);

// What a program is told it went looking for: names from its error text
// first, else the quoted names in its source that look like a file's; never
// the task's own files in any case, never a format or a header.
#include <gtest/gtest.h>

#include <fstream>

#include "file_name_hints.h"
#include "program_image.h"
#include "scratch_folder.h"

namespace {

const std::vector<std::string_view> sqroot_files = {"SQROOT.DAT", "SQROOT.SOL"};

TEST(FileNameHints, NamesOnlyTheFilesTheTaskDoesNotHave) {
    struct Case {
        std::string source, standard_error;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"assign(f, 'sqroot.in'); assign(g, 'Sqroot.Sol');", "", {"sqroot.in"}},
        {"fopen(\"c:\\\\olymp\\\\SQROOT.DAT\", \"r\"); fopen(\"./sqroot.sol\", \"w\");", "", {}},
        {"#include \"mine.h\"\nprintf(\"%d.%d\", a, b); x = '3.14'; fopen(\"input.txt\", \"r\");", "", {"input.txt"}},
        {"open('a.txt'); open('b.txt'); open('a.txt'); open('c.txt'); open('d.txt')", "", {"a.txt", "b.txt", "c.txt"}},
        // The error text says which open failed; the source's other names
        // are then left out.
        {"open('x.dat'); open('y.dat')", "FileNotFoundError: [Errno 2] No such file or directory: 'y.dat'\n", {"y.dat"}},
        {"s = 'it''s'; t = \"unclosed", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unknown_file_names(c.source, c.standard_error, sqroot_files), c.names) << c.source;
    }
    EXPECT_EQ(unknown_files_note({"sqroot.in"}, sqroot_files),
              "програма звертається до файлу «sqroot.in», а файли задачі — SQROOT.DAT і SQROOT.SOL");
    EXPECT_EQ(unknown_files_note({}, sqroot_files), "");
}

TEST(ProgramImage, IsReadOnlyFromAWholeElfFile) {
    ScratchFolder folder;
    const auto written = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder.path() / name, std::ios::binary) << bytes;
        return folder.path() / name;
    };
    EXPECT_EQ(loaded_image_bytes(written("script", "#!/bin/sh\necho 1\n")), std::nullopt);
    EXPECT_EQ(loaded_image_bytes(written("cut", std::string("\x7f" "ELF\x02\x01\x01", 7))), std::nullopt);
    EXPECT_EQ(loaded_image_bytes(folder.path() / "missing"), std::nullopt);
    // The test program itself: its segments hold at least its own code.
    std::optional<std::uint64_t> own = loaded_image_bytes(std::filesystem::read_symlink("/proc/self/exe"));
    ASSERT_TRUE(own.has_value());
    EXPECT_GT(*own, 4096u);
}

}  // namespace

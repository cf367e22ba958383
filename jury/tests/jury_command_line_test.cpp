// jury's command line end to end: an argument given as an empty string is
// still given, and reaches its command as such instead of standing for the
// argument left out (the current folder, no output file); an unknown option
// is named as one; output that cannot be written is no success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jury_run.h"
#include "program_run.h"

#if !defined(JURY_PATH) || !defined(JURY_EXAMPLES_DIR)
#error "JURY_PATH must name the jury binary, JURY_EXAMPLES_DIR the examples folder"
#endif

namespace {

namespace fs = std::filesystem;

const std::string jury = JURY_PATH;

// The current folder holds good references, so a command that took "" for
// "no folder given" would succeed there.
TEST(CommandLine, AnEmptyFolderIsAFolderGivenNotTheCurrentOne) {
    const std::string work = make_scratch_folder();
    const std::string examples = JURY_EXAMPLES_DIR;
    for (const char* file : {"sqroot/reference/SQROOT.DAT", "sqroot/reference/SQROOT.ORI", "details/reference/DETAILS.ORI"}) {
        fs::copy_file(examples + "/" + file, fs::path(work) / fs::path(file).filename());
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"check"}, {"solve", "sqroot"}, {"solve", "details"}}) {
        SCOPED_TRACE(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""));
        JuryRun as_current = run_program(jury, arguments, work);
        EXPECT_EQ(as_current.exit_code, 0) << as_current.standard_error;
        std::vector<std::string> with_empty = arguments;
        with_empty.push_back("");
        JuryRun as_empty = run_program(jury, with_empty, work);
        EXPECT_EQ(as_empty.exit_code, 2) << as_empty.standard_error;
        EXPECT_EQ(as_empty.standard_output, "");
    }
}

TEST(CommandLine, AnUnknownOptionIsNamed) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"check", "--bogus"}, {"judge", "abc", ".", ".", "--bogus"}}) {
        JuryRun run = run_program(jury, arguments, make_scratch_folder());
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.standard_error, "jury: невідомий параметр: --bogus (довідка: jury --help)\n");
    }
}

// A full disk under the answer file or the help: exit 2 and a line that says
// so, not exit 0 with the output cut short.
TEST(CommandLine, OutputThatCannotBeWrittenIsNoSuccess) {
    for (const char* command : {"solve abc", "--help", "--version"}) {
        SCOPED_TRACE(command);
        JuryRun run = run_program("/bin/sh", {"-c", "exec \"$0\" " + std::string(command) + " >/dev/full", jury},
                                  make_scratch_folder());
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.standard_error, "jury: не вдалося записати стандартний вивід\n");
    }
}

}  // namespace

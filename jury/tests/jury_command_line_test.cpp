// jury's command line end to end: an argument given as an empty string is
// still given, and reaches its command as such instead of standing for the
// argument left out (the current folder, no output file); an unknown option
// is named as one; output that cannot be written is no success; every
// command's help names its arguments as jury --help does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "jury_run.h"
#include "program_run.h"

#if !defined(JURY_PATH) || !defined(JURY_EXAMPLES_DIR)
#error "JURY_PATH must name the jury binary, JURY_EXAMPLES_DIR the examples folder"
#endif

namespace {

namespace fs = std::filesystem;

// The current folder holds good references, so a command that took "" for
// "no folder given" would succeed there.
TEST(CommandLine, AnEmptyFolderIsAFolderGivenNotTheCurrentOne) {
    const std::string work = make_scratch_folder();
    const std::string examples = JURY_EXAMPLES_DIR;
    for (const char* file : {"contest/sqroot/SQROOT.DAT", "contest/sqroot/SQROOT.ORI", "contest/details/DETAILS.ORI"}) {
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

// A usage error names the option it is about and points to the help of the
// command it was given to.
TEST(CommandLine, AUsageErrorNamesItsOptionAndTheCommandsOwnHelp) {
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
    };
    const Case cases[] = {
        {{"--bogus"}, "невідомий параметр або команда: --bogus (довідка: jury --help)"},
        {{"check", "--bogus"}, "невідомий параметр: --bogus (довідка: jury check --help)"},
        {{"judge", "abc", ".", ".", "--bogus"}, "невідомий параметр: --bogus (довідка: jury judge --help)"},
        {{"contest", ".", "--time-limit", "0"},
         "параметр --time-limit: «0» не є додатним числом (довідка: jury contest --help)"},
        {{"judge", "sqroot", ".", ".", "--line-ends", "x"},
         "параметр --line-ends: невідомий спосіб «x»: має бути as-is, crlf (довідка: jury judge --help)"},
        {{"run", "sqroot", ".", ".", "--memory-limit", "0"},
         "--memory-limit «0»: має бути ціле число МіБ від 1 до 65536 (довідка: jury run --help)"},
        {{"contest"}, "бракує аргументу ТЕКА_ЗМАГАННЯ (довідка: jury contest --help)"},
    };
    for (const Case& each : cases) {
        JuryRun run = run_program(jury, each.arguments, make_scratch_folder());
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.standard_error, "jury: " + each.said + "\n");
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

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The commands of jury --help's "Команди:" section, so a command added later
// is held to the same wording without a change here.
std::vector<std::string> listed_commands(const std::string& help) {
    std::vector<std::string> commands;
    bool in_section = false;
    for (const std::string& line : lines_of(help)) {
        if (line == "Команди:") {
            in_section = true;
        } else if (in_section && line.starts_with("  ")) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            commands.push_back(command);
        } else if (in_section) {
            break;
        }
    }
    return commands;
}

// A command's usage line, "Використання: jury C [ПАРАМЕТРИ] ARGUMENTS", has
// the same arguments as its line "  jury C ARGUMENTS" in jury --help; the
// arguments are named in Cyrillic capitals, and each required one says so in
// jury's own words instead of CLI11's label.
TEST(CommandLine, EveryCommandsHelpNamesItsArgumentsAsJuryHelpDoes) {
    const JuryRun overview = run_program(jury, {"--help"}, make_scratch_folder());
    ASSERT_EQ(overview.exit_code, 0);
    const std::vector<std::string> commands = listed_commands(overview.standard_output);
    ASSERT_GE(commands.size(), 3u) << overview.standard_output;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const JuryRun help = run_program(jury, {command, "--help"}, make_scratch_folder());
        ASSERT_EQ(help.exit_code, 0);
        const std::vector<std::string> lines = lines_of(help.standard_output);
        ASSERT_GE(lines.size(), 2u);
        const std::string usage_start = "Використання: jury " + command + " [ПАРАМЕТРИ]";
        ASSERT_TRUE(lines[1].starts_with(usage_start)) << lines[1];
        const std::string arguments = lines[1].substr(usage_start.size());
        const std::string overview_line = "  jury " + command + arguments + "\n";
        EXPECT_NE(overview.standard_output.find(overview_line), std::string::npos)
            << "no line \"" << overview_line << "\" in jury --help";
        for (char byte : arguments) EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(byte))) << arguments;
        EXPECT_EQ(help.standard_output.find("REQUIRED"), std::string::npos);
        EXPECT_EQ(help.standard_output.find("обов'язков"), std::string::npos);
        // An argument without brackets in the usage line is required; its
        // entry may wrap onto lines that start with spaces.
        std::vector<std::pair<std::string, std::string>> entries;
        bool in_arguments = false;
        for (const std::string& line : lines) {
            if (line == "Аргументи:") {
                in_arguments = true;
            } else if (in_arguments && line.empty()) {
                break;
            } else if (in_arguments && line.starts_with("   ") && !entries.empty()) {
                entries.back().second += line;
            } else if (in_arguments) {
                std::istringstream words(line);
                std::string name, rest;
                words >> name;
                std::getline(words, rest);
                entries.emplace_back(name, rest);
            }
        }
        EXPECT_EQ(entries.empty(), arguments.empty()) << help.standard_output;
        for (const auto& [name, text] : entries) {
            EXPECT_NE(arguments.find(name), std::string::npos) << name;
            const bool optional = arguments.find("[" + name + "]") != std::string::npos;
            EXPECT_EQ(text.find("(треба вказати") == std::string::npos, optional) << name << text;
        }
    }
}

}  // namespace

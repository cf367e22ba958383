// The judging programs' command line as a jury meets it: each built program
// in a scratch folder holding its own files (for root_solver a SQROOT.SOL
// too, which a run would overwrite). --help and --version answer on standard
// output with exit code 0, anything else is refused with exit code 64, and
// either way every file of the folder keeps its bytes and its time of last
// change, and a terminal sees nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_run.h"
#include "run_time_errors.h"

namespace {

struct ProgramCase {
    const char* name;
    std::string path;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<int> error_numbers;  // every run-time error number the program can meet
};

const std::vector<ProgramCase>& program_cases() {
    static const std::vector<ProgramCase> cases = {
        {"root_solver", ROOT_SOLVER_PATH,
         {{"SQROOT.DAT", "2\r\n2\r\n3\r\n10\r\n0\r\n"}, {"SQROOT.SOL", "a contestant's answer\r\n"}},
         {2, 3, 4, 5, 101, 106, 150, 162, 203, 215}},
        {"root_checker", ROOT_CHECKER_PATH,
         {{"SQROOT.ORI", "1\r\n10\r\n1.414\r\n"}, {"SQROOT.SOL", "1.414\r\n"}},
         {2, 3, 4, 5, 106, 162, 201, 215}},
        {"details_checker", DETAILS_CHECKER_PATH,
         {{"DETAILS.ORI", "1\r\n1 5 10\r\n5\r\n"}, {"DETAILS.SOL", "1\r\n5\r\n"}},
         {2, 3, 4, 5, 106, 162}},
        {"abc_checker", ABC_CHECKER_PATH, {{"ABC.SOL", "abc\r\n"}}, {2, 3, 4, 5, 162}},
    };
    return cases;
}

// What a folder holds: each entry's bytes and time of last change.
struct FolderEntry {
    std::string bytes;
    std::filesystem::file_time_type changed;
    bool operator==(const FolderEntry&) const = default;
};
using FolderState = std::map<std::string, FolderEntry>;

FolderState state_of(const std::string& folder) {
    FolderState state;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        state[name] = FolderEntry{read_file(folder, name), entry.last_write_time()};
    }
    return state;
}

// A folder of the program's files, made so that a run that rewrote a file,
// even with the same bytes, would show in its time of last change.
std::string folder_with_files(const ProgramCase& program) {
    const std::string folder = make_scratch_folder();
    for (const auto& [name, bytes] : program.files) {
        write_file(folder, name, bytes);
        std::filesystem::last_write_time(std::filesystem::path(folder) / name,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    return folder;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

size_t columns_of(const std::string& line) {
    size_t columns = 0;
    for (unsigned char byte : line) {
        if ((byte & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

void PrintTo(const ProgramCase& program, std::ostream* out) { *out << program.name; }

class EachProgram : public testing::TestWithParam<ProgramCase> {};

std::string program_name(const testing::TestParamInfo<ProgramCase>& info) { return info.param.name; }

TEST_P(EachProgram, HelpAnswersOnStandardOutputAndLeavesTheFolderAsItWas) {
    const ProgramCase& program = GetParam();
    const std::string folder = folder_with_files(program);
    const FolderState before = state_of(folder);

    const ProgramRun run = run_without_terminal(program.path, folder, {"--help"});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(state_of(folder), before);
    for (const char* section : {"Кінці рядків:\n", "Обмеження:\n", "Коди завершення:\n",
                                "Номери помилок виконання:\n", "Параметри:\n"}) {
        EXPECT_NE(run.standard_output.find(section), std::string::npos) << section;
    }
    for (const auto& [name, bytes] : program.files) {
        EXPECT_NE(run.standard_output.find(name), std::string::npos) << name;
    }
    for (const std::string& line : lines_of(run.standard_output)) {
        EXPECT_LE(columns_of(line), 78u) << line;
    }
}

// The names of the other programs and of the files only they use: what
// the usual causes in this program's help must not mention.
std::vector<std::string> foreign_names(const ProgramCase& program) {
    std::vector<std::string> names;
    for (const ProgramCase& other : program_cases()) {
        if (other.name == program.name) continue;
        names.push_back(other.name);
        for (const auto& [file, bytes] : other.files) {
            bool own = false;
            for (const auto& [own_file, own_bytes] : program.files) own = own || own_file == file;
            if (!own) names.push_back(file);
        }
    }
    return names;
}

// Every number the program can stop with has its line, with the meaning
// from the shared table, in the section of error numbers, and no other
// number is there. The causes are the program's own: no other program's
// name and no file that only other programs use.
TEST_P(EachProgram, HelpNamesEachErrorNumberTheProgramCanMeetWithItsMeaning) {
    const ProgramCase& program = GetParam();
    const ProgramRun run = run_without_terminal(program.path, make_scratch_folder(), {"--help"});
    const std::string& help = run.standard_output;
    const size_t section = help.find("Номери помилок виконання:\n");
    ASSERT_NE(section, std::string::npos);
    const size_t section_end = help.find("\n\n", section);
    const std::string section_text = help.substr(section, section_end - section);
    for (const std::string& name : foreign_names(program)) {
        EXPECT_EQ(section_text.find(name), std::string::npos) << name << " in\n" << section_text;
    }

    std::vector<int> listed;
    for (const std::string& line : lines_of(section_text)) {
        if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && std::isdigit(static_cast<unsigned char>(line[2]))) {
            const int number = std::stoi(line.substr(2));
            listed.push_back(number);
            const RunTimeErrorMeaning* meaning = find_run_time_error_meaning(number);
            ASSERT_NE(meaning, nullptr) << number;
            EXPECT_NE(line.find(meaning->meaning), std::string::npos) << line;
        }
    }
    EXPECT_EQ(listed, program.error_numbers);
}

TEST_P(EachProgram, VersionNamesTheProgramAndThePackageVersion) {
    const ProgramCase& program = GetParam();
    const std::string folder = folder_with_files(program);
    const FolderState before = state_of(folder);

    const ProgramRun run = run_without_terminal(program.path, folder, {"--version"});

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_output, std::string(program.name) + " " PACKAGE_VERSION "\n");
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(state_of(folder), before);
}

// Help or version text that cannot be written is a failure, never exit
// code 0: a full device, and a standard output closed before the start.
TEST_P(EachProgram, OutputThatCannotBeWrittenEndsWithExitCode1) {
    const ProgramCase& program = GetParam();
    const std::string failure_line = std::string(program.name) + ": не вдалося записати у стандартний вивід: ";
    for (const char* option : {"--help", "--version"}) {
        for (const char* redirection : {">/dev/full", ">&-"}) {
            SCOPED_TRACE(std::string(option) + " " + redirection);
            const std::string folder = folder_with_files(program);
            const FolderState before = state_of(folder);

            const ProgramRun run = run_without_terminal(
                "/bin/sh", folder, {"-c", std::string("exec \"$0\" \"$1\" ") + redirection, program.path, option});

            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.standard_error.rfind(failure_line, 0), 0u) << run.standard_error;
            EXPECT_EQ(lines_of(run.standard_error).size(), 1u) << run.standard_error;
            EXPECT_EQ(state_of(folder), before);
        }
    }
}

// Whatever the words, the program refuses them before it opens anything:
// one usage line on standard error, exit code 64, the folder untouched.
TEST_P(EachProgram, AnyOtherArgumentIsRefusedWithExitCode64) {
    const ProgramCase& program = GetParam();
    const std::vector<std::vector<std::string>> refused = {
        {"-"},          {""},        {"-h"},        {"--HELP"},   {"--help="},  {"--version", "--help"},
        {"--help", ""}, {"help"},    {"SQROOT.SOL"}, {"--", "x"}, {"-v"},
    };
    const std::string usage =
        std::string(program.name) + " не приймає аргументів; використання: " + program.name + " [--help | --version]\n";
    for (const std::vector<std::string>& arguments : refused) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const std::string folder = folder_with_files(program);
        const FolderState before = state_of(folder);

        const ProgramRun run = run_without_terminal(program.path, folder, arguments);

        EXPECT_EQ(run.exit_code, 64);
        EXPECT_EQ(run.standard_output, "");
        EXPECT_EQ(run.standard_error, usage);
        EXPECT_EQ(state_of(folder), before);
    }
}

// The refusal comes before the console is opened: a terminal gets not a
// byte (no clearing, no colour) and keeps its modes.
TEST_P(EachProgram, StrayArgumentLeavesTheTerminalUntouched) {
    const ProgramCase& program = GetParam();
    const std::string folder = folder_with_files(program);
    const FolderState before = state_of(folder);
    TerminalScript script;
    script.arguments = {"--halp"};

    const ProgramRun run = run_under_terminal(program.path, folder, script);

    EXPECT_EQ(run.exit_code, 64);
    EXPECT_FALSE(run.waited_for_key);
    EXPECT_EQ(run.terminal, "");
    EXPECT_TRUE(run.terminal_modes_unchanged);
    EXPECT_NE(run.standard_error.find("[--help | --version]"), std::string::npos);
    EXPECT_EQ(state_of(folder), before);
}

INSTANTIATE_TEST_SUITE_P(JudgingPrograms, EachProgram, testing::ValuesIn(program_cases()), program_name);

// Without arguments the programs run as always: root_solver still writes
// its SQROOT.SOL.
TEST(NoArguments, RootSolverStillRuns) {
    const ProgramCase& solver = program_cases()[0];
    const std::string folder = folder_with_files(solver);
    const ProgramRun run = run_without_terminal(solver.path, folder);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_file(folder, "SQROOT.SOL"), "1.414\r\n3.\r\n");
}

}  // namespace

// A contestant's program for a task: found in the contestant's folder by
// its base name (the task's name in any case) and extension, and the
// command lines that compile it and run it in the sandbox.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Language { cpp, c, pascal, python, executable };

std::string_view language_name(Language language);

struct ProgramSearch {
    std::vector<std::string> found;  // the names that are programs of the task, sorted
    std::optional<Language> language;  // of found.front() when exactly one was found
};

// Every entry of the folder whose name is the task's name in any case with
// the extension of a language (.cpp .cc .cxx, .c, .pas, .py, in any case), or
// with no extension at all when it is a regular executable file.
ProgramSearch find_programs(const std::filesystem::path& folder, std::string_view task_name);

// What a compile needs from the machine, found once: the compilers in /usr
// (all the sandbox sees), whether static linking is possible, the Free
// Pascal configuration file.
struct Compilers {
    bool static_c = false;    // libc.a and libm.a are there
    bool static_cpp = false;  // libc.a and libstdc++.a are there
    std::string pascal_configuration;  // the file that /etc/fpc.cfg stands for; "" without one
};

// Looks at the machine for a language once; the reason in Ukrainian (a
// compiler missing and the package that brings it) when it cannot be
// compiled or run here.
std::optional<std::string> find_compiler(Language language, Compilers& compilers);

// The command line that compiles `source` into `program` in the current
// folder; none for a language that is not compiled.
std::optional<std::vector<std::string>> compile_command(Language language, const Compilers& compilers,
                                                        const std::string& source, const std::string& program);

// Read-only files and folders a compile needs besides /usr, as (from, to).
std::vector<std::pair<std::string, std::string>> compile_files(Language language, const Compilers& compilers);

// The name the program has in its run folder, and the command that runs it
// there.
std::string run_name(Language language, std::string_view task_name);
std::vector<std::string> run_command(Language language, const std::string& name);

// The line of a compiler's output that tells its first error ("error",
// "Error", "Fatal" or "SyntaxError"), else its first line that is not empty.
std::string first_error_line(std::string_view log);

// Finding and compiling a contestant's program. The compilers are the ones
// in /usr, since a compile runs in the sandbox too, where nothing else of
// the machine is seen; static linking is used where the static libraries
// are installed, so that a program needs nothing of the machine to run.
#include "contestant_program.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "saved_names.h"
#include "unattended_run.h"

namespace fs = std::filesystem;

namespace {

std::optional<Language> language_of_extension(std::string_view extension) {
    const std::string lower = lower_ascii(extension);
    if (lower == "cpp" || lower == "cc" || lower == "cxx") return Language::cpp;
    if (lower == "c") return Language::c;
    // .dpr and .lpr are Delphi's and Lazarus's program files, .pp Free
    // Pascal's own; fpc builds each as a program.
    if (lower == "pas" || lower == "pp" || lower == "dpr" || lower == "lpr") return Language::pascal;
    if (lower == "py") return Language::python;
    return std::nullopt;
}

constexpr const char* cpp_compiler = "/usr/bin/g++";
constexpr const char* c_compiler = "/usr/bin/gcc";
constexpr const char* pascal_compiler = "/usr/bin/fpc";
constexpr const char* python = "/usr/bin/python3";

// Where the compiler finds a library file: its path, or the bare name
// when it has none.
bool compiler_has(const char* compiler, const std::string& file) {
    ProgramEnd end = run_unattended(std::vector<std::string>{compiler, "-print-file-name=" + file}, "/",
                                    std::chrono::seconds(30));
    // A compiler that cannot answer counts as one without the library, so the program is then
    // linked dynamically instead of being refused.
    if (end.kind != ProgramEnd::Kind::exited || end.exit_code != 0) return false;
    std::string path = end.standard_output.substr(0, end.standard_output.find('\n'));
    std::error_code error;
    // The leading slash tells a found path from the bare name given back: "libc.a" fails here.
    // With an error code, a path that cannot be looked at gives false instead of an exception.
    return !path.empty() && path.front() == '/' && fs::is_regular_file(path, error);
}

}  // namespace

std::string_view language_name(Language language) {
    switch (language) {
        case Language::cpp: return "C++";
        case Language::c: return "C";
        case Language::pascal: return "Pascal";
        case Language::python: return "Python";
        case Language::executable: return "executable";
    }
    return "";
}

ProgramSearch find_programs(const fs::path& folder, std::string_view task_name) {
    ProgramSearch search;
    std::vector<std::pair<std::string, Language>> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const size_t dot = name.rfind('.');
        if (lower_ascii(name.substr(0, dot)) != task_name) continue;
        if (dot != std::string::npos) {
            if (std::optional<Language> language = language_of_extension(name.substr(dot + 1))) {
                found.emplace_back(name, *language);
            }
            continue;
        }
        struct stat status;
        if (lstat(entry->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0) {
            found.emplace_back(name, Language::executable);
        }
    }
    std::sort(found.begin(), found.end());
    for (const auto& [name, language] : found) search.found.push_back(name);
    if (found.size() == 1) search.language = found.front().second;
    return search;
}

// Fills only the fields of the language asked for and leaves the others as they were.
// compile_command and compile_files read those fields, so this has to come before them.
std::optional<std::string> find_compiler(Language language, Compilers& compilers) {
    auto missing = [](const char* program, const char* package) {
        return "не знайдено " + std::string(program) + ", потрібного для програм учасників: встановіть пакет " +
               package + " (sudo apt-get install " + package + ")";
    };
    switch (language) {
        case Language::cpp:
            if (access(cpp_compiler, X_OK) != 0) return missing(cpp_compiler, "g++");
            // Both libraries are needed: with one of them missing, -static would make every link
            // fail, so the flag stays false.
            compilers.static_cpp = compiler_has(cpp_compiler, "libc.a") && compiler_has(cpp_compiler, "libstdc++.a");
            return std::nullopt;
        case Language::c:
            if (access(c_compiler, X_OK) != 0) return missing(c_compiler, "gcc");
            compilers.static_c = compiler_has(c_compiler, "libc.a") && compiler_has(c_compiler, "libm.a");
            return std::nullopt;
        case Language::pascal: {
            if (access(pascal_compiler, X_OK) != 0) return missing(pascal_compiler, "fp-compiler");
            std::error_code error;
            // canonical follows the links to the real file, which compile_files then offers to the
            // sandbox under the name /etc/fpc.cfg. When the file is missing the field stays empty
            // and nothing is offered.
            fs::path configuration = fs::canonical("/etc/fpc.cfg", error);
            if (!error) compilers.pascal_configuration = configuration.string();
            return std::nullopt;
        }
        case Language::python:
            if (access(python, X_OK) != 0) return missing(python, "python3");
            return std::nullopt;
        case Language::executable:
            return std::nullopt;
    }
    return std::nullopt;
}

// The first word is an absolute path, as limited_run starts it with execv, which does not search
// PATH.
std::optional<std::vector<std::string>> compile_command(Language language, const Compilers& compilers,
                                                        const std::string& source, const std::string& program) {
    std::vector<std::string> line;
    switch (language) {
        case Language::cpp:
            line = {cpp_compiler, "-O2", "-std=gnu++20"};
            if (compilers.static_cpp) line.push_back("-static");
            line.insert(line.end(), {"-o", program, source});
            return line;
        // -lm comes after the source because the linker takes from a static library only what
        // earlier inputs still need. "-x none" before it ends the forced C language.
        case Language::c:
            line = {c_compiler, "-O2", "-std=gnu17"};
            if (compilers.static_c) line.push_back("-static");
            // "-x c": gcc would take a source named ABC.C (capital C, as
            // saved on a case-insensitive system) for C++.
            line.insert(line.end(), {"-o", program, "-x", "c", source, "-x", "none", "-lm"});
            return line;
        case Language::pascal:
            // Turbo Pascal mode for the programs of this era; a {$mode ...}
            // line in the source still chooses its own, as fpc lets it.
            return std::vector<std::string>{pascal_compiler, "-O2", "-Mtp", "-o" + program, source};
        // The parameter program plays no part here: what runs later is the source itself.
        case Language::python:
            // Byte-compiled only to find its syntax errors before the run.
            return std::vector<std::string>{python, "-m", "py_compile", source};
        case Language::executable:
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> compile_files(Language language, const Compilers& compilers) {
    if (language != Language::pascal) return {};
    // Debian's fpc reaches its parts through /etc/alternatives.
    std::vector<std::pair<std::string, std::string>> files = {{"/etc/alternatives", "/etc/alternatives"}};
    if (!compilers.pascal_configuration.empty()) files.emplace_back(compilers.pascal_configuration, "/etc/fpc.cfg");
    return files;
}

std::string run_name(Language language, std::string_view task_name) {
    return language == Language::python ? std::string(task_name) + ".py" : std::string(task_name);
}

// The name is relative, so the command works only with the run folder as the current one: "abc"
// becomes "./abc".
std::vector<std::string> run_command(Language language, const std::string& name) {
    if (language == Language::python) return {python, name};
    return {"./" + name};
}

// Goes through the log line by line and returns at the first line with one of the words, keeping
// the first non-empty line in case none has them. For "a.c: In function\na.c:3: error: x" it gives
// the second line; an empty log gives "".
std::string first_error_line(std::string_view log) {
    std::string first;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string_view::npos) end = log.size();
        std::string_view line = log.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        // The line has lost its trailing spaces and carriage returns by now, so one made of spaces
        // alone counts as empty.
        if (first.empty() && !line.empty()) first = std::string(line);
        for (std::string_view word : {"error", "Error", "Fatal", "SyntaxError"}) {
            if (line.find(word) != std::string_view::npos) return std::string(line);
        }
        // When the last line has no line end, end is the log's size, and this step past it ends
        // the loop.
        start = end + 1;
    }
    return first;
}

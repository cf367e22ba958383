// Which file a contestant's program went looking for, where the run can
// tell: a program that stopped, or wrote no answer, often opened a name the
// task does not have ("input.txt", "sqroot.in"). Its standard error may
// name it (Python's FileNotFoundError, a C++ exception's text); else its
// source names it in quotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names, in the order first met and each once, that are none of
// task_files in any case: those the standard error says were not found,
// else the quoted names in the source that look like a file's (a base name
// and an extension of letters and digits, no spaces; #include lines left
// out). At most a few.
std::vector<std::string> unknown_file_names(std::string_view source, std::string_view standard_error,
                                            const std::vector<std::string_view>& task_files);

// The note for them, in Ukrainian: "" when there are none.
std::string unknown_files_note(const std::vector<std::string>& names, const std::vector<std::string_view>& task_files);

// The three tasks the jury judges, and the files and programs of each.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class Task { sqroot, details, abc };

struct TaskFiles {
    std::string_view name;            // as given on the command line: sqroot, details, abc
    std::string_view reference_file;  // "" for ABC, which has no reference
    std::string_view answer_file;
    std::string_view checker;
};

inline constexpr TaskFiles task_files(Task task) {
    switch (task) {
        case Task::sqroot: return {"sqroot", "SQROOT.ORI", "SQROOT.SOL", "root_checker"};
        case Task::details: return {"details", "DETAILS.ORI", "DETAILS.SOL", "details_checker"};
        case Task::abc: return {"abc", "", "ABC.SOL", "abc_checker"};
    }
    return {};
}

inline std::optional<Task> task_named(std::string_view name) {
    for (Task task : {Task::sqroot, Task::details, Task::abc}) {
        if (task_files(task).name == name) return task;
    }
    return std::nullopt;
}

// The task's name as the tables and sheets head it: SQROOT, DETAILS, ABC.
inline std::string upper_task_name(Task task) {
    std::string name(task_files(task).name);
    for (char& letter : name) letter = static_cast<char>(letter - 'a' + 'A');
    return name;
}

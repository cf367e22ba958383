// Finding the judging programs that the jury tool runs: first in the folder
// of the jury binary itself (an installed or built package keeps them
// together), then on PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

std::optional<std::filesystem::path> find_judging_program(std::string_view name);

// The first runnable regular file of that name in the absolute folders of a
// PATH-like list.
std::optional<std::filesystem::path> find_on_path(std::string_view name, std::string_view folders);
